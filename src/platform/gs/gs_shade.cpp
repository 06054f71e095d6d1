// The pixel stages of a span: colour (vertex colour, texture, fog), then
// output (alpha test, destination alpha test, depth test, blending, write).
// Each stage is a template specialised on the switches that change the inner
// loop; the pair for a primitive is picked once, before its first span.
#include "platform/gs/gs_draw.h"

#include <algorithm>
#include <emmintrin.h>
#include <xmmintrin.h>
#include <array>
#include <cstddef>
#include <cstring>
#include <utility>

constinit thread_local gs_draw_env gs_env{};
bool gs_reference_path;
bool gs_compare_states;
constinit thread_local bool gs_stages_read_vram{};

alignas(16) const std::array<std::array<s16, 8>, 16> gs_filter_weights = [] {
    std::array<std::array<s16, 8>, 16> w{};
    for (int fx = 0; fx < 16; fx++)
        for (int k = 0; k < 8; k++)
            w[fx][k] = s16(k < 4 ? 16 - fx : fx);
    return w;
}();

namespace {

constexpr u32 max_span = 2048; // scissor coordinates have 11 bits

// ---- texture sampling -------------------------------------------------------

inline u32 wrap(s32 x, s32 lo, s32 hi, u32 mask, u32 fix, u32 size_mask) {
    x = x < lo ? lo : (x > hi ? hi : x);
    return ((u32(x) & mask) | fix) & size_mask;
}
// REPEAT on both axes, the usual case, needs only the size masks.
template <bool REPEAT> inline u32 wrap_u(const gs_tex_level& lv, s32 x) {
    if (REPEAT) return u32(x) & lv.mask_u;
    return wrap(x, lv.lo_u, lv.hi_u, lv.mask_u, lv.fix_u, (1u << lv.log2w) - 1);
}
template <bool REPEAT> inline u32 wrap_v(const gs_tex_level& lv, s32 y) {
    if (REPEAT) return u32(y) & lv.mask_v;
    return wrap(y, lv.lo_v, lv.hi_v, lv.mask_v, lv.fix_v, (1u << lv.log2h) - 1);
}

// Coordinates are in sixteenths of a texel, as the GS keeps them.
template <bool REPEAT = false>
__attribute__((always_inline)) inline u32 sample_nearest(const gs_tex_level& lv, s32 u, s32 v) {
    return lv.rgba[(wrap_v<REPEAT>(lv, v >> 4) << lv.log2w) | wrap_u<REPEAT>(lv, u >> 4)];
}

__attribute__((always_inline)) inline u32 bilerp(u32 c00, u32 c01, u32 c10, u32 c11, u32 fx,
                                                 u32 fy) {
    // Red/blue and green/alpha two at a time; every lane stays below 16 bits.
    const u32 m = 0x00ff00ff;
    u32 rb0 = (c00 & m) * (16 - fx) + (c01 & m) * fx;
    u32 rb1 = (c10 & m) * (16 - fx) + (c11 & m) * fx;
    u32 ga0 = ((c00 >> 8) & m) * (16 - fx) + ((c01 >> 8) & m) * fx;
    u32 ga1 = ((c10 >> 8) & m) * (16 - fx) + ((c11 >> 8) & m) * fx;
    u32 rb = ((rb0 * (16 - fy) + rb1 * fy) >> 8) & m;
    u32 ga = ((ga0 * (16 - fy) + ga1 * fy) >> 8) & m;
    return rb | ga << 8;
}

// The same sums as bilerp, one channel per 16-bit lane: the left texels'
// share in lanes 0-3 and the right ones' in lanes 4-7, added at the end.
// Every partial sum stays within 255 x 16 x 16, so 16 bits hold it exactly.
__attribute__((always_inline)) inline u32 bilerp_simd(u32 c00, u32 c01, u32 c10, u32 c11, u32 fx,
                                                      u32 fy) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i top = _mm_unpacklo_epi8(
        _mm_unpacklo_epi32(_mm_cvtsi32_si128(s32(c00)), _mm_cvtsi32_si128(s32(c01))), zero);
    const __m128i bottom = _mm_unpacklo_epi8(
        _mm_unpacklo_epi32(_mm_cvtsi32_si128(s32(c10)), _mm_cvtsi32_si128(s32(c11))), zero);
    const __m128i wx = _mm_unpacklo_epi64(_mm_set1_epi16(s16(16 - fx)), _mm_set1_epi16(s16(fx)));
    const __m128i sum =
        _mm_add_epi16(_mm_mullo_epi16(_mm_mullo_epi16(top, wx), _mm_set1_epi16(s16(16 - fy))),
                      _mm_mullo_epi16(_mm_mullo_epi16(bottom, wx), _mm_set1_epi16(s16(fy))));
    const __m128i total = _mm_srli_epi16(_mm_add_epi16(sum, _mm_srli_si128(sum, 8)), 8);
    return u32(_mm_cvtsi128_si32(_mm_packus_epi16(total, total)));
}

template <bool REPEAT = false, bool FAST = false>
__attribute__((always_inline)) inline u32 sample_bilinear(const gs_tex_level& lv, s32 u, s32 v) {
    u -= 8;
    v -= 8;
    s32 x = u >> 4, y = v >> 4;
    u32 x0 = wrap_u<REPEAT>(lv, x), x1 = wrap_u<REPEAT>(lv, x + 1);
    const u32* row0 = lv.rgba + (wrap_v<REPEAT>(lv, y) << lv.log2w);
    const u32* row1 = lv.rgba + (wrap_v<REPEAT>(lv, y + 1) << lv.log2w);
    if (FAST) return bilerp_simd(row0[x0], row0[x1], row1[x0], row1[x1], u32(u) & 15, u32(v) & 15);
    return bilerp(row0[x0], row0[x1], row1[x0], row1[x1], u32(u) & 15, u32(v) & 15);
}

inline u32 sample_level(const gs_sampler& t, u32 level, bool linear, s32 u, s32 v) {
    const gs_tex_level& lv = t.level[level];
    u >>= level;
    v >>= level;
    return linear ? sample_bilinear(lv, u, v) : sample_nearest(lv, u, v);
}

// log2 from the float's exponent and a straight line through its mantissa:
// cheap, monotonic and exact at powers of two.
inline f32 rough_log2(f32 x) {
    u32 bits = __builtin_bit_cast(u32, x);
    f32 mant = __builtin_bit_cast(f32, (bits & 0x007fffff) | 0x3f800000);
    return f32(s32((bits >> 23) & 0xff) - 127) + (mant - 1.0f);
}

u32 sample_lod(const gs_sampler& t, s32 u, s32 v, f32 q) {
    f32 lod = t.k;
    if (!t.lcm) {
        f32 aq = q < 0 ? -q : q;
        if (aq < 1e-20f) aq = 1e-20f;
        lod += -rough_log2(aq) * f32(1u << t.l);
    }
    if (!(lod > 0)) return sample_level(t, 0, t.mag_linear, u, v);
    lod = std::min(lod, 64.0f); // far past the last level, and clear of the conversions below
    const u32 last = t.levels - 1;
    switch (t.min_filter) {
    case GS_FILTER_NEAREST:
        return sample_level(t, 0, false, u, v);
    case GS_FILTER_LINEAR:
        return sample_level(t, 0, true, u, v);
    case GS_FILTER_NEAREST_MIP_NEAREST:
    case GS_FILTER_LINEAR_MIP_NEAREST: {
        u32 level = std::min(u32(lod + 0.5f), last);
        return sample_level(t, level, t.min_filter == GS_FILTER_LINEAR_MIP_NEAREST, u, v);
    }
    default: { // between two levels
        bool linear = t.min_filter == GS_FILTER_LINEAR_MIP_LINEAR;
        u32 level = u32(lod);
        if (level >= last) return sample_level(t, last, linear, u, v);
        u32 frac = u32((lod - f32(level)) * 16.0f);
        u32 c0 = sample_level(t, level, linear, u, v),
            c1 = sample_level(t, level + 1, linear, u, v);
        return bilerp(c0, c1, c0, c1, frac, 0);
    }
    }
}

