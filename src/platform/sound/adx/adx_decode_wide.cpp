// Blocks decoded side by side eight to a vector on processors with AVX2: the
// same chains as the four-lane decoder in adx.cpp, with the same bits.
#include "platform/sound/adx/adx_decode_wide.h"

#include "platform/avx2_region.h"

#include <algorithm>
#include <immintrin.h>

KOVIR_AVX2_BEGIN

namespace {

// A block's 32 nibbles, sign-extended, times its scale: samples 8r to 8r + 7
// in out[r].
[[gnu::always_inline]] inline void nibbles_times_scale(const u8* block, s32 scale, __m256i* out) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 2));
    const __m128i low4 = _mm_set1_epi8(15), eight = _mm_set1_epi8(8);
    const __m128i high = _mm_and_si128(_mm_srli_epi16(bytes, 4), low4);
    const __m128i low = _mm_and_si128(bytes, low4);
    const __m256i scales = _mm256_set1_epi32(scale);
    const __m128i halves[2] = {_mm_unpacklo_epi8(high, low), _mm_unpackhi_epi8(high, low)};
    for (u32 h = 0; h < 2; ++h) {
        const __m128i d = _mm_sub_epi8(_mm_xor_si128(halves[h], eight), eight);
        out[2 * h] = _mm256_mullo_epi32(_mm256_cvtepi8_epi32(d), scales);
        out[2 * h + 1] = _mm256_mullo_epi32(_mm256_cvtepi8_epi32(_mm_srli_si128(d, 8)), scales);
    }
}

// Lane k's eight values in v[k] go to lane k of eight vectors: v[m] then
// holds value m of every lane.
[[gnu::always_inline]] inline void transpose8(__m256i* v) {
    __m256i a[8], b[8];
    for (u32 k = 0; k < 8; k += 2) {
        a[k] = _mm256_unpacklo_epi32(v[k], v[k + 1]);
        a[k + 1] = _mm256_unpackhi_epi32(v[k], v[k + 1]);
    }
    for (u32 k = 0; k < 8; k += 4) {
        b[k] = _mm256_unpacklo_epi64(a[k], a[k + 2]);
        b[k + 1] = _mm256_unpackhi_epi64(a[k], a[k + 2]);
        b[k + 2] = _mm256_unpacklo_epi64(a[k + 1], a[k + 3]);
        b[k + 3] = _mm256_unpackhi_epi64(a[k + 1], a[k + 3]);
    }
    for (u32 m = 0; m < 4; ++m) {
        v[m] = _mm256_permute2x128_si256(b[m], b[m + 4], 0x20);
        v[m + 4] = _mm256_permute2x128_si256(b[m], b[m + 4], 0x31);
    }
}

