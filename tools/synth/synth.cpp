/*
 * Makes and shapes vectors of signed 16-bit samples held whole in memory. A sound starts in
 * synth_tone or synth_noise, may then be changed in place by the filter, envelope and mixer, and
 * gains a second channel in synth_stereo. Apart from synth_stereo, which only copies, these steps
 * write through clamp16, so each one rounds and saturates before the next reads its samples.
 */
#include "synth/synth.h"

#include <algorithm>
#include <cmath>

namespace {

s16 clamp16(f64 v) {
    const f64 r = std::nearbyint(v);
    return s16(r < -32768 ? -32768 : r > 32767 ? 32767 : r);
}

} // namespace

std::vector<s16> synth_tone(u32 rate, u32 frames, f64 freq, s32 amplitude, synth_wave wave) {
    std::vector<s16> out(frames);
    for (u32 i = 0; i < frames; ++i) {
        // Phase comes from the frame index, not a running sum, so rounding errors do not build up
        // over a long tone.
        const f64 t = std::fmod(f64(i) * freq / rate, 1.0); // cycles
        f64 v = 0;
        switch (wave) {
        case SYNTH_SINE:
            v = std::sin(2.0 * M_PI * t);
            break;
        case SYNTH_SQUARE:
            v = t < 0.5 ? 1.0 : -1.0;
            break;
        case SYNTH_SAW:
            v = 2.0 * t - 1.0;
            break;
        case SYNTH_TRIANGLE:
            v = t < 0.5 ? 4.0 * t - 1.0 : 3.0 - 4.0 * t;
            break;
        }
        out[i] = clamp16(v * amplitude);
    }
    return out;
}

std::vector<s16> synth_noise(u32 frames, s32 amplitude, u32 seed) {
    std::vector<s16> out(frames);
    u32 x = seed * 2654435761u + 1;
    for (u32 i = 0; i < frames; ++i) {
        x = x * 1664525u + 1013904223u;
        // The top 24 bits, 0 to 16777215, are centred and scaled to run from -1 to just under 1.
        const f64 v = f64(s32(x >> 8) - (1 << 23)) / f64(1 << 23);
        out[i] = clamp16(v * amplitude);
    }
    return out;
}

void synth_lowpass(std::vector<s16>* pcm, u32 rate, f64 cutoff) {
    const f64 a = 1.0 - std::exp(-2.0 * M_PI * cutoff / rate);
    // y stays unrounded from frame to frame, so the rounding of s never feeds back into the
    // filter.
    f64 y = 0;
    for (s16& s : *pcm) {
        y += a * (s - y);
        s = clamp16(y);
    }
}

void synth_envelope(std::vector<s16>* pcm, u32 attack, u32 decay, f64 sustain, u32 release) {
    const size_t n = pcm->size();
    // A sound shorter than its release starts partway down: 100 frames with a release of 400 begin
    // at a factor of 0.25.
    const size_t release_from = n > release ? n - release : 0;
    for (size_t i = 0; i < n; ++i) {
        f64 g;
        if (i < attack)
            g = f64(i) / attack;
        else if (i < size_t(attack) + decay)
            g = 1.0 - (1.0 - sustain) * f64(i - attack) / decay;
        else
            g = sustain;
        if (i >= release_from && release) g *= f64(n - i) / release;
        (*pcm)[i] = clamp16((*pcm)[i] * g);
    }
}

void synth_mix(std::vector<s16>* a, const std::vector<s16>& b) {
    if (a->size() < b.size()) a->resize(b.size(), 0);
    for (size_t i = 0; i < b.size(); ++i)
        (*a)[i] = clamp16(f64((*a)[i]) + b[i]);
}

std::vector<s16> synth_stereo(const std::vector<s16>& left, const std::vector<s16>& right) {
    const size_t n = std::max(left.size(), right.size());
    std::vector<s16> out(n * 2, 0);
    for (size_t i = 0; i < n; ++i) {
        out[2 * i] = i < left.size() ? left[i] : 0;
        out[2 * i + 1] = i < right.size() ? right[i] : 0;
    }
    return out;
}
