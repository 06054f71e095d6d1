// The colour stage eight pixels at a time, one texture-coordinate stretch per
// step, for processors with AVX2. Each sum is the generic stage's own, in
// lanes: two channels of a pixel per 32-bit lane (red with blue, green with
// alpha), none of which passes 16 bits, so the bytes come out the same.
#include "platform/gs/gs_draw.h"

#include <cstdint>
#include <immintrin.h>
#include <type_traits>

// Everything up to the processor check is compiled for AVX2 (lambdas
// included), and runs only once the check has passed.
GS_AVX2_BEGIN

namespace {

#define GS_WIDE __attribute__((always_inline)) inline

// A texture level's wrap rule on one axis, ((clamp(x, lo, hi) & mask) | fix)
// & (size - 1), folded into (clamp(x, lo, hi) & keep) | set for eight places
// at once. An empty region (lo above hi) is left to the generic stage, so the
// clamp is a minimum and a maximum.
struct wide_axis {
    __m256i lo, hi, keep, set;
};

// REPEAT: both axes repeat, so the rule is the mask alone; CLAMP: both axes
// clamp within the level, so the rule is the clamp alone.
enum { WRAP_ANY, WRAP_REPEAT, WRAP_CLAMP };
template <int WRAP> GS_WIDE __m256i wrap8(__m256i x, const wide_axis& a) {
    if (WRAP == WRAP_REPEAT) return _mm256_and_si256(x, a.keep);
    if (WRAP == WRAP_CLAMP) return _mm256_max_epi32(_mm256_min_epi32(x, a.hi), a.lo);
    return _mm256_or_si256(
        _mm256_and_si256(_mm256_max_epi32(_mm256_min_epi32(x, a.hi), a.lo), a.keep), a.set);
}
// Constants of the colour stage in every lane, kept in memory and set with
// the texture state: read as operands, they need no register across the
// loop, where the compiler would otherwise build each from a general
// register where it is used, or keep it on the stack.
struct wide_splats {
    __m256i one, seven, eight, fifteen, sixteen, sixteen_words, low_bytes, byte_max, rgb, alpha;
};
thread_local wide_splats splat;

// The texture state that the wide stages read, worked out once per
// primitive (by gs_wide_shade) rather than on every span.
struct wide_texture {
    wide_axis u, v;
    bool clamp_only; // both axes' rules are WRAP_CLAMP's
    const int* texels;
    u32 log2w;
    // The last texel at which a window of nine may start: in a row (where
    // the window is known to hold no wrap), and in the level (where each
    // pixel's pair is known to be side by side, whatever lies past its row).
    s32 last_in_row, last_in_level;
    u32 tfx;
    bool tcc;
};
thread_local wide_texture wide_tex;

// False when the level's wrap rule is not one that wrap8 takes.
bool wide_texture_setup(const gs_sampler& t) {
    const gs_tex_level& lv = t.level[0];
    bool clamp_only = true;
    auto axis = [&](wide_axis& a, s32 lo, s32 hi, u32 mask, u32 fix, u32 log2) {
        const u32 size_mask = (1u << log2) - 1;
        clamp_only = clamp_only && lo >= 0 && hi <= s32(size_mask) &&
                     (mask & size_mask) == size_mask && (fix & size_mask) == 0;
        a.lo = _mm256_set1_epi32(lo);
        a.hi = _mm256_set1_epi32(hi);
        a.keep = _mm256_set1_epi32(s32(mask & size_mask));
        a.set = _mm256_set1_epi32(s32(fix & size_mask));
        return lo <= hi;
    };
    wide_texture& w = wide_tex;
    const bool u_ok = axis(w.u, lv.lo_u, lv.hi_u, lv.mask_u, lv.fix_u, lv.log2w);
    const bool v_ok = axis(w.v, lv.lo_v, lv.hi_v, lv.mask_v, lv.fix_v, lv.log2h);
    w.clamp_only = clamp_only;
    w.texels = reinterpret_cast<const int*>(lv.rgba);
    w.log2w = lv.log2w;
    w.last_in_row = s32(1u << lv.log2w) - 9;
    w.last_in_level = s32(1u << (lv.log2w + lv.log2h)) - 9;
    w.tfx = t.tfx;
    w.tcc = t.tcc;
    splat = {_mm256_set1_epi32(1),          _mm256_set1_epi32(7),
             _mm256_set1_epi32(8),          _mm256_set1_epi32(15),
             _mm256_set1_epi32(16),         _mm256_set1_epi16(16),
             _mm256_set1_epi32(0x00ff00ff), _mm256_set1_epi32(0xff),
             _mm256_set1_epi32(0x00ffffff), _mm256_set1_epi32(s32(0xff000000u))};
    return u_ok && v_ok;
}

// The filter's sums with the texels' bytes side by side: each pixel's left
// and right texel interleaved byte by byte (pixels 0, 1, 4 and 5 of a row in
// its lo, 2, 3, 6 and 7 in its hi), times (16 - fx, fx) and added in pairs,
// gives a row's share per channel in a 16-bit lane (at most 255 x 16); the
// two rows times (16 - fy, fy) stay within 255 x 16 x 16. The pixels come out
// in the same halves, a channel per 16-bit lane, each at most 255.
// Each pixel's weights, a byte pair (across) or a byte (down) in the low half
// of its lane, are spread to its four channels by one byte shuffle per half.
GS_WIDE void bilerp8_words(__m256i top_lo, __m256i top_hi, __m256i bottom_lo, __m256i bottom_hi,
                           __m256i fx, __m256i fy, __m256i& lo, __m256i& hi) {
    const __m256i wx = _mm256_or_si256(_mm256_sub_epi32(splat.sixteen, fx),
                                       _mm256_slli_epi32(fx, 8));
    const __m256i pairs_lo = _mm256_setr_epi8(0, 1, 0, 1, 0, 1, 0, 1, 4, 5, 4, 5, 4, 5, 4, 5, 0, 1,
                                              0, 1, 0, 1, 0, 1, 4, 5, 4, 5, 4, 5, 4, 5);
    const __m256i pairs_hi = _mm256_setr_epi8(8, 9, 8, 9, 8, 9, 8, 9, 12, 13, 12, 13, 12, 13, 12,
                                              13, 8, 9, 8, 9, 8, 9, 8, 9, 12, 13, 12, 13, 12, 13,
                                              12, 13);
    const __m256i byte_lo = _mm256_setr_epi8(0, -1, 0, -1, 0, -1, 0, -1, 4, -1, 4, -1, 4, -1, 4,
                                             -1, 0, -1, 0, -1, 0, -1, 0, -1, 4, -1, 4, -1, 4, -1,
                                             4, -1);
    const __m256i byte_hi = _mm256_setr_epi8(8, -1, 8, -1, 8, -1, 8, -1, 12, -1, 12, -1, 12, -1,
                                             12, -1, 8, -1, 8, -1, 8, -1, 8, -1, 12, -1, 12, -1,
                                             12, -1, 12, -1);
    const __m256i sixteen = splat.sixteen_words;
    auto half = [&](__m256i pairs, __m256i bytes, __m256i t, __m256i b) {
        const __m256i wxs = _mm256_shuffle_epi8(wx, pairs);
        const __m256i w1 = _mm256_shuffle_epi8(fy, bytes), w0 = _mm256_sub_epi16(sixteen, w1);
        const __m256i top = _mm256_maddubs_epi16(t, wxs), bottom = _mm256_maddubs_epi16(b, wxs);
        return _mm256_srli_epi16(
            _mm256_add_epi16(_mm256_mullo_epi16(top, w0), _mm256_mullo_epi16(bottom, w1)), 8);
    };
    lo = half(pairs_lo, byte_lo, top_lo, bottom_lo);
    hi = half(pairs_hi, byte_hi, top_hi, bottom_hi);
}

// Eight pixels' colours as bytes r, g, b, a from their 16.16 channels. A
// channel's whole part is its lane's top half, so the top halves of red and
// green (blue and alpha) side by side give each pixel's pair; the saturating
// pack clamps them to 0-255 as channel8 does, and the shuffle puts each
// pixel's four bytes together.
GS_WIDE __m256i colour8(const __m256i (&c)[4]) {
    const __m256i rg = _mm256_blend_epi16(_mm256_srli_epi32(c[0], 16), c[1], 0xaa);
    const __m256i ba = _mm256_blend_epi16(_mm256_srli_epi32(c[2], 16), c[3], 0xaa);
    const __m256i order = _mm256_setr_epi8(0, 1, 8, 9, 2, 3, 10, 11, 4, 5, 12, 13, 6, 7, 14, 15, 0,
                                           1, 8, 9, 2, 3, 10, 11, 4, 5, 12, 13, 6, 7, 14, 15);
    return _mm256_shuffle_epi8(_mm256_packus_epi16(rg, ba), order);
}

// MODULATE of texels whose channels are in 16-bit lanes (pixels 0, 1, 4, 5
// in lo, the others in hi) by colours col (bytes): (t c) >> 7 is at most 508,
// which the pack clamps to 255.
GS_WIDE __m256i modulate8(__m256i lo, __m256i hi, __m256i col, bool tcc) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i m_lo =
        _mm256_srli_epi16(_mm256_mullo_epi16(lo, _mm256_unpacklo_epi8(col, zero)), 7);
    const __m256i m_hi =
        _mm256_srli_epi16(_mm256_mullo_epi16(hi, _mm256_unpackhi_epi8(col, zero)), 7);
    const __m256i out = _mm256_packus_epi16(m_lo, m_hi);
    return tcc ? out : _mm256_blendv_epi8(out, col, splat.alpha);
}

