// The pixel stages of a span: colour (vertex colour, texture, fog), then
// output (alpha test, destination alpha test, depth test, blending, write).
// Each stage is a template specialised on the switches that change the inner
// loop; the pair for a primitive is picked once, before its first span.
#include "platform/gs/gs_draw.h"

#include <algorithm>

gs_draw_env gs_env;

namespace {

constexpr u32 max_span = 2048;

// ---- texture sampling -------------------------------------------------------

inline u32 wrap(s32 x, s32 lo, s32 hi, u32 mask, u32 fix, u32 size_mask) {
    x = x < lo ? lo : (x > hi ? hi : x);
    return ((u32(x) & mask) | fix) & size_mask;
}

inline u32 texel(const gs_tex_level& lv, const u32* pal, s32 x, s32 y) {
    u32 xi = wrap(x, lv.lo_u, lv.hi_u, lv.mask_u, lv.fix_u, (1u << lv.log2w) - 1);
    u32 yi = wrap(y, lv.lo_v, lv.hi_v, lv.mask_v, lv.fix_v, (1u << lv.log2h) - 1);
    u32 i = (yi << lv.log2w) | xi;
    return lv.rgba ? lv.rgba[i] : pal[lv.index[i]];
}

// Coordinates are in sixteenths of a texel, as the GS keeps them.
inline u32 sample_nearest(const gs_tex_level& lv, const u32* pal, s32 u, s32 v) {
    return texel(lv, pal, u >> 4, v >> 4);
}

inline u32 bilerp(u32 c00, u32 c01, u32 c10, u32 c11, u32 fx, u32 fy) {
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

inline u32 sample_bilinear(const gs_tex_level& lv, const u32* pal, s32 u, s32 v) {
    u -= 8;
    v -= 8;
    s32 x = u >> 4, y = v >> 4;
    return bilerp(texel(lv, pal, x, y), texel(lv, pal, x + 1, y), texel(lv, pal, x, y + 1),
                  texel(lv, pal, x + 1, y + 1), u32(u) & 15, u32(v) & 15);
}

inline u32 sample_level(const gs_sampler& t, u32 level, bool linear, s32 u, s32 v) {
    const gs_tex_level& lv = t.level[level];
    u >>= level;
    v >>= level;
    return linear ? sample_bilinear(lv, t.palette, u, v) : sample_nearest(lv, t.palette, u, v);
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
    if (lod <= 0) return sample_level(t, 0, t.mag_linear, u, v);
    const u32 last = t.levels - 1;
    switch (t.min_filter) {
    case GS_FILTER_NEAREST: return sample_level(t, 0, false, u, v);
    case GS_FILTER_LINEAR: return sample_level(t, 0, true, u, v);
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
        u32 c0 = sample_level(t, level, linear, u, v), c1 = sample_level(t, level + 1, linear, u, v);
        return bilerp(c0, c1, c0, c1, frac, 0);
    }
    }
}

inline s32 to_fixed4(f32 x) {
    f32 v = x * 16.0f;
    v = v < -1e9f ? -1e9f : (v > 1e9f ? 1e9f : v);
    s32 i = s32(v);
    return f32(i) > v ? i - 1 : i;
}

inline u32 clamp255(s32 v) { return u32(v < 0 ? 0 : (v > 255 ? 255 : v)); }

inline u32 texture_function(u32 t, u32 r, u32 g, u32 b, u32 a, u32 tfx, u32 tcc) {
    u32 tr = t & 0xff, tg = (t >> 8) & 0xff, tb = (t >> 16) & 0xff, ta = t >> 24;
    switch (tfx) {
    case GS_TFX_MODULATE:
        return gs_rgba(std::min((tr * r) >> 7, 255u), std::min((tg * g) >> 7, 255u),
                       std::min((tb * b) >> 7, 255u), tcc ? std::min((ta * a) >> 7, 255u) : a);
    case GS_TFX_DECAL: return tcc ? t : (t & 0xffffff) | a << 24;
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

enum { TEX_NONE, TEX_NEAREST, TEX_BILINEAR, TEX_LOD };

template <int TEX, bool GOURAUD, bool PERSP, bool FOG>
void shade(const gs_span& s, u32* out) {
    const gs_draw_env& e = gs_env;
    const gs_sampler& t = e.tex;
    const u32 flat = gs_rgba(clamp255(s.c[0] >> 16), clamp255(s.c[1] >> 16),
                             clamp255(s.c[2] >> 16), clamp255(s.c[3] >> 16));
    for (s32 i = 0; i < s.n; i++) {
        u32 r, g, b, a;
        if (GOURAUD) {
            r = clamp255((s.c[0] + i * s.dc[0]) >> 16);
            g = clamp255((s.c[1] + i * s.dc[1]) >> 16);
            b = clamp255((s.c[2] + i * s.dc[2]) >> 16);
            a = clamp255((s.c[3] + i * s.dc[3]) >> 16);
        } else {
            r = flat & 0xff;
            g = (flat >> 8) & 0xff;
            b = (flat >> 16) & 0xff;
            a = flat >> 24;
        }
        u32 c;
        if (TEX == TEX_NONE) {
            c = GOURAUD ? gs_rgba(r, g, b, a) : flat;
        } else {
            f32 fi = f32(i);
            f32 su = s.s + fi * s.ds, tv = s.t + fi * s.dt, q = 1.0f;
            if (PERSP) {
                q = s.q + fi * s.dq;
                f32 inv = 1.0f / q;
                su *= inv;
                tv *= inv;
            }
            s32 u = to_fixed4(su), v = to_fixed4(tv);
            u32 tc;
            if (TEX == TEX_NEAREST) tc = sample_nearest(t.level[0], t.palette, u, v);
            else if (TEX == TEX_BILINEAR) tc = sample_bilinear(t.level[0], t.palette, u, v);
            else tc = sample_lod(t, u, v, q);
            c = texture_function(tc, r, g, b, a, t.tfx, t.tcc);
        }
        if (FOG) c = apply_fog(c, clamp255((s.f + i * s.df) >> 16), e.fogcol);
        out[i] = c;
    }
}

using shade_fn = void (*)(const gs_span&, u32*);

template <int TEX> constexpr shade_fn shade_row[8] = {
    shade<TEX, false, false, false>, shade<TEX, false, false, true>,
    shade<TEX, false, true, false>,  shade<TEX, false, true, true>,
    shade<TEX, true, false, false>,  shade<TEX, true, false, true>,
    shade<TEX, true, true, false>,   shade<TEX, true, true, true>,
};
const shade_fn* const shade_table[4] = {shade_row<TEX_NONE>, shade_row<TEX_NEAREST>,
                                        shade_row<TEX_BILINEAR>, shade_row<TEX_LOD>};

// ---- output stage -----------------------------------------------------------

inline bool alpha_pass(u32 a, u32 atst, u32 aref) {
    switch (atst) {
    case GS_ATST_NEVER: return false;
    case GS_ATST_ALWAYS: return true;
    case GS_ATST_LESS: return a < aref;
    case GS_ATST_LEQUAL: return a <= aref;
    case GS_ATST_EQUAL: return a == aref;
    case GS_ATST_GEQUAL: return a >= aref;
    case GS_ATST_GREATER: return a > aref;
    default: return a != aref;
    }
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

template <bool W32, bool BLEND, bool ZTEST>
void output(const gs_span& s, const u32* col) {
    const gs_draw_env& e = gs_env;
    const gs_layout& fl = *e.fpsm->layout;
    const u32 y = u32(s.y);
    const u32 fshift = 11 - fl.log2_bits;
    const u32 fmask = (GS_VRAM_BYTES * 8 >> fl.log2_bits) - 1;
    const u16* frow = fl.table + ((y & ((1u << fl.log2_ph) - 1)) << fl.log2_pw);
    const u32 fbase = (e.fbp_blocks + (y >> fl.log2_ph) * e.fppr * 32) << fshift;
    const u32 fpw_mask = (1u << fl.log2_pw) - 1;
    u32* const vram32 = reinterpret_cast<u32*>(gs_vram);
    u16* const vram16 = reinterpret_cast<u16*>(gs_vram);

    const gs_layout& zl = *e.zpsm->layout;
    const bool z32 = zl.log2_bits == 5;
    const u32 zshift = 11 - zl.log2_bits;
    const u32 zmask_total = (GS_VRAM_BYTES * 8 >> zl.log2_bits) - 1;
    const u16* zrow = zl.table + ((y & ((1u << zl.log2_ph) - 1)) << zl.log2_pw);
    const u32 zbase = (e.zbp_blocks + (y >> zl.log2_ph) * e.zppr * 32) << zshift;
    const u32 zpw_mask = (1u << zl.log2_pw) - 1;

    const bool is24 = e.fpsm->mask == 0xffffff;
    const u32 keep = W32 ? (e.fbmsk | (is24 ? 0xff000000u : 0)) : 0;
    const u32 keep16 = W32 ? 0 : to16(e.fbmsk);
    const u32 fba = e.fba ? 0x80000000u : 0;

    for (s32 i = 0; i < s.n; i++) {
        const u32 x = u32(s.x + i);
        u32 c = col[i];
        bool fb = true, zb = e.zwrite;
        u32 extra_keep = 0;
        if (e.ate && !alpha_pass(c >> 24, e.atst, e.aref)) {
            switch (e.afail) {
            case GS_AFAIL_KEEP: continue;
            case GS_AFAIL_FB_ONLY: zb = false; break;
            case GS_AFAIL_ZB_ONLY: fb = false; break;
            default:
                zb = false;
                extra_keep = 0xff000000u;
                break;
            }
        }
        const u32 fe =
            (fbase + ((x >> fl.log2_pw) << (5 + fshift)) + frow[x & fpw_mask]) & fmask;
        u32 dst = 0;
        if (BLEND || e.date) dst = W32 ? vram32[fe] : from16(vram16[fe]);
        if (e.date && ((dst >> 31) & 1) != e.datm) continue;

        u32 ze = 0, zv = 0;
        if (ZTEST || zb) {
            s64 zz = s.z + s64(i) * s.dz;
            zz = zz < 0 ? 0 : zz >> 16;
            zv = zz > s64(e.zmax) ? e.zmax : u32(zz);
            ze = (zbase + ((x >> zl.log2_pw) << (5 + zshift)) + zrow[x & zpw_mask]) & zmask_total;
        }
        if (ZTEST) {
            u32 zd = z32 ? (vram32[ze] & e.zmax) : vram16[ze];
            bool pass = e.ztst == GS_ZTST_GEQUAL ? zv >= zd
                                                 : (e.ztst == GS_ZTST_GREATER ? zv > zd : false);
            if (!pass) continue;
        }
        if (zb) {
            if (!z32) vram16[ze] = u16(zv);
            else if (e.zmax == 0xffffffffu) vram32[ze] = zv;
            else vram32[ze] = (vram32[ze] & ~e.zmax) | zv;
        }
        if (!fb) continue;

        u32 as = c >> 24;
        if (BLEND && !(e.pabe && !(as & 0x80))) {
            u32 ad = is24 ? 0x80 : dst >> 24;
            s32 cf = s32(e.blend_c == GS_BLEND_AS ? as : (e.blend_c == GS_BLEND_AD ? ad : e.blend_fix));
            s32 r = blend_channel(s32(c & 0xff), s32(dst & 0xff), cf, e);
            s32 g = blend_channel(s32((c >> 8) & 0xff), s32((dst >> 8) & 0xff), cf, e);
            s32 b = blend_channel(s32((c >> 16) & 0xff), s32((dst >> 16) & 0xff), cf, e);
            if (!W32 && e.dither) {
                s32 d = e.dimx[y & 3][x & 3];
                r += d;
                g += d;
                b += d;
            }
            if (e.colclamp) c = gs_rgba(clamp255(r), clamp255(g), clamp255(b), as);
            else c = gs_rgba(u32(r) & 0xff, u32(g) & 0xff, u32(b) & 0xff, as);
        } else if (!W32 && e.dither) {
            s32 d = e.dimx[y & 3][x & 3];
            c = gs_rgba(clamp255(s32(c & 0xff) + d), clamp255(s32((c >> 8) & 0xff) + d),
                        clamp255(s32((c >> 16) & 0xff) + d), as);
        }
        c |= fba;
        if (W32) {
            u32 k = keep | extra_keep;
            vram32[fe] = k ? (vram32[fe] & k) | (c & ~k) : c;
        } else {
            u32 k = keep16 | (extra_keep ? 0x8000u : 0);
            u32 v = to16(c);
            vram16[fe] = u16(k ? (vram16[fe] & k) | (v & ~k) : v);
        }
    }
}

using output_fn = void (*)(const gs_span&, const u32*);
const output_fn output_table[8] = {
    output<false, false, false>, output<false, false, true>, output<false, true, false>,
    output<false, true, true>,   output<true, false, false>, output<true, false, true>,
    output<true, true, false>,   output<true, true, true>,
};

shade_fn current_shade;
output_fn current_output;

} // namespace

void gs_select_stages(bool perspective) {
    const gs_draw_env& e = gs_env;
    int tex = TEX_NONE;
    if (e.tme) {
        if (e.tex.per_pixel_lod) tex = TEX_LOD;
        else tex = e.tex.linear ? TEX_BILINEAR : TEX_NEAREST;
    }
    current_shade =
        shade_table[tex][(e.iip ? 4 : 0) | (perspective && e.tme ? 2 : 0) | (e.fge ? 1 : 0)];
    bool w32 = e.fpsm->layout->log2_bits == 5;
    current_output = output_table[(w32 ? 4 : 0) | (e.abe ? 2 : 0) | (e.ztest ? 1 : 0)];
}

void gs_draw_span(const gs_span& s) {
    u32 col[max_span];
    gs_span part = s;
    while (part.n > 0) {
        gs_span piece = part;
        piece.n = std::min<s32>(part.n, max_span);
        current_shade(piece, col);
        current_output(piece, col);
        // Rows longer than the buffer go on from where the piece stopped.
        part.x += piece.n;
        part.n -= piece.n;
        for (int k = 0; k < 4; k++) part.c[k] += piece.n * part.dc[k];
        part.z += piece.n * part.dz;
        part.f += piece.n * part.df;
        part.s += f32(piece.n) * part.ds;
        part.t += f32(piece.n) * part.dt;
        part.q += f32(piece.n) * part.dq;
    }
}