inline u32 clamp255(s32 v) {
    return u32(v < 0 ? 0 : (v > 255 ? 255 : v));
}

__attribute__((always_inline)) inline u32 texture_function(u32 t, u32 r, u32 g, u32 b, u32 a,
                                                           u32 tfx, u32 tcc) {
    u32 tr = t & 0xff, tg = (t >> 8) & 0xff, tb = (t >> 16) & 0xff, ta = t >> 24;
    switch (tfx) {
    case GS_TFX_MODULATE:
        return gs_rgba(std::min((tr * r) >> 7, 255u), std::min((tg * g) >> 7, 255u),
                       std::min((tb * b) >> 7, 255u), tcc ? std::min((ta * a) >> 7, 255u) : a);
    case GS_TFX_DECAL:
        return tcc ? t : (t & 0xffffff) | a << 24;
    case GS_TFX_HIGHLIGHT:
        return gs_rgba(std::min(((tr * r) >> 7) + a, 255u), std::min(((tg * g) >> 7) + a, 255u),
                       std::min(((tb * b) >> 7) + a, 255u), tcc ? std::min(ta + a, 255u) : a);
    default: // highlight 2
        return gs_rgba(std::min(((tr * r) >> 7) + a, 255u), std::min(((tg * g) >> 7) + a, 255u),
                       std::min(((tb * b) >> 7) + a, 255u), tcc ? ta : a);
    }
}

inline u32 apply_fog(u32 c, u32 f, u32 fogcol) {
    u32 nf = 255 - f;
    u32 r = ((c & 0xff) * f + (fogcol & 0xff) * nf) >> 8;
    u32 g = (((c >> 8) & 0xff) * f + ((fogcol >> 8) & 0xff) * nf) >> 8;
    u32 b = (((c >> 16) & 0xff) * f + ((fogcol >> 16) & 0xff) * nf) >> 8;
    return gs_rgba(r, g, b, c >> 24);
}

// ---- colour stage -----------------------------------------------------------

// Texture paths; the _REPEAT ones know that both axes repeat.
enum { TEX_NONE, TEX_NEAREST, TEX_BILINEAR, TEX_LOD, TEX_NEAREST_REPEAT, TEX_BILINEAR_REPEAT };


// A colour of four 16.16 channels in 32-bit lanes, clamped to bytes as
// clamp255 does: saturating to 16 and then to 8 bits gives the same bytes.
__attribute__((always_inline)) inline u32 pack_colour(__m128i c) {
    const __m128i w = _mm_packs_epi32(_mm_srai_epi32(c, 16), _mm_setzero_si128());
    return u32(_mm_cvtsi128_si32(_mm_packus_epi16(w, w)));
}

// MODULATE in 16-bit lanes (255 x 255 fits; the pack clamps to 255);
// the other functions as texture_function has them.
__attribute__((always_inline)) inline u32 texture_function_simd(u32 t, u32 c, u32 tfx, u32 tcc) {
    if (tfx != GS_TFX_MODULATE)
        return texture_function(t, c & 0xff, (c >> 8) & 0xff, (c >> 16) & 0xff, c >> 24, tfx, tcc);
    const __m128i zero = _mm_setzero_si128();
    const __m128i tw = _mm_unpacklo_epi8(_mm_cvtsi32_si128(s32(t)), zero);
    const __m128i cw = _mm_unpacklo_epi8(_mm_cvtsi32_si128(s32(c)), zero);
    const __m128i m = _mm_srli_epi16(_mm_mullo_epi16(tw, cw), 7);
    const u32 out = u32(_mm_cvtsi128_si32(_mm_packus_epi16(m, m)));
    return tcc ? out : (out & 0xffffff) | (c & 0xff000000u);
}

template <int TEX, bool GOURAUD, bool PERSP, bool FOG, bool FAST = false>
void shade(const gs_span& s, u32* out) {
    const gs_draw_env& e = gs_env;
    const gs_sampler& t = e.tex;
    s32 r = s.c[0], g = s.c[1], b = s.c[2], a = s.c[3], f = s.f;
    __m128i vc = _mm_setr_epi32(r, g, b, a);
    const __m128i vdc = _mm_setr_epi32(s.dc[0], s.dc[1], s.dc[2], s.dc[3]);
    const u32 flat =
        gs_rgba(clamp255(r >> 16), clamp255(g >> 16), clamp255(b >> 16), clamp255(a >> 16));
    s32 u_next = 0, v_next = 0;
    auto coords_at = [&](s32 i, s32& u, s32& v) { gs_span_coords_at<PERSP>(s, i, u, v); };
    if (TEX != TEX_NONE) coords_at(0, u_next, v_next);
    for (s32 i0 = 0; i0 < s.n; i0 += gs_tex_segment) {
        const s32 len = std::min(gs_tex_segment, s.n - i0);
        s32 u = u_next, v = v_next, du = 0, dv = 0;
        if (TEX != TEX_NONE) {
            coords_at(i0 + len, u_next, v_next);
            du = len == gs_tex_segment ? (u_next - u) >> 3 : (u_next - u) / len;
            dv = len == gs_tex_segment ? (v_next - v) >> 3 : (v_next - v) / len;
        }
        for (s32 k = 0; k < len; k++) {
            u32 c;
            if (TEX == TEX_NONE) {
                if (FAST && GOURAUD)
                    c = pack_colour(vc);
                else
                    c = GOURAUD ? gs_rgba(clamp255(r >> 16), clamp255(g >> 16), clamp255(b >> 16),
                                          clamp255(a >> 16))
                                : flat;
            } else {
                const s32 u4 = u >> 8, v4 = v >> 8;
                u32 tc;
                if (TEX == TEX_NEAREST)
                    tc = sample_nearest(t.level[0], u4, v4);
                else if (TEX == TEX_BILINEAR)
                    tc = sample_bilinear<false, FAST>(t.level[0], u4, v4);
                else if (TEX == TEX_NEAREST_REPEAT)
                    tc = sample_nearest<true>(t.level[0], u4, v4);
                else if (TEX == TEX_BILINEAR_REPEAT)
                    tc = sample_bilinear<true, FAST>(t.level[0], u4, v4);
                else
                    tc = sample_lod(t, u4, v4, PERSP ? s.q + f32(i0 + k) * s.dq : 1.0f);
                if (FAST)
                    c = texture_function_simd(tc, GOURAUD ? pack_colour(vc) : flat, t.tfx, t.tcc);
                else if (GOURAUD)
                    c = texture_function(tc, clamp255(r >> 16), clamp255(g >> 16),
                                         clamp255(b >> 16), clamp255(a >> 16), t.tfx, t.tcc);
                else
                    c = texture_function(tc, flat & 0xff, (flat >> 8) & 0xff, (flat >> 16) & 0xff,
                                         flat >> 24, t.tfx, t.tcc);
                u += du;
                v += dv;
            }
            if (FOG) {
                c = apply_fog(c, clamp255(f >> 16), e.fogcol);
                f += s.df;
            }
            if (GOURAUD) {
                if (FAST) {
                    vc = _mm_add_epi32(vc, vdc);
                } else {
                    r += s.dc[0];
                    g += s.dc[1];
                    b += s.dc[2];
                    a += s.dc[3];
                }
            }
            out[i0 + k] = c;
        }
    }
}