// gs_to_fixed12 of eight values, with the same float operations.
GS_WIDE __m256i to_fixed12_8(__m256 x) {
    __m256 v = _mm256_mul_ps(x, _mm256_set1_ps(4096.0f));
    const __m256 nan = _mm256_cmp_ps(v, v, _CMP_UNORD_Q);
    v = _mm256_min_ps(_mm256_max_ps(v, _mm256_set1_ps(-1073741824.0f)),
                      _mm256_set1_ps(1073741824.0f));
    // The scalar's truncation, one less where that rounded up, is the floor.
    return _mm256_andnot_si256(_mm256_castps_si256(nan), _mm256_cvttps_epi32(_mm256_floor_ps(v)));
}

// Texture coordinates at the first pixel of every segment of a span and at
// its end (gs_span_coords_at of each), eight places at a time: u[k] and v[k]
// at pixel min(8 k, n), k up to the number of segments; and a whole
// segment's step per pixel, du[k] = (u[k + 1] - u[k]) >> 3 (dv the same),
// for every segment but the last (whose step the caller works out when it
// is short).
// Spans are at most 2048 pixels (the scissor's 11 bits).
constexpr s32 max_segments = 2048 / gs_tex_segment;
template <bool PERSP>
GS_WIDE void segment_coords(const gs_span& s, s32* u, s32* v, s32* du, s32* dv) {
    const s32 segments = (s.n + gs_tex_segment - 1) / gs_tex_segment;
    const __m256i step = _mm256_setr_epi32(0, 8, 16, 24, 32, 40, 48, 56);
    const __m256i n = _mm256_set1_epi32(s.n);
    // Each lane's next place, the last lane's from the next eight.
    const __m256i next = _mm256_setr_epi32(1, 2, 3, 4, 5, 6, 7, 7);
    __m256i last_u{}, last_v{};
    auto steps = [&](s32 k, __m256i first_u, __m256i first_v) {
        const __m256i nu = _mm256_blend_epi32(_mm256_permutevar8x32_epi32(last_u, next),
                                              first_u, 0x80);
        const __m256i nv = _mm256_blend_epi32(_mm256_permutevar8x32_epi32(last_v, next),
                                              first_v, 0x80);
        _mm256_store_si256(reinterpret_cast<__m256i*>(du + k),
                           _mm256_srai_epi32(_mm256_sub_epi32(nu, last_u), 3));
        _mm256_store_si256(reinterpret_cast<__m256i*>(dv + k),
                           _mm256_srai_epi32(_mm256_sub_epi32(nv, last_v), 3));
    };
    for (s32 k = 0; k <= segments; k += 8) {
        const __m256 fi = _mm256_cvtepi32_ps(
            _mm256_min_epi32(_mm256_add_epi32(_mm256_set1_epi32(k * gs_tex_segment), step), n));
        __m256 su = _mm256_add_ps(_mm256_set1_ps(s.s), _mm256_mul_ps(fi, _mm256_set1_ps(s.ds)));
        __m256 tv = _mm256_add_ps(_mm256_set1_ps(s.t), _mm256_mul_ps(fi, _mm256_set1_ps(s.dt)));
        if (PERSP) {
            const __m256 inv = _mm256_div_ps(
                _mm256_set1_ps(1.0f),
                _mm256_add_ps(_mm256_set1_ps(s.q), _mm256_mul_ps(fi, _mm256_set1_ps(s.dq))));
            su = _mm256_mul_ps(su, inv);
            tv = _mm256_mul_ps(tv, inv);
        }
        const __m256i cu = to_fixed12_8(su), cv = to_fixed12_8(tv);
        _mm256_store_si256(reinterpret_cast<__m256i*>(u + k), cu);
        _mm256_store_si256(reinterpret_cast<__m256i*>(v + k), cv);
        if (k > 0)
            steps(k - 8, _mm256_broadcastd_epi32(_mm256_castsi256_si128(cu)),
                  _mm256_broadcastd_epi32(_mm256_castsi256_si128(cv)));
        last_u = cu;
        last_v = cv;
    }
    // The last eight places end at the span's end: their last lane's step
    // is never used.
    steps(segments & ~7, last_u, last_v);
}

// Lanes equal to the first.
GS_WIDE __m256i same8(__m256i a) {
    return _mm256_cmpeq_epi32(a, _mm256_broadcastd_epi32(_mm256_castsi256_si128(a)));
}

