// Immediate-mode primitives through the whole path: writers, batches in the
// packet, the kick, VIF1, the vector-unit program and the GS.
#include "render/prim.h"
#include "screen_fixture.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace {

using test_support::gif_capture;
using PrimTest = ScreenTest;

void vertex(f32 x, f32 y, u32 rgba = 0xff0000ff) {
    prim_position3f(x, y, -0.5f);
    prim_color4u8(u8(rgba), u8(rgba >> 8), u8(rgba >> 16), u8(rgba >> 24));
}

TEST_F(PrimTest, QuadsGoOutAsOneFanPerQuad) {
    GsPrimBegin(GX_QUADS, 0, 8);
    for (u32 q = 0; q < 2; ++q) {
        const f32 x = 100 + 100 * f32(q);
        vertex(x, 50);
        vertex(x + 40, 50);
        vertex(x + 40, 90);
        vertex(x, 90);
    }
    GsPrimEnd();
    gif_capture cap;
    kick();
    EXPECT_EQ(cap.values_of(GS_PRIM, 1), (std::vector<u64>{GS_PRIM_TRIFAN, GS_PRIM_TRIFAN}));
    EXPECT_EQ(cap.values_of(GS_XYZF2, 1).size(), 8u);
    EXPECT_TRUE(cap.values_of(GS_ST, 1).empty()); // no texture coordinates: NREG 2
}

TEST_F(PrimTest, LongStripContinuesInASecondBatchWithTwoRepeatedVertices) {
    GsPrimBegin(GX_TRIANGLESTRIP, 0, 40);
    for (u32 i = 0; i < 40; ++i)
        vertex(10 + 10 * f32(i / 2), 100 + 20 * f32(i % 2));
    GsPrimEnd();
    gif_capture cap;
    kick();
    EXPECT_EQ(cap.values_of(GS_PRIM, 1), (std::vector<u64>{GS_PRIM_TRISTRIP, GS_PRIM_TRISTRIP}));
    const std::vector<u64> xy = xy_of(cap);
    ASSERT_EQ(xy.size(), 36u + 6u);
    // The second batch opens with vertices 35 and 36 of the strip.
    EXPECT_EQ(xy[36], xy[34]);
    EXPECT_EQ(xy[37], xy[35]);
    EXPECT_EQ(xy[38], screen_xy(10 + 10 * 18, 100));
}

// A disc drawn as one 40-vertex fan (centre and 39 rim points, the last on
// the first) and a 40-point line strip both run over two batches; the
// picture has no gap where the second batch starts.
TEST_F(PrimTest, LongFansAndLineStripsContinueAcrossBatches) {
    constexpr u32 rim = 39;
    constexpr f32 cx = 320, cy = 224, radius = 100;
    GsPrimBegin(GX_TRIANGLEFAN, 0, rim + 1);
    vertex(cx, cy);
    for (u32 k = 0; k < rim; ++k) {
        const f32 a = 6.2831853f * f32(k % (rim - 1)) / f32(rim - 1);
        vertex(cx + radius * std::cos(a), cy + radius * std::sin(a));
    }
    GsPrimEnd();
    // A row of 40 points 15 pixels apart.
    GsPrimBegin(GX_LINESTRIP, 0, 40);
    for (u32 i = 0; i < 40; ++i)
        vertex(20 + 15 * f32(i), 400, 0xff00ff00);
    GsPrimEnd();
    kick();
    const gs_image img = drawn_frame();
    u32 holes = 0;
    for (u32 y = 0; y < 448; ++y)
        for (u32 x = 0; x < 640; ++x) {
            const f32 dx = f32(x) + 0.5f - cx, dy = f32(y) + 0.5f - cy;
            holes +=
                dx * dx + dy * dy < 0.9f * radius * 0.9f * radius && rgb(img, x, y) != 0x0000ff;
        }
    EXPECT_EQ(holes, 0u) << "pixels of the disc left undrawn";
    u32 gaps = 0;
    for (u32 x = 20; x < 20 + 15 * 39; ++x)
        gaps += rgb(img, x, 400) != 0x00ff00;
    EXPECT_EQ(gaps, 0u) << "pixels of the line strip left undrawn";
}

TEST_F(PrimTest, PrimitivesLandOnExactPixels) {
    // A red quad from (100, 56) to (140, 112), a green horizontal line at
    // y = 200 from x = 300 to 340, and a blue point at (500, 300).
    GsPrimBegin(GX_QUADS, 0, 4);
    vertex(100, 56);
    vertex(140, 56);
    vertex(140, 112);
    vertex(100, 112);
    GsPrimEnd();
    GsPrimBegin(GX_LINES, 0, 2);
    vertex(300, 200, 0xff00ff00);
    vertex(340, 200, 0xff00ff00);
    GsPrimEnd();
    GsPrimBegin(GX_POINTS, 0, 1);
    vertex(500, 300, 0xffff0000);
    GsPrimEnd();
    kick();
    const gs_image img = drawn_frame();
    u32 red = 0, green = 0, blue = 0;
    for (u32 y = 0; y < 448; ++y) {
        for (u32 x = 0; x < 640; ++x) {
            const u32 c = rgb(img, x, y);
            red += c == 0x0000ff && x >= 100 && x < 140 && y >= 56 && y < 112;
            green += c == 0x00ff00 && y == 200 && x >= 300 && x < 340;
            blue += c == 0xff0000 && x == 500 && y == 300;
        }
    }
    EXPECT_EQ(red, 40u * 56u);
    EXPECT_EQ(green, 40u);
    EXPECT_EQ(blue, 1u);
    EXPECT_EQ(rgb(img, 99, 80), 0u);
    EXPECT_EQ(rgb(img, 140, 80), 0u);
    EXPECT_EQ(rgb(img, 340, 200), 0u); // lines leave out their last pixel
}