// Bilinear spans along which the texture row does not change (sprites): the
// two rows and their weight are fixed for the span, and neighbouring texels
// come in one load. Coordinates are stepped exactly as shade() steps them.
__attribute__((always_inline)) inline u32 bilerp_rows(const u32* row0, const u32* row1, u32 x0,
                                                      u32 x1, u32 fx, __m128i wy0, __m128i wy1) {
    const __m128i zero = _mm_setzero_si128();
    __m128i top, bottom;
    if (x1 == x0 + 1) {
        top = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row0 + x0));
        bottom = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row1 + x0));
    } else {
        top =
            _mm_unpacklo_epi32(_mm_cvtsi32_si128(s32(row0[x0])), _mm_cvtsi32_si128(s32(row0[x1])));
        bottom =
            _mm_unpacklo_epi32(_mm_cvtsi32_si128(s32(row1[x0])), _mm_cvtsi32_si128(s32(row1[x1])));
    }
    const __m128i wx = _mm_unpacklo_epi64(_mm_set1_epi16(s16(16 - fx)), _mm_set1_epi16(s16(fx)));
    const __m128i sum =
        _mm_add_epi16(_mm_mullo_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(top, zero), wx), wy0),
                      _mm_mullo_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(bottom, zero), wx), wy1));
    const __m128i total = _mm_srli_epi16(_mm_add_epi16(sum, _mm_srli_si128(sum, 8)), 8);
    return u32(_mm_cvtsi128_si32(_mm_packus_epi16(total, total)));
}

// Texels of one texture row fetched for a span: texel x (unwrapped, from
// lo) at out[x - lo].
template <bool REPEAT> struct texel_row {
    const gs_tex_level& lv;
    const u32* row; // in the decoded copy
    bool direct;    // or in local memory
    gs_row_addr vrow;

    // Eight texels from x (a multiple of 8 once wrapped) on lie at the words
    // of one block column: two neighbours per 8 bytes.
    static __m128i group(const u32* at) {
        return _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(at)),
                                  _mm_loadl_epi64(reinterpret_cast<const __m128i*>(at + 4)));
    }
    void fetch(s32 lo, u32 count, u32* out) const {
        const u32* const vram32 = reinterpret_cast<const u32*>(gs_vram);
        for (u32 j = 0; j < count;) {
            const s32 x = lo + s32(j);
            const u32 wx = wrap_u<REPEAT>(lv, x);
            if ((wx & 7) == 0 && j + 8 <= count && wrap_u<REPEAT>(lv, x + 7) == wx + 7) {
                if (direct) {
                    _mm_prefetch(reinterpret_cast<const char*>(vram32 + vrow.at(wx + 32)),
                                 _MM_HINT_T0);
                    const u32* a = vram32 + vrow.at(wx);
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + j), group(a));
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + j + 4), group(a + 8));
                } else {
                    std::memcpy(out + j, row + wx, 32);
                }
                j += 8;
                continue;
            }
            out[j++] = direct ? vram32[vrow.at(wx)] : row[wx];
        }
    }
    // The texel pairs (x, x + 1) from x = lo & ~7 on, a whole group at a
    // time, up to and past lo + count: those within lo..lo + count - 1 read
    // where they lie and left where they are by the wrap rule (the others
    // come from wherever their words are, and are not to be used). Pairs
    // stored two to 16 bytes are each read back from one store.
    void fetch_pairs(s32 lo, u32 count, u64* out) const {
        const u32* const vram32 = reinterpret_cast<const u32*>(gs_vram);
        const u32 end = u32(lo) + count;
        u32 x = u32(lo) & ~7u;
        const u32* a = vram32 + vrow.at(x);
        __m128i g0 = group(a), g1 = group(a + 8);
        for (; x < end; x += 8, out += 8) {
            // Swizzled rows defeat the hardware's prefetch: ask four groups ahead.
            _mm_prefetch(reinterpret_cast<const char*>(vram32 + vrow.at(x + 40)), _MM_HINT_T0);
            const u32* next = vram32 + vrow.at(x + 8);
            const __m128i n0 = group(next), n1 = group(next + 8);
            // The texels one on: 1-4 and 5-8.
            const __m128i s0 = _mm_or_si128(_mm_srli_si128(g0, 4), _mm_slli_si128(g1, 12));
            const __m128i s1 = _mm_or_si128(_mm_srli_si128(g1, 4), _mm_slli_si128(n0, 12));
            __m128i* o = reinterpret_cast<__m128i*>(out);
            _mm_store_si128(o, _mm_unpacklo_epi32(g0, s0));
            _mm_store_si128(o + 1, _mm_unpackhi_epi32(g0, s0));
            _mm_store_si128(o + 2, _mm_unpacklo_epi32(g1, s1));
            _mm_store_si128(o + 3, _mm_unpackhi_epi32(g1, s1));
            g0 = n0;
            g1 = n1;
        }
    }
};

// Texels a sprite row may reach ahead of its pixels: enough for a
// magnification or a modest minification; farther apart, texel by texel.
constexpr u32 max_reach = 2 * max_span + 64;

// Bilinear sprites sample every row at the same places: the texels' row
// filtered across first, kept for the rows of the primitive that share it,
// then the two rows mixed. (16 - fy) ((16 - fx) t00 + fx t01) + fy (...)
// is the sum bilerp_rows takes, in another order; no partial sum passes 16
// bits.
struct sprite_rows {
    u64 primitive; // the primitive the rows belong to
    f32 s, ds;     // the span they were made for
    s32 n;
    s32 lo;
    u32 count;         // texels reached, from lo
    u32 skip;          // pairs fetched ahead of lo, when whole groups are (else ~0)
    s32 pos[max_span]; // sixteenths of a texel, less half a texel
    // Each pixel's left texel from lo and its weight, and the weights as the
    // wide passes take them; the last pixel's again up to a multiple of four.
    u32 off[max_span + 4];
    u8 fx[max_span];
    alignas(32) u64 wx[max_span + 4];
    s32 row[2]; // wrapped texture row in each slot
    alignas(16) u64 across[2][max_span + 2];
    alignas(16) u32 texels[max_reach];
    alignas(16) u64 pairs[max_reach + 16]; // texels x and x + 1, from lo - skip
};
thread_local sprite_rows sprite_row_cache;
thread_local u64 primitive_serial = 1;

