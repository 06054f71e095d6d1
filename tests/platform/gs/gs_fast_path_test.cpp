// The fast paths of the rasteriser (specialised spans, textures decoded only
// where a primitive samples them, blocks decoded again only when written)
// against the reference path (generic spans, every texel decoded for every
// primitive): seeded random primitives with random states, drawn both ways
// from the same memory, must leave local memory the same bit for bit.
#include "platform/gs/gs.h"
#include "platform/gs/gs_bands.h"
#include "platform/gs/gs_draw.h"
#include "platform/gs/gs_memory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

namespace {

// A 256 x 128 frame at page 0 (its depth buffer at page 32), textures and
// CLUTs from page 64 on; textures may also be read from the frame, and the
// frame may be pointed at a texture, so drawn texels are sampled again.
constexpr u32 area_w = 256, area_h = 128, bw = area_w / 64;
constexpr u32 z_page = 32;
constexpr u32 tex_pages[] = {0, 64, 72, 80, 96};
constexpr u32 clut_bp = 120 * 32;
constexpr u32 origin = 1024; // XYOFFSET, so vertices may lie left of and above the frame

struct rng {
    std::mt19937 g;
    explicit rng(u32 seed) : g(seed) {}
    u32 below(u32 n) { return u32(g() % n); }
    bool chance(u32 percent) { return below(100) < percent; }
    u32 bits() { return u32(g()); }
    u64 bits64() { return u64(g()) << 32 | g(); }
    f32 uniform(f32 lo, f32 hi) { return lo + (hi - lo) * f32(g() % 100000) / 100000.0f; }
    template <typename T, size_t N> T pick(const T (&a)[N]) { return a[below(N)]; }
};

// What a scene draws: anything in any state; the states the game draws
// nearly everything with; or triangles in those states, often Gouraud
// shaded, textured in perspective and repeating, rarely fogged (the states
// the span stages that take eight pixels at a time are made for); or the
// same triangles untextured, more often fogged (whose colour the output
// stage works out); or clears and display copies: whole-area and odd-sized
// flat sprites and textured sprites copying one buffer into another, one to
// one or scaled, over depth buffers written whole or masked; or textured
// triangles only, in every wrap mode and texture function, their textures
// from far magnified to far minified; or triangles and sprites whose
// vertices share one alpha (which settles the alpha test and the blend for
// the whole primitive), under alpha tests of every kind and way of failing;
// or copies over a 24-bit depth buffer whose words' top bytes are written
// between its fills (by uploads of the formats that write them, or a frame
// over it); or runs of primitives under one state, its registers often
// written again with the values they hold, palettes sent anew and loaded
// again under the same TEX0, textures overwritten, and each primitive's own
// switches (a sprite's shading, an alpha that settles the test or the
// blend) changing within a run.
enum class scene {
    any,
    common,
    triangles,
    untextured,
    copies,
    textured,
    pictures,
    one_alpha,
    depth_tops,
    shared
};

// The states the game draws nearly everything with: 32-bit frames over 24-
// or 32-bit depth, depth written or tested, often alpha tested, no blending
// or the usual blend, bilinear single-level textures; sprites often large and scaled (the
// display copy).
void common_state(rng& r, bool repeating) {
    static const u32 tex_psms[] = {GS_PSMCT32, GS_PSMCT32, GS_PSMT8};
    if (r.chance(50)) {
        const u32 fbp = r.chance(80) ? 0 : r.pick(tex_pages);
        gs_write_reg(GS_FRAME_1, gs_frame(fbp, bw, GS_PSMCT32));
        gs_write_reg(GS_ZBUF_1,
                     gs_zbuf(z_page, r.chance(50) ? GS_PSMZ24 : GS_PSMZ32, r.chance(20)));
    }
    if (r.chance(60)) {
        // Cut-outs: the alpha test, often against a middling reference that
        // random colours fall on both sides of, with each way of failing.
        static const u32 ztsts[] = {GS_ZTST_ALWAYS, GS_ZTST_GEQUAL, GS_ZTST_GREATER};
        const bool ate = r.chance(40);
        const u32 aref = r.chance(70) ? 0x40 + r.below(0x80) : r.below(256);
        gs_write_reg(GS_TEST_1,
                     gs_test(ate, r.below(8), aref, r.below(4), 0, 0, r.chance(80), r.pick(ztsts)));
    }
    if (r.chance(10)) gs_write_reg(GS_DTHE, r.below(2));
    if (r.chance(40))
        gs_write_reg(GS_ALPHA_1, gs_alpha(GS_BLEND_CS, GS_BLEND_CD, GS_BLEND_AS, GS_BLEND_CD, 0));
    if (r.chance(20)) gs_write_reg(GS_PABE, r.below(2));
    if (r.chance(20)) gs_write_reg(GS_COLCLAMP, r.below(2));
    if (r.chance(20)) gs_write_reg(GS_FBA_1, r.chance(30));
    if (r.chance(50)) {
        const u32 psm = r.pick(tex_psms);
        gs_write_reg(GS_TEX0_1,
                     gs_tex0(r.pick(tex_pages) * 32, 1 + r.below(4), psm, 3 + r.below(6),
                             3 + r.below(5), 1, r.below(4), clut_bp, GS_PSMCT32, 0, 0, 1));
        gs_write_reg(GS_TEX1_1, gs_tex1(0, 0, r.chance(80), r.chance(80)));
        if (repeating && r.chance(50))
            gs_write_reg(GS_CLAMP_1, gs_clamp(GS_WRAP_REPEAT, GS_WRAP_REPEAT));
        else
            gs_write_reg(GS_CLAMP_1, gs_clamp(r.below(4), r.below(4), r.below(64), r.below(64),
                                              r.below(64), r.below(64)));
    }
}

// The frame cycle's own states: the clear (depth always passing, written
// or masked) and the display copy (a bilinear 32-bit texture, often a
// buffer that is drawn into elsewhere, decal).
void copy_state(rng& r) {
    static const u32 z_psms[] = {GS_PSMZ24, GS_PSMZ24, GS_PSMZ32, GS_PSMZ16};
    static const u32 ztsts[] = {GS_ZTST_ALWAYS, GS_ZTST_ALWAYS, GS_ZTST_ALWAYS, GS_ZTST_GEQUAL};
    if (r.chance(60)) {
        // Often a frame cleared at page 0 and then copied from it elsewhere.
        const u32 fbp = r.chance(50) ? 0 : r.pick(tex_pages);
        gs_write_reg(GS_FRAME_1, gs_frame(fbp, bw, GS_PSMCT32, r.chance(90) ? 0 : r.bits()));
        gs_write_reg(GS_ZBUF_1, gs_zbuf(z_page, r.pick(z_psms), r.chance(25)));
    }
    if (r.chance(60))
        gs_write_reg(GS_TEST_1, gs_test(r.chance(10), r.below(8), r.below(256), r.below(4), 0, 0,
                                        r.chance(90), r.pick(ztsts)));
    if (r.chance(20)) gs_write_reg(GS_FBA_1, r.chance(30));
    if (r.chance(50)) {
        const u32 x0 = r.below(32), y0 = r.below(32);
        gs_write_reg(GS_SCISSOR_1, r.chance(50) ? gs_scissor(0, area_w - 1, 0, area_h - 1)
                                                : gs_scissor(x0, x0 + r.below(area_w - x0), y0,
                                                             y0 + r.below(area_h - y0)));
    }
    if (r.chance(60)) {
        const u32 tbp = r.chance(50) ? 0 : r.pick(tex_pages) * 32;
        gs_write_reg(GS_TEX0_1, gs_tex0(tbp, bw, GS_PSMCT32, 8 + r.below(2), 7 + r.below(2), 1,
                                        r.chance(80) ? u32(GS_TFX_DECAL) : r.below(4)));
        gs_write_reg(GS_TEX1_1, gs_tex1(0, 0, r.chance(85), r.chance(85)));
        gs_write_reg(GS_CLAMP_1, r.chance(50) ? gs_clamp(GS_WRAP_REPEAT, GS_WRAP_REPEAT)
                                              : gs_clamp(GS_WRAP_CLAMP, GS_WRAP_CLAMP));
    }
}

// A sprite over a rectangle of odd or block-aligned size and place: flat, or
// a texture copied one to one or scaled (as the display copy scales the
// drawn frame), corners on whole pixels or between them.
void random_copy_sprite(rng& r) {
    u32 attrs = 0;
    if (r.chance(60)) attrs |= GS_PRIM_TME;
    if (r.chance(10)) attrs |= GS_PRIM_ABE;
    if (r.chance(20)) attrs |= GS_PRIM_FST;
    gs_write_reg(GS_PRIM, gs_prim(GS_PRIM_SPRITE, attrs));
    auto coord = [&](u32 limit) {
        const s32 p = s32(r.below(limit + 24)) - 8;
        return r.chance(40) ? p & ~7 : p;
    };
    s32 x0 = coord(area_w), y0 = coord(area_h);
    s32 x1 = r.chance(30) ? x0 + 1 + s32(r.below(9)) : coord(area_w);
    s32 y1 = r.chance(30) ? y0 + 1 + s32(r.below(9)) : coord(area_h);
    if (r.chance(15)) {
        x0 = 0, y0 = 0, x1 = area_w, y1 = area_h; // the whole area, as a clear
    } else if (r.chance(15)) {
        // A band of whole blocks across the area, as a picture of bands of
        // colour has them.
        x0 = 0, x1 = area_w, y0 = 8 * s32(r.below(16)), y1 = y0 + 8 * s32(1 + r.below(4));
        attrs &= ~u32(GS_PRIM_TME | GS_PRIM_ABE);
        gs_write_reg(GS_PRIM, gs_prim(GS_PRIM_SPRITE, attrs));
    }
    const s32 fraction[2] = {r.chance(70) ? 0 : s32(r.below(16)),
                             r.chance(70) ? 0 : s32(r.below(16))};
    // Texels per pixel: one, the display copy's 1.25 across, or any.
    static const f32 scales[] = {1.0f, 1.25f, 0.8f, 1.0f};
    const f32 sx = r.chance(80) ? r.pick(scales) : r.uniform(0.1f, 3.0f);
    const f32 sy = r.chance(80) ? r.pick(scales) : r.uniform(0.1f, 3.0f);
    const f32 u0 = f32(r.below(64)) + (r.chance(50) ? 0.5f : 0.0f), v0 = f32(r.below(64));
    const u32 z = r.chance(50) ? r.bits() : r.bits() & 0xffffff;
    const u64 colour = r.bits();
    const s32 xs[2] = {x0, x1}, ys[2] = {y0, y1};
    for (int c = 0; c < 2; c++) {
        const f32 u = u0 + f32(xs[c] - x0) * sx, v = v0 + f32(ys[c] - y0) * sy;
        gs_write_reg(GS_ST, gs_st(u / 512.0f, v / 256.0f));
        // Negative coordinates wrap as the register's 14 bits do.
        gs_write_reg(GS_UV, gs_uv(u32(s32(u * 16.0f)) & 0x3fff, u32(s32(v * 16.0f)) & 0x3fff));
        gs_write_reg(GS_RGBAQ, colour | u64(__builtin_bit_cast(u32, 1.0f)) << 32);
        gs_write_reg(GS_XYZ2, gs_xyz2(u64((s32(origin) + xs[c]) * 16 + fraction[c]),
                                      u64((s32(origin) + ys[c]) * 16 + fraction[c]), z));
    }
}

// A single-level texture of any size in one of the wrap modes, with clamp
// and region bounds about its size, so that groups of pixels fall inside,
// across and outside them; either filter, any texture function.
void textured_state(rng& r) {
    common_state(r, true);
    static const u32 tex_psms[] = {GS_PSMCT32, GS_PSMCT32, GS_PSMT8, GS_PSMT4, GS_PSMCT16};
    const u32 tw = r.below(9), th = r.below(9);
    gs_write_reg(GS_TEX0_1, gs_tex0(r.pick(tex_pages) * 32, 1 + r.below(4), r.pick(tex_psms), tw,
                                    th, r.below(2), r.below(4), clut_bp, GS_PSMCT32, 0, 0, 1));
    const bool linear = r.chance(75);
    gs_write_reg(GS_TEX1_1, gs_tex1(0, 0, linear, r.chance(90) ? linear : !linear));
    auto bound = [&](u32 log2) { return r.below(std::min(1023u, (2u << log2) + 2)); };
    gs_write_reg(GS_CLAMP_1,
                 gs_clamp(r.below(4), r.below(4), bound(tw), bound(tw), bound(th), bound(th)));
}

void random_state(rng& r) {
    static const u32 frame_psms[] = {GS_PSMCT32, GS_PSMCT24, GS_PSMCT16, GS_PSMCT16S};
    static const u32 z_psms[] = {GS_PSMZ32, GS_PSMZ24, GS_PSMZ16, GS_PSMZ16S};
    static const u32 tex_psms[] = {GS_PSMCT32, GS_PSMCT24, GS_PSMCT16, GS_PSMCT16S, GS_PSMT8,
                                   GS_PSMT4,   GS_PSMT8H,  GS_PSMT4HL, GS_PSMT4HH};
    static const u32 clut_psms[] = {GS_PSMCT32, GS_PSMCT16, GS_PSMCT16S};
    if (r.chance(50)) {
        const u32 fbp = r.chance(80) ? 0 : r.pick(tex_pages);
        gs_write_reg(GS_FRAME_1,
                     gs_frame(fbp, bw, r.pick(frame_psms), r.chance(80) ? 0 : r.bits()));
        gs_write_reg(GS_ZBUF_1, gs_zbuf(z_page, r.pick(z_psms), r.chance(20)));
    }
    if (r.chance(60))
        gs_write_reg(GS_TEST_1, gs_test(r.below(2), r.below(8), r.below(256), r.below(4),
                                        r.chance(20), r.below(2), r.chance(80), r.below(4)));
    if (r.chance(40))
        gs_write_reg(GS_ALPHA_1,
                     gs_alpha(r.below(3), r.below(3), r.below(3), r.below(3), r.below(256)));
    if (r.chance(20)) gs_write_reg(GS_PABE, r.below(2));
    if (r.chance(20)) gs_write_reg(GS_COLCLAMP, r.below(2));
    if (r.chance(20)) gs_write_reg(GS_FBA_1, r.chance(30));
    if (r.chance(20)) gs_write_reg(GS_DTHE, r.below(2));
    if (r.chance(10)) gs_write_reg(GS_DIMX, r.bits64());
    if (r.chance(20)) gs_write_reg(GS_FOGCOL, r.bits() & 0xffffff);
    if (r.chance(20)) gs_write_reg(GS_TEXA, gs_texa(r.below(256), r.below(2), r.below(256)));
    if (r.chance(50)) {
        const u32 x0 = r.below(64), y0 = r.below(32);
        gs_write_reg(GS_SCISSOR_1,
                     gs_scissor(x0, x0 + r.below(area_w - x0), y0, y0 + r.below(area_h - y0)));
    }
    if (r.chance(50)) {
        gs_write_reg(GS_TEXCLUT, r.below(4) | r.below(4) << 6 | u64(r.below(8)) << 12);
        const u32 psm = r.pick(tex_psms);
        const bool small = r.chance(70);
        gs_write_reg(GS_TEX0_1,
                     gs_tex0(r.pick(tex_pages) * 32 + (r.chance(80) ? 0 : r.below(32)),
                             1 + r.below(4), psm, r.below(small ? 6 : 9), r.below(small ? 6 : 8),
                             r.below(2), r.below(4), clut_bp + r.below(4) * 4, r.pick(clut_psms),
                             r.chance(20), r.below(32), r.below(6)));
        gs_write_reg(GS_TEX1_1,
                     gs_tex1(r.chance(30), r.chance(70) ? 0 : r.below(4), r.below(2), r.below(6),
                             r.below(2), r.below(4), r.chance(50) ? 0 : r.below(4096)));
        gs_write_reg(GS_MIPTBP1_1, gs_miptbp(80 * 32, 1, 88 * 32, 1, 96 * 32, 1));
        gs_write_reg(GS_CLAMP_1, gs_clamp(r.below(4), r.below(4), r.below(64), r.below(64),
                                          r.below(64), r.below(64)));
    }
}

// Texture coordinates of a sprite's corners: often a few texels of a larger
// texture, so that only part of it is decoded and its edges matter.
struct corner_tex {
    f32 s, t;
    u32 u, v;
};

// flat_z: the depth of every vertex (0: random ones); alpha: the alpha of
// every vertex (-1: random ones).
void random_vertex(rng& r, u32 kind, bool with_fog, const corner_tex* tex = nullptr, u32 flat_z = 0,
                   s32 alpha = -1) {
    const s32 x = s32(r.below((area_w + 64) * 16)) - 32 * 16;
    const s32 y = s32(r.below((area_h + 64) * 16)) - 32 * 16;
    const f32 q = r.chance(90) ? r.uniform(0.25f, 2.0f) : r.uniform(-1.0f, 4.0f);
    if (tex) {
        gs_write_reg(GS_ST, gs_st(tex->s * q, tex->t * q));
        gs_write_reg(GS_UV, gs_uv(tex->u, tex->v));
    } else {
        gs_write_reg(GS_ST, gs_st(r.uniform(-1.5f, 2.5f) * q, r.uniform(-1.5f, 2.5f) * q));
        gs_write_reg(GS_UV, gs_uv(r.below(2048), r.below(2048)));
    }
    const u32 colour = alpha < 0 ? r.bits() : (r.bits() & 0xffffff) | u32(alpha) << 24;
    gs_write_reg(GS_RGBAQ, colour | u64(__builtin_bit_cast(u32, q)) << 32);
    const u64 xs = u64(s32(origin * 16) + x), ys = u64(s32(origin * 16) + y);
    const u32 z = flat_z ? flat_z : r.chance(50) ? r.bits() : r.bits() & 0xffffff;
    const u8 reg = kind == 1 ? (with_fog ? GS_XYZF3 : GS_XYZ3) : (with_fog ? GS_XYZF2 : GS_XYZ2);
    if (with_fog)
        gs_write_reg(reg, gs_xyzf2(xs, ys, z, r.below(256)));
    else
        gs_write_reg(reg, gs_xyz2(xs, ys, z));
}

// A textured triangle about a place in the texture, reaching from a
// sliver of a texel to several times the texture across its pixels.
void textured_triangle(rng& r) {
    static const u32 types[] = {GS_PRIM_TRIANGLE, GS_PRIM_TRISTRIP, GS_PRIM_TRIFAN};
    u32 attrs = GS_PRIM_TME;
    if (r.chance(70)) attrs |= GS_PRIM_IIP;
    if (r.chance(10)) attrs |= GS_PRIM_FGE;
    if (r.chance(30)) attrs |= GS_PRIM_ABE;
    if (r.chance(20)) attrs |= GS_PRIM_FST;
    gs_write_reg(GS_PRIM, gs_prim(r.pick(types), attrs));
    static const f32 reaches[] = {0.002f, 0.02f, 0.1f, 0.5f, 2.0f, 6.0f};
    const f32 reach = r.pick(reaches);
    const f32 cs = r.uniform(-1.0f, 2.0f), ct = r.uniform(-1.0f, 2.0f);
    const bool flat_q = r.chance(30);
    const f32 q0 = r.uniform(0.25f, 2.0f);
    for (u32 i = 0, count = 3 + (r.chance(50) ? r.below(4) : 0); i < count; i++) {
        const f32 q = flat_q ? q0 : r.uniform(0.25f, 2.0f);
        const f32 s = cs + r.uniform(-reach, reach), t = ct + r.uniform(-reach, reach);
        gs_write_reg(GS_ST, gs_st(s * q, t * q));
        gs_write_reg(GS_UV, gs_uv(u32(std::clamp(s * 256.0f, 0.0f, 16383.0f)),
                                  u32(std::clamp(t * 256.0f, 0.0f, 16383.0f))));
        gs_write_reg(GS_RGBAQ, (r.bits() & 0xffffffffu) | u64(__builtin_bit_cast(u32, q)) << 32);
        const s32 x = s32(r.below((area_w + 64) * 16)) - 32 * 16;
        const s32 y = s32(r.below((area_h + 64) * 16)) - 32 * 16;
        const u64 xs = u64(s32(origin * 16) + x), ys = u64(s32(origin * 16) + y);
        if (attrs & GS_PRIM_FGE)
            gs_write_reg(GS_XYZF2, gs_xyzf2(xs, ys, r.bits() & 0xffffff, r.below(256)));
        else
            gs_write_reg(GS_XYZ2, gs_xyz2(xs, ys, r.bits()));
    }
}

// attrs_given: the primitive's attributes (-1: random ones).
void random_primitive(rng& r, scene kind, s32 attrs_given = -1) {
    if (kind == scene::textured) {
        textured_triangle(r);
        return;
    }
    static const u32 types[] = {GS_PRIM_POINT,    GS_PRIM_LINE,     GS_PRIM_LINESTRIP,
                                GS_PRIM_TRIANGLE, GS_PRIM_TRISTRIP, GS_PRIM_TRIFAN,
                                GS_PRIM_SPRITE,   GS_PRIM_SPRITE,   GS_PRIM_TRIANGLE};
    static const u32 triangle_types[] = {GS_PRIM_TRIANGLE, GS_PRIM_TRISTRIP, GS_PRIM_TRIFAN};
    const bool untextured = kind == scene::untextured;
    const bool triangles = kind == scene::triangles || untextured;
    static const u32 one_alpha_types[] = {GS_PRIM_TRIANGLE, GS_PRIM_TRISTRIP, GS_PRIM_TRIFAN,
                                          GS_PRIM_SPRITE};
    const bool one_alpha = kind == scene::one_alpha;
    const u32 type = one_alpha   ? r.pick(one_alpha_types)
                     : triangles ? r.pick(triangle_types)
                                 : r.pick(types);
    u32 attrs = 0;
    if (r.chance(triangles ? 70 : 50)) attrs |= GS_PRIM_IIP;
    if (!untextured && r.chance(triangles ? 70 : 60)) attrs |= GS_PRIM_TME;
    if (r.chance(untextured ? 30 : triangles ? 5 : 25)) attrs |= GS_PRIM_FGE;
    if (r.chance(40)) attrs |= GS_PRIM_ABE;
    if (r.chance(30)) attrs |= GS_PRIM_FST;
    if (attrs_given >= 0) attrs = u32(attrs_given);
    gs_write_reg(GS_PRIM, gs_prim(type, attrs));
    const u32 vertices = type == GS_PRIM_POINT                              ? 1
                         : (type == GS_PRIM_LINE || type == GS_PRIM_SPRITE) ? 2
                                                                            : 3;
    const u32 count = vertices + (r.chance(50) ? r.below(4) : 0);
    const bool fog = r.chance(50);
    // Alphas at and about the usual references and the blend's one.
    static const s32 alphas[] = {0, 1, 0x3f, 0x40, 0x41, 0x7f, 0x80, 0x81, 0xff};
    const s32 alpha = !one_alpha ? -1 : r.chance(80) ? r.pick(alphas) : s32(r.below(256));
    if (type == GS_PRIM_SPRITE && r.chance(70)) {
        const f32 reach = kind == scene::common ? 1.5f : 0.2f;
        corner_tex a{r.uniform(0.0f, 1.0f), r.uniform(0.0f, 1.0f), r.below(1024), r.below(1024)};
        corner_tex b{a.s + r.uniform(-reach, reach), a.t + r.uniform(-reach, reach),
                     a.u + r.below(256), a.v + r.below(256)};
        random_vertex(r, 0, fog, &a, 0, alpha);
        random_vertex(r, 0, fog, &b, 0, alpha);
        return;
    }
    // Triangles at one of a few depths meet their own depth again, where
    // GEQUAL and GREATER part.
    static const u32 depths[] = {0x100, 0x8000, 0xffffff, 0x12345678};
    const u32 flat_z = triangles && r.chance(40) ? r.pick(depths) : 0;
    for (u32 i = 0; i < count; i++)
        random_vertex(r, r.chance(5) ? 1 : 0, fog, nullptr, flat_z, alpha);
}

// Pixels into local memory through HWREG, in pieces of random size;
// pictures: a large 32-bit picture of one colour but for one pixel; black:
// all zero (the texels that TEXA's AEM makes clear); depth: into the depth
// buffer, in a format that writes its words' top bytes or one that keeps them.
void random_upload(rng& r, bool picture = false, bool black = false, bool depth = false) {
    static const u32 psms[] = {GS_PSMCT32, GS_PSMCT24, GS_PSMCT16, GS_PSMT8, GS_PSMT4};
    static const u32 depth_psms[] = {GS_PSMT8H, GS_PSMT4HL, GS_PSMT4HH, GS_PSMCT24,
                                     GS_PSMZ24, GS_PSMCT32, GS_PSMZ16};
    // Now and then a large 32-bit picture, as a whole frame sent at once.
    const bool large = !depth && (picture || r.chance(20));
    const u32 psm = depth ? r.pick(depth_psms) : large ? u32(GS_PSMCT32) : r.pick(psms);
    u32 w = 8 * (1 + r.below(large ? 24 : 6)), h = 1 + r.below(large ? 96 : 40);
    // Often whole blocks, and often of one colour.
    u32 x = r.chance(50) ? 8 * r.below(8) : r.below(64);
    u32 y = r.chance(50) ? 8 * r.below(8) : r.below(64);
    u32 bp = r.pick(tex_pages) * 32, width = 1 + r.below(4);
    if (depth) bp = z_page * 32, width = bw;
    if (picture) {
        // Over the top of a texture the copies read, as wide as it.
        bp = r.chance(50) ? 0 : bp;
        width = bw;
        x = 0;
        y = r.chance(50) ? 0 : y;
        w = area_w;
    }
    gs_write_reg(GS_BITBLTBUF, gs_bitbltbuf(0, 0, 0, bp, width, psm));
    gs_write_reg(GS_TRXPOS, gs_trxpos(0, 0, x, y));
    gs_write_reg(GS_TRXREG, gs_trxreg(w, h));
    const u64 plain = picture || r.chance(30) ? r.bits64() | 1 : 0;
    gs_write_reg(GS_TRXDIR, 0);
    u32 words = (w * h * gs_psm(psm)->bits + 63) / 64;
    // One colour but for one word, at times.
    const u32 odd_word = plain && (picture || r.chance(50)) ? r.below(words) : words;
    // Large pictures at times in pieces of several rows, which go two rows
    // at a time.
    const u32 most = picture ? 8 * w : large && r.chance(50) ? 3 * w : 8;
    for (u32 sent = 0; sent < words;) {
        u64 data[8 * area_w];
        const u32 n = std::min(words - sent, 1 + r.below(most));
        for (u32 i = 0; i < n; i++)
            data[i] = black                           ? 0
                      : plain && sent + i != odd_word ? (plain & 0xffffffffu) * 0x100000001ull
                                                      : r.bits64();
        gs_write_image_data(data, n);
        sent += n;
    }
}

void random_local_copy(rng& r) {
    gs_write_reg(GS_BITBLTBUF, gs_bitbltbuf(r.pick(tex_pages) * 32, 2, GS_PSMCT32,
                                            r.pick(tex_pages) * 32, 2, GS_PSMCT32));
    gs_write_reg(GS_TRXPOS, gs_trxpos(r.below(64), r.below(64), r.below(64), r.below(64)));
    gs_write_reg(GS_TRXREG, gs_trxreg(1 + r.below(32), 1 + r.below(32)));
    gs_write_reg(GS_TRXDIR, 2);
}

// A scene's start on the path chosen: local memory of seeded noise, and the
// frame and depth buffers every scene draws into.
rng start_scene(u32 seed, bool reference) {
    gs_reference_path = reference;
    gs_reset();
    // The noise from a generator of its own, eight bytes a step: the
    // scene's generator would spend more on the 4 MB than the scene takes.
    u64 noise = seed * 0x9e3779b97f4a7c15ull;
    for (u32 i = 0; i < GS_VRAM_BYTES; i += 8) {
        u64 z = (noise += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        z ^= z >> 31;
        std::memcpy(gs_vram + i, &z, 8);
    }
    rng r(seed);
    gs_write_reg(GS_XYOFFSET_1, gs_xyoffset(origin * 16, origin * 16));
    gs_write_reg(GS_PRMODECONT, 1);
    gs_write_reg(GS_FRAME_1, gs_frame(0, bw, GS_PSMCT32));
    gs_write_reg(GS_ZBUF_1, gs_zbuf(z_page, GS_PSMZ24, 0));
    gs_write_reg(GS_SCISSOR_1, gs_scissor(0, area_w - 1, 0, area_h - 1));
    return r;
}

// Runs the seed's scene on the path chosen and returns local memory.
std::vector<u8> run_scene(u32 seed, bool reference, u32 steps, scene kind = scene::any) {
    rng r = start_scene(seed, reference);
    u32 run_attrs = GS_PRIM_TME; // the shared scene's, kept from step to step
    for (u32 step = 0; step < steps; step++) {
        const u32 what = r.below(100);
        if (kind == scene::depth_tops) {
            if (what < 15) {
                random_upload(r, false, false, true);
                continue;
            }
            // Mostly fills of the 24-bit depth buffer, stored plainly.
            copy_state(r);
            if (r.chance(80)) gs_write_reg(GS_ZBUF_1, gs_zbuf(z_page, GS_PSMZ24, 0));
            if (r.chance(70)) gs_write_reg(GS_TEST_1, gs_test(0, 0, 0, 0, 0, 0, 1, GS_ZTST_ALWAYS));
            if (r.chance(10))
                gs_write_reg(GS_FRAME_1,
                             gs_frame(z_page, bw, r.chance(50) ? GS_PSMCT32 : GS_PSMCT24));
            random_copy_sprite(r);
            continue;
        }
        if (kind == scene::shared) {
            if (what < 8) {
                random_upload(r);
            } else if (what < 16) {
                // A palette sent anew, loaded again by TEX0 as it stands (once
                // it is one that loads).
                std::vector<u64> clut(16 * 16 / 2);
                for (u64& c : clut)
                    c = r.bits64();
                gs_write_reg(GS_BITBLTBUF, gs_bitbltbuf(0, 0, 0, clut_bp + r.below(4) * 4, 1,
                                                        GS_PSMCT32));
                gs_write_reg(GS_TRXPOS, gs_trxpos(0, 0, 0, 0));
                gs_write_reg(GS_TRXREG, gs_trxreg(16, 16));
                gs_write_reg(GS_TRXDIR, 0);
                gs_write_image_data(clut.data(), u32(clut.size()));
                u64 tex0 = gs_read_reg(GS_TEX0_1);
                const u64 load = tex0 >> 61;
                if (load == 0 || load > 3) tex0 = (tex0 & ~(u64(7) << 61)) | u64(1 + r.below(3)) << 61;
                gs_write_reg(GS_TEX0_1, tex0);
            } else if (what < 30) {
                if (r.chance(50))
                    random_state(r);
                else
                    textured_state(r);
            } else if (what < 45) {
                // The registers written again as they stand.
                for (u8 reg : {GS_FRAME_1, GS_ZBUF_1, GS_TEST_1, GS_ALPHA_1, GS_TEX0_1, GS_TEX1_1,
                               GS_CLAMP_1, GS_TEXA, GS_SCISSOR_1})
                    if (r.chance(50)) gs_write_reg(reg, gs_read_reg(reg));
            }
            if (r.chance(30))
                run_attrs = (r.chance(60) ? u32(GS_PRIM_IIP) : 0) |
                            (r.chance(70) ? u32(GS_PRIM_TME) : 0) |
                            (r.chance(20) ? u32(GS_PRIM_FGE) : 0) |
                            (r.chance(40) ? u32(GS_PRIM_ABE) : 0) |
                            (r.chance(30) ? u32(GS_PRIM_FST) : 0);
            for (u32 k = 1 + r.below(4); k; k--)
                random_primitive(r, r.chance(50) ? scene::one_alpha : scene::any,
                                 r.chance(80) ? s32(run_attrs) : -1);
            continue;
        }
        if (kind == scene::pictures) {
            // Pictures of one colour but for a pixel, copied by sprites that
            // take one-colour blocks on trust.
            if (what < 30) {
                random_upload(r, true);
                continue;
            }
            copy_state(r);
            random_copy_sprite(r);
            continue;
        }
        if (what < (kind == scene::one_alpha ? 10u : 4u))
            random_upload(r, false, kind == scene::one_alpha && r.chance(50));
        else if (what < 6 && kind != scene::one_alpha)
            random_local_copy(r);
        else {
            if (kind == scene::copies) {
                copy_state(r);
                for (u32 k = 1 + r.below(3); k; k--)
                    random_copy_sprite(r);
                continue;
            }
            if (kind == scene::any || (kind == scene::one_alpha && r.chance(30)))
                random_state(r);
            else if (kind == scene::textured)
                textured_state(r);
            else
                common_state(r, kind != scene::common);
            if (kind == scene::one_alpha && r.chance(70)) {
                // The alpha test about the alphas drawn, failing every way.
                static const u32 arefs[] = {0, 0x40, 0x7f, 0x80};
                static const u32 ztsts[] = {GS_ZTST_ALWAYS, GS_ZTST_GEQUAL, GS_ZTST_GREATER};
                gs_write_reg(GS_TEST_1, gs_test(r.chance(90), r.below(8),
                                                r.chance(70) ? r.pick(arefs) : r.below(256),
                                                r.below(4), 0, 0, r.chance(80), r.pick(ztsts)));
            }
            if (kind == scene::one_alpha && r.chance(40)) {
                // Textures whose alpha TEXA gives, black texels clear under AEM.
                static const u32 psms[] = {GS_PSMCT24, GS_PSMCT16, GS_PSMCT16S};
                gs_write_reg(GS_TEXA, gs_texa(r.below(256), r.below(2), r.below(256)));
                gs_write_reg(GS_TEX0_1, gs_tex0(r.pick(tex_pages) * 32, 1 + r.below(4),
                                                r.pick(psms), 3 + r.below(4), 3 + r.below(4), 1,
                                                r.below(4), clut_bp, GS_PSMCT32, 0, 0, 1));
            }
            if (kind == scene::one_alpha && r.chance(30)) {
                // Dithered 16-bit frames, where blended and unblended colours
                // are clamped differently.
                gs_write_reg(GS_FRAME_1, gs_frame(0, bw, GS_PSMCT16));
                gs_write_reg(GS_DTHE, 1);
                gs_write_reg(GS_DIMX, r.bits64());
                gs_write_reg(GS_COLCLAMP, r.below(2));
                gs_write_reg(GS_ALPHA_1,
                             gs_alpha(GS_BLEND_CS, GS_BLEND_CD, GS_BLEND_AS, GS_BLEND_CD, 0));
            }
            for (u32 k = 1 + r.below(3); k; k--)
                random_primitive(r, kind);
        }
    }
    gs_bands_finish();
    gs_reference_path = false;
    return std::vector<u8>(gs_vram, gs_vram + GS_VRAM_BYTES);
}

// A palette texture whose palette is opaque (alpha 0x80) at the indices its
// texels hold and clear at the others, drawn alpha-tested (greater than 0),
// then drawn again once some of its texels have been sent anew with clear
// indices: the alpha test may be settled for the whole primitive only while
// no texel can reach a clear entry.
std::vector<u8> run_palette_scene(bool reference) {
    rng r = start_scene(5, reference);
    auto send = [&](u32 bp, u32 width, u32 psm, u32 y, u32 w, u32 h, const std::vector<u64>& data) {
        gs_write_reg(GS_BITBLTBUF, gs_bitbltbuf(0, 0, 0, bp, width, psm));
        gs_write_reg(GS_TRXPOS, gs_trxpos(0, 0, 0, y));
        gs_write_reg(GS_TRXREG, gs_trxreg(w, h));
        gs_write_reg(GS_TRXDIR, 0);
        gs_write_image_data(data.data(), u32(data.size()));
    };
    // The palette's 16 x 16 picture: indices 0-15 are its first eight
    // columns of its first two rows.
    std::vector<u64> clut(16 * 16 / 2);
    for (u32 i = 0; i < 16 * 16; i++) {
        const u64 alpha = (i / 16 < 2 && i % 16 < 8) ? 0x80 : 0;
        clut[i / 2] |= ((r.bits() & 0xffffffu) | alpha << 24) << (i % 2 * 32);
    }
    send(clut_bp, 1, GS_PSMCT32, 0, 16, 16, clut);
    auto indices = [&](u32 first, u32 rows) {
        std::vector<u64> data(16 * rows / 8);
        for (u32 i = 0; i < 16 * rows; i++)
            data[i / 8] |= u64(first + r.below(16)) << (i % 8 * 8);
        return data;
    };
    const u32 tex_bp = tex_pages[1] * 32;
    send(tex_bp, 1, GS_PSMT8, 0, 16, 16, indices(0, 16));
    gs_write_reg(GS_TEX0_1, gs_tex0(tex_bp, 1, GS_PSMT8, 4, 4, 1, GS_TFX_MODULATE, clut_bp,
                                    GS_PSMCT32, 0, 0, 1));
    gs_write_reg(GS_TEX1_1, gs_tex1(0, 0, 1, 1));
    gs_write_reg(GS_TEST_1, gs_test(1, GS_ATST_GREATER, 0, GS_AFAIL_KEEP, 0, 0, 1, GS_ZTST_ALWAYS));
    auto draw = [&](u32 at) {
        gs_write_reg(GS_PRIM, gs_prim(GS_PRIM_TRIANGLE, GS_PRIM_TME | GS_PRIM_IIP));
        const u32 corners[3][2] = {{0, 0}, {64, 0}, {0, 64}};
        for (const auto& c : corners) {
            gs_write_reg(GS_ST, gs_st(f32(c[0]) / 64.0f, f32(c[1]) / 64.0f));
            gs_write_reg(GS_RGBAQ, gs_rgbaq(r.below(256), r.below(256), r.below(256), 0x7f));
            gs_write_reg(GS_XYZ2, gs_xyz2((origin + at + c[0]) * 16, (origin + c[1]) * 16, 1));
        }
    };
    draw(0);
    send(tex_bp, 1, GS_PSMT8, 4, 16, 4, indices(16, 4));
    draw(96);
    gs_reference_path = false;
    return std::vector<u8>(gs_vram, gs_vram + GS_VRAM_BYTES);
}

// Offset of the first byte where the fast and reference runs differ, or the
// size of memory when they agree.
size_t first_difference(u32 seed, scene kind) {
    const std::vector<u8> fast = run_scene(seed, false, 120, kind);
    const std::vector<u8> ref = run_scene(seed, true, 120, kind);
    size_t first = 0;
    while (first < fast.size() && fast[first] == ref[first])
        first++;
    return first;
}

// Every seed's scene of the kind drawn on both paths, the first difference
// reported by its block.
void expect_seeds_match(scene kind, const char* name, const std::vector<u32>& seeds) {
    for (u32 seed : seeds) {
        const size_t first = first_difference(seed, kind);
        ASSERT_EQ(first, GS_VRAM_BYTES)
            << name << " seed " << seed << ": first difference at byte 0x" << std::hex << first
            << " (block " << std::dec << first / 256 << ")";
    }
}

std::vector<u32> seeds_up_to(u32 last) {
    std::vector<u32> seeds;
    for (u32 seed = 1; seed <= last; seed++)
        seeds.push_back(seed);
    return seeds;
}

TEST(GsFastPaths, RandomScenesMatchTheReferencePathBitForBit) {
    // 1-24, and scenes that once differed: 85 draws a sprite that samples
    // the rows it writes (its texture read where it lies saw its own spans).
    std::vector<u32> seeds = {85};
    for (u32 seed : seeds_up_to(24))
        seeds.push_back(seed);
    expect_seeds_match(scene::any, "any", seeds);
}

// Scenes of one kind each, seeds 1 to the row's last, drawn on both paths.
TEST(GsFastPaths, ScenesOfEachKindMatchTheReferencePathBitForBit) {
    const struct {
        scene kind;
        const char* name;
        u32 last_seed;
    } kinds[] = {
        {scene::common, "common", 16}, // the states the game sets most
        {scene::triangles, "triangles", 16},   {scene::untextured, "untextured", 16},
        {scene::one_alpha, "one alpha", 24},   // primitives of one alpha
        {scene::copies, "copies", 24},         // clears and display copies
        {scene::depth_tops, "depth tops", 24}, // depth fills between writes of top bytes
        {scene::pictures, "pictures", 24},     // pictures sent in rows
        {scene::textured, "textured", 24},     // textured triangles
        {scene::shared, "shared", 12},         // runs under one state, palettes loaded again
    };
    for (const auto& k : kinds)
        expect_seeds_match(k.kind, k.name, seeds_up_to(k.last_seed));
}

TEST(GsFastPaths, PaletteTexturesSettleTheirAlphaTestOnlyWhereNoTexelCanBeClear) {
    const std::vector<u8> fast = run_palette_scene(false), ref = run_palette_scene(true);
    size_t first = 0;
    while (first < fast.size() && fast[first] == ref[first])
        first++;
    EXPECT_EQ(first, fast.size()) << "first difference at byte 0x" << std::hex << first;
}

// Seeded scenes of every kind drawn by three and four drawing threads, each
// drawing its own runs of rows of every primitive, leave local memory as one
// thread leaves it, bit for bit: the uploads, copies, palette loads and
// textures read from the frame between the primitives must wait for what is
// queued, and a primitive that samples what it draws must be drawn whole.
TEST(GsFastPaths, DrawingThreadsLeaveMemoryAsOneThreadDoes) {
    const scene kinds[] = {scene::any,      scene::common,    scene::triangles,
                           scene::textured, scene::one_alpha, scene::copies};
    std::vector<std::vector<u8>> one;
    for (scene kind : kinds)
        for (u32 seed = 1; seed <= 6; seed++)
            one.push_back(run_scene(seed, false, 120, kind));
    for (u32 threads : {3u, 4u}) {
        gs_set_draw_threads(threads);
        size_t i = 0;
        for (scene kind : kinds)
            for (u32 seed = 1; seed <= 6; seed++, i++) {
                const std::vector<u8> many = run_scene(seed, false, 120, kind);
                size_t first = 0;
                while (first < many.size() && many[first] == one[i][first])
                    first++;
                ASSERT_EQ(first, GS_VRAM_BYTES)
                    << threads << " threads, scene " << int(kind) << " seed " << seed
                    << ": first difference at byte 0x" << std::hex << first;
            }
    }
    gs_set_draw_threads(1);
}

// Seeded scenes drawn with each primitive's drawing state compared whole
// with the state before (no state known by its name, no set-up skipped)
// and drawn trusting the names leave local memory the same, bit for bit:
// every write that changes the state (registers, palettes loaded, textures
// that the state points to) must give it a new name. Drawn at once, by
// three threads, and lazily.
TEST(GsStateNames, NamedStatesDrawAsStatesComparedWhole) {
    const struct {
        scene kind;
        u32 seeds;
    } kinds[] = {{scene::shared, 10}, {scene::any, 3},      {scene::one_alpha, 3},
                 {scene::textured, 3}, {scene::copies, 2}};
    const struct {
        u32 threads;
        bool lazy;
    } modes[] = {{1, false}, {3, false}, {1, true}};
    for (const auto& m : modes) {
        gs_set_draw_threads(m.threads);
        gs_set_lazy_drawing(m.lazy);
        for (const auto& k : kinds)
            for (u32 seed = 1; seed <= k.seeds; seed++) {
                gs_compare_states = true;
                const std::vector<u8> whole = run_scene(seed, false, 120, k.kind);
                gs_compare_states = false;
                const std::vector<u8> named = run_scene(seed, false, 120, k.kind);
                size_t first = 0;
                while (first < named.size() && named[first] == whole[first])
                    first++;
                ASSERT_EQ(first, GS_VRAM_BYTES)
                    << m.threads << " threads" << (m.lazy ? ", lazy" : "") << ", scene "
                    << int(k.kind) << " seed " << seed << ": first difference at byte 0x"
                    << std::hex << first;
            }
    }
    gs_set_lazy_drawing(false);
    gs_set_draw_threads(1);
}

// A palette that a primitive draws over, loaded again by a TEX0 of the
// value it already holds: no register changed, yet the next primitive's
// state is another (its texels through the new entries).
std::vector<u8> run_drawn_palette_scene(bool compare_whole) {
    gs_compare_states = compare_whole;
    rng r = start_scene(7, false);
    const u32 tex_bp = tex_pages[1] * 32;
    std::vector<u64> indices(16 * 16 / 16);
    for (u64& i : indices)
        i = r.bits64();
    gs_write_reg(GS_BITBLTBUF, gs_bitbltbuf(0, 0, 0, tex_bp, 1, GS_PSMT4));
    gs_write_reg(GS_TRXPOS, gs_trxpos(0, 0, 0, 0));
    gs_write_reg(GS_TRXREG, gs_trxreg(16, 16));
    gs_write_reg(GS_TRXDIR, 0);
    gs_write_image_data(indices.data(), u32(indices.size()));
    // The 16 entries are the frame's pixels (0-7, 0-1), which the first
    // triangle covers.
    const u64 tex0 = gs_tex0(tex_bp, 1, GS_PSMT4, 4, 4, 1, GS_TFX_DECAL, 0, GS_PSMCT32, 0, 0, 1);
    gs_write_reg(GS_TEX0_1, tex0);
    gs_write_reg(GS_TEX1_1, gs_tex1(0, 0, 0, 0));
    gs_write_reg(GS_TEST_1, gs_test(0, 0, 0, 0, 0, 0, 1, GS_ZTST_ALWAYS));
    gs_write_reg(GS_PRIM, gs_prim(GS_PRIM_TRIANGLE, GS_PRIM_TME));
    auto draw = [&](u32 at) {
        const u32 corners[3][2] = {{0, 0}, {64, 0}, {0, 64}};
        for (const auto& c : corners) {
            gs_write_reg(GS_ST, gs_st(f32(c[0]) / 64.0f, f32(c[1]) / 64.0f));
            gs_write_reg(GS_XYZ2, gs_xyz2((origin + at + c[0]) * 16, (origin + c[1]) * 16, 1));
        }
    };
    draw(0);
    gs_write_reg(GS_TEX0_1, tex0);
    draw(96);
    gs_bands_finish();
    gs_compare_states = false;
    return std::vector<u8>(gs_vram, gs_vram + GS_VRAM_BYTES);
}

TEST(GsStateNames, APaletteDrawnOverAndLoadedAgainNamesANewState) {
    for (const bool lazy : {false, true}) {
        gs_set_lazy_drawing(lazy);
        const std::vector<u8> whole = run_drawn_palette_scene(true);
        const std::vector<u8> named = run_drawn_palette_scene(false);
        size_t first = 0;
        while (first < named.size() && named[first] == whole[first])
            first++;
        EXPECT_EQ(first, GS_VRAM_BYTES) << (lazy ? "lazy" : "at once")
                                        << ": first difference at byte 0x" << std::hex << first;
    }
    gs_set_lazy_drawing(false);
}

// The same scene twice on the fast path: the texture memory that the first
// run left decoded is forgotten by the reset, so nothing leaks between runs.
TEST(GsFastPaths, ARunIsRepeatable) {
    EXPECT_EQ(run_scene(77, false, 60), run_scene(77, false, 60));
}

} // namespace
