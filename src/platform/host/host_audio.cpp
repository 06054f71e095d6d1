#include "platform/host/host_audio.h"

#include "platform/host/host_audio_ring.h"
#include "platform/host/host_place.h"

#include "platform/stop/ee_fatal.h"
#include "platform/stop/ee_printable.h"

#include <SDL.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <unistd.h>

namespace {

constexpr u32 RATE = HOST_AUDIO_RATE;
constexpr u32 FRAME_BYTES = 4;
constexpr u32 WAV_HEAD_BYTES = 44;

SDL_AudioDeviceID device;
host_audio_ring feed; // SDL's own queue would run its thread on a 64 KB stack,
                      // too small beside the game's thread-local storage

// Written through its descriptor alone, never through stdio's buffer: what
// the file holds is then always known to the byte, a write the system
// refused part way included, and a header never claims more. A new file,
// put at its name as soon as its header is written (host_place.h): a file
// that was at the name is replaced, not written into.
host_output wav;
std::string wav_path;
u64 wav_frames;       // whole frames written after the header
u64 wav_frames_noted; // what the header says
bool at_exit_set;

void put_u32(u8* p, u32 v) {
    p[0] = u8(v);
    p[1] = u8(v >> 8);
    p[2] = u8(v >> 16);
    p[3] = u8(v >> 24);
}

void put_u16(u8* p, u32 v) {
    p[0] = u8(v);
    p[1] = u8(v >> 8);
}

// A WAV holds at most 4 GB; past that the header keeps its last whole size.
u32 data_bytes() {
    const u64 bytes = wav_frames * FRAME_BYTES;
    const u64 max = 0xffffffffull - WAV_HEAD_BYTES;
    return u32(bytes > max ? max / FRAME_BYTES * FRAME_BYTES : bytes);
}

void wav_head(u8* h) {
    const u32 data = data_bytes();
    std::memcpy(h, "RIFF", 4);
    put_u32(h + 4, 36 + data);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    put_u32(h + 16, 16);
    put_u16(h + 20, 1); // PCM
    put_u16(h + 22, 2);
    put_u32(h + 24, RATE);
    put_u32(h + 28, RATE * FRAME_BYTES);
    put_u16(h + 32, FRAME_BYTES);
    put_u16(h + 34, 16);
    std::memcpy(h + 36, "data", 4);
    put_u32(h + 40, data);
}

bool closing; // the program is ending: a failure is said, not stopped on again

// Every byte of it written at the file's end, or false with errno set; *done
// counts what was written even then (a file size limit or a full disk stops
// a write part way).
bool wav_put(const void* data, size_t size, size_t* done) {
    const u8* bytes = static_cast<const u8*>(data);
    *done = 0;
    while (*done < size) {
        const ssize_t n = ::write(wav.fd, bytes + *done, size - *done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            return false;
        }
        *done += size_t(n);
    }
    return true;
}

// The header, with the sizes of the frames written so far, over the file's
// first bytes.
bool wav_put_head() {
    u8 h[WAV_HEAD_BYTES];
    wav_head(h);
    const ssize_t n = ::pwrite(wav.fd, h, sizeof h, 0);
    if (n >= 0 && n != ssize_t(sizeof h)) errno = EIO;
    return n == ssize_t(sizeof h);
}

// A write refused part way: the part of a frame it left is cut off and the
// header made to say the frames the file holds (both only shrink or rewrite
// the file, which a size limit or a full disk allows), so that the file
// reads back whole; then the run stops naming the file.
void wav_failed() {
    const std::string reason = std::strerror(errno);
    if (::ftruncate(wav.fd, off_t(WAV_HEAD_BYTES + wav_frames * FRAME_BYTES)) == 0)
        wav_put_head();
    host_output_close(&wav);
    if (!closing) ee_fatal("cannot write the audio to %s: %s", wav_path.c_str(), reason.c_str());
    std::fprintf(stderr, "kovir: cannot write the audio to %s: %s\n",
                 ee_printable(wav_path).c_str(), reason.c_str());
}

// The samples reach the file before the header counts them, so a run
// stopped at any point leaves a header that claims only bytes it has.
bool wav_note_size() {
    if (!wav_put_head()) {
        wav_failed();
        return false;
    }
    wav_frames_noted = wav_frames;
    return true;
}

void close_at_exit() {
    closing = true;
    host_audio_close();
}

void SDLCALL device_pull(void*, Uint8* stream, int len) {
    host_audio_ring_pull(&feed, reinterpret_cast<s16*>(stream), u32(len) / FRAME_BYTES);
}

// ALSA's library prints its own errors (a missing card, an unknown device)
// to standard error as SDL tries it: the player gets our one warning, not
// those. SDL loads the library at run time, so we load the same one first
// and give it a handler that says nothing; the library stays loaded.
void alsa_says_nothing(const char*, int, const char*, int, const char*, ...) {}

void quiet_alsa() {
    static bool done = false;
    if (done) return;
    done = true;
    void* lib = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!lib) return;
    using handler = void (*)(const char*, int, const char*, int, const char*, ...);
    using set_handler = int (*)(handler);
    auto set = reinterpret_cast<set_handler>(dlsym(lib, "snd_lib_error_set_handler"));
    if (set) set(alsa_says_nothing);
}

} // namespace

bool host_audio_open_device(std::string* why) {
    if (device) return true;
    quiet_alsa();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        if (why) *why = SDL_GetError();
        return false;
    }
    SDL_AudioSpec want{}, have{};
    want.freq = int(RATE);
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = HOST_AUDIO_DEVICE_PIECE;
    want.callback = device_pull;
    host_audio_ring_reset(&feed);
    device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (!device) {
        if (why) *why = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    if (!at_exit_set) at_exit_set = std::atexit(close_at_exit) == 0;
    return true;
}

bool host_audio_open_wav(const std::string& path, std::string* why) {
    if (wav.fd >= 0) host_audio_close();
    if (!host_output_open(path, true, &wav)) {
        if (why) *why = path + ": " + std::strerror(errno);
        return false;
    }
    wav_path = path;
    wav_frames = wav_frames_noted = 0;
    u8 h[WAV_HEAD_BYTES];
    wav_head(h);
    size_t done = 0;
    // At its name once it is a WAV of no frames: from then on the file there
    // reads back whole whenever the run stops.
    const int placed = wav_put(h, sizeof h, &done) ? host_output_place(&wav) : errno;
    if (placed != 0) {
        if (why) *why = path + ": " + std::strerror(placed);
        host_output_close(&wav);
        return false;
    }
    if (!at_exit_set) at_exit_set = std::atexit(close_at_exit) == 0;
    return true;
}

bool host_audio_wanted() {
    return wav.fd >= 0 || device;
}

void host_audio_write(const s16* frames, u32 count) {
    if (device && host_audio_ring_push(&feed, frames, count)) SDL_PauseAudioDevice(device, 0);
    if (wav.fd < 0) return;
    // The file is little-endian, as the host is.
    size_t done = 0;
    const bool whole = wav_put(frames, size_t(count) * FRAME_BYTES, &done);
    wav_frames += done / FRAME_BYTES;
    if (!whole) {
        wav_failed();
        return;
    }
    if (wav_frames - wav_frames_noted >= RATE) wav_note_size();
}

void host_audio_close() {
    if (wav.fd >= 0 && wav_note_size()) host_output_close(&wav);
    if (device) {
        SDL_CloseAudioDevice(device);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        device = 0;
    }
}

u64 host_audio_underruns() {
    return feed.underruns;
}