template <bool REPEAT> void shade_linear_row(const gs_span& s, u32* out) {
    if (s.dt != 0.0f) {
        shade<REPEAT ? TEX_BILINEAR_REPEAT : TEX_BILINEAR, false, false, false, true>(s, out);
        return;
    }
    const gs_sampler& t = gs_env.tex;
    const gs_tex_level& lv = t.level[0];
    const s32 vv = (gs_to_fixed12(s.t) >> 8) - 8;
    const u32 fy = u32(vv) & 15;
    // A 32-bit texture may be read where it lies (sampler direct).
    const gs_layout& l = *gs_psm(GS_PSMCT32)->layout;
    const u32 ppr = gs_pages_per_row(l, t.tbw);
    const u32 wy[2] = {wrap_v<REPEAT>(lv, vv >> 4), wrap_v<REPEAT>(lv, (vv >> 4) + 1)};
    auto texels_of = [&](u32 y) {
        return texel_row<REPEAT>{lv, lv.rgba + (y << lv.log2w), t.direct,
                                 gs_row_addr(l, t.tbp, ppr, y)};
    };

    // Four pixels to a register where the processor can.
    static const gs_linear_row_passes* const wide = gs_wide_linear_row_passes();
    sprite_rows& c = sprite_row_cache;
    if (c.primitive != primitive_serial || c.n != s.n || c.s != s.s || c.ds != s.ds) {
        // Stepped as shade() steps: exact at every eighth pixel, linear between.
        c.primitive = primitive_serial;
        c.s = s.s;
        c.ds = s.ds;
        c.n = s.n;
        c.row[0] = c.row[1] = -1;
        s32 lo = INT32_MAX, hi = INT32_MIN;
        gs_sprite_row_places(s, [&](s32 i, s32 p) {
            c.pos[i] = p;
            lo = std::min(lo, p >> 4);
            hi = std::max(hi, (p >> 4) + 1);
        });
        const s64 count = s64(hi) - lo + 1;
        c.lo = lo;
        c.count = count > s64(max_reach) ? 0 : u32(count);
        for (s32 i = 0; i < s.n; i++) {
            c.off[i] = u32((c.pos[i] >> 4) - lo);
            c.fx[i] = u8(c.pos[i] & 15);
            c.wx[i] = gs_filter_byte_weights(c.fx[i]);
        }
        for (s32 i = s.n; i & 3; i++) {
            c.off[i] = c.off[s.n - 1];
            c.wx[i] = c.wx[s.n - 1];
        }
        // Texels read where they lie and not moved by the wrap rule come a
        // group at a time, from the group's start.
        c.skip =
            t.direct && c.count != 0 &&
                    gs_wrap_keeps(lo, hi, lv.log2w, REPEAT, lv.lo_u, lv.hi_u, lv.mask_u, lv.fix_u)
                ? u32(lo) & 7
                : ~0u;
    }

    if (c.count == 0) { // far apart: texel by texel
        const texel_row<REPEAT> r0 = texels_of(wy[0]), r1 = texels_of(wy[1]);
        const __m128i w0 = _mm_set1_epi16(s16(16 - fy)), w1 = _mm_set1_epi16(s16(fy));
        for (s32 i = 0; i < s.n; i++) {
            const s32 x = c.pos[i] >> 4;
            u32 top[2], bottom[2];
            r0.fetch(x, 2, top);
            r1.fetch(x, 2, bottom);
            out[i] = bilerp_rows(top, bottom, 0, 1, u32(c.pos[i]) & 15, w0, w1);
        }
    } else {
        const __m128i zero = _mm_setzero_si128();
        auto weights = [](s32 p) {
            return _mm_load_si128(reinterpret_cast<const __m128i*>(gs_filter_weights[p & 15].data()));
        };
        // The slot holding row y, filtered across when it is new.
        auto across = [&](u32 y, s32 avoid) -> const u64* {
            for (int k = 0; k < 2; k++)
                if (c.row[k] == s32(y)) return c.across[k];
            const int k = c.row[0] == avoid ? 1 : 0;
            c.row[k] = s32(y);
            const bool groups = c.skip != ~0u;
            if (groups) {
                texels_of(y).fetch_pairs(c.lo, c.count, c.pairs);
            } else {
                texels_of(y).fetch(c.lo, c.count, c.texels);
                for (u32 j = 0; j + 1 < c.count; j++)
                    c.pairs[j] = c.texels[j] | u64(c.texels[j + 1]) << 32;
            }
            // Locals: the stores below could otherwise be any of c's fields.
            u64* const h = c.across[k];
            const u64* const pairs = c.pairs + (groups ? c.skip : 0);
            const u32* const off = c.off;
            const u8* const fx = c.fx;
            const s32 n = s.n;
            if (wide) {
                wide->across(pairs, off, c.wx, n, h);
                return h;
            }
            auto pair = [&](s32 i) {
                const __m128i m = _mm_unpacklo_epi8(
                    _mm_loadl_epi64(reinterpret_cast<const __m128i*>(pairs + off[i])), zero);
                return _mm_mullo_epi16(m, weights(fx[i]));
            };
            for (s32 i = 0; i < n; i += 2) {
                const __m128i p0 = pair(i), p1 = pair(i + 1 < n ? i + 1 : i);
                _mm_store_si128(
                    reinterpret_cast<__m128i*>(h + i),
                    _mm_add_epi16(_mm_unpacklo_epi64(p0, p1), _mm_unpackhi_epi64(p0, p1)));
            }
            return h;
        };
        const u64* h0 = across(wy[0], -1);
        const u64* h1 = across(wy[1], s32(wy[0]));
        if (wide) wide->mix(h0, h1, fy, s.n, out);
        const s32 n = wide ? 0 : s.n; // what is left to the SSE passes
        const __m128i wy0 = _mm_set1_epi16(s16(16 - fy)), wy1 = _mm_set1_epi16(s16(fy));
        auto mixed = [&](s32 i) {
            return _mm_srli_epi16(
                _mm_add_epi16(
                    _mm_mullo_epi16(_mm_load_si128(reinterpret_cast<const __m128i*>(h0 + i)), wy0),
                    _mm_mullo_epi16(_mm_load_si128(reinterpret_cast<const __m128i*>(h1 + i)), wy1)),
                8);
        };
        s32 i = 0;
        for (; i + 4 <= n; i += 4)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                             _mm_packus_epi16(mixed(i), mixed(i + 2)));
        for (; i < n; i += 2) {
            const __m128i m = mixed(i);
            const u64 two = u64(_mm_cvtsi128_si64(_mm_packus_epi16(m, m)));
            out[i] = u32(two);
            if (i + 1 < n) out[i + 1] = u32(two >> 32);
        }
    }
    if (t.tfx == GS_TFX_DECAL && t.tcc) return;
    const u32 flat = gs_rgba(clamp255(s.c[0] >> 16), clamp255(s.c[1] >> 16), clamp255(s.c[2] >> 16),
                             clamp255(s.c[3] >> 16));
    for (s32 i = 0; i < s.n; i++)
        out[i] = texture_function_simd(out[i], flat, t.tfx, t.tcc);
}

using shade_fn = void (*)(const gs_span&, u32*);

template <int TEX, bool FAST = false>
constexpr shade_fn shade_row[8] = {
    shade<TEX, false, false, false, FAST>, shade<TEX, false, false, true, FAST>,
    shade<TEX, false, true, false, FAST>,  shade<TEX, false, true, true, FAST>,
    shade<TEX, true, false, false, FAST>,  shade<TEX, true, false, true, FAST>,
    shade<TEX, true, true, false, FAST>,   shade<TEX, true, true, true, FAST>,
};
const shade_fn* const shade_table[6] = {
    shade_row<TEX_NONE>, shade_row<TEX_NEAREST>,        shade_row<TEX_BILINEAR>,
    shade_row<TEX_LOD>,  shade_row<TEX_NEAREST_REPEAT>, shade_row<TEX_BILINEAR_REPEAT>};
// The same with colours, the texture function and the bilinear filter in
// SIMD lanes.
const shade_fn* const shade_table_fast[6] = {
    shade_row<TEX_NONE, true>,           shade_row<TEX_NEAREST, true>,
    shade_row<TEX_BILINEAR, true>,       shade_row<TEX_LOD, true>,
    shade_row<TEX_NEAREST_REPEAT, true>, shade_row<TEX_BILINEAR_REPEAT, true>};

// ---- output stage -----------------------------------------------------------

gs_row_addr frame_row(u32 y) {
    const gs_draw_env& e = gs_env;
    return gs_row_addr(*e.fpsm->layout, e.fbp_blocks, e.fppr, y);
}
gs_row_addr depth_row(u32 y) {
    const gs_draw_env& e = gs_env;
    return gs_row_addr(*e.zpsm->layout, e.zbp_blocks, e.zppr, y);
}

inline s32 blend_channel(s32 cs, s32 cd, s32 c, const gs_draw_env& e) {
    s32 a = e.blend_a == GS_BLEND_CS ? cs : (e.blend_a == GS_BLEND_CD ? cd : 0);
    s32 b = e.blend_b == GS_BLEND_CS ? cs : (e.blend_b == GS_BLEND_CD ? cd : 0);
    s32 d = e.blend_d == GS_BLEND_CS ? cs : (e.blend_d == GS_BLEND_CD ? cd : 0);
    return (((a - b) * c) >> 7) + d;
}

inline u32 to16(u32 c) {
    return ((c >> 3) & 0x1f) | ((c >> 11) & 0x1f) << 5 | ((c >> 19) & 0x1f) << 10 |
           ((c >> 31) & 1) << 15;
}
inline u32 from16(u32 v) {
    return gs_rgba((v & 0x1f) << 3, ((v >> 5) & 0x1f) << 3, ((v >> 10) & 0x1f) << 3,
                   v & 0x8000 ? 0x80 : 0);
}

