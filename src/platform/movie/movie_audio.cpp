#include "platform/movie/movie_audio.h"

#include <algorithm>
#include <cstring>

namespace {

// A header's size is known from its first four bytes; no header is larger.
constexpr u32 HEAD_LIMIT = 4096;
// Stands for "the rest of the stream" when the header is checked: the
// stream's length is not known until it ends.
constexpr u64 OPEN_ENDED = u64(1) << 40;

void fail(movie_audio* a, std::string why) {
    a->failed = true;
    a->finished = true;
    a->why = std::move(why);
}

bool read_header(movie_audio* a) {
    if (a->bytes.size() < 4) return false;
    const u32 data_offset = adx_get_u16(&a->bytes[2]) + 4;
    if (data_offset > HEAD_LIMIT) {
        fail(a, a->name + ": the sound's header is " + std::to_string(data_offset) +
                    " bytes, more than a header can be");
        return false;
    }
    if (a->bytes.size() < data_offset) return false;
    std::string why;
    if (!adx_header_parse(a->name, a->bytes.data(), data_offset, OPEN_ENDED, &a->header, &why)) {
        fail(a, why);
        return false;
    }
    a->header_read = true;
    a->bytes.erase(a->bytes.begin(), a->bytes.begin() + data_offset);
    a->consumed = data_offset;
    return true;
}

void decode_blocks(movie_audio* a) {
    const adx_header& h = a->header;
    const size_t frame_bytes = size_t(h.channels) * ADX_BLOCK_BYTES;
    size_t at = 0;
    s16 out[2][ADX_BLOCK_SAMPLES];
    while (!a->finished && a->bytes.size() - at >= frame_bytes) {
        for (u32 ch = 0; ch < h.channels; ++ch) {
            if (!adx_decode_block(&a->bytes[at + ch * ADX_BLOCK_BYTES], h.coef1, h.coef2,
                                  &a->hist[ch], out[ch])) {
                a->finished = true;
                break;
            }
        }
        if (a->finished) break;
        at += frame_bytes;
        const u32 first = a->blocks_done * ADX_BLOCK_SAMPLES;
        const u32 n = std::min<u32>(ADX_BLOCK_SAMPLES, h.samples - first);
        for (u32 i = 0; i < n; ++i) {
            a->frames.push_back(out[0][i]);
            a->frames.push_back(out[h.channels - 1][i]);
        }
        ++a->blocks_done;
        if (u64(a->blocks_done) * ADX_BLOCK_SAMPLES >= h.samples) a->finished = true;
    }
    a->bytes.erase(a->bytes.begin(), a->bytes.begin() + at);
    a->consumed += at;
}

u32 pull(void* owner, s16* frames, u32 max) {
    movie_audio* a = static_cast<movie_audio*>(owner);
    while (movie_audio_waiting(a) < max && !a->finished && a->refill &&
           a->refill(a->refill_owner)) {
    }
    const u32 n = u32(std::min<size_t>(max, movie_audio_waiting(a)));
    if (n == 0) return 0; // nothing decoded yet: the held frames may be empty
    std::memcpy(frames, &a->frames[a->frames_taken], size_t(n) * 2 * sizeof(s16));
    a->frames_taken += size_t(n) * 2;
    // Played frames go once they are a good part of what is held.
    if (a->frames_taken > 65536 && a->frames_taken * 2 > a->frames.size()) {
        a->frames.erase(a->frames.begin(), a->frames.begin() + std::ptrdiff_t(a->frames_taken));
        a->frames_taken = 0;
    }
    return n;
}

} // namespace

void movie_audio_feed(movie_audio* a, const u8* data, size_t size) {
    if (a->finished) return;
    a->bytes.insert(a->bytes.end(), data, data + size);
    if (!a->header_read && !read_header(a)) return;
    decode_blocks(a);
}

void movie_audio_start(movie_audio* a) {
    a->voice.owner = a;
    a->voice.pull = pull;
    a->voice.ended = nullptr;
    a->voice.rate = a->header_read ? a->header.rate : MIXER_RATE;
    // The held frames are always two samples, a mono sound's twice.
    a->voice.channels = 2;
    a->voice.att = 0;
    a->voice.paused = false;
    mixer_voice_start(&a->voice);
}

void movie_audio_stop(movie_audio* a) {
    mixer_voice_stop(&a->voice);
}

size_t movie_audio_waiting(const movie_audio* a) {
    return (a->frames.size() - a->frames_taken) / 2;
}