// The truncated quotients of two 32-bit values by len (1 to 7), as integer
// division gives them, by a multiply. The product's error is below 2^-21 of
// a unit; a nonzero remainder leaves the true quotient at least 1/7 from a
// whole number, so a nudge of 2^-12 away from zero lifts an exact quotient
// that came out a hair low without carrying any other across a whole number.
GS_WIDE void divide_two(s32 a, s32 b, s32 len, s32& qa, s32& qb) {
    static constexpr double reciprocal[8] = {0.0,       1.0,       1.0 / 2.0, 1.0 / 3.0,
                                             1.0 / 4.0, 1.0 / 5.0, 1.0 / 6.0, 1.0 / 7.0};
    const __m128d d = _mm_cvtepi32_pd(_mm_setr_epi32(a, b, 0, 0));
    const __m128d nudge =
        _mm_or_pd(_mm_and_pd(d, _mm_set1_pd(-0.0)), _mm_set1_pd(1.0 / 4096.0));
    const __m128i whole =
        _mm_cvttpd_epi32(_mm_add_pd(_mm_mul_pd(d, _mm_set1_pd(reciprocal[len])), nudge));
    qa = _mm_cvtsi128_si32(whole);
    qb = _mm_extract_epi32(whole, 1);
}

// One channel of eight pixels, 16.16, clamped to a byte.
GS_WIDE __m256i channel8(__m256i c) {
    return _mm256_min_epi32(_mm256_max_epi32(_mm256_srai_epi32(c, 16), _mm256_setzero_si256()),
                            _mm256_set1_epi32(255));
}

// The texture function of the generic stage for eight texels t and colours
// whose channels are r, g, b, a (bytes in 32-bit lanes).
GS_WIDE __m256i texture_function8(__m256i t, __m256i r, __m256i g, __m256i b, __m256i a, u32 tfx,
                                  bool tcc) {
    const __m256i m = splat.low_bytes, byte = splat.low_bytes;
    if (tfx == GS_TFX_DECAL)
        return tcc ? t
                   : _mm256_or_si256(_mm256_and_si256(t, splat.rgb),
                                     _mm256_slli_epi32(a, 24));
    // (t c) >> 7 for red and blue, green and alpha: at most 255 x 255 >> 7.
    const __m256i c_rb = _mm256_or_si256(r, _mm256_slli_epi32(b, 16));
    const __m256i c_ga = _mm256_or_si256(g, _mm256_slli_epi32(a, 16));
    const __m256i t_ga = _mm256_and_si256(_mm256_srli_epi32(t, 8), m);
    __m256i rb = _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_and_si256(t, m), c_rb), 7);
    __m256i ga = _mm256_srli_epi16(_mm256_mullo_epi16(t_ga, c_ga), 7);
    __m256i alpha;
    const __m256i ta = _mm256_srli_epi32(t, 24);
    if (tfx == GS_TFX_MODULATE) {
        rb = _mm256_min_epu16(rb, byte);
        ga = _mm256_min_epu16(ga, byte);
        alpha = tcc ? _mm256_srli_epi32(ga, 16) : a;
    } else {
        // Highlights add the colour's alpha to red, green and blue.
        rb = _mm256_min_epu16(_mm256_add_epi16(rb, _mm256_or_si256(a, _mm256_slli_epi32(a, 16))),
                              byte);
        ga = _mm256_min_epu16(_mm256_add_epi16(ga, a), byte);
        if (!tcc)
            alpha = a;
        else if (tfx == GS_TFX_HIGHLIGHT)
            alpha = _mm256_min_epi32(_mm256_add_epi32(ta, a), splat.byte_max);
        else
            alpha = ta;
    }
    const __m256i rgb =
        _mm256_or_si256(rb, _mm256_slli_epi32(_mm256_and_si256(ga, splat.byte_max), 8));
    return _mm256_or_si256(_mm256_and_si256(rgb, splat.rgb),
                           _mm256_slli_epi32(alpha, 24));
}

// The texels at and after each of eight places, one 8-byte load each,
// interleaved byte by byte as bilerp8_words takes them.
GS_WIDE void pairs8(const int* texels, __m256i at, __m256i& lo, __m256i& hi) {
    // The places two at a time through general registers.
    const __m128i a = _mm256_castsi256_si128(at), b = _mm256_extracti128_si256(at, 1);
    const u64 p01 = u64(_mm_cvtsi128_si64(a)), p23 = u64(_mm_extract_epi64(a, 1));
    const u64 p45 = u64(_mm_cvtsi128_si64(b)), p67 = u64(_mm_extract_epi64(b, 1));
    auto two = [&](u64 p) {
        const __m128i q = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(texels + u32(p)));
        return _mm_castpd_si128(
            _mm_loadh_pd(_mm_castsi128_pd(q), reinterpret_cast<const double*>(texels + (p >> 32))));
    };
    const __m256i interleave =
        _mm256_setr_epi8(0, 4, 1, 5, 2, 6, 3, 7, 8, 12, 9, 13, 10, 14, 11, 15, 0, 4, 1, 5, 2, 6, 3,
                         7, 8, 12, 9, 13, 10, 14, 11, 15);
    lo = _mm256_shuffle_epi8(_mm256_set_m128i(two(p45), two(p01)), interleave);
    hi = _mm256_shuffle_epi8(_mm256_set_m128i(two(p67), two(p23)), interleave);
}

// The texels at eight places, loaded one by one: quicker than a gather
// instruction on the processors measured.
GS_WIDE __m256i gather8(const int* texels, __m256i at) {
    const __m128i a = _mm256_castsi256_si128(at), b = _mm256_extracti128_si256(at, 1);
    const u64 p01 = u64(_mm_cvtsi128_si64(a)), p23 = u64(_mm_extract_epi64(a, 1));
    const u64 p45 = u64(_mm_cvtsi128_si64(b)), p67 = u64(_mm_extract_epi64(b, 1));
    auto at_ = [&](u64 p) { return texels[u32(p)]; };
    auto next = [&](u64 p) { return texels[p >> 32]; };
    return _mm256_setr_epi32(at_(p01), next(p01), at_(p23), next(p23), at_(p45), next(p45),
                             at_(p67), next(p67));
}

// The kinds of gs_wide_shade, and bilinear clamped within the level, which
// it picks itself.
enum { TEX_NONE = 0, TEX_NEAREST = 1, TEX_BILINEAR = 2, TEX_NEAREST_REPEAT = 4,
       TEX_BILINEAR_REPEAT = 5, TEX_BILINEAR_CLAMP = 6 };

// The weights w and 16 - w in both halves of each lane.
GS_WIDE __m256i both_halves(__m256i w) {
    return _mm256_or_si256(w, _mm256_slli_epi32(w, 16));
}

// The generic stage's fog: (C f + fog (255 - f)) >> 8 for red, green and
// blue, whose sums stay within 255 x 255, so 16-bit halves hold them.
GS_WIDE __m256i fog8(__m256i px, __m256i f, __m256i fogcol) {
    const __m256i m = _mm256_set1_epi32(0x00ff00ff);
    const __m256i wf = both_halves(f), wn = _mm256_sub_epi16(m, wf);
    auto mix = [&](__m256i c, __m256i fc) {
        return _mm256_srli_epi16(
            _mm256_add_epi16(_mm256_mullo_epi16(c, wf), _mm256_mullo_epi16(fc, wn)), 8);
    };
    const __m256i rb = mix(_mm256_and_si256(px, m), _mm256_and_si256(fogcol, m));
    const __m256i g = mix(_mm256_and_si256(_mm256_srli_epi32(px, 8), _mm256_set1_epi32(0xff)),
                          _mm256_and_si256(_mm256_srli_epi32(fogcol, 8), _mm256_set1_epi32(0xff)));
    return _mm256_or_si256(_mm256_or_si256(rb, _mm256_slli_epi32(g, 8)),
                           _mm256_and_si256(px, _mm256_set1_epi32(s32(0xff000000u))));
}

