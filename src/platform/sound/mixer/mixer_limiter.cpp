#include "platform/sound/mixer/mixer_limiter.h"

namespace {

u32 gain = MIXER_LIMIT_UNITY;

// The gain climbs back by 1/2048 of what it lacks a frame (a time constant
// of 43 ms at 48 kHz), and by at least one step so that it lands on unity:
// from any depth within 8 300 frames.
constexpr u32 RELEASE_SHIFT = 11;

s32 magnitude(s32 v) {
    return v < 0 ? -v : v;
}

// Scaled on the magnitude, so that both halves of a wave are held alike.
s16 scaled(s32 v, u32 g) {
    const s32 m = s32((s64(magnitude(v)) * g) >> 16);
    return s16(v < 0 ? -m : m);
}

} // namespace

void mixer_limit(const s32* sums, s16* out, u32 frames) {
    for (u32 i = 0; i < frames; ++i) {
        const s32 l = sums[2 * i], r = sums[2 * i + 1];
        const s32 peak = magnitude(l) > magnitude(r) ? magnitude(l) : magnitude(r);
        // At unity only a sum past 16 bits engages; once engaged the frames
        // are held at the limit's peak until the gain is back.
        const bool over = gain == MIXER_LIMIT_UNITY
                              ? l > 32767 || l < -32768 || r > 32767 || r < -32768
                              : (s64(peak) * gain >> 16) > MIXER_LIMIT_PEAK;
        if (over) {
            const u32 held = u32(s64(MIXER_LIMIT_PEAK) * MIXER_LIMIT_UNITY / peak);
            if (held < gain) gain = held;
        }
        out[2 * i] = scaled(l, gain);
        out[2 * i + 1] = scaled(r, gain);
        if (gain < MIXER_LIMIT_UNITY) {
            gain += ((MIXER_LIMIT_UNITY - gain) >> RELEASE_SHIFT) + 1;
            if (gain > MIXER_LIMIT_UNITY) gain = MIXER_LIMIT_UNITY;
        }
    }
}

u32 mixer_limit_gain() {
    return gain;
}

void mixer_limit_reset() {
    gain = MIXER_LIMIT_UNITY;
}