// EXTRA covers the rarely used parts: alpha test, destination alpha test,
// dithering and write masks (including the top byte of 24-bit frames).
template <bool W32, bool BLEND, bool ZTEST, bool ZWRITE, bool EXTRA>
void output(const gs_span& s, const u32* col) {
    const gs_draw_env& e = gs_env;
    const u32 y = u32(s.y);
    const gs_row_addr frow = frame_row(y), zrow = depth_row(y);
    const bool z32 = zrow.log2_bits == 5, z_whole = e.zmax == 0xffffffffu;
    u32* const vram32 = reinterpret_cast<u32*>(gs_vram);
    u16* const vram16 = reinterpret_cast<u16*>(gs_vram);

    const bool is24 = e.fpsm->mask == 0xffffff;
    const u32 keep = W32 ? (e.fbmsk | (is24 ? 0xff000000u : 0)) : to16(e.fbmsk);
    const u32 fba = e.fba ? 0x80000000u : 0;
    const bool common_blend = e.blend_a == GS_BLEND_CS && e.blend_b == GS_BLEND_CD &&
                              e.blend_c == GS_BLEND_AS && e.blend_d == GS_BLEND_CD;
    s64 z = s.z;

    for (s32 i = 0; i < s.n; i++, z += s.dz) {
        const u32 x = u32(s.x + i);
        u32 c = col[i];
        bool fb = true, zb = ZWRITE;
        u32 extra_keep = 0;
        if (EXTRA && e.ate && !gs_alpha_pass(c >> 24, e.atst, e.aref)) {
            switch (e.afail) {
            case GS_AFAIL_KEEP:
                continue;
            case GS_AFAIL_FB_ONLY:
                zb = false;
                break;
            case GS_AFAIL_ZB_ONLY:
                fb = false;
                break;
            default:
                zb = false;
                extra_keep = W32 ? 0xff000000u : 0x8000u;
                break;
            }
        }
        const u32 fe = frow.at(x);
        u32 dst = 0;
        if (BLEND || (EXTRA && e.date)) dst = W32 ? vram32[fe] : from16(vram16[fe]);
        if (EXTRA && e.date && ((dst >> 31) & 1) != e.datm) continue;

        if (ZTEST || ZWRITE) {
            const s64 zz = z < 0 ? 0 : z >> 16;
            const u32 zv = zz > s64(e.zmax) ? e.zmax : u32(zz);
            const u32 ze = zrow.at(x);
            if (ZTEST) {
                u32 zd = z32 ? (vram32[ze] & e.zmax) : vram16[ze];
                bool pass =
                    e.ztst == GS_ZTST_GEQUAL ? zv >= zd : (e.ztst == GS_ZTST_GREATER && zv > zd);
                if (!pass) continue;
            }
            if (ZWRITE && zb) {
                if (!z32)
                    vram16[ze] = u16(zv);
                else if (z_whole)
                    vram32[ze] = zv;
                else
                    vram32[ze] = (vram32[ze] & ~e.zmax) | zv; // PSMZ24 leaves the top byte
            }
        }
        if (!fb) continue;

        const u32 as = c >> 24;
        if (BLEND && !(e.pabe && !(as & 0x80))) {
            const s32 sr = s32(c & 0xff), sg = s32((c >> 8) & 0xff), sb = s32((c >> 16) & 0xff);
            const s32 dr = s32(dst & 0xff), dg = s32((dst >> 8) & 0xff),
                      db = s32((dst >> 16) & 0xff);
            s32 r, g, b;
            if (common_blend) {
                r = (((sr - dr) * s32(as)) >> 7) + dr;
                g = (((sg - dg) * s32(as)) >> 7) + dg;
                b = (((sb - db) * s32(as)) >> 7) + db;
            } else {
                const u32 ad = is24 ? 0x80 : dst >> 24;
                const s32 cf = s32(e.blend_c == GS_BLEND_AS   ? as
                                   : e.blend_c == GS_BLEND_AD ? ad
                                                              : e.blend_fix);
                r = blend_channel(sr, dr, cf, e);
                g = blend_channel(sg, dg, cf, e);
                b = blend_channel(sb, db, cf, e);
            }
            if (!W32 && EXTRA && e.dither) {
                const s32 d = e.dimx[y & 3][x & 3];
                r += d;
                g += d;
                b += d;
            }
            if (e.colclamp)
                c = gs_rgba(clamp255(r), clamp255(g), clamp255(b), as);
            else
                c = gs_rgba(u32(r) & 0xff, u32(g) & 0xff, u32(b) & 0xff, as);
        } else if (!W32 && EXTRA && e.dither) {
            s32 d = e.dimx[y & 3][x & 3];
            c = gs_rgba(clamp255(s32(c & 0xff) + d), clamp255(s32((c >> 8) & 0xff) + d),
                        clamp255(s32((c >> 16) & 0xff) + d), as);
        }
        c |= fba;
        if (W32) {
            if (EXTRA) {
                const u32 k = keep | extra_keep;
                vram32[fe] = (vram32[fe] & k) | (c & ~k);
            } else {
                vram32[fe] = c;
            }
        } else {
            const u32 v = to16(c);
            if (EXTRA) {
                const u32 k = keep | extra_keep;
                vram16[fe] = u16((vram16[fe] & k) | (v & ~k));
            } else {
                vram16[fe] = u16(v);
            }
        }
    }
}

// In the 32-bit layouts eight neighbours on a row share a block column:
// their words lie at fixed offsets from the first one's.
constexpr u8 group_word[8] = {0, 1, 4, 5, 8, 9, 12, 13};

// 32-bit frames without masks or the rarer tests, over a 24- or 32-bit depth
// buffer, unblended or with the usual (Cs - Cd) As + Cd: what the game draws
// almost everything with. Z: 0 no depth access, 1 written only, 2 tested.
// A 24-bit depth value goes in as three bytes, which leaves the top byte
// alone without reading the word first.
template <bool BLEND, int Z, bool Z32> void output_fast(const gs_span& s, const u32* col) {
    const gs_draw_env& e = gs_env;
    const u32 y = u32(s.y);
    const gs_row_addr frow = frame_row(y);
    const gs_row_addr zrow = depth_row(y);
    u32* const vram32 = reinterpret_cast<u32*>(gs_vram);
    const u32 fba = e.fba ? 0x80000000u : 0;
    const u32 zmax = Z32 ? 0xffffffffu : 0xffffffu;
    const bool zwrite = e.zwrite, gequal = e.ztst == GS_ZTST_GEQUAL,
               greater = e.ztst == GS_ZTST_GREATER;
    const bool pabe = e.pabe, colclamp = e.colclamp;
    u32 fgroup = frow.at(u32(s.x) & ~7u), zgroup = Z != 0 ? zrow.at(u32(s.x) & ~7u) : 0;
    s64 z = s.z;
    for (s32 i = 0; i < s.n; i++, z += s.dz) {
        const u32 x = u32(s.x + i);
        if ((x & 7) == 0 && i) {
            fgroup = frow.at(x);
            if (Z != 0) zgroup = zrow.at(x);
            // Swizzled rows defeat the hardware's prefetch: ask two groups ahead.
            _mm_prefetch(reinterpret_cast<const char*>(vram32 + frow.at(x + 16)), _MM_HINT_T0);
            if (Z != 0)
                _mm_prefetch(reinterpret_cast<const char*>(vram32 + zrow.at(x + 16)), _MM_HINT_T0);
        }
        u32 c = col[i];
        if (Z != 0) {
            const s64 zz = z < 0 ? 0 : z >> 16;
            const u32 zv = zz > s64(zmax) ? zmax : u32(zz);
            const u32 ze = zgroup + group_word[x & 7];
            if (Z == 2) {
                const u32 zd = vram32[ze] & zmax;
                if (!(gequal ? zv >= zd : (greater && zv > zd))) continue;
            }
            if (Z == 1 || zwrite) {
                if (Z32)
                    vram32[ze] = zv;
                else
                    std::memcpy(gs_vram + size_t(ze) * 4, &zv, 3);
            }
        }
        const u32 fe = fgroup + group_word[x & 7];
        const u32 as = c >> 24;
        if (BLEND && colclamp && !(pabe && !(as & 0x80))) {
            // (Cs - Cd) As >> 7 + Cd per channel in 32-bit lanes: each source
            // and destination pair times (As, -As), clamped by the packs.
            const __m128i zero = _mm_setzero_si128();
            const __m128i pairs =
                _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(s32(c)), zero),
                                   _mm_unpacklo_epi8(_mm_cvtsi32_si128(s32(vram32[fe])), zero));
            const __m128i w = _mm_set1_epi32(s32((u32(-s32(as)) << 16) | as));
            const __m128i d = _mm_srli_epi32(pairs, 16);
            const __m128i sum = _mm_add_epi32(_mm_srai_epi32(_mm_madd_epi16(pairs, w), 7), d);
            const __m128i w16 = _mm_packs_epi32(sum, zero);
            c = (u32(_mm_cvtsi128_si32(_mm_packus_epi16(w16, w16))) & 0xffffff) | as << 24;
        } else if (BLEND && !(pabe && !(as & 0x80))) {
            const u32 dst = vram32[fe];
            const s32 dr = s32(dst & 0xff), dg = s32((dst >> 8) & 0xff),
                      db = s32((dst >> 16) & 0xff);
            const s32 r = (((s32(c & 0xff) - dr) * s32(as)) >> 7) + dr;
            const s32 g = (((s32((c >> 8) & 0xff) - dg) * s32(as)) >> 7) + dg;
            const s32 b = (((s32((c >> 16) & 0xff) - db) * s32(as)) >> 7) + db;
            if (colclamp)
                c = gs_rgba(clamp255(r), clamp255(g), clamp255(b), as);
            else
                c = gs_rgba(u32(r) & 0xff, u32(g) & 0xff, u32(b) & 0xff, as);
        }
        vram32[fe] = c | fba;
    }
}