template <int TEX, bool GOURAUD, bool PERSP, bool FOG> void shade_wide(const gs_span& s, u32* out) {
    constexpr bool REPEAT = TEX == TEX_NEAREST_REPEAT || TEX == TEX_BILINEAR_REPEAT;
    constexpr bool LINEAR =
        TEX == TEX_BILINEAR || TEX == TEX_BILINEAR_REPEAT || TEX == TEX_BILINEAR_CLAMP;
    constexpr int WRAP = REPEAT ? WRAP_REPEAT : TEX == TEX_BILINEAR_CLAMP ? WRAP_CLAMP : WRAP_ANY;
    // Read once: the stores to out could otherwise be taken to change them.
    const s32 n = s.n;
    const wide_texture& w = wide_tex;
    const int* const texels = w.texels;
    const u32 tfx = w.tfx;
    const bool tcc = w.tcc;
    const __m256i step = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    // Colours at the segment's first pixel and their change per pixel.
    // Unrolled, so that the channels stay in registers rather than on the
    // stack from segment to segment.
    __m256i c[4], dc8[4];
#pragma GCC unroll 4
    for (int k = 0; k < 4; k++) {
        const __m256i d = _mm256_set1_epi32(GOURAUD ? s.dc[k] : 0);
        c[k] = _mm256_add_epi32(_mm256_set1_epi32(s.c[k]), _mm256_mullo_epi32(step, d));
        dc8[k] = _mm256_slli_epi32(d, 3);
    }
    __m256i fog{}, dfog8{}, fogcol{};
    if (FOG) {
        const __m256i d = _mm256_set1_epi32(s.df);
        fog = _mm256_add_epi32(_mm256_set1_epi32(s.f), _mm256_mullo_epi32(step, d));
        dfog8 = _mm256_slli_epi32(d, 3);
        fogcol = _mm256_set1_epi32(s32(gs_env.fogcol));
    }
    const __m128i log2w = _mm_cvtsi32_si128(s32(w.log2w));
    const __m256i& one = splat.one;
    auto fetch = [&](__m256i x, __m256i y) {
        const __m256i at = _mm256_or_si256(_mm256_sll_epi32(wrap8<WRAP>(y, w.v), log2w),
                                           wrap8<WRAP>(x, w.u));
        return gather8(texels, at);
    };
    alignas(32) s32 seg_u[max_segments + 8], seg_v[max_segments + 8];
    alignas(32) s32 seg_du[max_segments + 8], seg_dv[max_segments + 8];
    if (TEX != TEX_NONE) segment_coords<PERSP>(s, seg_u, seg_v, seg_du, seg_dv);
    for (s32 i0 = 0; i0 < n; i0 += gs_tex_segment) {
        const s32 len = n - i0 < gs_tex_segment ? n - i0 : gs_tex_segment;
        const __m256i col = colour8(c);
        // The other texture functions take the channels apart.
        auto other_function = [&](__m256i tex) {
            return texture_function8(tex, channel8(c[0]), channel8(c[1]), channel8(c[2]),
                                     channel8(c[3]), tfx, tcc);
        };
        const __m256i zero = _mm256_setzero_si256();
        __m256i px;
        if (TEX == TEX_NONE) {
            px = col;
        } else {
            const s32 k = i0 / gs_tex_segment;
            __m256i du, dv;
            if (len == gs_tex_segment) {
                du = _mm256_set1_epi32(seg_du[k]);
                dv = _mm256_set1_epi32(seg_dv[k]);
            } else {
                s32 du1, dv1;
                divide_two(seg_u[k + 1] - seg_u[k], seg_v[k + 1] - seg_v[k], len, du1, dv1);
                du = _mm256_set1_epi32(du1);
                dv = _mm256_set1_epi32(dv1);
            }
            // Sixteenths of a texel, as the generic stage steps them (the
            // products wrap as the sums of its steps do).
            __m256i uu = _mm256_srai_epi32(
                _mm256_add_epi32(_mm256_set1_epi32(seg_u[k]), _mm256_mullo_epi32(step, du)), 8);
            __m256i vv = _mm256_srai_epi32(
                _mm256_add_epi32(_mm256_set1_epi32(seg_v[k]), _mm256_mullo_epi32(step, dv)), 8);
            if (LINEAR) {
                uu = _mm256_sub_epi32(uu, splat.eight);
                vv = _mm256_sub_epi32(vv, splat.eight);
                const __m256i x = _mm256_srai_epi32(uu, 4), y = _mm256_srai_epi32(vv, 4);
                const __m256i fx = _mm256_and_si256(uu, splat.fifteen),
                              fy = _mm256_and_si256(vv, splat.fifteen);
                __m256i top_lo, top_hi, bottom_lo, bottom_hi;
                const __m256i wx0 = wrap8<WRAP>(x, w.u);
                const __m256i row0 = _mm256_sll_epi32(wrap8<WRAP>(y, w.v), log2w);
                const __m256i row1 =
                    _mm256_sll_epi32(wrap8<WRAP>(_mm256_add_epi32(y, one), w.v), log2w);
                // The eight share their rows and lie within eight texels of
                // the first of them, as at a texel a pixel or closer: two
                // loads of a window and a permute give each row's texels.
                const __m256i& seven = splat.seven;
                const __m256i first =
                    _mm256_min_epi32(_mm256_broadcastd_epi32(_mm256_castsi256_si128(wx0)),
                                     _mm256_permutevar8x32_epi32(wx0, seven));
                const __m256i off = _mm256_sub_epi32(wx0, first);
                const __m256i same_rows = same8(y);
                __m256i window_ok =
                    _mm256_and_si256(_mm256_cmpeq_epi32(_mm256_max_epu32(off, seven), seven),
                                     same_rows);
                // Each pixel's right neighbour the texel after its left.
                // Repeating, a window that ends before the row's last texel
                // holds no wrap.
                __m256i wx1{}, adjacent{};
                auto right_neighbours = [&] {
                    wx1 = wrap8<WRAP>(_mm256_add_epi32(x, one), w.u);
                    adjacent = _mm256_cmpeq_epi32(wx1, _mm256_add_epi32(wx0, one));
                };
                if (!REPEAT) {
                    right_neighbours();
                    window_ok = _mm256_and_si256(window_ok, adjacent);
                }
                const u32 at0 = u32(_mm256_cvtsi256_si32(_mm256_add_epi32(row0, first)));
                const u32 at1 = u32(_mm256_cvtsi256_si32(_mm256_add_epi32(row1, first)));
                const bool fits = REPEAT ? _mm256_cvtsi256_si32(first) <= w.last_in_row
                                         : s32(at0 > at1 ? at0 : at1) <= w.last_in_level;
                if (_mm256_movemask_epi8(window_ok) == -1 && fits) {
                    auto window = [&](u32 row_at, __m256i& lo, __m256i& hi) {
                        const int* const at = texels + row_at;
                        const __m256i left = _mm256_permutevar8x32_epi32(
                            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)), off);
                        const __m256i right = _mm256_permutevar8x32_epi32(
                            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 1)), off);
                        lo = _mm256_unpacklo_epi8(left, right);
                        hi = _mm256_unpackhi_epi8(left, right);
                    };
                    window(at0, top_lo, top_hi);
                    window(at1, bottom_lo, bottom_hi);
                } else {
                    if (REPEAT) right_neighbours();
                    if (_mm256_movemask_epi8(_mm256_and_si256(
                            same_rows, _mm256_and_si256(same8(wx0), same8(wx1)))) == -1) {
                        // Magnified, or clamped at an edge: all eight filter
                        // the same four texels.
                        const u32 xa = u32(_mm256_cvtsi256_si32(wx0)),
                                  xb = u32(_mm256_cvtsi256_si32(wx1));
                        const u32 ra = u32(_mm256_cvtsi256_si32(row0)),
                                  rb = u32(_mm256_cvtsi256_si32(row1));
                        top_lo = top_hi = _mm256_unpacklo_epi8(
                            _mm256_set1_epi32(texels[ra | xa]), _mm256_set1_epi32(texels[ra | xb]));
                        bottom_lo = bottom_hi = _mm256_unpacklo_epi8(
                            _mm256_set1_epi32(texels[rb | xa]), _mm256_set1_epi32(texels[rb | xb]));
                    } else if (_mm256_movemask_epi8(adjacent) == -1) {
                        // One 8-byte load per row and pixel.
                        pairs8(texels, _mm256_or_si256(row0, wx0), top_lo, top_hi);
                        pairs8(texels, _mm256_or_si256(row1, wx0), bottom_lo, bottom_hi);
                    } else {
                        auto gather = [&](__m256i row, __m256i col) {
                            return gather8(texels, _mm256_or_si256(row, col));
                        };
                        const __m256i c00 = gather(row0, wx0), c01 = gather(row0, wx1),
                                      c10 = gather(row1, wx0), c11 = gather(row1, wx1);
                        top_lo = _mm256_unpacklo_epi8(c00, c01);
                        top_hi = _mm256_unpackhi_epi8(c00, c01);
                        bottom_lo = _mm256_unpacklo_epi8(c10, c11);
                        bottom_hi = _mm256_unpackhi_epi8(c10, c11);
                    }
                }
                __m256i t_lo, t_hi;
                bilerp8_words(top_lo, top_hi, bottom_lo, bottom_hi, fx, fy, t_lo, t_hi);
                px = tfx == GS_TFX_MODULATE ? modulate8(t_lo, t_hi, col, tcc)
                                            : other_function(_mm256_packus_epi16(t_lo, t_hi));
            } else {
                const __m256i tex = fetch(_mm256_srai_epi32(uu, 4), _mm256_srai_epi32(vv, 4));
                px = tfx == GS_TFX_MODULATE
                         ? modulate8(_mm256_unpacklo_epi8(tex, zero),
                                     _mm256_unpackhi_epi8(tex, zero), col, tcc)
                         : other_function(tex);
            }
        }
        if (FOG) {
            px = fog8(px, channel8(fog), fogcol);
            fog = _mm256_add_epi32(fog, dfog8);
        }
        // The caller's buffer holds the longest span, a whole number of
        // segments, so a short last segment is stored whole too: what lies
        // past the span's end is never read.
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i0), px);
        if (GOURAUD)
