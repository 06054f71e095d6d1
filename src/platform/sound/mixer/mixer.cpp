#include "platform/sound/mixer/mixer.h"

#include "platform/host/host_audio.h"
#include "platform/sound/mixer/mixer_limiter.h"

#include <array>
#include <cmath>

namespace {

// gain[i] = 32768 x 10^(-i / 200): i tenths of a decibel down; the last step
// is silence.
std::array<u32, 961> make_gains() {
    std::array<u32, 961> g{};
    for (u32 i = 0; i < 960; ++i)
        g[i] = u32(std::lrint(32768.0 * std::pow(10.0, -double(i) / 200.0)));
    g[960] = 0;
    return g;
}
const std::array<u32, 961> gains = make_gains();

mixer_voice* voices[MIXER_MAX_VOICES];
bool mono;
u64 frames_done;
s16 retrace_frames[MIXER_FRAMES_PER_RETRACE * 2];

// The voice's next source frame, pulled a few dozen at a time; false when
// the source has ended.
bool fetch(mixer_voice* v, s16* frame) {
    if (v->taken == v->fetched) {
        if (v->source_done) return false;
        v->fetched = v->pull(v->owner, v->src, MIXER_PULL_FRAMES);
        v->taken = 0;
        v->source_done = v->fetched < MIXER_PULL_FRAMES;
        if (v->fetched == 0) return false;
    }
    frame[0] = v->src[2 * v->taken];
    frame[1] = v->src[2 * v->taken + 1];
    ++v->taken;
    return true;
}

// Moves the voice on by one source frame; false when it has run out.
bool step(mixer_voice* v) {
    if (!v->next_valid) return false;
    v->cur[0] = v->next[0];
    v->cur[1] = v->next[1];
    ++v->position;
    v->next_valid = fetch(v, v->next);
    if (!v->next_valid) v->next[0] = v->next[1] = 0;
    return true;
}

void finish(mixer_voice* v) {
    mixer_voice_stop(v);
    if (v->ended) v->ended(v->owner);
}

// Adds frames of one voice into acc (null: advance only).
void voice_render(mixer_voice* v, s32* acc, u32 frames) {
    if (!v->primed) {
        v->primed = true;
        if (!fetch(v, v->cur)) {
            finish(v);
            return;
        }
        v->next_valid = fetch(v, v->next);
        if (!v->next_valid) v->next[0] = v->next[1] = 0;
    }
    const s32 gain = s32(mixer_gain(v->att));
    const u32 right = v->channels == 2 ? 1 : 0;
    for (u32 i = 0; i < frames; ++i) {
        if (acc) {
            // phase x 65536 / 48000, by a reciprocal: 0 to 65534.
            const s32 w = s32((u64(v->phase) * 1431656u) >> 20);
            // A full-scale step between two samples times the weight passes
            // 32 bits: the product is taken in 64.
            const s32 l = v->cur[0] + s32((s64(v->next[0] - v->cur[0]) * w) >> 16);
            const s32 r = v->cur[right] + s32((s64(v->next[right] - v->cur[right]) * w) >> 16);
            acc[2 * i] += (l * gain) >> 15;
            acc[2 * i + 1] += (r * gain) >> 15;
        }
        v->phase += v->rate;
        while (v->phase >= MIXER_RATE) {
            v->phase -= MIXER_RATE;
            if (!step(v)) {
                finish(v);
                return;
            }
        }
    }
}

} // namespace

u32 mixer_gain(s32 att) {
    if (att > 0) att = 0;
    if (att < MIXER_ATT_SILENT) att = MIXER_ATT_SILENT;
    return gains[size_t(-att)];
}

void mixer_voice_start(mixer_voice* voice) {
    mixer_voice_stop(voice);
    voice->primed = voice->next_valid = voice->source_done = false;
    voice->fetched = voice->taken = 0;
    voice->phase = 0;
    voice->position = 0;
    voice->cur[0] = voice->cur[1] = voice->next[0] = voice->next[1] = 0;
    for (mixer_voice*& slot : voices) {
        if (slot) continue;
        slot = voice;
        voice->live = true;
        return;
    }
}

void mixer_voice_stop(mixer_voice* voice) {
    for (mixer_voice*& slot : voices)
        if (slot == voice) slot = nullptr;
    voice->live = false;
}

void mixer_set_mono(bool on) {
    mono = on;
}

bool mixer_mono() {
    return mono;
}

void mixer_render(s16* out, u32 frames) {
    static s32 acc[MIXER_FRAMES_PER_RETRACE * 2];
    while (frames > 0) {
        const u32 n = frames < MIXER_FRAMES_PER_RETRACE ? frames : MIXER_FRAMES_PER_RETRACE;
        if (out)
            for (u32 i = 0; i < 2 * n; ++i)
                acc[i] = 0;
        for (mixer_voice* v : voices)
            if (v && !v->paused) voice_render(v, out ? acc : nullptr, n);
        if (out) {
            if (mono)
                for (u32 i = 0; i < n; ++i)
                    acc[2 * i] = acc[2 * i + 1] = (acc[2 * i] + acc[2 * i + 1]) >> 1;
            mixer_limit(acc, out, n);
            out += 2 * n;
        }
        frames -= n;
        frames_done += n;
    }
}

void mixer_retrace() {
    const bool wanted = host_audio_wanted();
    mixer_render(wanted ? retrace_frames : nullptr, MIXER_FRAMES_PER_RETRACE);
    if (wanted) host_audio_write(retrace_frames, MIXER_FRAMES_PER_RETRACE);
}

u64 mixer_frames_done() {
    return frames_done;
}

void mixer_reset() {
    for (mixer_voice*& slot : voices) {
        if (slot) slot->live = false;
        slot = nullptr;
    }
    mono = false;
    frames_done = 0;
    mixer_limit_reset();
}