// Unblended and untested 32-bit writes (Z: 0 no depth, 1 depth written),
// eight pixels of a block column at a time: colours two neighbours per 8
// bytes, depth likewise (a 24-bit depth keeps its word's top byte). FLAT
// takes the span's own colour instead of col. The depth buffer must not share
// pages with the frame: the writes of a group are not in pixel order.
template <int Z, bool Z32, bool FLAT> void output_store(const gs_span& s, const u32* col) {
    const gs_draw_env& e = gs_env;
    const gs_row_addr frow = frame_row(u32(s.y));
    const gs_row_addr zrow = Z != 0 ? depth_row(u32(s.y)) : frow;
    u32* const vram32 = reinterpret_cast<u32*>(gs_vram);
    const u32 fba = e.fba ? 0x80000000u : 0;
    const u32 flat = gs_rgba(clamp255(s.c[0] >> 16), clamp255(s.c[1] >> 16), clamp255(s.c[2] >> 16),
                             clamp255(s.c[3] >> 16)) |
                     fba;
    const u64 zmax = Z32 ? 0xffffffffu : 0xffffffu;
    auto depth = [&](s64 z) { return u32(z < 0 ? 0 : std::min<s64>(z >> 16, s64(zmax))); };
    const bool z_flat = s.dz == 0;
    const u32 zflat = depth(s.z);
    const u64 keep = Z32 ? 0 : 0xff000000ff000000ull;
    auto put_pair = [&](u32 w, u64 v) {
        if (!Z32) {
            u64 old;
            std::memcpy(&old, vram32 + w, 8);
            v |= old & keep;
        }
        std::memcpy(vram32 + w, &v, 8);
    };
    // Pixel i alone, in the group whose words start at fg and zg.
    auto one = [&](s32 i, u32 fg, u32 zg) {
        const u32 w = group_word[u32(s.x + i) & 7];
        if (Z != 0) {
            const u32 zv = depth(s.z + s.dz * i);
            if (Z32)
                vram32[zg + w] = zv;
            else
                std::memcpy(gs_vram + size_t(zg + w) * 4, &zv, 3);
        }
        vram32[fg + w] = FLAT ? flat : col[i] | fba;
    };
    // The pixels of a part group, from i to i + len.
    auto part = [&](s32 i, s32 len) {
        const u32 x = u32(s.x + i) & ~7u;
        const u32 fg = frow.at(x), zg = Z != 0 ? zrow.at(x) : 0;
        for (s32 k = 0; k < len; k++)
            one(i + k, fg, zg);
    };
    s32 i = 0;
    if (s.x & 7) {
        i = std::min(s.n, 8 - (s.x & 7));
        part(0, i);
    }
    const __m128i vfba = _mm_set1_epi32(s32(fba)), vflat = _mm_set1_epi32(s32(flat));
    for (; i + 8 <= s.n; i += 8) {
        const u32 x = u32(s.x + i);
        if (Z != 0) {
            const u32 zg = zrow.at(x);
            for (u32 k = 0; k < 8; k += 2) {
                const u64 pair = z_flat ? (zflat | u64(zflat) << 32)
                                        : (depth(s.z + s.dz * (i + s32(k))) |
                                           u64(depth(s.z + s.dz * (i + s32(k) + 1))) << 32);
                put_pair(zg + k * 2, pair);
            }
        }
        u32* f = vram32 + frow.at(x);
        _mm_prefetch(reinterpret_cast<const char*>(vram32 + frow.at(x + 32)), _MM_HINT_T0);
        const __m128i lo4 =
            FLAT ? vflat
                 : _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(col + i)), vfba);
        const __m128i hi4 =
            FLAT ? vflat
                 : _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(col + i + 4)),
                                vfba);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(f), lo4);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(f + 4), _mm_unpackhi_epi64(lo4, lo4));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(f + 8), hi4);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(f + 12), _mm_unpackhi_epi64(hi4, hi4));
    }
    if (i < s.n) part(i, s.n - i);
}

using output_fn = void (*)(const gs_span&, const u32*);

// The wide stages take depths within the buffer's range. A span's depth
// changes linearly, so the pixels whose depth is clamped lie at its ends,
// and there the clamp leaves one depth throughout: such a run is drawn as
// a span of its own whose depth is that one, without clamping. draw(piece,
// first) gets each run with the index of its first pixel in s. Gouraud
// colours and fog are moved on by products rather than sums of steps: the
// wrapped bits are the same.
thread_local gs_output_fn current_wide_output;
template <bool Z32> constexpr s64 depth_top = (s64(Z32 ? 0xffffffffu : 0xffffffu) + 1) << 16;
template <bool Z32> bool depth_in_range(const gs_span& s) {
    const s64 top = depth_top<Z32>;
    const s64 z_last = s.z + s.dz * (s.n - 1);
    return !(s.z < 0 || z_last < 0 || s.z >= top || z_last >= top);
}
template <bool Z32, class F> void depth_pieces(const gs_span& s, F&& draw) {
    const s64 top = depth_top<Z32>;
    // -1 below the range, 0 within, 1 above: monotonic along the span.
    auto side = [&](s32 i) {
        const s64 z = s.z + s.dz * i;
        return z < 0 ? -1 : (z >= top ? 1 : 0);
    };
    const int last = side(s.n - 1);
    for (s32 i = 0; i < s.n;) {
        const int here = side(i);
        // The first pixel after i on another side, by halving (none when
        // the last pixel is on this side: the sides only ever move on).
        s32 lo = here == last ? s.n - 1 : i, hi = s.n;
        while (hi - lo > 1) {
            const s32 mid = lo + (hi - lo) / 2;
            (side(mid) == here ? lo : hi) = mid;
        }
        gs_span piece = s;
        piece.x = s.x + i;
        piece.n = hi - i;
        if (gs_env.iip) // flat colours take no steps
            for (int k = 0; k < 4; k++)
                piece.c[k] = s32(u32(s.c[k]) + u32(s.dc[k]) * u32(i));
        piece.f = s32(u32(s.f) + u32(s.df) * u32(i));
        if (here == 0) {
            piece.z = s.z + s.dz * i;
        } else {
            piece.z = here < 0 ? 0 : top - 65536;
            piece.dz = 0;
        }
        draw(piece, i);
        i = hi;
    }
}
template <bool Z32> void output_depth_wide(const gs_span& s, const u32* col) {
    if (depth_in_range<Z32>(s)) {
        current_wide_output(s, col);
        return;
    }
    depth_pieces<Z32>(s, [&](const gs_span& piece, s32 first) {
        current_wide_output(piece, col + first);
    });
}