#pragma GCC unroll 4
            for (int k = 0; k < 4; k++)
                c[k] = _mm256_add_epi32(c[k], dc8[k]);
    }
}

// A 32-bit group's eight pixels lie in one 16-word column, at words 0, 1, 4,
// 5, 8, 9, 12, 13 from the word of its first pixel w, which is the column's
// first (an even row) or its third (an odd row). The output stage keeps a
// group's pixels in the order in which the column's halves give them up
// pair by pair, 0, 1, 4, 5, 2, 3, 6, 7 (the order is its own inverse as a
// permutation of pairs), so that reading and writing them takes an unpack
// rather than a permutation across the halves.
GS_WIDE __m256i column_order(__m256i v) {
    return _mm256_permute4x64_epi64(v, 0xd8);
}
struct group_column {
    __m256i lo, hi;
};
// Only the column is read.
GS_WIDE group_column column_load(const u32* vram32, u32 w) {
    const u32* const column = vram32 + (w & ~15u);
    return {_mm256_loadu_si256(reinterpret_cast<const __m256i*>(column)),
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(column + 8))};
}
GS_WIDE __m256i column_pixels(const group_column& c, bool odd) {
    return odd ? _mm256_unpackhi_epi64(c.lo, c.hi) : _mm256_unpacklo_epi64(c.lo, c.hi);
}
// The row's words of a half column.
GS_WIDE __m256i row_words(bool odd) {
    return odd ? _mm256_setr_epi32(0, 0, -1, -1, 0, 0, -1, -1)
               : _mm256_setr_epi32(-1, -1, 0, 0, -1, -1, 0, 0);
}
// Stores the pixels whose lane in mask is set, and no other word.
GS_WIDE void group_store(u32* vram32, u32 w, __m256i v, __m256i mask, __m256i words) {
    int* const column = reinterpret_cast<int*>(vram32 + (w & ~15u));
    _mm256_maskstore_epi32(column, _mm256_and_si256(_mm256_unpacklo_epi64(mask, mask), words),
                           _mm256_unpacklo_epi64(v, v));
    _mm256_maskstore_epi32(column + 8,
                           _mm256_and_si256(_mm256_unpackhi_epi64(mask, mask), words),
                           _mm256_unpackhi_epi64(v, v));
}

// (Cs - Cd) As >> 7 + Cd of red, green and blue, the source's alpha kept.
// Two channels per lane in 16-bit halves: (Cs - Cd) 128 (within 16 bits)
// times As 4 is (Cs - Cd) As 512, whose top half is (Cs - Cd) As >> 7, and
// the sums stay within -509..763.
GS_WIDE __m256i blend8(__m256i c, __m256i dst, bool colclamp) {
    const __m256i m = _mm256_set1_epi32(0x00ff00ff);
    const __m256i as = _mm256_srli_epi32(c, 24);
    const __m256i w = _mm256_slli_epi16(_mm256_or_si256(as, _mm256_slli_epi32(as, 16)), 2);
    auto mix = [&](__m256i cs, __m256i cd) {
        const __m256i v = _mm256_add_epi16(
            _mm256_mulhi_epi16(_mm256_slli_epi16(_mm256_sub_epi16(cs, cd), 7), w), cd);
        return colclamp ? _mm256_min_epi16(_mm256_max_epi16(v, _mm256_setzero_si256()),
                                           _mm256_set1_epi32(0x00ff00ff))
                        : _mm256_and_si256(v, m);
    };
    const __m256i rb = mix(_mm256_and_si256(c, m), _mm256_and_si256(dst, m));
    const __m256i ga = mix(_mm256_and_si256(_mm256_srli_epi32(c, 8), m),
                           _mm256_and_si256(_mm256_srli_epi32(dst, 8), m));
    return _mm256_or_si256(
        _mm256_or_si256(rb, _mm256_slli_epi32(_mm256_and_si256(ga, _mm256_set1_epi32(0xff)), 8)),
        _mm256_and_si256(c, _mm256_set1_epi32(s32(0xff000000u))));
}

