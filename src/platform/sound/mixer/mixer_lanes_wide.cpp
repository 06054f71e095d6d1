#include "platform/sound/mixer/mixer_lanes.h"

#include "platform/sound/mixer/mixer.h"

#include <immintrin.h>

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

namespace {

__m256i load(const s32* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

// The lanes' weights towards next and the interpolated frames, scaled: the
// formulas of mixer.cpp in 32-bit lanes, products wrapping as theirs do.
__m256i frames_of(__m256i cur, __m256i next, __m256i p, __m256i gain, bool unity) {
    const __m256i w = _mm256_srai_epi32(
        _mm256_add_epi32(_mm256_mullo_epi32(p, _mm256_set1_epi32(5592)),
                         _mm256_srai_epi32(_mm256_mullo_epi32(p, _mm256_set1_epi32(104)), 8)),
        12);
    const __m256i x = _mm256_add_epi32(_mm256_slli_epi32(cur, 16),
                                       _mm256_mullo_epi32(_mm256_sub_epi32(next, cur), w));
    const __m256i f = _mm256_srai_epi32(x, 16);
    return unity ? f : _mm256_srai_epi32(_mm256_mullo_epi32(f, gain), 15);
}

// Eight source frames from p on, widened to 32 bits.
__m256i load_frames(const s16* p) {
    return _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}

// cur and next of the eight lanes: at 48 000 Hz or less the lanes' frames lie
// within eight of the first lane's, picked out of two loads by a permute;
// faster sources are gathered, cur and next in one 32-bit word of each lane
// (cur low, next high).
template <bool NEAR> void pick(const s16* src, __m256i j, __m256i* cur, __m256i* next) {
    if (NEAR) {
        const s32 j0 = _mm256_cvtsi256_si32(j);
        const __m256i off = _mm256_sub_epi32(j, _mm256_set1_epi32(j0));
        *cur = _mm256_permutevar8x32_epi32(load_frames(src + j0), off);
        *next = _mm256_permutevar8x32_epi32(load_frames(src + j0 + 1), off);
    } else {
        const __m256i both = _mm256_i32gather_epi32(reinterpret_cast<const int*>(src), j, 2);
        *cur = _mm256_srai_epi32(_mm256_slli_epi32(both, 16), 16);
        *next = _mm256_srai_epi32(both, 16);
    }
}

template <bool NEAR, bool UNITY>
u32 run(const s16* left_src, const s16* right_src, u32 phase0, u32 rate, s32 gain, s32* left,
        s32* right, u32 frames) {
    const u32 groups = frames / 8;
    // Eight frames on, the phase moves by `ahead` source frames and `over`.
    const __m256i ahead = _mm256_set1_epi32(s32(8 * rate / MIXER_RATE));
    const __m256i over = _mm256_set1_epi32(s32(8 * rate % MIXER_RATE));
    const __m256i full = _mm256_set1_epi32(s32(MIXER_RATE));
    const __m256i below_full = _mm256_set1_epi32(s32(MIXER_RATE) - 1);
    const __m256i g = _mm256_set1_epi32(gain);
    alignas(32) s32 j0[8], p0[8];
    for (u32 k = 0; k < 8; ++k) {
        const u32 total = phase0 + k * rate;
        j0[k] = s32(total / MIXER_RATE);
        p0[k] = s32(total % MIXER_RATE);
    }
    __m256i j = load(j0), p = load(p0);
    for (u32 at = 0; at < 8 * groups; at += 8) {
        __m256i cur, next;
        pick<NEAR>(left_src, j, &cur, &next);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(left + at),
                            _mm256_add_epi32(load(left + at), frames_of(cur, next, p, g, UNITY)));
        if (right_src) {
            pick<NEAR>(right_src, j, &cur, &next);
            _mm256_storeu_si256(
                reinterpret_cast<__m256i*>(right + at),
                _mm256_add_epi32(load(right + at), frames_of(cur, next, p, g, UNITY)));
        }
        p = _mm256_add_epi32(p, over);
        j = _mm256_add_epi32(j, ahead);
        const __m256i wrapped = _mm256_cmpgt_epi32(p, below_full); // all ones where it passed
        p = _mm256_sub_epi32(p, _mm256_and_si256(wrapped, full));
        j = _mm256_sub_epi32(j, wrapped);
    }
    return 8 * groups;
}

} // namespace

u32 mixer_lanes_wide(const s16* left_src, const s16* right_src, u32 phase0, u32 rate, s32 gain,
                     s32* left, s32* right, u32 frames) {
    const bool unity = gain == s32(mixer_gain(0));
    if (rate <= MIXER_RATE)
        return unity
                   ? run<true, true>(left_src, right_src, phase0, rate, gain, left, right, frames)
                   : run<true, false>(left_src, right_src, phase0, rate, gain, left, right, frames);
    return unity ? run<false, true>(left_src, right_src, phase0, rate, gain, left, right, frames)
                 : run<false, false>(left_src, right_src, phase0, rate, gain, left, right, frames);
}

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

bool mixer_lanes_wide_available() {
    static const bool yes = __builtin_cpu_supports("avx2");
    return yes;
}
