// The fast paths of the rasteriser (specialised spans, textures decoded only
// where a primitive samples them, blocks decoded again only when written)
// against the reference path (generic spans, every texel decoded for every
// primitive): seeded random primitives with random states, drawn both ways
// from the same memory, must leave local memory the same bit for bit.
#include "platform/gs/gs.h"
#include "platform/gs/gs_draw.h"
#include "platform/gs/gs_memory.h"

#include <gtest/gtest.h>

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
// stage works out).
enum class scene { any, common, triangles, untextured };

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
        gs_write_reg(GS_TEST_1, gs_test(ate, r.below(8), aref, r.below(4), 0, 0, r.chance(80),
                                        r.pick(ztsts)));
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

// flat_z: the depth of every vertex (0: random ones).
void random_vertex(rng& r, u32 kind, bool with_fog, const corner_tex* tex = nullptr,
                   u32 flat_z = 0) {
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
    gs_write_reg(GS_RGBAQ, (r.bits() & 0xffffffffu) | u64(__builtin_bit_cast(u32, q)) << 32);
    const u64 xs = u64(s32(origin * 16) + x), ys = u64(s32(origin * 16) + y);
    const u32 z = flat_z ? flat_z : r.chance(50) ? r.bits() : r.bits() & 0xffffff;
    const u8 reg = kind == 1 ? (with_fog ? GS_XYZF3 : GS_XYZ3) : (with_fog ? GS_XYZF2 : GS_XYZ2);
    if (with_fog)
        gs_write_reg(reg, gs_xyzf2(xs, ys, z, r.below(256)));
    else
        gs_write_reg(reg, gs_xyz2(xs, ys, z));
}

void random_primitive(rng& r, scene kind) {
    static const u32 types[] = {GS_PRIM_POINT,    GS_PRIM_LINE,     GS_PRIM_LINESTRIP,
                                GS_PRIM_TRIANGLE, GS_PRIM_TRISTRIP, GS_PRIM_TRIFAN,
                                GS_PRIM_SPRITE,   GS_PRIM_SPRITE,   GS_PRIM_TRIANGLE};
    static const u32 triangle_types[] = {GS_PRIM_TRIANGLE, GS_PRIM_TRISTRIP, GS_PRIM_TRIFAN};
    const bool untextured = kind == scene::untextured;
    const bool triangles = kind == scene::triangles || untextured;
    const u32 type = triangles ? r.pick(triangle_types) : r.pick(types);
    u32 attrs = 0;
    if (r.chance(triangles ? 70 : 50)) attrs |= GS_PRIM_IIP;
    if (!untextured && r.chance(triangles ? 70 : 60)) attrs |= GS_PRIM_TME;
    if (r.chance(untextured ? 30 : triangles ? 5 : 25)) attrs |= GS_PRIM_FGE;
    if (r.chance(40)) attrs |= GS_PRIM_ABE;
    if (r.chance(30)) attrs |= GS_PRIM_FST;
    gs_write_reg(GS_PRIM, gs_prim(type, attrs));
    const u32 vertices = type == GS_PRIM_POINT                              ? 1
                         : (type == GS_PRIM_LINE || type == GS_PRIM_SPRITE) ? 2
                                                                            : 3;
    const u32 count = vertices + (r.chance(50) ? r.below(4) : 0);
    const bool fog = r.chance(50);
    if (type == GS_PRIM_SPRITE && r.chance(70)) {
        const f32 reach = kind == scene::common ? 1.5f : 0.2f;
        corner_tex a{r.uniform(0.0f, 1.0f), r.uniform(0.0f, 1.0f), r.below(1024), r.below(1024)};
        corner_tex b{a.s + r.uniform(-reach, reach), a.t + r.uniform(-reach, reach),
                     a.u + r.below(256), a.v + r.below(256)};
        random_vertex(r, 0, fog, &a);
        random_vertex(r, 0, fog, &b);
        return;
    }
    // Triangles at one of a few depths meet their own depth again, where
    // GEQUAL and GREATER part.
    static const u32 depths[] = {0x100, 0x8000, 0xffffff, 0x12345678};
    const u32 flat_z = triangles && r.chance(40) ? r.pick(depths) : 0;
    for (u32 i = 0; i < count; i++)
        random_vertex(r, r.chance(5) ? 1 : 0, fog, nullptr, flat_z);
}