// The alpha test of eight pixels: as (lanes 0-255) against the reference,
// lanes set where it passes. The comparison picks from less, equal and
// greater by the masks that the test's kind sets.
struct alpha_test8 {
    __m256i ref, less, equal, greater;
};
GS_WIDE alpha_test8 alpha_test_for(const gs_draw_env& e) {
    bool lt = false, eq = false, gt = false;
    switch (e.atst) {
    case GS_ATST_NEVER:
        break;
    case GS_ATST_ALWAYS:
        lt = eq = gt = true;
        break;
    case GS_ATST_LESS:
        lt = true;
        break;
    case GS_ATST_LEQUAL:
        lt = eq = true;
        break;
    case GS_ATST_EQUAL:
        eq = true;
        break;
    case GS_ATST_GEQUAL:
        eq = gt = true;
        break;
    case GS_ATST_GREATER:
        gt = true;
        break;
    default: // not equal
        lt = gt = true;
        break;
    }
    return {_mm256_set1_epi32(s32(e.aref)), _mm256_set1_epi32(lt ? -1 : 0),
            _mm256_set1_epi32(eq ? -1 : 0), _mm256_set1_epi32(gt ? -1 : 0)};
}
GS_WIDE __m256i alpha_pass8(__m256i as, const alpha_test8& t) {
    const __m256i lt = _mm256_and_si256(_mm256_cmpgt_epi32(t.ref, as), t.less);
    const __m256i eq = _mm256_and_si256(_mm256_cmpeq_epi32(as, t.ref), t.equal);
    const __m256i gt = _mm256_and_si256(_mm256_cmpgt_epi32(as, t.ref), t.greater);
    return _mm256_or_si256(_mm256_or_si256(lt, eq), gt);
}

// The untextured, unfogged colour of eight pixels from their four 16.16
// channels: each clamped to a byte (saturating to 16 and then to 8 bits gives
// the same bytes), then each half's bytes from channel order to pixel order.
GS_WIDE __m256i vertex_colour8(__m256i r, __m256i g, __m256i b, __m256i a) {
    const __m256i rg = _mm256_packs_epi32(_mm256_srai_epi32(r, 16), _mm256_srai_epi32(g, 16));
    const __m256i ba = _mm256_packs_epi32(_mm256_srai_epi32(b, 16), _mm256_srai_epi32(a, 16));
    const __m256i order = _mm256_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15,
                                           0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15);
    return _mm256_shuffle_epi8(_mm256_packus_epi16(rg, ba), order);
}

// gs_row_addr for the layouts of 32-bit words (pages of 64 x 32 pixels), the
// only ones these stages draw to, with its shifts known.
struct row32 {
    const u16* table;
    u32 base;
    row32(const gs_layout& l, u32 bp, u32 ppr, u32 y)
        : table(l.table + ((y & 31) << 6)), base((bp + (y >> 5) * ppr * 32) << 6) {}
    u32 at(u32 x) const {
        return (base + ((x >> 6) << 11) + table[x & 63]) & (GS_VRAM_BYTES / 4 - 1);
    }
};

// The generic stage's fog for a fog value the same at every pixel: the
// fog colour's share of each channel made once.
struct steady_fog {
    __m256i wf, rb, g;
    steady_fog() = default;
    steady_fog(s32 f16, u32 fogcol) {
        const s32 f = f16 >> 16 < 0 ? 0 : (f16 >> 16 > 255 ? 255 : f16 >> 16);
        const __m256i m = _mm256_set1_epi32(0x00ff00ff);
        wf = both_halves(_mm256_set1_epi32(f));
        const __m256i wn = _mm256_sub_epi16(m, wf), fc = _mm256_set1_epi32(s32(fogcol));
        rb = _mm256_mullo_epi16(_mm256_and_si256(fc, m), wn);
        g = _mm256_mullo_epi16(
            _mm256_and_si256(_mm256_srli_epi32(fc, 8), _mm256_set1_epi32(0xff)), wn);
    }
    GS_WIDE __m256i apply(__m256i px) const {
        const __m256i m = _mm256_set1_epi32(0x00ff00ff);
        const __m256i prb = _mm256_srli_epi16(
            _mm256_add_epi16(_mm256_mullo_epi16(_mm256_and_si256(px, m), wf), rb), 8);
        const __m256i pg = _mm256_srli_epi16(
            _mm256_add_epi16(
                _mm256_mullo_epi16(
                    _mm256_and_si256(_mm256_srli_epi32(px, 8), _mm256_set1_epi32(0xff)), wf),
                g),
            8);
        return _mm256_or_si256(_mm256_or_si256(prb, _mm256_slli_epi32(pg, 8)),
                               _mm256_and_si256(px, _mm256_set1_epi32(s32(0xff000000u))));
    }
};