// [blend][z mode][32-bit depth]
constexpr output_fn output_fast_table[2][3][2] = {
    {{output_fast<false, 0, false>, output_fast<false, 0, true>},
     {output_fast<false, 1, false>, output_fast<false, 1, true>},
     {output_fast<false, 2, false>, output_fast<false, 2, true>}},
    {{output_fast<true, 0, false>, output_fast<true, 0, true>},
     {output_fast<true, 1, false>, output_fast<true, 1, true>},
     {output_fast<true, 2, false>, output_fast<true, 2, true>}},
};

// Blended spans into a 32-bit frame that leave depth untested come here only
// under a blend other than the usual one (which has stages of its own), and
// so rarely that they share the stage that also takes the rarer parts.
template <int I>
constexpr bool output_extra = (I & 1) != 0 || ((I & 16) != 0 && (I & 8) != 0 && (I & 4) == 0);
template <int I>
constexpr output_fn output_at =
    output<(I & 16) != 0, (I & 8) != 0, (I & 4) != 0, (I & 2) != 0, output_extra<I>>;
template <int... I>
constexpr std::array<output_fn, sizeof...(I)> make_outputs(std::integer_sequence<int, I...>) {
    return {output_at<I>...};
}
constexpr auto output_table = make_outputs(std::make_integer_sequence<int, 32>{});

thread_local shade_fn current_shade;
thread_local output_fn current_output;

// Untextured spans: colour and output in one stage eight pixels at a time,
// with no colours stored between them.
thread_local gs_output_fn current_wide_fill;
template <bool Z32> void fill_depth_wide(const gs_span& s, const u32*) {
    if (depth_in_range<Z32>(s)) {
        current_wide_fill(s, nullptr);
        return;
    }
    depth_pieces<Z32>(s, [](const gs_span& piece, s32) { current_wide_fill(piece, nullptr); });
}

} // namespace

namespace {

// Blocks [first, first + count) of local memory, counted round its end.
struct block_run {
    u32 first, count;
};
bool runs_meet(block_run a, block_run b) {
    constexpr u32 n = GS_VRAM_BLOCKS;
    if (a.count >= n || b.count >= n) return true;
    return ((b.first - a.first) & (n - 1)) < a.count || ((a.first - b.first) & (n - 1)) < b.count;
}
// The blocks of rows y0..y1, columns 0..x1, of a buffer.
block_run buffer_blocks(const gs_layout& l, u32 bp, u32 ppr, u32 x1, u32 y0, u32 y1) {
    const u32 first_page = (y0 >> l.log2_ph) * ppr;
    const u32 last_page = (y1 >> l.log2_ph) * ppr + (x1 >> l.log2_pw);
    return {(bp + first_page * 32) & (GS_VRAM_BLOCKS - 1), (last_page - first_page + 1) * 32};
}
block_run frame_blocks() {
    const gs_draw_env& e = gs_env;
    return buffer_blocks(*e.fpsm->layout, e.fbp_blocks, e.fppr, u32(e.sx1), u32(e.sy0), u32(e.sy1));
}
block_run depth_blocks() {
    const gs_draw_env& e = gs_env;
    return buffer_blocks(*e.zpsm->layout, e.zbp_blocks, e.zppr, u32(e.sx1), u32(e.sy0), u32(e.sy1));
}

using fill_fn = void (*)(const gs_span&, const u32*);
thread_local fill_fn current_fill; // a flat span straight to memory, or null
thread_local bool plain_store;     // see gs_stages_store_plainly
thread_local bool flat_fill;       // current_fill stores one colour (not the fused untextured stage)
thread_local bool frame_kept;      // no bit of the frame is written (only depth, if anything)

// Spans that write nothing.
void span_nothing(const gs_span&, const u32*) {}

// Depth alone, untested, into a 32- or 24-bit depth buffer (a 24-bit value
// goes in as three bytes, which leaves the word's top byte alone): the
// primitives that clear or lay down depth with every bit of the frame masked.
template <bool Z32> void depth_store(const gs_span& s, const u32*) {
    const gs_row_addr zrow = depth_row(u32(s.y));
    u32* const vram32 = reinterpret_cast<u32*>(gs_vram);
    const s64 zmax = Z32 ? 0xffffffffu : 0xffffffu;
    s64 z = s.z;
    for (s32 i = 0; i < s.n; i++, z += s.dz) {
        const u32 zv = u32(z < 0 ? 0 : std::min(z >> 16, zmax));
        const u32 ze = zrow.at(u32(s.x + i));
        if (Z32)
            vram32[ze] = zv;
        else
            std::memcpy(gs_vram + size_t(ze) * 4, &zv, 3);
    }
}

} // namespace

namespace {

// What the pick leaves behind.
struct stage_pick {
    shade_fn shade;
    output_fn output;
    fill_fn fill;
    gs_output_fn wide_fill, wide_output;
    bool plain_store, flat_fill, frame_kept, read_vram, direct;
};

// Most primitives come in runs under one state (the triangles of a strip,
// the glyphs of a line): the last pick on this thread is kept with what it
// was made from, and reused while that stays the same. The comparison is of
// bytes, so a difference in padding only costs a fresh pick.
struct stage_memo {
    gs_draw_env env; // as the pick found it
    bool reference, perspective, known;
    u64 tag; // names a state the pick holds for (0: none)
    stage_pick pick;
};
thread_local stage_memo memo;

// Bytes [0, N) of a and b alike; no early way out, so the compiler can run
// it as a few wide loads.
template <size_t N> bool same_bytes(const void* a, const void* b) {
    const char* p = static_cast<const char*>(a);
    const char* q = static_cast<const char*>(b);
    u64 diff = 0;
    size_t i = 0;
    for (; i + 8 <= N; i += 8) {
        u64 x, y;
        std::memcpy(&x, p + i, 8);
        std::memcpy(&y, q + i, 8);
        diff |= x ^ y;
    }
    for (; i < N; i++)
        diff |= u8(p[i] ^ q[i]);
    return diff == 0;
}

// Whether the pick in the memo was made from what gs_env holds now: the
// registers as decoded, the scissor, and for a textured primitive its
// first level (place, wrap and texels, which the wide stages keep).
bool memo_holds(const gs_draw_env& e, bool perspective) {
    const gs_draw_env& m = memo.env;
    if (!memo.known || memo.reference != gs_reference_path || memo.perspective != perspective)
        return false;
    constexpr size_t scissor = offsetof(gs_draw_env, sx0);
    if (!same_bytes<offsetof(gs_draw_env, tex)>(&e, &m) ||
        !same_bytes<sizeof(gs_draw_env) - scissor>(&e.sx0, &m.sx0))
        return false;
    if (!e.tme) return true;
    const gs_sampler& a = e.tex;
    const gs_sampler& b = m.tex;
    return a.direct == b.direct && a.per_pixel_lod == b.per_pixel_lod && a.repeat == b.repeat &&
           a.linear == b.linear && a.tfx == b.tfx && a.tcc == b.tcc && a.tbp == b.tbp &&
           a.tbw == b.tbw && same_bytes<sizeof(gs_tex_level)>(&a.level[0], &b.level[0]);
}

void pick_stages(bool perspective);

} // namespace

