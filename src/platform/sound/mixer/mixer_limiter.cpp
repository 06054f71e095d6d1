#include "platform/sound/mixer/mixer_limiter.h"

#include <emmintrin.h>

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

namespace {

void limit_frame(const s32* sum, s16* out) {
    const s32 l = sum[0], r = sum[1];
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
    out[0] = scaled(l, gain);
    out[1] = scaled(r, gain);
    if (gain < MIXER_LIMIT_UNITY) {
        gain += ((MIXER_LIMIT_UNITY - gain) >> RELEASE_SHIFT) + 1;
        if (gain > MIXER_LIMIT_UNITY) gain = MIXER_LIMIT_UNITY;
    }
}

// At unity, frames whose sums fit 16 bits pass as they are: four frames at a
// time while they all fit. Returns how many passed.
u32 pass_fitting(const s32* sums, s16* out, u32 frames) {
    u32 i = 0;
    for (; i + 4 <= frames; i += 4) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sums + 2 * i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sums + 2 * i + 4));
        const __m128i packed = _mm_packs_epi32(a, b); // saturated
        // Widened back, a sum that fits is itself again.
        const __m128i back_a = _mm_srai_epi32(_mm_unpacklo_epi16(packed, packed), 16);
        const __m128i back_b = _mm_srai_epi32(_mm_unpackhi_epi16(packed, packed), 16);
        const __m128i same = _mm_and_si128(_mm_cmpeq_epi32(a, back_a), _mm_cmpeq_epi32(b, back_b));
        if (_mm_movemask_epi8(same) != 0xFFFF) break;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i), packed);
    }
    return i;
}

} // namespace

void mixer_limit(const s32* sums, s16* out, u32 frames) {
    u32 i = 0;
    while (i < frames) {
        if (gain == MIXER_LIMIT_UNITY) {
            i += pass_fitting(sums + 2 * i, out + 2 * i, frames - i);
            if (i == frames) break;
        }
        limit_frame(sums + 2 * i, out + 2 * i);
        ++i;
    }
}

u32 mixer_limit_gain() {
    return gain;
}

void mixer_limit_reset() {
    gain = MIXER_LIMIT_UNITY;
}
