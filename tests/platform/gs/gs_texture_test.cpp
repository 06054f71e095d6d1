#include "gs_test_util.h"
#include "platform/gs/gs_internal.h"

#include <gtest/gtest.h>

#include <random>
#include <set>

using namespace gs_fixture;

namespace {

constexpr u32 tex_bp = 10016, clut_bp = 12000; // the texture base is page-aligned
constexpr u32 rgb(u32 r, u32 g, u32 b, u32 a = 0x80) { return r | g << 8 | b << 16 | a << 24; }

class GsTexture : public ::testing::Test {
  protected:
    void SetUp() override { setup_frame(); }
    // A UV-mapped sprite, texture coordinates in texels.
    static void tex_sprite(double x0, double y0, double x1, double y1, double u0, double v0,
                           double u1, double v1, u64 rgbaq = gs_rgbaq(128, 128, 128, 128)) {
        gs_write_reg(GS_PRIM, gs_prim(GS_PRIM_SPRITE, GS_PRIM_TME | GS_PRIM_FST));
        gs_write_reg(GS_RGBAQ, rgbaq);
        gs_write_reg(GS_UV, gs_uv(u64(u0 * 16), u64(v0 * 16)));
        gs_write_reg(GS_XYZ2, gs_xyz2(px(x0), px(y0), 0));
        gs_write_reg(GS_UV, gs_uv(u64(u1 * 16), u64(v1 * 16)));
        gs_write_reg(GS_XYZ2, gs_xyz2(px(x1), px(y1), 0));
    }
    static void checker_8x8() {
        std::vector<u32> t(64);
        for (u32 y = 0; y < 8; y++)
            for (u32 x = 0; x < 8; x++) t[y * 8 + x] = ((x ^ y) & 1) ? rgb(255, 255, 255) : rgb(0, 0, 0);
        upload(GS_PSMCT32, tex_bp, 1, 0, 0, 8, 8, t);
    }
};

TEST_F(GsTexture, NearestCheckerboardAlignedToTexels) {
    checker_8x8();
    gs_write_reg(GS_TEX0_1, gs_tex0(tex_bp, 1, GS_PSMCT32, 3, 3, 1, GS_TFX_DECAL));
    tex_sprite(0, 0, 16, 16, 0, 0, 8, 8);
    for (u32 y = 0; y < 16; y++)
        for (u32 x = 0; x < 16; x++)
            EXPECT_EQ(frame_pixel(x, y), ((x / 2) ^ (y / 2)) & 1 ? rgb(255, 255, 255) : rgb(0, 0, 0))
                << x << "," << y;
    // The same through ST coordinates on two triangles, one texel per pixel.
    gs_write_reg(GS_PRIM, gs_prim(GS_PRIM_TRISTRIP, GS_PRIM_TME));
    const double corner[4][2] = {{0, 0}, {8, 0}, {0, 8}, {8, 8}};
    for (const auto& c : corner) {
        gs_write_reg(GS_ST, gs_st(f32(c[0] / 8), f32(c[1] / 8)));
        gs_write_reg(GS_RGBAQ, gs_rgbaq(128, 128, 128, 128, 1.0f));
        gs_write_reg(GS_XYZ2, gs_xyz2(px(100 + c[0]), px(100 + c[1]), 0));
    }
    for (u32 y = 0; y < 8; y++)
        for (u32 x = 0; x < 8; x++)
            EXPECT_EQ(frame_pixel(100 + x, 100 + y), (x ^ y) & 1 ? rgb(255, 255, 255) : rgb(0, 0, 0));
}

TEST_F(GsTexture, EightBitTextureThroughItsClut) {
    std::vector<u32> index(256), clut(256);
    for (u32 i = 0; i < 256; i++) index[i] = i;
    // The 256-entry CLUT is a 16 x 16 picture whose rows hold entries 0-7 and
    // 16-23, then 8-15 and 24-31, and so on.
    for (u32 i = 0; i < 256; i++) {
        u32 x = (i & 7) | ((i & 0x10) >> 1), y = ((i >> 5) << 1) | ((i >> 3) & 1);
        clut[y * 16 + x] = rgb(i, 255 - i, i ^ 0x5a, i / 2);
    }
    upload(GS_PSMT8, tex_bp, 2, 0, 0, 16, 16, index);
    upload(GS_PSMCT32, clut_bp, 1, 0, 0, 16, 16, clut);
    gs_write_reg(GS_TEX0_1, gs_tex0(tex_bp, 2, GS_PSMT8, 4, 4, 1, GS_TFX_DECAL, clut_bp,
                                    GS_PSMCT32, 0, 0, 1));
    tex_sprite(0, 0, 16, 16, 0, 0, 16, 16);
    for (u32 i : {0u, 7u, 8u, 15u, 16u, 23u, 24u, 31u, 100u, 255u})
        EXPECT_EQ(frame_pixel(i % 16, i / 16), rgb(i, 255 - i, i ^ 0x5a, i / 2)) << i;
}

TEST_F(GsTexture, FourBitTextureAndClutOffsets) {
    std::vector<u32> index(16 * 16), pal_a(16), pal_b(16);
    for (u32 y = 0; y < 16; y++)
        for (u32 x = 0; x < 16; x++) index[y * 16 + x] = (x + y) & 15;
    for (u32 i = 0; i < 16; i++) {
        pal_a[i] = rgb(i * 16, 0, 0);
        pal_b[i] = rgb(0, i * 16, 0);
    }
    upload(GS_PSMT4, tex_bp, 2, 0, 0, 16, 16, index);
    upload(GS_PSMCT32, clut_bp, 1, 0, 0, 8, 2, pal_a);
    upload(GS_PSMCT32, clut_bp + 4, 1, 0, 0, 8, 2, pal_b);
    auto tex0 = [](u32 cbp, u32 csa, u32 cld) {
        return gs_tex0(tex_bp, 2, GS_PSMT4, 4, 4, 1, GS_TFX_DECAL, cbp, GS_PSMCT32, 0, csa, cld);
    };
    gs_write_reg(GS_TEX0_1, tex0(clut_bp, 0, 1));
    gs_write_reg(GS_TEX0_1, tex0(clut_bp + 4, 1, 1)); // second palette into entries 16-31
    gs_write_reg(GS_TEX0_1, tex0(clut_bp, 0, 0));     // no load: both stay in the buffer
    tex_sprite(0, 0, 16, 16, 0, 0, 16, 16);
    EXPECT_EQ(frame_pixel(3, 2), rgb(5 * 16, 0, 0));
    gs_write_reg(GS_TEX0_1, tex0(clut_bp, 1, 0));
    tex_sprite(0, 0, 16, 16, 0, 0, 16, 16);
    EXPECT_EQ(frame_pixel(3, 2), rgb(0, 5 * 16, 0));
    // Load-if-changed does not reload from the same base.
    gs_write_reg(GS_TEX0_1, tex0(clut_bp, 0, 2)); // load, remember the base
    upload(GS_PSMCT32, clut_bp, 1, 0, 0, 8, 2, pal_b);
    gs_write_reg(GS_TEX0_1, tex0(clut_bp, 0, 4));
    tex_sprite(0, 0, 16, 16, 0, 0, 16, 16);
    EXPECT_EQ(frame_pixel(3, 2), rgb(5 * 16, 0, 0));
}

TEST_F(GsTexture, BilinearHalfway) {
    upload(GS_PSMCT32, tex_bp, 1, 0, 0, 2, 2,
           {rgb(0, 0, 0, 0), rgb(255, 255, 255, 255), rgb(0, 0, 0, 0), rgb(255, 255, 255, 255)});
    gs_write_reg(GS_TEX0_1, gs_tex0(tex_bp, 1, GS_PSMCT32, 1, 1, 1, GS_TFX_DECAL));
    gs_write_reg(GS_TEX1_1, gs_tex1(0, 0, 1, 1));
    gs_write_reg(GS_CLAMP_1, gs_clamp(GS_WRAP_CLAMP, GS_WRAP_CLAMP));
    tex_sprite(0, 0, 1, 1, 1, 1, 2, 2);     // between the two texel centres
    tex_sprite(1, 0, 2, 1, 0.75, 1, 1.75, 2); // a quarter of the way
    EXPECT_EQ(frame_pixel(0, 0), rgb(127, 127, 127, 127));
    EXPECT_EQ(frame_pixel(1, 0), rgb(63, 63, 63, 63));
}

TEST_F(GsTexture, WrapModes) {
    std::vector<u32> t(16);
    for (u32 y = 0; y < 4; y++)
        for (u32 x = 0; x < 4; x++) t[y * 4 + x] = rgb(x, 0, 0);
    upload(GS_PSMCT32, tex_bp, 1, 0, 0, 4, 4, t);
    gs_write_reg(GS_TEX0_1, gs_tex0(tex_bp, 1, GS_PSMCT32, 2, 2, 1, GS_TFX_DECAL));
    struct row {
        u64 clamp;
        u32 expect[8];
    };
    const row rows[] = {
        {gs_clamp(GS_WRAP_REPEAT, GS_WRAP_REPEAT), {0, 1, 2, 3, 0, 1, 2, 3}},
        {gs_clamp(GS_WRAP_CLAMP, GS_WRAP_CLAMP), {0, 1, 2, 3, 3, 3, 3, 3}},
        {gs_clamp(GS_WRAP_REGION_CLAMP, GS_WRAP_CLAMP, 1, 2), {1, 1, 2, 2, 2, 2, 2, 2}},
        {gs_clamp(GS_WRAP_REGION_REPEAT, GS_WRAP_CLAMP, 1, 2), {2, 3, 2, 3, 2, 3, 2, 3}},
    };
    for (const row& r : rows) {
        gs_write_reg(GS_CLAMP_1, r.clamp);
        tex_sprite(0, 0, 8, 1, 0, 0, 8, 1);
        for (u32 x = 0; x < 8; x++) EXPECT_EQ(frame_pixel(x, 0) & 0xff, r.expect[x]) << x;
    }
}

TEST_F(GsTexture, MipLevelsByLod) {
    const u32 level1_bp = tex_bp + 64;
    upload(GS_PSMCT32, tex_bp, 1, 0, 0, 8, 8, std::vector<u32>(64, rgb(255, 0, 0)));
    upload(GS_PSMCT32, level1_bp, 1, 0, 0, 4, 4, std::vector<u32>(16, rgb(0, 255, 0)));
    gs_write_reg(GS_TEX0_1, gs_tex0(tex_bp, 1, GS_PSMCT32, 3, 3, 1, GS_TFX_DECAL));
    gs_write_reg(GS_MIPTBP1_1, gs_miptbp(level1_bp, 1, 0, 0, 0, 0));
    // A fixed LOD of +1 picks level 1; -1 magnifies level 0.
    gs_write_reg(GS_TEX1_1, gs_tex1(1, 1, 0, GS_FILTER_NEAREST_MIP_NEAREST, 0, 0, 16));
    tex_sprite(0, 0, 4, 4, 0, 0, 8, 8);
    EXPECT_EQ(frame_pixel(1, 1), rgb(0, 255, 0));
    gs_write_reg(GS_TEX1_1, gs_tex1(1, 1, 0, GS_FILTER_NEAREST_MIP_NEAREST, 0, 0, u64(-16)));
    tex_sprite(0, 0, 4, 4, 0, 0, 8, 8);
    EXPECT_EQ(frame_pixel(1, 1), rgb(255, 0, 0));
    // From Q: Q = 0.5 everywhere gives LOD log2(1 / 0.5) = 1.
    gs_write_reg(GS_TEX1_1, gs_tex1(0, 1, 0, GS_FILTER_NEAREST_MIP_NEAREST));
    gs_write_reg(GS_PRIM, gs_prim(GS_PRIM_TRIANGLE, GS_PRIM_TME));
    const double corner[3][2] = {{0, 0}, {8, 0}, {0, 8}};
    for (const auto& c : corner) {
        gs_write_reg(GS_ST, gs_st(f32(c[0] / 8 * 0.5), f32(c[1] / 8 * 0.5)));
        gs_write_reg(GS_RGBAQ, gs_rgbaq(128, 128, 128, 128, 0.5f));
        gs_write_reg(GS_XYZ2, gs_xyz2(px(20 + c[0]), px(c[1]), 0));
    }
    EXPECT_EQ(frame_pixel(21, 1), rgb(0, 255, 0));
}

TEST_F(GsTexture, TextureFunctions) {
    upload(GS_PSMCT32, tex_bp, 1, 0, 0, 1, 1, {rgb(200, 100, 200, 100)});
    const u64 vertex = gs_rgbaq(64, 128, 255, 50);
    struct row {
        u32 tfx, tcc, expect;
    };
    const row rows[] = {
        {GS_TFX_MODULATE, 1, rgb(100, 100, 255, 39)}, {GS_TFX_MODULATE, 0, rgb(100, 100, 255, 50)},
        {GS_TFX_DECAL, 1, rgb(200, 100, 200, 100)},   {GS_TFX_DECAL, 0, rgb(200, 100, 200, 50)},
        {GS_TFX_HIGHLIGHT, 1, rgb(150, 150, 255, 150)}, {GS_TFX_HIGHLIGHT2, 1, rgb(150, 150, 255, 100)},
        {GS_TFX_HIGHLIGHT2, 0, rgb(150, 150, 255, 50)},
    };
    for (const row& r : rows) {
        gs_write_reg(GS_TEX0_1, gs_tex0(tex_bp, 1, GS_PSMCT32, 0, 0, r.tcc, r.tfx));
        tex_sprite(0, 0, 1, 1, 0, 0, 1, 1, vertex);
        EXPECT_EQ(frame_pixel(0, 0), r.expect) << r.tfx << " " << r.tcc;
    }
}

TEST_F(GsTexture, SixteenAndTwentyFourBitAlphaFromTexa) {
    upload(GS_PSMCT16, tex_bp, 1, 0, 0, 4, 1, {0x001f, 0x801f, 0x0000, 0x8000});
    gs_write_reg(GS_TEXA, gs_texa(0x11, 1, 0x77));
    gs_write_reg(GS_TEX0_1, gs_tex0(tex_bp, 1, GS_PSMCT16, 2, 0, 1, GS_TFX_DECAL));
    tex_sprite(0, 0, 4, 1, 0, 0, 4, 1);
    EXPECT_EQ(frame_pixel(0, 0), rgb(0xf8, 0, 0, 0x11));
    EXPECT_EQ(frame_pixel(1, 0), rgb(0xf8, 0, 0, 0x77));
    EXPECT_EQ(frame_pixel(2, 0), rgb(0, 0, 0, 0)); // black with AEM is clear
    EXPECT_EQ(frame_pixel(3, 0), rgb(0, 0, 0, 0x77));
    upload(GS_PSMCT24, tex_bp, 1, 0, 0, 1, 1, {0x123456});
    gs_write_reg(GS_TEX0_1, gs_tex0(tex_bp, 1, GS_PSMCT24, 0, 0, 1, GS_TFX_DECAL));
    tex_sprite(0, 0, 1, 1, 0, 0, 1, 1);
    EXPECT_EQ(frame_pixel(0, 0), 0x11123456u);
}

// Drawing into memory that a decoded texture came from makes the next use
// read it again.
TEST_F(GsTexture, TexturesFollowWritesToTheirMemory) {
    checker_8x8();
    gs_write_reg(GS_TEX0_1, gs_tex0(tex_bp, 1, GS_PSMCT32, 3, 3, 1, GS_TFX_DECAL));
    tex_sprite(0, 0, 8, 8, 0, 0, 8, 8);
    EXPECT_EQ(frame_pixel(1, 0), rgb(255, 255, 255));
    // Render into the texture through context 2.
    gs_write_reg(GS_FRAME_2, gs_frame(tex_bp / 32, 1, GS_PSMCT32));
    gs_write_reg(GS_SCISSOR_2, gs_scissor(0, 63, 0, 31));
    gs_write_reg(GS_TEST_2, gs_test(0, 0, 0, 0, 0, 0, 1, GS_ZTST_ALWAYS));
    sprite(0, 0, 8, 8, gs_rgbaq(9, 8, 7, 6), GS_PRIM_CTXT);
    tex_sprite(0, 0, 8, 8, 0, 0, 8, 8);
    EXPECT_EQ(frame_pixel(1, 0), rgb(9, 8, 7, 6));
}

} // namespace

