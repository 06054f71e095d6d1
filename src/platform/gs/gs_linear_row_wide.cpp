// The two passes of a bilinear sprite row (gs_shade.cpp's shade_linear_row)
// four pixels to a register, for processors with AVX2: the texels' row
// filtered across, and two such rows mixed. The sums are the SSE passes'
// own, in 16-bit lanes, so the bytes come out the same.
#include "platform/gs/gs_draw.h"

#include <immintrin.h>

GS_AVX2_BEGIN

namespace {

// Each pixel's pair of texels, channels interleaved (t0 red, t1 red, ...),
// times its weights and summed in one multiply-add of bytes: the sums reach
// 255 x 16 at most, well inside a signed 16-bit lane.
void across(const u64* pairs, const u32* off, const u64* wx, s32 n, u64* h) {
    const __m256i interleave =
        _mm256_setr_epi8(0, 4, 1, 5, 2, 6, 3, 7, 8, 12, 9, 13, 10, 14, 11, 15, 0, 4, 1, 5, 2, 6, 3,
                         7, 8, 12, 9, 13, 10, 14, 11, 15);
    auto pair = [&](s32 i) {
        return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(pairs + off[i]));
    };
    for (s32 i = 0; i < n; i += 4) {
        const __m128i a = _mm_unpacklo_epi64(pair(i), pair(i + 1));
        const __m128i b = _mm_unpacklo_epi64(pair(i + 2), pair(i + 3));
        const __m256i t = _mm256_shuffle_epi8(_mm256_set_m128i(b, a), interleave);
        const __m256i w = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(wx + i));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(h + i), _mm256_maddubs_epi16(t, w));
    }
}

void mix(const u64* h0, const u64* h1, u32 fy, s32 n, u32* out) {
    const __m256i wy0 = _mm256_set1_epi16(s16(16 - fy)), wy1 = _mm256_set1_epi16(s16(fy));
    auto mixed = [&](s32 i) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(h0 + i));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(h1 + i));
        return _mm256_srli_epi16(
            _mm256_add_epi16(_mm256_mullo_epi16(a, wy0), _mm256_mullo_epi16(b, wy1)), 8);
    };
    s32 i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i p =
            _mm256_permute4x64_epi64(_mm256_packus_epi16(mixed(i), mixed(i + 4)), 0xd8);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), p);
    }
    if (i < n) {
        const __m256i m = mixed(i);
        const __m256i second = i + 4 < n ? mixed(i + 4) : m;
        alignas(32) u32 rest[8];
        _mm256_store_si256(reinterpret_cast<__m256i*>(rest),
                           _mm256_permute4x64_epi64(_mm256_packus_epi16(m, second), 0xd8));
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