// ATEST: with the alpha test, whose failing pixels keep both buffers, write
// the frame only, the depth only, or the frame's colour but not its alpha.
// SRC: where the colours come from: col (SRC_COL), or the span's own,
// untextured, worked out here group by group (SRC_OWN, SRC_OWN_FOG fogged).
// DEPTH: false for primitives that neither test nor write depth, whose
// depth buffer is then never touched (TEST is false too).
enum { SRC_COL, SRC_OWN, SRC_OWN_FOG };
template <bool BLEND, bool TEST, bool Z32, bool ATEST, int SRC = SRC_COL, bool DEPTH = true>
void depth_span(const gs_span& s, const u32* col) {
    static_assert(DEPTH || !TEST);
    constexpr bool OWN = SRC != SRC_COL, FOG = SRC == SRC_OWN_FOG;
    const gs_draw_env& e = gs_env;
    const row32 frow(*e.fpsm->layout, e.fbp_blocks, e.fppr, u32(s.y));
    const row32 zrow = DEPTH ? row32(*e.zpsm->layout, e.zbp_blocks, e.zppr, u32(s.y)) : frow;
    const bool odd = s.y & 1;
    const __m256i words = row_words(odd);
    u32* const vram32 = reinterpret_cast<u32*>(gs_vram);
    const __m256i fba = _mm256_set1_epi32(e.fba ? s32(0x80000000u) : 0);
    const __m256i zmax = _mm256_set1_epi32(Z32 ? -1 : 0xffffff);
    const bool zwrite = DEPTH && e.zwrite, gequal = e.ztst == GS_ZTST_GEQUAL,
               greater = e.ztst == GS_ZTST_GREATER;
    const bool pabe = e.pabe, colclamp = e.colclamp;
    // Depth of pixels 0-3 and 4-7 of the group, 48.16 in 64-bit lanes.
    const __m256i dz4 = _mm256_set1_epi64x(s.dz * 4), dz8 = _mm256_set1_epi64x(s.dz * 8);
    // Whole groups from the one holding the first pixel: lanes outside the
    // span are masked off.
    const s32 first = -(s.x & 7);
    const s64 z0 = s.z + s.dz * first;
    __m256i za = _mm256_setr_epi64x(z0, z0 + s.dz, z0 + 2 * s.dz, z0 + 3 * s.dz);
    // Each lane's pixel, in column order.
    const __m256i lane = _mm256_setr_epi32(0, 1, 4, 5, 2, 3, 6, 7);
    const __m256i none = _mm256_set1_epi32(-1), count = _mm256_set1_epi32(s.n);
    // A block's columns lie one after another, two rows each: the next
    // column down is the next 64 bytes, wanted by the rows after next
    // (triangles are drawn row by row), except in a block's last column.
    const bool prefetch_down = (s.y & 7) < 6;
    const alpha_test8 atest = ATEST ? alpha_test_for(e) : alpha_test8{};
    const u32 afail = e.afail;
    // The span's colours at each lane of the first group, and their change
    // from group to group; wrapped sums give the stepped ones' bits.
    const bool iip = e.iip;
    const __m256i from_first = _mm256_add_epi32(_mm256_set1_epi32(first), lane);
    auto own_at = [&](int k) {
        return _mm256_add_epi32(_mm256_set1_epi32(s.c[k]),
                                _mm256_mullo_epi32(from_first,
                                                   _mm256_set1_epi32(iip ? s.dc[k] : 0)));
    };
    auto own_step = [&](int k) { return _mm256_set1_epi32(iip ? s32(u32(s.dc[k]) * 8) : 0); };
    __m256i own_r{}, own_g{}, own_b{}, own_a{}, step_r{}, step_g{}, step_b{}, step_a{};
    if (OWN) {
        own_r = own_at(0);
        own_g = own_at(1);
        own_b = own_at(2);
        own_a = own_at(3);
        step_r = own_step(0);
        step_g = own_step(1);
        step_b = own_step(2);
        step_a = own_step(3);
    }
    __m256i fog{}, fog_step{}, fogcol{};
    steady_fog fog_same{};
    if (FOG) {
        fog = _mm256_add_epi32(_mm256_set1_epi32(s.f),
                               _mm256_mullo_epi32(from_first, _mm256_set1_epi32(s.df)));
        fog_step = _mm256_set1_epi32(s32(u32(s.df) * 8));
        fogcol = _mm256_set1_epi32(s32(e.fogcol));
        if (s.df == 0) fog_same = steady_fog(s.f, e.fogcol);
    }
    // The group's pixels from i on. PLAIN: the state nearly everything is
    // drawn with (depth tested greater or equal and written, no PABE,
    // colours clamped, no FBA), known here, so that the loop carries no
    // switches; STEADY_FOG: a fog value the same at every pixel.
    auto group = [&](s32 i, auto plain_k, auto steady_k) {
        constexpr bool PLAIN = decltype(plain_k)::value, STEADY = decltype(steady_k)::value;
        const bool zw = PLAIN || zwrite, ge = PLAIN || gequal, gt = !PLAIN && greater;
        const bool pa = !PLAIN && pabe, clamp = PLAIN || colclamp;
        const u32 x = u32(s.x + i);
        const __m256i at = _mm256_add_epi32(_mm256_set1_epi32(i), lane);
        const __m256i valid =
            _mm256_and_si256(_mm256_cmpgt_epi32(at, none), _mm256_cmpgt_epi32(count, at));
        // Within the buffer's range at both ends of the span: whole values,
        // the low words of pixels 0-3 and 4-7 taken in column order.
        const __m256i zv = _mm256_castps_si256(_mm256_shuffle_ps(
            _mm256_castsi256_ps(_mm256_srli_epi64(za, 16)),
            _mm256_castsi256_ps(_mm256_srli_epi64(_mm256_add_epi64(za, dz4), 16)),
            _MM_SHUFFLE(2, 0, 2, 0)));
        const u32 zw_at = DEPTH ? zrow.at(x) : 0;
        if (prefetch_down) {
            if (DEPTH)
                _mm_prefetch(reinterpret_cast<const char*>(vram32 + (zw_at | 15u) + 1),
                             _MM_HINT_T0);
            _mm_prefetch(reinterpret_cast<const char*>(vram32 + (frow.at(x) | 15u) + 1),
                         _MM_HINT_T0);
        }
        const __m256i zold =
            DEPTH ? column_pixels(column_load(vram32, zw_at), odd) : _mm256_setzero_si256();
        const __m256i zd = _mm256_and_si256(zold, zmax);
        __m256i pass = valid;
        if (TEST) {
            __m256i ok = _mm256_setzero_si256();
            if (ge || gt) {
                ok = _mm256_cmpeq_epi32(_mm256_max_epu32(zv, zd), zv);
                if (gt) ok = _mm256_andnot_si256(_mm256_cmpeq_epi32(zv, zd), ok);
            }
            pass = _mm256_and_si256(pass, ok);
        }
        if (_mm256_testz_si256(pass, pass)) return;
        // Lanes before the span read nothing (the address is never formed
        // as a pointer before col).
        const int* const from = reinterpret_cast<const int*>(
            reinterpret_cast<uintptr_t>(col) + uintptr_t(intptr_t(i) * 4));
        __m256i c;
        if (OWN) {
            c = vertex_colour8(own_r, own_g, own_b, own_a);
            if (FOG) c = STEADY ? fog_same.apply(c) : fog8(c, channel8(fog), fogcol);
        } else {
            c = column_order(_mm256_maskload_epi32(from, column_order(valid)));
        }
        __m256i zpass = pass, fpass = pass, apass = pass;
        if (ATEST) {
            apass = alpha_pass8(_mm256_srli_epi32(c, 24), atest);
            if (afail == GS_AFAIL_KEEP || afail == GS_AFAIL_ZB_ONLY)
                fpass = _mm256_and_si256(pass, apass);
            if (afail != GS_AFAIL_ZB_ONLY) zpass = _mm256_and_si256(pass, apass);
            if (_mm256_testz_si256(_mm256_or_si256(zpass, fpass), _mm256_or_si256(zpass, fpass)))
                return;
        }
        if (DEPTH && zw)
            group_store(vram32, zw_at,
                        Z32 ? zv : _mm256_or_si256(_mm256_andnot_si256(zmax, zold), zv), zpass,
                        words);
        if (ATEST && _mm256_testz_si256(fpass, fpass)) return;
        const u32 fw = frow.at(x);
        if (BLEND) {
            const __m256i dst = column_pixels(column_load(vram32, fw), odd);
            const __m256i blended = blend8(c, dst, clamp);
            // A source alpha below 0x80 is written as it is under PABE.
            if (pa) {
                const __m256i skip =
                    _mm256_cmpgt_epi32(_mm256_set1_epi32(0x80), _mm256_srli_epi32(c, 24));
                c = _mm256_blendv_epi8(blended, c, skip);
            } else {
                c = blended;
            }
        }
        if (!PLAIN) c = _mm256_or_si256(c, fba);
        // Failing pixels written without their alpha keep the frame's top byte.
        if (ATEST && afail == GS_AFAIL_RGB_ONLY && !_mm256_testc_si256(apass, fpass)) {
            const __m256i top = _mm256_set1_epi32(s32(0xff000000u));
            const __m256i kept =
                _mm256_or_si256(_mm256_andnot_si256(top, c),
                                _mm256_and_si256(column_pixels(column_load(vram32, fw), odd),
                                                 top));
            c = _mm256_blendv_epi8(kept, c, apass);
        }
        group_store(vram32, fw, c, fpass, words);
    };
    auto run = [&](auto plain_k, auto steady_k) {
        for (s32 i = first; i < s.n; i += 8, za = _mm256_add_epi64(za, dz8)) {
            if (OWN && i != first) {
                own_r = _mm256_add_epi32(own_r, step_r);
                own_g = _mm256_add_epi32(own_g, step_g);
                own_b = _mm256_add_epi32(own_b, step_b);
                own_a = _mm256_add_epi32(own_a, step_a);
                if (FOG && !decltype(steady_k)::value) fog = _mm256_add_epi32(fog, fog_step);
            }
            group(i, plain_k, steady_k);
        }
    };
    using yes = std::true_type;
    using no = std::false_type;
    const bool plain = (!TEST || gequal) && zwrite && !pabe && colclamp && !e.fba;
    // Only the blended and tested stages, the common ones, have a plain copy.
    if constexpr (BLEND && TEST) {
        if (plain) {
            if (FOG && s.df == 0)
                run(yes{}, yes{});
            else
                run(yes{}, no{});
            return;
        }
    }
    if (FOG && s.df == 0)
        run(no{}, yes{});
    else
        run(no{}, no{});
}