// Five 1024 x 1024 levels (4 MB decoded each) sampled at random texels while
// random blocks of them are sent anew; then a long run samples one alone, so
// the others go unused and are let go; then all are sampled again. Every
// sample must be the texel that lies in memory, and the long run must leave
// the cache holding what it used, not all it ever decoded.
TEST_F(GsTexture, LevelsLeftUnusedAreLetGoAndSampledRightAgain) {
    std::mt19937 g(20261214);
    const u32 tbps[5] = {2048, 4096, 6144, 8192, 10240};
    auto bind = [&](u32 k) {
        gs_write_reg(GS_TEX0_1, gs_tex0(tbps[k], 16, GS_PSMCT32, 10, 10, 1, GS_TFX_DECAL));
    };
    auto sample_checked = [&](u32 k) {
        if (g() % 4 == 0) {
            std::vector<u32> block(64);
            for (u32& t : block)
                t = g() | 0x80000000u;
            upload(GS_PSMCT32, tbps[k], 16, g() % 1016, g() % 1016, 8, 8, block);
        }
        const u32 u = g() % 1024, v = g() % 1024;
        const u32 want = download(GS_PSMCT32, tbps[k], 16, u, v, 1, 1)[0];
        bind(k);
        tex_sprite(10, 10, 11, 11, u, v, u + 1, v + 1);
        EXPECT_EQ(frame_pixel(10, 10), want) << "level " << k << " texel " << u << "," << v;
    };
    for (u32 i = 0; i < 100; i++)
        sample_checked(g() % 5);
    EXPECT_GE(gs_texture_cache_held(), size_t(20) << 20);
    bind(0);
    for (u32 i = 0; i < 140000; i++) {
        const u32 u = g() % 1024, v = g() % 1024;
        tex_sprite(20, 20, 21, 21, u, v, u + 1, v + 1);
    }
    sample_checked(0);
    EXPECT_LE(gs_texture_cache_held(), size_t(4) << 20);
    for (u32 i = 0; i < 100; i++)
        sample_checked(g() % 5);
}

