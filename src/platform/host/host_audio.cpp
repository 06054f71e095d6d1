#include "platform/host/host_audio.h"

#include "platform/stop/ee_fatal.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>

namespace {

constexpr u32 RATE = 48000;
constexpr u32 FRAME_BYTES = 4;
constexpr u32 RETRACE_FRAMES = RATE / 50;
// The device is fed QUEUE_START ahead of what it plays: started so with
// silence, and set so again only once it has run dry (a gap that is heard
// anyway). Topping up whenever the ring ran low made a gap of silence of
// every frame that came a few milliseconds late, which a loaded machine
// does often; 80 ms takes a frame of twice its time. A block that would
// put the ring further ahead than QUEUE_MAX (the game running ahead of the
// device's clock) is dropped.
constexpr u32 QUEUE_START = 4 * RETRACE_FRAMES;
constexpr u32 QUEUE_MAX = 10 * RETRACE_FRAMES;
constexpr u32 WAV_HEAD_BYTES = 44;

SDL_AudioDeviceID device;
bool audio_started;
u64 underruns;

std::FILE* wav;
std::string wav_path;
u64 wav_frames;       // written after the header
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

void wav_failed() {
    const std::string reason = std::strerror(errno);
    std::fclose(wav);
    wav = nullptr;
    if (!closing) ee_fatal("cannot write the audio to %s: %s", wav_path.c_str(), reason.c_str());
    std::fprintf(stderr, "kovir: cannot write the audio to %s: %s\n", wav_path.c_str(),
                 reason.c_str());
}

// The samples reach the file before the header counts them, so a run
// stopped at any point leaves a header that claims only bytes it has.
bool wav_note_size() {
    if (std::fflush(wav) != 0) {
        wav_failed();
        return false;
    }
    u8 h[WAV_HEAD_BYTES];
    wav_head(h);
    if (std::fseek(wav, 0, SEEK_SET) != 0 || std::fwrite(h, 1, sizeof h, wav) != sizeof h ||
        std::fflush(wav) != 0 || std::fseek(wav, 0, SEEK_END) != 0) {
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

// The device's feed: a ring of frames that the game thread fills and SDL's
// audio thread drains, each moving only its own index. (SDL's own queue
// would run its thread on a 64 KB stack, too small beside the game's
// thread-local storage.)
constexpr u32 RING_FRAMES = 12 * RETRACE_FRAMES;
s16 ring[RING_FRAMES * 2];
std::atomic<u64> ring_written; // frames the game thread has put in
std::atomic<u64> ring_read;    // frames the device has taken
std::atomic<u64> dry_reads;    // callbacks that found too little
u64 dry_seen;                  // dry_reads when the ring was last set ahead

void SDLCALL device_pull(void*, Uint8* stream, int len) {
    auto* out = reinterpret_cast<s16*>(stream);
    const u32 want = u32(len) / FRAME_BYTES;
    const u64 read = ring_read.load(std::memory_order_relaxed);
    const u64 have = ring_written.load(std::memory_order_acquire) - read;
    const u32 n = u32(std::min<u64>(have, want));
    for (u32 i = 0; i < n; ++i) {
        const u32 at = u32((read + i) % RING_FRAMES);
        out[2 * i] = ring[2 * at];
        out[2 * i + 1] = ring[2 * at + 1];
    }
    std::memset(out + 2 * n, 0, size_t(want - n) * FRAME_BYTES);
    if (n < want && audio_started) dry_reads.fetch_add(1, std::memory_order_relaxed);
    ring_read.store(read + n, std::memory_order_release);
}

void ring_put(const s16* frames, u32 count) {
    const u64 w = ring_written.load(std::memory_order_relaxed);
    for (u32 i = 0; i < count; ++i) {
        const u32 at = u32((w + i) % RING_FRAMES);
        ring[2 * at] = frames ? frames[2 * i] : 0;
        ring[2 * at + 1] = frames ? frames[2 * i + 1] : 0;
    }
    ring_written.store(w + count, std::memory_order_release);
}

void device_write(const s16* frames, u32 count) {
    const u64 queued =
        ring_written.load(std::memory_order_relaxed) - ring_read.load(std::memory_order_acquire);
    if (queued + count > QUEUE_MAX) return;
    const u64 dry = dry_reads.load(std::memory_order_relaxed);
    if (!audio_started || dry != dry_seen) {
        if (audio_started) ++underruns;
        dry_seen = dry;
        if (queued < QUEUE_START) ring_put(nullptr, u32(QUEUE_START - queued));
    }
    ring_put(frames, count);
    if (!audio_started) {
        SDL_PauseAudioDevice(device, 0);
        audio_started = true;
    }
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
    want.samples = 512;
    want.callback = device_pull;
    ring_written = ring_read = 0;
    dry_reads = 0;
    dry_seen = 0;
    device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (!device) {
        if (why) *why = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    audio_started = false;
    underruns = 0;
    if (!at_exit_set) at_exit_set = std::atexit(close_at_exit) == 0;
    return true;
}

bool host_audio_open_wav(const std::string& path, std::string* why) {
    if (wav) host_audio_close();
    wav = std::fopen(path.c_str(), "wb");
    if (!wav) {
        if (why) *why = path + ": " + std::strerror(errno);
        return false;
    }
    wav_path = path;
    wav_frames = wav_frames_noted = 0;
    u8 h[WAV_HEAD_BYTES];
    wav_head(h);
    if (std::fwrite(h, 1, sizeof h, wav) != sizeof h || std::fflush(wav) != 0) {
        if (why) *why = path + ": " + std::strerror(errno);
        std::fclose(wav);
        wav = nullptr;
        return false;
    }
    if (!at_exit_set) at_exit_set = std::atexit(close_at_exit) == 0;
    return true;
}

bool host_audio_wanted() {
    return wav || device;
}

void host_audio_write(const s16* frames, u32 count) {
    if (device) device_write(frames, count);
    if (!wav) return;
    // The file is little-endian, as the host is.
    if (std::fwrite(frames, FRAME_BYTES, count, wav) != count) {
        wav_failed();
        return;
    }
    wav_frames += count;
    if (wav_frames - wav_frames_noted >= RATE) wav_note_size();
}

void host_audio_close() {
    if (wav && wav_note_size()) {
        std::fclose(wav);
        wav = nullptr;
    }
    if (device) {
        SDL_CloseAudioDevice(device);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        device = 0;
    }
}

u64 host_audio_underruns() {
    return underruns;
}
