/*
 * Turns planar Y, Cb, Cr rows into packed colour pixels by integer matrix arithmetic. Each call
 * derives one set of coefficients from the picture's matrix and range, picks a path once, then
 * hands over the picture row by row. The two wide row functions take sixteen pixels per step and
 * leave the remainder to the narrow one, so a single row can mix both kinds of arithmetic: a
 * change to rounding or clamping in one has to be made in all three. Nothing is kept between calls
 * except the answer of the processor check.
 */
#include "platform/movie/movie_yuv.h"

#include <algorithm>
#include <immintrin.h>

namespace {

#define MOVIE_YUV_WIDE __attribute__((always_inline)) inline

// Coefficients in units of 1/8192: the largest of them (Cb into blue,
// limited range Rec. 2020, about 2.14) still fits a signed 16-bit lane, and
// the error of each stays under 0.03 of a level over the whole input range.
constexpr int FRAC_BITS = 13;
constexpr int HALF = 1 << (FRAC_BITS - 1);

// Both green factors are held positive and subtracted where they are used. The offset is in plain
// levels, not in units of 1/8192.
struct yuv_coeffs {
    s16 y;  // luma
    s16 rv; // Cr into red
    s16 gu; // Cb out of green
    s16 gv; // Cr out of green
    s16 bu; // Cb into blue
    s16 y_offset;
};

// The cast to s32 cuts toward zero, so the half is added to the magnitude and the sign put back
// afterwards. 255/219 scales to 9538.6 and becomes 9539. The magnitude of v must stay below 4 or
// the result leaves s16.
constexpr s16 fixed(double v) {
    const double scaled = v * double(1 << FRAC_BITS);
    return s16(scaled < 0 ? -s32(-scaled + 0.5) : s32(scaled + 0.5));
}

// From a matrix's luma weights of red (kr) and blue (kb).
constexpr yuv_coeffs make_coeffs(double kr, double kb, bool full) {
    // The three luma weights sum to one, so green's is what the other two leave.
    const double kg = 1.0 - kr - kb;
    // Limited range has 219 steps of luma and 224 of chroma, both stretched here to 255.
    const double ys = full ? 1.0 : 255.0 / 219.0;
    const double cs = full ? 1.0 : 255.0 / 224.0;
    // Green comes from solving the luma equation for it, hence the division by kg. Limited Rec.
    // 601 gives 9539, 13075, 3209, 6660 and 16525, with an offset of 16.
    return {fixed(ys),
            fixed(2.0 * (1.0 - kr) * cs),
            fixed(2.0 * kb * (1.0 - kb) / kg * cs),
            fixed(2.0 * kr * (1.0 - kr) / kg * cs),
            fixed(2.0 * (1.0 - kb) * cs),
            s16(full ? 0 : 16)};
}

struct luma_weights {
    double kr, kb;
};
// Indexed by movie_yuv_matrix, so the rows must keep the order of that enum.
constexpr luma_weights WEIGHTS[MOVIE_YUV_MATRIX_COUNT] = {
    {0.299, 0.114},   // Rec. 601
    {0.2126, 0.0722}, // Rec. 709
    {0.2627, 0.0593}, // Rec. 2020 (non-constant luminance)
    {0.212, 0.087},   // SMPTE 240M
    {0.30, 0.11},     // FCC
};

constexpr yuv_coeffs coeffs_of(movie_yuv_matrix m, bool full) {
    return make_coeffs(WEIGHTS[m].kr, WEIGHTS[m].kb, full);
}

// Gives the same result as the two saturating packs of the wide loops, first to signed 16 bits and
// then to 0-255.
u8 clamp_level(s32 v) {
    return u8(std::clamp(v, 0, 255));
}

// One pixel: the steps the wide loop takes, lane by lane.
void pixel(const yuv_coeffs& k, s32 Y, s32 U, s32 V, u8* out) {
    const s32 y = Y - k.y_offset, u = U - 128, v = V - 128;
    // In limited range Y 235 with neutral chroma gives 219 * 9539 + 4096, which shifts down to
    // 255; Y 255 gives 278 and is clamped.
    out[0] = clamp_level((k.y * y + k.rv * v + HALF) >> FRAC_BITS);
    out[1] = clamp_level((k.y * y - k.gu * u + (-k.gv * v + HALF)) >> FRAC_BITS);
    out[2] = clamp_level((k.y * y + k.bu * u + HALF) >> FRAC_BITS);
    out[3] = 0x80;
}

// Two coefficients side by side, as madd takes them against (a, b) pairs.
s32 pair_word(s16 a, s16 b) {
    // The first value takes the low half. Going through u16 keeps the sign bits of a negative a
    // from overwriting b.
    return s32(u32(u16(a)) | u32(u16(b)) << 16);
}

MOVIE_YUV_WIDE __m128i pair_coeffs(s16 a, s16 b) {
    return _mm_set1_epi32(pair_word(a, b));
}

// The coefficients spread over 128-bit lanes, built once per call and shared by its rows. The
// order inside each pair must match the order in which eight() interleaves its samples.
struct wide_coeffs {
    __m128i ry, by, gy, gv, half, y_offset, c_offset, one, alpha;
    explicit wide_coeffs(const yuv_coeffs& k)
        : ry(pair_coeffs(k.y, k.rv)), by(pair_coeffs(k.y, k.bu)), gy(pair_coeffs(k.y, s16(-k.gu))),
          gv(pair_coeffs(s16(-k.gv), s16(HALF))), half(_mm_set1_epi32(HALF)),
          y_offset(_mm_set1_epi16(k.y_offset)), c_offset(_mm_set1_epi16(128)),
          one(_mm_set1_epi16(1)), alpha(_mm_set1_epi8(char(0x80))) {}
};

// Eight pixels' red, green and blue levels, 16-bit lanes each.
struct levels8 {
    // Not yet clamped to 0-255: the lanes are signed and may hold values such as -20 or 278 until
    // sixteen() packs them to bytes.
    __m128i r, g, b;
};

// From eight pixels' Y, U and V already less their offsets.
MOVIE_YUV_WIDE levels8 eight(const wide_coeffs& k, __m128i y, __m128i u, __m128i v) {
    // madd multiplies neighbouring 16-bit lanes and adds the two products in 32 bits, so each
    // sample is interleaved with the one it is summed with.
    const __m128i yv_lo = _mm_unpacklo_epi16(y, v), yv_hi = _mm_unpackhi_epi16(y, v);
    const __m128i yu_lo = _mm_unpacklo_epi16(y, u), yu_hi = _mm_unpackhi_epi16(y, u);
    const __m128i v1_lo = _mm_unpacklo_epi16(v, k.one), v1_hi = _mm_unpackhi_epi16(v, k.one);
    auto shift = [](__m128i a) { return _mm_srai_epi32(a, FRAC_BITS); };
    levels8 o;
    o.r = _mm_packs_epi32(shift(_mm_add_epi32(_mm_madd_epi16(yv_lo, k.ry), k.half)),
                          shift(_mm_add_epi32(_mm_madd_epi16(yv_hi, k.ry), k.half)));
    o.b = _mm_packs_epi32(shift(_mm_add_epi32(_mm_madd_epi16(yu_lo, k.by), k.half)),
                          shift(_mm_add_epi32(_mm_madd_epi16(yu_hi, k.by), k.half)));
    // Green has three products, so it needs two madds. The spare slot beside V holds 1 against
    // HALF, which brings in the rounding without a separate add.
    o.g = _mm_packs_epi32(
        shift(_mm_add_epi32(_mm_madd_epi16(yu_lo, k.gy), _mm_madd_epi16(v1_lo, k.gv))),
        shift(_mm_add_epi32(_mm_madd_epi16(yu_hi, k.gy), _mm_madd_epi16(v1_hi, k.gv))));
    return o;
}

// Sixteen pixels from 16 luma bytes and 16 chroma bytes of each kind (one
// per pixel, already widened for shared samples).
MOVIE_YUV_WIDE void sixteen(const wide_coeffs& k, __m128i y8, __m128i u8s, __m128i v8s, u8* out) {
    const __m128i zero = _mm_setzero_si128();
    // Interleaving with zero widens the bytes to 16 bits, so that taking off the offsets can go
    // negative.
    const levels8 a = eight(k, _mm_sub_epi16(_mm_unpacklo_epi8(y8, zero), k.y_offset),
                            _mm_sub_epi16(_mm_unpacklo_epi8(u8s, zero), k.c_offset),
                            _mm_sub_epi16(_mm_unpacklo_epi8(v8s, zero), k.c_offset));
    const levels8 b = eight(k, _mm_sub_epi16(_mm_unpackhi_epi8(y8, zero), k.y_offset),
                            _mm_sub_epi16(_mm_unpackhi_epi8(u8s, zero), k.c_offset),
                            _mm_sub_epi16(_mm_unpackhi_epi8(v8s, zero), k.c_offset));
    const __m128i r = _mm_packus_epi16(a.r, b.r);
    const __m128i g = _mm_packus_epi16(a.g, b.g);
    const __m128i bl = _mm_packus_epi16(a.b, b.b);
    // Two rounds of interleaving, first bytes and then byte pairs, bring the planes into R, G, B,
    // alpha order: r0 g0 and b0 a0 become r0 g0 b0 a0.
    const __m128i rg_lo = _mm_unpacklo_epi8(r, g), rg_hi = _mm_unpackhi_epi8(r, g);
    const __m128i ba_lo = _mm_unpacklo_epi8(bl, k.alpha), ba_hi = _mm_unpackhi_epi8(bl, k.alpha);
    __m128i* o = reinterpret_cast<__m128i*>(out);
    _mm_storeu_si128(o + 0, _mm_unpacklo_epi16(rg_lo, ba_lo));
    _mm_storeu_si128(o + 1, _mm_unpackhi_epi16(rg_lo, ba_lo));
    _mm_storeu_si128(o + 2, _mm_unpacklo_epi16(rg_hi, ba_hi));
    _mm_storeu_si128(o + 3, _mm_unpackhi_epi16(rg_hi, ba_hi));
}

MOVIE_YUV_WIDE __m128i load16(const u8* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// Eight chroma bytes, each doubled for the two luma columns it covers.
MOVIE_YUV_WIDE __m128i load8_doubled(const u8* p) {
    // Reads only eight bytes, so a half-width chroma row is not read past its end.
    const __m128i c = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
    return _mm_unpacklo_epi8(c, c);
}

void row_narrow(const yuv_coeffs& k, const u8* y, const u8* u, const u8* v, u32 x, u32 width,
                u32 shift_x, u8* out) {
    // x is the column to start from, not a count, and the pointers are those of the whole row. The
    // wide loops pass the column they stopped at: for a width of 35 that is 32, leaving three
    // pixels.
    for (; x < width; ++x)
        pixel(k, y[x], u[x >> shift_x], v[x >> shift_x], out + 4 * x);
}

void row_sse2(const yuv_coeffs& k, const wide_coeffs& wk, const u8* y, const u8* u, const u8* v,
              u32 width, u32 shift_x, u8* out) {
    u32 x = 0;
    if (shift_x == 1) {
        // A step is taken only when sixteen whole pixels remain, so neither the loads nor the 64
        // bytes stored run past the row.
        for (; x + 16 <= width; x += 16)
            sixteen(wk, load16(y + x), load8_doubled(u + x / 2), load8_doubled(v + x / 2),
                    out + 4 * x);
    } else {
        for (; x + 16 <= width; x += 16)
            sixteen(wk, load16(y + x), load16(u + x), load16(v + x), out + 4 * x);
    }
    row_narrow(k, y, u, v, x, width, shift_x, out);
}

// Carries the avx2 target itself, since a function needs it to use these intrinsics when the build
// does not enable them everywhere, and to be inlined into row_avx2.
__attribute__((always_inline, target("avx2"))) inline __m256i descale_avx2(__m256i a) {
    return _mm256_srai_epi32(a, FRAC_BITS);
}

// The same steps in 256-bit lanes: sixteen pixels' levels at once, eight
// per madd. Its unpacks and packs work inside each 128-bit half, so pixels
// 0-3 and 8-11 come out together and the halves are swapped back at the end.
__attribute__((target("avx2"))) void row_avx2(const yuv_coeffs& k, const u8* y, const u8* u,
                                              const u8* v, u32 width, u32 shift_x, u8* out) {
    const __m256i ry = _mm256_set1_epi32(pair_word(k.y, k.rv)),
                  by = _mm256_set1_epi32(pair_word(k.y, k.bu));
    const __m256i gy = _mm256_set1_epi32(pair_word(k.y, s16(-k.gu)));
    const __m256i gv = _mm256_set1_epi32(pair_word(s16(-k.gv), s16(HALF)));
    const __m256i half = _mm256_set1_epi32(HALF);
    const __m256i y_offset = _mm256_set1_epi16(k.y_offset), c_offset = _mm256_set1_epi16(128);
    // Alpha is in 16-bit lanes here because it is packed together with green below, unlike the
    // byte lanes of wide_coeffs.
    const __m256i one = _mm256_set1_epi16(1), alpha = _mm256_set1_epi16(0x80);
    u32 x = 0;
    for (; x + 16 <= width; x += 16) {
        const __m128i cu = shift_x ? load8_doubled(u + x / 2) : load16(u + x);
        const __m128i cv = shift_x ? load8_doubled(v + x / 2) : load16(v + x);
        const __m256i Y = _mm256_sub_epi16(_mm256_cvtepu8_epi16(load16(y + x)), y_offset);
        const __m256i U = _mm256_sub_epi16(_mm256_cvtepu8_epi16(cu), c_offset);
        const __m256i V = _mm256_sub_epi16(_mm256_cvtepu8_epi16(cv), c_offset);
        const __m256i yv_lo = _mm256_unpacklo_epi16(Y, V), yv_hi = _mm256_unpackhi_epi16(Y, V);
        const __m256i yu_lo = _mm256_unpacklo_epi16(Y, U), yu_hi = _mm256_unpackhi_epi16(Y, U);
        const __m256i v1_lo = _mm256_unpacklo_epi16(V, one), v1_hi = _mm256_unpackhi_epi16(V, one);
        const __m256i r =
            _mm256_packs_epi32(descale_avx2(_mm256_add_epi32(_mm256_madd_epi16(yv_lo, ry), half)),
                               descale_avx2(_mm256_add_epi32(_mm256_madd_epi16(yv_hi, ry), half)));
        const __m256i b =
            _mm256_packs_epi32(descale_avx2(_mm256_add_epi32(_mm256_madd_epi16(yu_lo, by), half)),
                               descale_avx2(_mm256_add_epi32(_mm256_madd_epi16(yu_hi, by), half)));
        const __m256i g =
            _mm256_packs_epi32(descale_avx2(_mm256_add_epi32(_mm256_madd_epi16(yu_lo, gy),
                                                             _mm256_madd_epi16(v1_lo, gv))),
                               descale_avx2(_mm256_add_epi32(_mm256_madd_epi16(yu_hi, gy),
                                                             _mm256_madd_epi16(v1_hi, gv))));
        // Within each half, red shares a register with blue and green with alpha, so one low and
        // one high unpack give the RG and BA pairs of the same eight pixels.
        const __m256i rb = _mm256_packus_epi16(r, b), ga = _mm256_packus_epi16(g, alpha);
        const __m256i rg = _mm256_unpacklo_epi8(rb, ga), ba = _mm256_unpackhi_epi8(rb, ga);
        const __m256i p0 = _mm256_unpacklo_epi16(rg, ba), p1 = _mm256_unpackhi_epi16(rg, ba);
        __m256i* o = reinterpret_cast<__m256i*>(out + 4 * x);
        // p0 holds pixels 0-3 and 8-11, p1 holds 4-7 and 12-15. 0x20 joins the low halves into
        // 0-7, 0x31 the high halves into 8-15.
        _mm256_storeu_si256(o, _mm256_permute2x128_si256(p0, p1, 0x20));
        _mm256_storeu_si256(o + 1, _mm256_permute2x128_si256(p0, p1, 0x31));
    }
    row_narrow(k, y, u, v, x, width, shift_x, out);
}

} // namespace

void movie_yuv_to_gs32(const movie_yuv_picture& pic, u8* out, movie_yuv_path path) {
    movie_yuv_rows_to_gs32(pic, 0, pic.height, out, path);
}

void movie_yuv_rows_to_gs32(const movie_yuv_picture& pic, u32 first, u32 end, u8* out,
                            movie_yuv_path path) {
    // Asked once per process; later calls reuse the answer.
    static const bool has_avx2 = __builtin_cpu_supports("avx2");
    // A request for AVX2 on a processor without it falls to SSE2 here, as row_avx2 would stop on
    // an illegal instruction.
    if (path == MOVIE_YUV_BEST || (path == MOVIE_YUV_AVX2 && !has_avx2))
        path = has_avx2 ? MOVIE_YUV_AVX2 : MOVIE_YUV_SSE2;
    // A matrix value outside the enum is taken as Rec. 601, which keeps the index inside WEIGHTS.
    const yuv_coeffs k = coeffs_of(
        pic.matrix < MOVIE_YUV_MATRIX_COUNT ? pic.matrix : MOVIE_YUV_BT601, pic.full_range);
    const wide_coeffs wk(k);
    const u32 sx = std::min<u32>(pic.shift_x, 1), sy = std::min<u32>(pic.shift_y, 1);
    // Rows past the picture's height would read beyond the planes. When first is not below end,
    // nothing is written.
    end = std::min(end, pic.height);
    for (u32 line = first; line < end; ++line) {
        const u32 cl = line >> sy;
        // The offset is worked out in ptrdiff_t, so large pictures do not overflow and a negative
        // stride steps backwards.
        const u8* y = pic.plane[0] + ptrdiff_t(line) * pic.stride[0];
        const u8* u = pic.plane[1] + ptrdiff_t(cl) * pic.stride[1];
        const u8* v = pic.plane[2] + ptrdiff_t(cl) * pic.stride[2];
        u8* o = out + size_t(line - first) * pic.width * 4;
        switch (path) {
        case MOVIE_YUV_NARROW:
            row_narrow(k, y, u, v, 0, pic.width, sx, o);
            break;
        case MOVIE_YUV_AVX2:
            row_avx2(k, y, u, v, pic.width, sx, o);
            break;
        default:
            row_sse2(k, wk, y, u, v, pic.width, sx, o);
            break;
        }
    }
}