// Pages of a seeded random walk, each sampling some of eight 128 x 128
// levels (64 kB decoded each) while random blocks of all of them are sent
// anew, the cache trimmed at each change of page: after every trim it holds
// the levels the page that ended sampled and nothing else, and every sample,
// from a kept level or one decoded again, is the texel that lies in memory.
// Drawing at once, and queued lazily on three threads.
TEST_F(GsTexture, ATrimKeepsWhatThePageSampledAndNothingElse) {
    constexpr u32 levels = 8;
    constexpr size_t level_bytes = 128 * 128 * 4;
    // Past the frame and its depth buffer, to the end of local memory.
    auto tbp = [](u32 k) { return 9216 + k * 256; };
    for (const auto& [threads, lazy] : {std::pair{1u, false}, std::pair{1u, true}, std::pair{3u, true}}) {
        gs_set_draw_threads(threads);
        gs_set_lazy_drawing(lazy);
        setup_frame();
        std::mt19937 g(20261215 + threads);
        auto send_block = [&](u32 k) {
            std::vector<u32> block(64);
            for (u32& t : block)
                t = g() | 0x80000000u;
            upload(GS_PSMCT32, tbp(k), 2, g() % 120, g() % 120, 8, 8, block);
        };
        for (u32 page = 0; page < 40; page++) {
            std::set<u32> sampled;
            const u32 steps = 1 + g() % 10;
            for (u32 step = 0; step < steps; step++) {
                if (g() % 3 == 0) send_block(g() % levels);
                const u32 k = g() % levels;
                const u32 u = g() % 128, v = g() % 128;
                const u32 want = download(GS_PSMCT32, tbp(k), 2, u, v, 1, 1)[0];
                gs_write_reg(GS_TEX0_1, gs_tex0(tbp(k), 2, GS_PSMCT32, 7, 7, 1, GS_TFX_DECAL));
                tex_sprite(10, 10, 11, 11, u, v, u + 1, v + 1);
                // Read back through a transfer, which waits for the queue.
                ASSERT_EQ(download(GS_PSMCT32, 0, frame_width / 64, 10, 10, 1, 1)[0], want)
                    << threads << " threads, page " << page << ", level " << k;
                sampled.insert(k);
            }
            // The page's last sample is left queued across the trim.
            const u32 k = g() % levels, u = g() % 128, v = g() % 128;
            const u32 want = download(GS_PSMCT32, tbp(k), 2, u, v, 1, 1)[0];
            gs_write_reg(GS_TEX0_1, gs_tex0(tbp(k), 2, GS_PSMCT32, 7, 7, 1, GS_TFX_DECAL));
            tex_sprite(20, 20, 21, 21, u, v, u + 1, v + 1);
            sampled.insert(k);
            gs_texture_cache_trim();
            ASSERT_EQ(gs_texture_cache_held(), sampled.size() * level_bytes)
                << threads << " threads, page " << page;
            ASSERT_EQ(download(GS_PSMCT32, 0, frame_width / 64, 20, 20, 1, 1)[0], want)
                << threads << " threads, page " << page << ", queued across the trim";
        }
        // A sample still queued from two pages back, its level let go now.
        gs_texture_cache_trim();
        const u32 want = download(GS_PSMCT32, tbp(0), 2, 5, 6, 1, 1)[0];
        gs_write_reg(GS_TEX0_1, gs_tex0(tbp(0), 2, GS_PSMCT32, 7, 7, 1, GS_TFX_DECAL));
        tex_sprite(600, 400, 601, 401, 5, 6, 6, 7);
        gs_texture_cache_trim();
        gs_write_reg(GS_TEX0_1, gs_tex0(tbp(1), 2, GS_PSMCT32, 7, 7, 1, GS_TFX_DECAL));
        tex_sprite(600, 401, 601, 402, 5, 6, 6, 7);
        gs_texture_cache_trim();
        EXPECT_EQ(gs_texture_cache_held(), level_bytes);
        EXPECT_EQ(download(GS_PSMCT32, 0, frame_width / 64, 600, 400, 1, 1)[0], want)
            << threads << " threads";
    }
    gs_set_lazy_drawing(false);
    gs_set_draw_threads(1);
}