TEST_F(PrimTest, TexturedBatchCarriesCoordinates) {
    gx->vtx_attr_mask = 0x2a00; // position, colour, texture coordinate 0
    GsPrimBegin(GX_TRIANGLES, 0, 3);
    for (u32 i = 0; i < 3; ++i) {
        prim_position3f(100 + 50 * f32(i), 100, -0.5f);
        prim_color4u8(128, 128, 128, 128);
        prim_texcoord2f(0.5f * f32(i), 1.0f);
    }
    GsPrimEnd();
    gif_capture cap;
    kick();
    EXPECT_EQ(cap.values_of(GS_ST, 1),
              (std::vector<u64>{gs_st(0, 1), gs_st(0.5f, 1), gs_st(1, 1)}));
}

// Fixed-point attributes keep their type's extreme value for numbers out of
// its range (and 0 for NaN) instead of wrapping around.
TEST_F(PrimTest, FixedPointAttributesSaturate) {
    gx->vtx_attr_mask = 0x2a00; // position, colour, texture coordinate 0
    GXSetVtxAttrFmt(1, GX_VA_POS, 1, GX_S16, 4);
    GXSetVtxAttrFmt(1, GX_VA_TEX0, 1, GX_U8, 2);
    struct row {
        f32 in[3];
        s16 pos[3];
        f32 st[2];
        u8 tex[2];
    };
    const row rows[] = {
        {{1e6f, -1e6f, 3.5f}, {32767, -32768, 56}, {300.0f, -1.0f}, {255, 0}},
        {{1e30f, std::nanf(""), -2047.9f}, {32767, 0, -32766}, {63.75f, 1e9f}, {255, 255}},
    };
    for (const row& r : rows) {
        GsPrimBegin(GX_POINTS, 1, 1);
        prim_position3f(r.in[0], r.in[1], r.in[2]);
        prim_color4u8(1, 2, 3, 4);
        prim_texcoord2f(r.st[0], r.st[1]);
        s16 pos[3];
        u8 tex[2];
        std::memcpy(pos, gx->attr[0].write - 6, 6);
        std::memcpy(tex, gx->attr[2].write - 2, 2);
        GsPrimEnd();
        EXPECT_EQ(std::vector<s16>(pos, pos + 3), std::vector<s16>(r.pos, r.pos + 3)) << r.in[0];
        EXPECT_EQ(std::vector<u8>(tex, tex + 2), std::vector<u8>(r.tex, r.tex + 2)) << r.st[0];
    }
}

TEST_F(PrimTest, WritingPastTheAnnouncedCountStops) {
    GsPrimBegin(GX_QUADS, 0, 4);
    for (u32 i = 0; i < 4; ++i)
        vertex(0, 0);
    EXPECT_EXIT(vertex(0, 0), testing::ExitedWithCode(1),
                "prim_position3f: more than the 4 vertices announced");
    EXPECT_EXIT(
        {
            prim_color4u8(1, 2, 3, 4);
            prim_color4u8(1, 2, 3, 4);
        },
        testing::ExitedWithCode(1), "prim_color4u8: more than the 4 vertices announced");
    GsPrimEnd();
}

TEST_F(PrimTest, EndingShortOfTheAnnouncedCountStops) {
    GsPrimBegin(GX_LINES, 0, 2);
    vertex(0, 0);
    EXPECT_EXIT(GsPrimEnd(), testing::ExitedWithCode(1), "GsPrimEnd after 1 of the 2 vertices");
}

TEST_F(PrimTest, UnknownTypesAndComponentCountsStop) {
    EXPECT_EXIT(GsPrimBegin(0x88, 0, 3), testing::ExitedWithCode(1),
                "LINE 34:\nWrong primitive type!");
    GXSetVtxAttrFmt(2, GX_VA_POS, 1, GX_F32, 0);
    GXSetVtxAttrFmt(2, GX_VA_CLR0, 2, GX_RGBA8, 0);
    EXPECT_EXIT(GsPrimBegin(GX_TRIANGLES, 2, 3), testing::ExitedWithCode(1),
                "LINE 143:\nVertex component cnt error");
}

TEST(PrimBatchSize, QuadsTakeFourOthersThirtySix) {
    EXPECT_EQ(GsPrimBatchSize(GX_QUADS), 4u);
    for (u32 type :
         {GX_TRIANGLES, GX_TRIANGLESTRIP, GX_TRIANGLEFAN, GX_LINES, GX_LINESTRIP, GX_POINTS})
        EXPECT_EQ(GsPrimBatchSize(type), 36u);
}

} // namespace