// Pixels into local memory through HWREG, in pieces of random size.
void random_upload(rng& r) {
    static const u32 psms[] = {GS_PSMCT32, GS_PSMCT24, GS_PSMCT16, GS_PSMT8, GS_PSMT4};
    const u32 psm = r.pick(psms), w = 8 * (1 + r.below(6)), h = 1 + r.below(40);
    gs_write_reg(GS_BITBLTBUF, gs_bitbltbuf(0, 0, 0, r.pick(tex_pages) * 32, 1 + r.below(4), psm));
    gs_write_reg(GS_TRXPOS, gs_trxpos(0, 0, r.below(64), r.below(64)));
    gs_write_reg(GS_TRXREG, gs_trxreg(w, h));
    gs_write_reg(GS_TRXDIR, 0);
    u32 words = (w * h * gs_psm(psm)->bits + 63) / 64;
    while (words) {
        u64 data[8];
        const u32 n = std::min(words, 1 + r.below(8));
        for (u32 i = 0; i < n; i++)
            data[i] = r.bits64();
        gs_write_image_data(data, n);
        words -= n;
    }
}

void random_local_copy(rng& r) {
    gs_write_reg(GS_BITBLTBUF, gs_bitbltbuf(r.pick(tex_pages) * 32, 2, GS_PSMCT32,
                                            r.pick(tex_pages) * 32, 2, GS_PSMCT32));
    gs_write_reg(GS_TRXPOS, gs_trxpos(r.below(64), r.below(64), r.below(64), r.below(64)));
    gs_write_reg(GS_TRXREG, gs_trxreg(1 + r.below(32), 1 + r.below(32)));
    gs_write_reg(GS_TRXDIR, 2);
}

// Runs the seed's scene on the path chosen and returns local memory.
std::vector<u8> run_scene(u32 seed, bool reference, u32 steps, scene kind = scene::any) {
    gs_reference_path = reference;
    gs_reset();
    rng r(seed);
    for (u32 i = 0; i < GS_VRAM_BYTES; i += 4) {
        const u32 v = r.bits();
        std::memcpy(gs_vram + i, &v, 4);
    }
    gs_write_reg(GS_XYOFFSET_1, gs_xyoffset(origin * 16, origin * 16));
    gs_write_reg(GS_PRMODECONT, 1);
    gs_write_reg(GS_FRAME_1, gs_frame(0, bw, GS_PSMCT32));
    gs_write_reg(GS_ZBUF_1, gs_zbuf(z_page, GS_PSMZ24, 0));
    gs_write_reg(GS_SCISSOR_1, gs_scissor(0, area_w - 1, 0, area_h - 1));
    for (u32 step = 0; step < steps; step++) {
        const u32 what = r.below(100);
        if (what < 4)
            random_upload(r);
        else if (what < 6)
            random_local_copy(r);
        else {
            if (kind == scene::any)
                random_state(r);
            else
                common_state(r, kind != scene::common);
            for (u32 k = 1 + r.below(3); k; k--)
                random_primitive(r, kind);
        }
    }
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

TEST(GsFastPaths, RandomScenesMatchTheReferencePathBitForBit) {
    // 1-24, and scenes that once differed: 85 draws a sprite that samples
    // the rows it writes (its texture read where it lies saw its own spans).
    std::vector<u32> seeds = {85};
    for (u32 seed = 1; seed <= 24; seed++)
        seeds.push_back(seed);
    for (u32 seed : seeds) {
        const size_t first = first_difference(seed, scene::any);
        ASSERT_EQ(first, GS_VRAM_BYTES)
            << "seed " << seed << ": first difference at byte 0x" << std::hex << first << " (block "
            << std::dec << first / 256 << ")";
    }
}

TEST(GsFastPaths, CommonStatesMatchTheReferencePathBitForBit) {
    for (scene kind : {scene::common, scene::triangles, scene::untextured})
        for (u32 seed = 1; seed <= 16; seed++) {
            const size_t first = first_difference(seed, kind);
            ASSERT_EQ(first, GS_VRAM_BYTES)
                << (kind == scene::common      ? "common"
                    : kind == scene::triangles ? "triangles"
                                               : "untextured")
                << " seed " << seed
                << ": first difference at byte 0x" << std::hex << first << " (block " << std::dec
                << first / 256 << ")";
        }
}

// The same scene twice on the fast path: the texture memory that the first
// run left decoded is forgotten by the reset, so nothing leaks between runs.
TEST(GsFastPaths, ARunIsRepeatable) {
    EXPECT_EQ(run_scene(77, false, 60), run_scene(77, false, 60));
}

} // namespace