// Whether a textured span of kind TEX, with fog << 2 | Gouraud << 1 |
// perspective k, has a wide stage: not for states the game's draws are not
// seen to set (a nearest texture clamped, a bilinear one clamped on one axis
// alone, a nearest repeated one fogged), each of which would be code that
// never runs. They take the plain SIMD stage, which draws them alike.
consteval bool wide_offered(int tex, int k) {
    if ((k & 3) == 3 && (tex == TEX_NEAREST || tex == TEX_BILINEAR)) return false;
    return !(tex == TEX_NEAREST_REPEAT && k == 7);
}
template <int TEX, int K> consteval gs_shade_fn wide_entry() {
    if constexpr (wide_offered(TEX, K))
        return shade_wide<TEX, (K & 2) != 0, (K & 1) != 0, (K & 4) != 0>;
    else
        return nullptr;
}
template <int TEX>
constexpr gs_shade_fn wide_row[8] = {
    wide_entry<TEX, 0>(), wide_entry<TEX, 1>(), wide_entry<TEX, 2>(), wide_entry<TEX, 3>(),
    wide_entry<TEX, 4>(), wide_entry<TEX, 5>(), wide_entry<TEX, 6>(), wide_entry<TEX, 7>()};

} // namespace

GS_AVX2_END

namespace {

bool has_avx2() {
    static const bool yes = __builtin_cpu_supports("avx2");
    return yes;
}

} // namespace

namespace {

// Whether a state has a wide depth stage of its own: not for states the
// game's draws are not seen to set (depth written untested by a span blended
// but not cut out, or by an untextured one blended or cut out; an untextured
// unblended cut-out fogged), each of which would be code that never runs.
// They take output_fast, or the colour stage before the wide output from
// col, which draw them alike.
consteval bool depth_offered(int src, bool atest, bool blend, bool test) {
    if (src == SRC_COL) return test || atest || !blend;
    if (!test) return !blend && !atest;
    return !(src == SRC_OWN_FOG && atest && !blend);
}
template <int SRC, bool ATEST, bool BLEND, bool TEST, bool Z32>
consteval gs_output_fn depth_entry() {
    if constexpr (depth_offered(SRC, ATEST, BLEND, TEST))
        return depth_span<BLEND, TEST, Z32, ATEST, SRC>;
    else
        return nullptr;
}
// [alpha test][blend][test][32-bit depth]
template <int SRC>
constexpr gs_output_fn depth_span_table[2][2][2][2] = {
    {{{depth_entry<SRC, false, false, false, false>(),
       depth_entry<SRC, false, false, false, true>()},
      {depth_entry<SRC, false, false, true, false>(),
       depth_entry<SRC, false, false, true, true>()}},
     {{depth_entry<SRC, false, true, false, false>(), depth_entry<SRC, false, true, false, true>()},
      {depth_entry<SRC, false, true, true, false>(), depth_entry<SRC, false, true, true, true>()}}},
    {{{depth_entry<SRC, true, false, false, false>(), depth_entry<SRC, true, false, false, true>()},
      {depth_entry<SRC, true, false, true, false>(), depth_entry<SRC, true, false, true, true>()}},
     {{depth_entry<SRC, true, true, false, false>(), depth_entry<SRC, true, true, false, true>()},
      {depth_entry<SRC, true, true, true, false>(), depth_entry<SRC, true, true, true, true>()}}}};

} // namespace

gs_output_fn gs_wide_depth_output(bool blend, bool test, bool z32, bool alpha_test) {
    if (!has_avx2()) return nullptr;
    return depth_span_table<SRC_COL>[alpha_test][blend][test][z32];
}

gs_output_fn gs_wide_colour_output(bool blend, bool alpha_test) {
    if (!has_avx2()) return nullptr;
    // An unblended cut-out that neither tests nor writes depth is left to
    // the plain output stage: the game's are not seen to draw one.
    static constexpr gs_output_fn table[2][2] = {
        {depth_span<false, false, true, false, SRC_COL, false>,
         depth_span<true, false, true, false, SRC_COL, false>},
        {nullptr, depth_span<true, false, true, true, SRC_COL, false>}};
    return table[alpha_test][blend];
}

gs_output_fn gs_wide_untextured_output(bool blend, bool test, bool z32, bool alpha_test,
                                       bool fog) {
    if (!has_avx2()) return nullptr;
    return fog ? depth_span_table<SRC_OWN_FOG>[alpha_test][blend][test][z32]
               : depth_span_table<SRC_OWN>[alpha_test][blend][test][z32];
}

gs_shade_fn gs_wide_shade(int tex, bool gouraud, bool perspective, bool fog) {
    if (!has_avx2()) return nullptr;
    const int k = (fog ? 4 : 0) | (gouraud ? 2 : 0) | (perspective ? 1 : 0);
    const gs_shade_fn* row = nullptr;
    switch (tex) {
    case TEX_NONE:
        return wide_row<TEX_NONE>[k & 6];
    case TEX_NEAREST:
        row = wide_row<TEX_NEAREST>;
        break;
    case TEX_BILINEAR:
        row = wide_row<TEX_BILINEAR>;
        break;
    case TEX_NEAREST_REPEAT:
        row = wide_row<TEX_NEAREST_REPEAT>;
        break;
    case TEX_BILINEAR_REPEAT:
        row = wide_row<TEX_BILINEAR_REPEAT>;
        break;
    default:
        return nullptr;
    }
    if (!wide_texture_setup(gs_env.tex)) return nullptr;
    if (tex == TEX_BILINEAR && wide_tex.clamp_only) row = wide_row<TEX_BILINEAR_CLAMP>;
    return row[k];
}
