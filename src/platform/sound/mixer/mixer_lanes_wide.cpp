#include "platform/sound/mixer/mixer_lanes.h"

#include "platform/avx2_region.h"
#include "platform/sound/mixer/mixer.h"

#include <immintrin.h>

KOVIR_AVX2_BEGIN

namespace {

__m256i load(const s32* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

// The lanes' frames interpolated by their weights and scaled: the formulas
// of mixer.cpp in 32-bit lanes, products wrapping as theirs do.
__m256i frames_of(__m256i cur, __m256i next, __m256i w, __m256i gain, bool unity) {
    const __m256i x = _mm256_add_epi32(_mm256_slli_epi32(cur, 16),
                                       _mm256_mullo_epi32(_mm256_sub_epi32(next, cur), w));
    const __m256i f = _mm256_srai_epi32(x, 16);
    return unity ? f : _mm256_srai_epi32(_mm256_mullo_epi32(f, gain), 15);
}

// Eight source frames from p on, widened to 32 bits.
__m256i load_frames(const s16* p) {
    return _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}

// cur and next of the eight frames from `at` of the plan: at 48 000 Hz or
// less they lie within eight of the first one's, picked out of two loads by
// its spread; faster sources are gathered, cur and next in one 32-bit word of
// each lane (cur low, next high).
template <bool NEAR>
void pick(const s16* src, const mixer_plan& plan, u32 at, __m256i* cur, __m256i* next) {
    if (NEAR) {
        const s32 j0 = plan.from[at];
        const __m256i spread = load(plan.spread + at);
        *cur = _mm256_permutevar8x32_epi32(load_frames(src + j0), spread);
        *next = _mm256_permutevar8x32_epi32(load_frames(src + j0 + 1), spread);
    } else {
        const __m256i both =
            _mm256_i32gather_epi32(reinterpret_cast<const int*>(src), load(plan.from + at), 2);
        *cur = _mm256_srai_epi32(_mm256_slli_epi32(both, 16), 16);
        *next = _mm256_srai_epi32(both, 16);
    }
}

template <bool NEAR, bool UNITY>
u32 run(const s16* left_src, const s16* right_src, const mixer_plan& plan, s32 gain, s32* left,
        s32* right, u32 frames) {
    const u32 groups = frames / 8;
    const __m256i g = _mm256_set1_epi32(gain);
    for (u32 at = 0; at < 8 * groups; at += 8) {
        const __m256i w = load(plan.weight + at);
        __m256i cur, next;
        pick<NEAR>(left_src, plan, at, &cur, &next);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(left + at),
                            _mm256_add_epi32(load(left + at), frames_of(cur, next, w, g, UNITY)));
        if (right_src) {
            pick<NEAR>(right_src, plan, at, &cur, &next);
            _mm256_storeu_si256(
                reinterpret_cast<__m256i*>(right + at),
                _mm256_add_epi32(load(right + at), frames_of(cur, next, w, g, UNITY)));
        }
    }
    return 8 * groups;
}

} // namespace

u32 mixer_lanes_wide(const s16* left_src, const s16* right_src, const mixer_plan& plan, s32 gain,
                     s32* left, s32* right, u32 frames) {
    const bool unity = gain == s32(mixer_gain(0));
    if (plan.rate <= MIXER_RATE)
        return unity ? run<true, true>(left_src, right_src, plan, gain, left, right, frames)
                     : run<true, false>(left_src, right_src, plan, gain, left, right, frames);
    return unity ? run<false, true>(left_src, right_src, plan, gain, left, right, frames)
                 : run<false, false>(left_src, right_src, plan, gain, left, right, frames);
}

KOVIR_AVX2_END

bool mixer_lanes_wide_available() {
    static const bool yes = __builtin_cpu_supports("avx2");
    return yes;
}
