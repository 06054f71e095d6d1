// The two passes of a bilinear sprite row (gs_shade.cpp's shade_linear_row)
// four pixels to a register, for processors with AVX2: the texels' row
// filtered across, and two such rows mixed. The sums are the SSE passes'
// own, in 16-bit lanes, so the bytes come out the same. The filtered row is
// kept in the order these passes want it: of each four pixels, the first,
// third, second and fourth.
#include "platform/gs/gs_draw.h"

#include <immintrin.h>

GS_AVX2_BEGIN

namespace {


// Two pixels' texel pairs, each times its weights, in the two halves.
inline __m256i weighted_pairs(const u32* texels, const u32* off, const u8* fx, s32 a, s32 b) {
    const __m128i pa = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(texels + off[a]));
    const __m128i pb = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(texels + off[b]));
    const __m256i w =
        _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(gs_filter_weights[fx[b]].data()),
                            reinterpret_cast<const __m128i*>(gs_filter_weights[fx[a]].data()));
    return _mm256_mullo_epi16(_mm256_cvtepu8_epi16(_mm_unpacklo_epi64(pa, pb)), w);
}

void across(const u32* texels, const u32* off, const u8* fx, s32 n, u64* h) {
    for (s32 i = 0; i < n; i += 4) {
        // Past the end, the last pixel again.
        auto at = [&](s32 k) { return i + k < n ? i + k : n - 1; };
        const __m256i a = weighted_pairs(texels, off, fx, at(0), at(1));
        const __m256i b = weighted_pairs(texels, off, fx, at(2), at(3));
        const __m256i sum =
            _mm256_add_epi16(_mm256_unpacklo_epi64(a, b), _mm256_unpackhi_epi64(a, b));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(h + i), sum);
    }
}

void mix(const u64* h0, const u64* h1, u32 fy, s32 n, u32* out) {
    const __m256i wy0 = _mm256_set1_epi16(s16(16 - fy)), wy1 = _mm256_set1_epi16(s16(fy));
    const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    auto mixed = [&](s32 i) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(h0 + i));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(h1 + i));
        return _mm256_srli_epi16(
            _mm256_add_epi16(_mm256_mullo_epi16(a, wy0), _mm256_mullo_epi16(b, wy1)), 8);
    };
    s32 i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i p =
            _mm256_permutevar8x32_epi32(_mm256_packus_epi16(mixed(i), mixed(i + 4)), order);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), p);
    }
    if (i < n) {
        const __m256i m = mixed(i);
        const __m256i second = i + 4 < n ? mixed(i + 4) : m;
        alignas(32) u32 rest[8];
        _mm256_store_si256(reinterpret_cast<__m256i*>(rest),
                           _mm256_permutevar8x32_epi32(_mm256_packus_epi16(m, second), order));
        for (s32 k = 0; i + k < n; k++)
            out[i + k] = rest[k];
    }
}

const gs_linear_row_passes passes = {across, mix};

} // namespace

GS_AVX2_END

const gs_linear_row_passes* gs_wide_linear_row_passes() {
    static const bool yes = __builtin_cpu_supports("avx2");
    return yes ? &passes : nullptr;
}