template <u32 OCTS> void decode_octs(adx_lane* lanes, u32 n) {
    // As in adx.cpp, one 32-bit lane a block: its history as two 16-bit
    // halves (s1 low, s2 high) against its coefficients, packing with
    // saturation the clamp; lanes 0-3 of an eight in the low half of a
    // vector, 4-7 in the high, as the packs and unpacks work half by half.
    constexpr u32 LANES = 8 * OCTS;
    const auto fits = [](s32 v) { return v >= -32768 && v <= 32767; };
    alignas(32) s32 pairs[LANES] = {}, coefs[LANES] = {};
    // pre[o][r][k] becomes, once turned, pre[o][r][m]: sample 8r + m of the
    // eight's lanes.
    __m256i pre[OCTS][4][8];
    bool done[LANES];
    for (u32 k = 0; k < LANES; ++k) {
        done[k] = true;
        adx_lane* l = k < n ? &lanes[k] : nullptr;
        if (l && (!fits(l->coef1) || !fits(l->coef2) || !fits(l->hist->s1) || !fits(l->hist->s2))) {
            l->decoded = adx_decode_block(l->block, l->coef1, l->coef2, l->hist, l->out);
            l = nullptr;
        }
        const u32 raw = l ? adx_get_u16(l->block) : 0;
        if (l) l->decoded = (raw & 0x8000) == 0;
        __m256i rows[4];
        if (!l || !l->decoded) {
            for (__m256i& r : rows)
                r = _mm256_setzero_si256();
        } else {
            done[k] = false;
            pairs[k] = s32(u32(u16(l->hist->s1)) | u32(l->hist->s2) << 16);
            coefs[k] = s32(u32(u16(l->coef1)) | u32(l->coef2) << 16);
            nibbles_times_scale(l->block, s32(raw), rows);
        }
        for (u32 r = 0; r < 4; ++r)
            pre[k / 8][r][k % 8] = rows[r];
    }
    for (u32 o = 0; o < OCTS; ++o)
        for (u32 r = 0; r < 4; ++r)
            transpose8(pre[o][r]);
    // The chain keeps lanes 0-3 low and 4-7 high: the transposed vectors hold
    // lanes 0-7 in order, which is the same.
    __m256i pair[OCTS], coef[OCTS], first[OCTS];
    for (u32 o = 0; o < OCTS; ++o) {
        pair[o] = _mm256_load_si256(reinterpret_cast<const __m256i*>(pairs + 8 * o));
        coef[o] = _mm256_load_si256(reinterpret_cast<const __m256i*>(coefs + 8 * o));
    }
    const __m256i zero = _mm256_setzero_si256();
    // got[o][i / 2]: samples i and i + 1 of the eight's lanes (per half).
    __m256i got[OCTS][ADX_BLOCK_SAMPLES / 2];
#pragma GCC unroll 32
    for (u32 i = 0; i < ADX_BLOCK_SAMPLES; ++i) {
        for (u32 o = 0; o < OCTS; ++o) {
            const __m256i predicted = _mm256_srai_epi32(_mm256_madd_epi16(pair[o], coef[o]), 12);
            const __m256i sum = _mm256_add_epi32(predicted, pre[o][i / 8][i % 8]);
            const __m256i sample = _mm256_packs_epi32(sum, sum);
            pair[o] = _mm256_or_si256(_mm256_slli_epi32(pair[o], 16),
                                      _mm256_unpacklo_epi16(sample, zero));
            if (i % 2 == 0)
                first[o] = sample;
            else
                got[o][i / 2] = _mm256_unpacklo_epi64(first[o], sample);
        }
    }
    for (u32 o = 0; o < OCTS; ++o)
        _mm256_store_si256(reinterpret_cast<__m256i*>(pairs + 8 * o), pair[o]);
    // Eight samples of each lane at a time, out of four pairs of samples.
    for (u32 o = 0; o < OCTS; ++o) {
        for (u32 i = 0; i < ADX_BLOCK_SAMPLES; i += 8) {
            const __m256i* g = got[o] + i / 2;
            const __m256i ab_lo = _mm256_unpacklo_epi16(g[0], g[1]);
            const __m256i ab_hi = _mm256_unpackhi_epi16(g[0], g[1]);
            const __m256i cd_lo = _mm256_unpacklo_epi16(g[2], g[3]);
            const __m256i cd_hi = _mm256_unpackhi_epi16(g[2], g[3]);
            const __m256i ab01 = _mm256_unpacklo_epi16(ab_lo, ab_hi);
            const __m256i ab23 = _mm256_unpackhi_epi16(ab_lo, ab_hi);
            const __m256i cd01 = _mm256_unpacklo_epi16(cd_lo, cd_hi);
            const __m256i cd23 = _mm256_unpackhi_epi16(cd_lo, cd_hi);
            const __m256i rows[4] = {
                _mm256_unpacklo_epi64(ab01, cd01), _mm256_unpackhi_epi64(ab01, cd01),
                _mm256_unpacklo_epi64(ab23, cd23), _mm256_unpackhi_epi64(ab23, cd23)};
            for (u32 k = 0; k < 4; ++k) {
                const u32 low = 8 * o + k, high = 8 * o + 4 + k;
                if (!done[low])
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes[low].out + i),
                                     _mm256_castsi256_si128(rows[k]));
                if (!done[high])
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes[high].out + i),
                                     _mm256_extracti128_si256(rows[k], 1));
            }
        }
    }
    for (u32 k = 0; k < n; ++k) {
        if (done[k]) continue;
        lanes[k].hist->s1 = s16(u32(pairs[k]));
        lanes[k].hist->s2 = s16(u32(pairs[k]) >> 16);
    }
}

} // namespace

void adx_decode_blocks_wide(adx_lane* lanes, u32 n) {
    // More than eight blocks at once come only when a cross-fade meets many
    // effects: eight at a time then, rather than a wider copy of the chain.
    for (u32 at = 0; at < n; at += 8)
        decode_octs<1>(lanes + at, std::min(n - at, 8u));
}

KOVIR_AVX2_END

bool adx_decode_wide_available() {
    static const bool yes = __builtin_cpu_supports("avx2");
    return yes;
}