void gs_select_stages(bool perspective, u64 tag) {
    gs_draw_env& e = gs_env;
    primitive_serial++;
    // A state of the name the pick was made for is the state it was made
    // from: no need to compare them.
    const bool named = tag != 0 && memo.known && memo.tag == tag &&
                       memo.reference == gs_reference_path && memo.perspective == perspective;
    if (!named && !memo_holds(e, perspective)) {
        memo.env = e;
        memo.reference = gs_reference_path;
        memo.perspective = perspective;
        memo.tag = tag;
        pick_stages(perspective);
        memo.pick = {current_shade, current_output, current_fill, current_wide_fill,
                     current_wide_output, plain_store, flat_fill, frame_kept,
                     gs_stages_read_vram, e.tex.direct};
        memo.known = true;
        return;
    }
    memo.tag = tag;
    const stage_pick& p = memo.pick;
    current_shade = p.shade;
    current_output = p.output;
    current_fill = p.fill;
    current_wide_fill = p.wide_fill;
    current_wide_output = p.wide_output;
    plain_store = p.plain_store;
    flat_fill = p.flat_fill;
    frame_kept = p.frame_kept;
    gs_stages_read_vram = p.read_vram;
    if (e.tme) e.tex.direct = p.direct;
}

namespace {

void pick_stages(bool perspective) {
    gs_draw_env& e = gs_env;
    // A texture read where it lies must not be one the primitive draws
    // into: its later rows would see its earlier ones.
    if (e.tme && e.tex.direct) {
        const gs_tex_level& lv = e.tex.level[0];
        const gs_layout& l = *gs_psm(GS_PSMCT32)->layout;
        const block_run tex = buffer_blocks(l, e.tex.tbp, gs_pages_per_row(l, e.tex.tbw),
                                            (1u << lv.log2w) - 1, 0, (1u << lv.log2h) - 1);
        if (runs_meet(tex, frame_blocks()) || (e.zwrite && runs_meet(tex, depth_blocks())))
            e.tex.direct = false;
    }
    int tex = TEX_NONE;
    if (e.tme) {
        if (e.tex.per_pixel_lod)
            tex = TEX_LOD;
        else if (e.tex.repeat)
            tex = e.tex.linear ? TEX_BILINEAR_REPEAT : TEX_NEAREST_REPEAT;
        else
            tex = e.tex.linear ? TEX_BILINEAR : TEX_NEAREST;
    }
    current_shade = (gs_reference_path
                         ? shade_table
                         : shade_table_fast)[tex][(e.iip ? 4 : 0) | (perspective && e.tme ? 2 : 0) |
                                                  (e.fge ? 1 : 0)];
    gs_stages_read_vram = false;
    if (!gs_reference_path && (e.iip || (perspective && e.tme)))
        if (const gs_shade_fn wide = gs_wide_shade(tex, e.iip, perspective && e.tme, e.fge))
            current_shade = wide;
    if (!gs_reference_path && !e.iip && !e.fge && !(perspective && e.tme)) {
        if (tex == TEX_BILINEAR) current_shade = shade_linear_row<false>;
        if (tex == TEX_BILINEAR_REPEAT) current_shade = shade_linear_row<true>;
        gs_stages_read_vram = e.tex.direct && (tex == TEX_BILINEAR || tex == TEX_BILINEAR_REPEAT);
    }
    const bool w32 = e.fpsm->layout->log2_bits == 5;
    // Dithering only touches 16-bit frames.
    const bool masked = e.date || (e.dither && !w32) || e.fbmsk != 0 || e.fpsm->mask == 0xffffff;
    const bool extra = e.ate || masked;
    current_output = output_table[(w32 ? 16 : 0) | (e.abe ? 8 : 0) | (e.ztest ? 4 : 0) |
                                  (e.zwrite ? 2 : 0) | (extra ? 1 : 0)];
    current_fill = nullptr;
    plain_store = false;
    flat_fill = false;
    const bool z_fast =
        e.zpsm->layout->log2_bits == 5 && (e.zmax == 0xffffffffu || e.zmax == 0xffffffu);
    const bool z32 = e.zmax == 0xffffffffu;
    // Every bit of the frame masked (a 24-bit frame has no top byte to
    // write): nothing but the depth can change, and with no test that could
    // stop a depth write, the colours need not be worked out at all.
    frame_kept = (w32 ? (e.fbmsk | (e.fpsm->mask == 0xffffff ? 0xff000000u : 0)) == 0xffffffffu
                      : to16(e.fbmsk) == 0xffffu) &&
                 !e.date && !e.ate && !e.ztest;
    if (!gs_reference_path && frame_kept) {
        if (!e.zwrite) {
            current_output = current_fill = span_nothing;
            return;
        }
        if (z_fast) {
            current_output = current_fill = z32 ? depth_store<true> : depth_store<false>;
            plain_store = true;
            return;
        }
    }
    frame_kept = false;
    if (gs_reference_path || !w32 || masked) return;
    const bool common_blend = e.blend_a == GS_BLEND_CS && e.blend_b == GS_BLEND_CD &&
                              e.blend_c == GS_BLEND_AS && e.blend_d == GS_BLEND_CD;
    auto fuse_untextured = [&] {
        if (tex != TEX_NONE) return;
        current_wide_fill = gs_wide_untextured_output(e.abe, e.ztest, z32, e.ate, e.fge);
        if (current_wide_fill)
            current_fill = z32 ? fill_depth_wide<true> : fill_depth_wide<false>;
    };
    if (e.ate) {
        // Alpha-tested cut-outs (floors, sprites) eight pixels at a time.
        if ((!e.abe || common_blend) && z_fast && (e.ztest || e.zwrite) &&
            !runs_meet(frame_blocks(), depth_blocks()) &&
            (current_wide_output = gs_wide_depth_output(e.abe, e.ztest, z32, true))) {
            current_output = z32 ? output_depth_wide<true> : output_depth_wide<false>;
            fuse_untextured();
        } else if ((!e.abe || common_blend) && !e.ztest && !e.zwrite) {
            // Cut-outs over what is drawn (the heads-up display).
            if (const gs_output_fn wide = gs_wide_colour_output(e.abe, true))
                current_output = wide;
        }
        return;
    }
    const bool flat = tex == TEX_NONE && !e.iip && !e.fge;
    if (!e.abe && !e.ztest && !e.zwrite) {
        current_output = output_store<0, true, false>;
        if (flat) current_fill = output_store<0, true, true>;
        flat_fill = flat;
        plain_store = true;
        return;
    }
    if ((!e.abe || common_blend) && (z_fast || (!e.ztest && !e.zwrite)))
        current_output = output_fast_table[e.abe ? 1 : 0][e.ztest ? 2 : (e.zwrite ? 1 : 0)][z32];
    if (e.abe && common_blend && !e.ztest && !e.zwrite)
        if (const gs_output_fn wide = gs_wide_colour_output(true, false)) current_output = wide;
    const bool wide = (!e.abe || common_blend) && z_fast && (e.ztest || e.zwrite) &&
                      !runs_meet(frame_blocks(), depth_blocks()) &&
                      (current_wide_output = gs_wide_depth_output(e.abe, e.ztest, z32, false));
    if (wide) {
        current_output = z32 ? output_depth_wide<true> : output_depth_wide<false>;
        fuse_untextured();
    }
    if (!e.abe && !e.ztest && z_fast && !runs_meet(frame_blocks(), depth_blocks())) {
        if (!wide)
            current_output = z32 ? output_store<1, true, false> : output_store<1, false, false>;
        if (flat) current_fill = z32 ? output_store<1, true, true> : output_store<1, false, true>;
        flat_fill = flat;
        plain_store = true;
    }
}

} // namespace

void gs_stages_forget() {
    memo.known = false;
}

bool gs_stages_store_plainly() {
    return plain_store;
}

bool gs_stages_fill_flat() {
    return flat_fill;
}

void gs_stages_without_depth() {
    if (frame_kept) {
        current_output = current_fill = span_nothing;
        return;
    }
    current_output = output_store<0, true, false>;
    // The fused untextured stage writes depth too: without it, the span goes
    // through the colour and output stages.
    current_fill = flat_fill ? output_store<0, true, true> : nullptr;
}

void gs_draw_span(const gs_span& s) {
    if (current_fill) {
        current_fill(s, nullptr);
        return;
    }
    // The scissor keeps spans within 2048 pixels.
    u32 col[max_span];
    current_shade(s, col);
    current_output(s, col);
}
