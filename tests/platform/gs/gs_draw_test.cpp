/*
 * Draws small primitives by writing registers, then reads the pixels and depths back and compares
 * them with values worked out by hand from the drawing rules. The fixture prepares a frame before
 * each test, and register state then builds up within a test, so the order of writes matters: a
 * test, blend or mask set for one sprite still holds for the next unless it is written again or
 * the frame is set up anew. The last test draws nothing. It compares the decoded state in gs_env
 * after a set-up that may reuse earlier work with the state after one forced to decode the
 * registers again.
 */
#include "gs_test_util.h"
#include "platform/gs/gs_draw.h"
#include "platform/gs/gs_memory.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <random>
#include <vector>

using namespace gs_fixture;

namespace {

// Packs a pixel as a 32-bit frame stores it, red in the lowest byte and alpha in the highest.
// Channels are not masked, so each must be at most 255 or it spills into the next one.
constexpr u32 rgb(u32 r, u32 g, u32 b, u32 a = 0x80) { return r | g << 8 | b << 16 | a << 24; }

// Shared ground for the drawing tests: a new frame for each one, and helpers that send vertices
// with an explicit depth, which the plain sprite helper does not take.
class GsDraw : public ::testing::Test {
  protected:
    void SetUp() override { setup_frame(); }
    // Reads through the 24-bit depth format at a width of 10 (640 pixels), so it suits only tests
    // that keep the depth buffer in that format.
    static u32 z_at(u32 x, u32 y) { return gs_read_pixel(GS_PSMZ24, zbuf_page * 32, 10, x, y); }
    // The colour has to go first: the XYZ2 write is what takes the vertex in, with whatever RGBAQ
    // holds at that moment.
    static void vertex(double x, double y, u32 z, u64 rgbaq) {
        gs_write_reg(GS_RGBAQ, rgbaq);
        gs_write_reg(GS_XYZ2, gs_xyz2(px(x), px(y), z));
    }
    // PRIM is written with no attribute bits, so these sprites are neither blended nor textured
    // nor fogged. Writing it also drops any half-collected vertices, and both corners carry the
    // same depth.
    static void zsprite(double x0, double y0, double x1, double y1, u32 z, u64 rgbaq) {
        gs_write_reg(GS_PRIM, GS_PRIM_SPRITE);
        vertex(x0, y0, z, rgbaq);
        vertex(x1, y1, z, rgbaq);
    }
};

TEST_F(GsDraw, FlatSpriteCoversItsRectangleByTheTopLeftRule) {
    // Edges at 10.5 and 20 across, 20 and 30.5 down: columns 11..19, rows 20..30.
    sprite(10.5, 20, 20, 30.5, gs_rgbaq(200, 100, 50, 0x80));
    // The scan goes past the rectangle on all four sides, so a row or column too many fails as
    // surely as one too few.
    for (u32 y = 18; y < 33; y++)
        for (u32 x = 9; x < 22; x++) {
            // A pixel belongs to the sprite when its coordinate is at or past the left or top edge
            // and short of the right or bottom one: 10.5 starts at column 11, 20 ends at column
            // 19, and 30.5 still takes row 30.
            bool inside = x >= 11 && x <= 19 && y >= 20 && y <= 30;
            EXPECT_EQ(frame_pixel(x, y), inside ? rgb(200, 100, 50) : 0u) << x << "," << y;
        }
}

TEST_F(GsDraw, OffsetMovesTheWindow) {
    // The offset is subtracted from each vertex, so x = 1733 lands on column 5 and y = 1830 on row
    // 6.
    gs_write_reg(GS_XYOFFSET_1, gs_xyoffset(px(1728), px(1824)));
    sprite(1728 + 5, 1824 + 6, 1728 + 7, 1824 + 8, gs_rgbaq(1, 2, 3, 4));
    EXPECT_EQ(frame_pixel(5, 6), rgb(1, 2, 3, 4));
    EXPECT_EQ(frame_pixel(6, 7), rgb(1, 2, 3, 4));
    // The far corner falls on (7, 8), and right and bottom edges are left out, so this pixel keeps
    // the cleared value.
    EXPECT_EQ(frame_pixel(7, 8), 0u);
}

// Two triangles sharing a diagonal cover every pixel of their square once:
// additive blending counts the coverage.
TEST_F(GsDraw, SharedTriangleEdgesAreDrawnOnce) {
    // With a fixed factor of 128, which counts as one, the equation becomes source plus
    // destination, so each time a pixel is covered it gains 1.
    gs_write_reg(GS_ALPHA_1, gs_alpha(GS_BLEND_CS, GS_BLEND_ZERO, GS_BLEND_FIX, GS_BLEND_CD, 128));
    // In a strip the fourth vertex makes a second triangle with the two before it, so the shared
    // edge runs from (12.75, 3.5) to (2.25, 13).
    gs_write_reg(GS_PRIM, gs_prim(GS_PRIM_TRISTRIP, GS_PRIM_ABE));
    const u64 one = gs_rgbaq(1, 1, 1, 0x80);
    vertex(2.25, 3.5, 0, one);
    vertex(12.75, 3.5, 0, one);
    vertex(2.25, 13.0, 0, one);
    vertex(12.75, 13.0, 0, one);
    for (u32 y = 0; y < 16; y++)
        for (u32 x = 0; x < 16; x++) {
            // A 0 inside the square would be a gap along the diagonal and a 2 a pixel drawn by
            // both triangles. The edges round up as for sprites: 2.25 starts at column 3, and 13.0
            // ends at row 12.
            u32 expected = (x >= 3 && x <= 12 && y >= 4 && y <= 12) ? 1 : 0;
            EXPECT_EQ(frame_pixel(x, y) & 0xff, expected) << x << "," << y;
        }
}

TEST_F(GsDraw, GouraudReachesTheVertexColours) {
    // Red rises by one per pixel across, blue by one per pixel down.
    gs_write_reg(GS_PRIM, gs_prim(GS_PRIM_TRIANGLE, GS_PRIM_IIP));
    // The legs are 255 pixels long and the colours run from 0 to 255, so the slope is exactly one
    // and the expected colour can be read from the position: (100, 50) has red 100 and blue 50.
    // Green is equal at all three corners and must stay 50.
    vertex(0, 0, 0, gs_rgbaq(0, 50, 0, 0x80));
    vertex(255, 0, 0, gs_rgbaq(255, 50, 0, 0x80));
    vertex(0, 255, 0, gs_rgbaq(0, 50, 255, 0x80));
    EXPECT_EQ(frame_pixel(0, 0), rgb(0, 50, 0));
    EXPECT_EQ(frame_pixel(100, 50), rgb(100, 50, 50));
    EXPECT_EQ(frame_pixel(200, 10), rgb(200, 50, 10));
    // Row 254 is the last one checked because the vertex at row 255 lies on the end of the
    // triangle, which is not drawn.
    EXPECT_EQ(frame_pixel(0, 254), rgb(0, 50, 254));
    // Flat shading takes the last vertex's colour.
    gs_write_reg(GS_PRIM, gs_prim(GS_PRIM_TRIANGLE, 0));
    vertex(300, 0, 0, gs_rgbaq(1, 1, 1, 1));
    vertex(340, 0, 0, gs_rgbaq(2, 2, 2, 2));
    vertex(300, 40, 0, gs_rgbaq(9, 8, 7, 6));
    EXPECT_EQ(frame_pixel(310, 10), rgb(9, 8, 7, 6));
}

TEST_F(GsDraw, BlendEquationWithKnownColours) {
    sprite(0, 0, 4, 4, gs_rgbaq(100, 100, 100, 0x80));
    gs_write_reg(GS_ALPHA_1, gs_alpha(GS_BLEND_CS, GS_BLEND_CD, GS_BLEND_AS, GS_BLEND_CD, 0));
    // Blue gives (255 - 100) x 64 >> 7 = 77, the half dropped, and 77 + 100 = 177. Alpha is not
    // blended: the source's 64 is stored as it is.
    sprite(0, 0, 4, 4, gs_rgbaq(200, 20, 255, 64), GS_PRIM_ABE);
    // (200 - 100) x 64 >> 7 + 100 = 150; (20 - 100) x 64 >> 7 + 100 = 60.
    EXPECT_EQ(frame_pixel(1, 1), rgb(150, 60, 177, 64));
    // Without colour clamping the sum wraps.
    gs_write_reg(GS_COLCLAMP, 0);
    gs_write_reg(GS_ALPHA_1, gs_alpha(GS_BLEND_CS, GS_BLEND_ZERO, GS_BLEND_FIX, GS_BLEND_CD, 128));
    sprite(0, 0, 4, 4, gs_rgbaq(200, 0, 0, 0x80), GS_PRIM_ABE);
    // Red is still 150 from the sprite before, and 150 + 200 = 350 wraps to 94, where clamping
    // would give 255.
    EXPECT_EQ(frame_pixel(1, 1) & 0xff, (150u + 200u) & 0xff);
    // PABE skips blending where the source alpha's top bit is clear.
    gs_write_reg(GS_PABE, 1);
    // Alpha 0x7f is the largest with its top bit clear. The additive equation is still set, so a
    // blended pixel would show a sum instead of plain 7.
    sprite(0, 0, 4, 4, gs_rgbaq(7, 7, 7, 0x7f), GS_PRIM_ABE);
    EXPECT_EQ(frame_pixel(1, 1), rgb(7, 7, 7, 0x7f));
    // FBA sets the stored alpha's top bit.
    gs_write_reg(GS_FBA_1, 1);
    // 0x10 with the top bit set is 0x90. The sprite is drawn without blending, so the bit does not
    // depend on it.
    sprite(0, 0, 4, 4, gs_rgbaq(7, 7, 7, 0x10));
    EXPECT_EQ(frame_pixel(1, 1), rgb(7, 7, 7, 0x90));
}

TEST_F(GsDraw, AlphaTestFailModes) {
    // The three flags say which parts of a pixel that fails the alpha test are still written under
    // the given mode.
    struct row {
        u32 afail;
        bool colour, alpha, depth;
    };
    const row rows[] = {{GS_AFAIL_KEEP, false, false, false},
                        {GS_AFAIL_FB_ONLY, true, true, false},
                        {GS_AFAIL_ZB_ONLY, false, false, true},
                        {GS_AFAIL_RGB_ONLY, true, false, false}};
    for (const row& r : rows) {
        setup_frame();
        // This sprite must come before the test register is written: its alpha of 4 would fail the
        // test, and there would be no known colour and depth to compare with.
        zsprite(0, 0, 4, 4, 100, gs_rgbaq(1, 2, 3, 4));
        gs_write_reg(GS_TEST_1, gs_test(1, GS_ATST_GREATER, 0x40, r.afail, 0, 0, 1, GS_ZTST_ALWAYS));
        zsprite(0, 0, 4, 4, 500, gs_rgbaq(10, 20, 30, 0x40)); // 0x40 > 0x40 fails
        u32 c = frame_pixel(2, 2);
        // Alpha is passed as 0 because the pixel's top byte is masked off; the helper's default of
        // 0x80 would make the two sides differ.
        EXPECT_EQ(c & 0xffffff, r.colour ? rgb(10, 20, 30, 0) : rgb(1, 2, 3, 0)) << r.afail;
        EXPECT_EQ(c >> 24, r.alpha ? 0x40u : 4u) << r.afail;
        EXPECT_EQ(z_at(2, 2), r.depth ? 500u : 100u) << r.afail;
    }
}

TEST_F(GsDraw, AlphaComparisons) {
    struct row {
        u32 atst, alpha;
        bool pass;
    };
    // The reference is 10 throughout, and alphas of 9, 10 and 11 fall below, on and above it, so a
    // comparison that is strict where it should not be, or the reverse, shows up.
    const row rows[] = {{GS_ATST_NEVER, 9, false},  {GS_ATST_ALWAYS, 9, true},
                        {GS_ATST_LESS, 9, true},    {GS_ATST_LESS, 10, false},
                        {GS_ATST_LEQUAL, 10, true}, {GS_ATST_EQUAL, 10, true},
                        {GS_ATST_EQUAL, 11, false}, {GS_ATST_GEQUAL, 10, true},
                        {GS_ATST_GEQUAL, 9, false}, {GS_ATST_GREATER, 11, true},
                        {GS_ATST_GREATER, 10, false}, {GS_ATST_NOTEQUAL, 10, false},
                        {GS_ATST_NOTEQUAL, 9, true}};
    for (const row& r : rows) {
        setup_frame();
        gs_write_reg(GS_TEST_1, gs_test(1, r.atst, 10, GS_AFAIL_KEEP, 0, 0, 1, GS_ZTST_ALWAYS));
        sprite(0, 0, 1, 1, gs_rgbaq(5, 5, 5, r.alpha));
        // Passing is read from the pixel being non-zero. That works because the frame starts at
        // zero and a failing pixel is kept, while the sprite's colour is 5 in each channel even
        // where its alpha is small.
        EXPECT_EQ(frame_pixel(0, 0) != 0, r.pass) << r.atst << " " << r.alpha;
    }
}

TEST_F(GsDraw, DestinationAlphaTest) {
    // Two neighbouring pixels get alphas that differ in the top bit, the one the destination test
    // looks at; the later sprite covers both.
    sprite(0, 0, 1, 1, gs_rgbaq(1, 1, 1, 0x80));
    sprite(1, 0, 2, 1, gs_rgbaq(1, 1, 1, 0x00));
    gs_write_reg(GS_TEST_1, gs_test(0, 0, 0, 0, 1, 1, 1, GS_ZTST_ALWAYS)); // pass where bit set
    sprite(0, 0, 2, 1, gs_rgbaq(9, 9, 9, 0x80));
    EXPECT_EQ(frame_pixel(0, 0), rgb(9, 9, 9));
    EXPECT_EQ(frame_pixel(1, 0), rgb(1, 1, 1, 0));
}

TEST_F(GsDraw, GreaterOrEqualDepthWithTwentyFourBitZ) {
    zsprite(0, 0, 4, 4, 1000, gs_rgbaq(1, 1, 1, 1));
    gs_write_reg(GS_TEST_1, gs_test(0, 0, 0, 0, 0, 0, 1, GS_ZTST_GEQUAL));
    // 999 is behind the stored 1000 and fails; the next sprite at exactly 1000 must pass, which
    // separates GEQUAL from GREATER.
    zsprite(0, 0, 4, 4, 999, gs_rgbaq(2, 2, 2, 2));
    EXPECT_EQ(frame_pixel(0, 0), rgb(1, 1, 1, 1));
    zsprite(0, 0, 4, 4, 1000, gs_rgbaq(3, 3, 3, 3));
    EXPECT_EQ(frame_pixel(0, 0), rgb(3, 3, 3, 3));
    // Depth above 24 bits is held at the largest value the buffer keeps.
    zsprite(0, 0, 4, 4, 0x1234567, gs_rgbaq(4, 4, 4, 4));
    // The depth is clamped, not cut: dropping the top bits of 0x1234567 would leave 0x234567.
    EXPECT_EQ(z_at(0, 0), 0xffffffu);
    gs_write_reg(GS_TEST_1, gs_test(0, 0, 0, 0, 0, 0, 1, GS_ZTST_GREATER));
    // Equal to the clamped depth and so not greater. The sprite would pass if the buffer held
    // anything smaller.
    zsprite(0, 0, 4, 4, 0xffffff, gs_rgbaq(5, 5, 5, 5));
    EXPECT_EQ(frame_pixel(0, 0), rgb(4, 4, 4, 4));
    // A depth mask keeps the buffer.
    gs_write_reg(GS_ZBUF_1, gs_zbuf(zbuf_page, GS_PSMZ24, 1));
    gs_write_reg(GS_TEST_1, gs_test(0, 0, 0, 0, 0, 0, 1, GS_ZTST_ALWAYS));
    // The test always passes here, so the colour changes to 6 while a depth of 7 would show at
    // once if the mask were ignored.
    zsprite(0, 0, 4, 4, 7, gs_rgbaq(6, 6, 6, 6));
    EXPECT_EQ(z_at(0, 0), 0xffffffu);
    EXPECT_EQ(frame_pixel(0, 0), rgb(6, 6, 6, 6));
}

TEST_F(GsDraw, FogAtItsTwoEnds) {
    gs_write_reg(GS_FOGCOL, gs_fogcol(40, 80, 120));
    gs_write_reg(GS_PRIM, gs_prim(GS_PRIM_SPRITE, GS_PRIM_FGE));
    gs_write_reg(GS_RGBAQ, gs_rgbaq(200, 100, 0, 0x33));
    gs_write_reg(GS_XYZF2, gs_xyzf2(0, 0, 0, 255));
    gs_write_reg(GS_XYZF2, gs_xyzf2(px(2), px(1), 0, 255));
    // F = 255 keeps the colour (scaled by 255 / 256), F = 0 gives the fog colour.
    EXPECT_EQ(frame_pixel(0, 0), rgb(199, 99, 0, 0x33));
    // No new PRIM is needed: a sprite is complete after two vertices, and the next two start
    // another with the same attributes and colour. At F = 0 the fog colour is scaled by 255 / 256
    // too, so 40 becomes 39, and alpha keeps its 0x33.
    gs_write_reg(GS_XYZF2, gs_xyzf2(0, 0, 0, 0));
    gs_write_reg(GS_XYZF2, gs_xyzf2(px(2), px(1), 0, 0));
    EXPECT_EQ(frame_pixel(0, 0), rgb(39, 79, 119, 0x33));
}

TEST_F(GsDraw, ScissorAndWriteMask) {
    // Both ends of the scissor are included, so ten columns (10 to 19) and five rows (5 to 9) are
    // left of the 64 x 64 sprite.
    gs_write_reg(GS_SCISSOR_1, gs_scissor(10, 19, 5, 9));
    sprite(0, 0, 64, 64, gs_rgbaq(255, 255, 255, 255));
    for (u32 y = 3; y < 12; y++)
        for (u32 x = 8; x < 22; x++)
            EXPECT_EQ(frame_pixel(x, y) != 0, x >= 10 && x <= 19 && y >= 5 && y <= 9);
    // Set bits in the mask protect the frame's bits. Green and alpha therefore keep 0xff from the
    // white sprite, and only red and blue take the new values.
    gs_write_reg(GS_FRAME_1, gs_frame(0, 10, GS_PSMCT32, 0xff00ff00));
    sprite(0, 0, 64, 64, gs_rgbaq(0x11, 0x22, 0x33, 0x44));
    EXPECT_EQ(frame_pixel(12, 6), rgb(0x11, 0xff, 0x33, 0xff));
}

TEST_F(GsDraw, SixteenBitFrame) {
    setup_frame(GS_PSMCT16);
    sprite(0, 0, 2, 2, gs_rgbaq(0xf8, 0x80, 0x08, 0x80));
    // Each colour keeps its top five bits: 0xf8 gives 0x1f, 0x80 gives 0x10 and 0x08 gives 1. The
    // alpha's top bit becomes bit 15.
    EXPECT_EQ(gs_read_pixel(GS_PSMCT16, 0, 10, 1, 1), 0x1fu | 0x10u << 5 | 1u << 10 | 0x8000u);
    // Dithering adds the matrix entry before the colour loses its low bits:
    // +3 at (0, 0), -4 at (1, 0).
    gs_write_reg(GS_DTHE, 1);
    // Entries are three-bit signed numbers in four-bit fields, so 4 stands for -4.
    gs_write_reg(GS_DIMX, 0x3 | 0x4 << 4);
    sprite(0, 0, 2, 1, gs_rgbaq(0x85, 0x85, 0x85, 0));
    // 0x85 + 3 = 0x88, which keeps 0x11, while 0x85 - 4 = 0x81 keeps 0x10. Multiplying by 0x421
    // repeats the five-bit value in all three channels.
    EXPECT_EQ(gs_read_pixel(GS_PSMCT16, 0, 10, 0, 0), 0x11u * 0x421u);
    EXPECT_EQ(gs_read_pixel(GS_PSMCT16, 0, 10, 1, 0), 0x10u * 0x421u);
}

TEST_F(GsDraw, LinesAndPoints) {
    gs_write_reg(GS_PRIM, GS_PRIM_LINE);
    vertex(2, 5, 0, gs_rgbaq(9, 9, 9, 9));
    vertex(7, 5, 0, gs_rgbaq(9, 9, 9, 9));
    // The line's end point is left out, so columns 2 to 6 are drawn and column 7 is not.
    for (u32 x = 0; x < 10; x++) EXPECT_EQ(frame_pixel(x, 5) != 0, x >= 2 && x < 7) << x;
    gs_write_reg(GS_PRIM, GS_PRIM_POINT);
    vertex(20, 30, 0, gs_rgbaq(1, 2, 3, 4));
    EXPECT_EQ(frame_pixel(20, 30), rgb(1, 2, 3, 4));
    // A diagonal line strip: one pixel per column, the shared end drawn once.
    setup_frame();
    gs_write_reg(GS_ALPHA_1, gs_alpha(GS_BLEND_CS, GS_BLEND_ZERO, GS_BLEND_FIX, GS_BLEND_CD, 128));
    gs_write_reg(GS_PRIM, gs_prim(GS_PRIM_LINESTRIP, GS_PRIM_ABE));
    vertex(0, 0, 0, gs_rgbaq(1, 1, 1, 1));
    vertex(4, 4, 0, gs_rgbaq(1, 1, 1, 1));
    vertex(8, 8, 0, gs_rgbaq(1, 1, 1, 1));
    // Pixel (4, 4) ends the first segment and starts the second. Blending adds, so it would read 2
    // if both drew it and 0 if neither did.
    for (u32 i = 0; i < 8; i++) EXPECT_EQ(frame_pixel(i, i) & 0xff, 1u) << i;
    EXPECT_EQ(frame_pixel(8, 8), 0u);
}

// A picture of one colour but for a single pixel, then a sprite of exactly
// that colour over it: whatever the picture's blocks were recorded as, every
// pixel must come out the sprite's colour. The odd pixel is put on each row
// of a block row pair, and at a block's corners.
TEST_F(GsDraw, AFillOverAPictureOfItsOwnColourButOnePixelCoversThatPixel) {
    // The default alpha of 0x80 matters: the sprite below uses the same, so the picture's words
    // and the sprite's are equal in all 32 bits.
    const u32 colour = rgb(30, 20, 10);
    struct spot {
        u32 x, y;
    };
    for (const spot odd : {spot{3, 0}, spot{3, 1}, spot{0, 6}, spot{5, 7}, spot{7, 7}, spot{60, 31},
                           spot{17, 9}}) {
        // Each position starts from a new frame, so that nothing kept about the blocks from the
        // position before can hide a missed pixel.
        setup_frame();
        std::vector<u32> picture(64 * 32, colour);
        picture[odd.y * 64 + odd.x] = rgb(200, 200, 200);
        upload(GS_PSMCT32, 0, frame_width / 64, 0, 0, 64, 32, picture);
        sprite(0, 0, 64, 32, gs_rgbaq(30, 20, 10, 0x80));
        for (u32 y = 0; y < 32; y++)
            for (u32 x = 0; x < 64; x++)
                ASSERT_EQ(frame_pixel(x, y), colour)
                    << "odd pixel at " << odd.x << "," << odd.y << ": pixel " << x << "," << y;
    }
}

} // namespace

namespace {

// Everything the set-up decodes from the registers (the texture is set up
// afresh for every primitive, so it is left out).
std::vector<u64> decoded_env() {
    // Flattens the state into one list, so that two set-ups can be compared with a single
    // equality. A decoded field added to gs_draw_env has to be added here too, or a stale value in
    // it goes unnoticed.
    const gs_draw_env& e = gs_env;
    // The format tables are compared by address. That serves within one run, where the same format
    // gives the same table, but the numbers mean nothing between runs.
    std::vector<u64> v = {u64(reinterpret_cast<uintptr_t>(e.fpsm)),
                          e.fpsm_code,
                          e.fbp_blocks,
                          e.fppr,
                          e.fbmsk,
                          u64(reinterpret_cast<uintptr_t>(e.zpsm)),
                          e.zbp_blocks,
                          e.zppr,
                          e.zmax,
                          e.ztest,
                          e.zwrite,
                          e.ztst,
                          e.ate,
                          e.atst,
                          e.aref,
                          e.afail,
                          e.date,
                          e.datm,
                          e.abe,
                          e.pabe,
                          e.colclamp,
                          e.dither,
                          e.blend_a,
                          e.blend_b,
                          e.blend_c,
                          e.blend_d,
                          e.blend_fix,
                          e.fba,
                          e.tme,
                          e.fge,
                          e.iip,
                          e.fst,
                          e.fogcol,
                          u64(e.sx0),
                          u64(e.sx1),
                          u64(e.sy0),
                          u64(e.sy1)};
    for (const auto& row : e.dimx)
        for (s8 d : row)
            v.push_back(u64(d));
    return v;
}

// A set-up under registers seen just before keeps what they gave; it must
// leave the same state as a set-up that decodes them afresh, over random
// sequences in which a few registers change at a time (or none), and after a
// sprite has turned the shading mode off.
TEST_F(GsDraw, RepeatedSetUpsMatchAFreshDecode) {
    // The seed is fixed, so the step number in a failure message leads back to the same sequence
    // of writes.
    std::mt19937_64 rng(37);
    // A register and the values it may be given. With so few values per register, writes often
    // repeat what is already there, which is the case a kept set-up relies on.
    struct reg_choice {
        u8 reg;
        std::vector<u64> values;
    };
    const u64 frame32 = gs_frame(0, 10, GS_PSMCT32, 0);
    // Among the values are a scissor whose right edge (5) lies left of its left edge (10), leaving
    // no pixels, a PRIM that selects the second context's registers, and PRMODECONT at 0, which
    // takes the attributes from PRMODE instead of PRIM.
    const std::vector<reg_choice> regs = {
        {GS_FRAME_1,
         {frame32, gs_frame(0, 10, GS_PSMCT16, 0), gs_frame(0, 10, GS_PSMCT24, 0xff),
          gs_frame(0, 10, GS_PSMT8, 0), frame32 | u64(0x3f) << 24}},
        {GS_FRAME_2, {frame32, gs_frame(40, 5, GS_PSMCT16S, 0x8000)}},
        {GS_ZBUF_1, {gs_zbuf(zbuf_page, GS_PSMZ24, false), gs_zbuf(zbuf_page, GS_PSMZ16, true)}},
        {GS_ZBUF_2, {gs_zbuf(zbuf_page, GS_PSMZ32, false)}},
        {GS_TEST_1, {0, 0x3001d, 0x5000b, 0xcb03, 0x7f0fa}},
        {GS_TEST_2, {0x50000}},
        {GS_ALPHA_1, {0, gs_alpha(GS_BLEND_CS, GS_BLEND_CD, GS_BLEND_AS, GS_BLEND_CD, 0x40)}},
        {GS_ALPHA_2, {0x80000000a4}},
        {GS_FBA_1, {0, 1}},
        {GS_SCISSOR_1, {gs_scissor(0, 639, 0, 447), gs_scissor(10, 5, 0, 447)}},
        {GS_SCISSOR_2, {gs_scissor(3, 30, 4, 40)}},
        {GS_PABE, {0, 1}},
        {GS_COLCLAMP, {0, 1}},
        {GS_DTHE, {0, 1}},
        {GS_DIMX, {0, 0x1234567812345678, 0xfedcba9876543210}},
        {GS_FOGCOL, {0, 0x123456, 0xff00ff00}},
        {GS_PRMODECONT, {0, 1}},
        {GS_PRMODE, {0, 0x7f8, 0x208}},
        {GS_PRIM, {GS_PRIM_TRIANGLE, gs_prim(GS_PRIM_TRIANGLE, GS_PRIM_IIP | GS_PRIM_ABE),
                   gs_prim(GS_PRIM_TRISTRIP, GS_PRIM_FGE | GS_PRIM_FST | GS_PRIM_CTXT)}},
    };
    for (int step = 0; step < 3000; ++step) {
        // Zero, one or two writes a step. With none, the set-up meets exactly the registers it saw
        // last.
        for (u32 k = rng() % 3; k > 0; --k) {
            const reg_choice& r = regs[rng() % regs.size()];
            gs_write_reg(r.reg, r.values[rng() % r.values.size()]);
        }
        if (rng() % 4 == 0) gs_env.iip = false; // as a sprite leaves it
        const bool kept = gs_env_setup();
        // The copy must be taken now, since the two set-ups that follow overwrite gs_env.
        const std::vector<u64> after_kept = decoded_env();
        // Any other fog colour makes the next set-up decode everything.
        const u64 fogcol = gs_read_reg(GS_FOGCOL);
        // Flipping one bit guarantees a value different from the current one, whatever it is.
        // Writing the old value back changes the register a second time, so the set-up after it
        // also decodes afresh, now under the step's own registers, and the next step starts from
        // them unchanged.
        gs_write_reg(GS_FOGCOL, fogcol ^ 1);
        gs_env_setup();
        gs_write_reg(GS_FOGCOL, fogcol);
        const bool fresh = gs_env_setup();
        // The result has to agree as well as the state: a kept set-up must repeat the answer a
        // full decode gives.
        ASSERT_EQ(kept, fresh) << "step " << step;
        // The fields are compared only when the set-up returned true; after false, only the
        // matching result is required.
        if (fresh) {
            ASSERT_EQ(after_kept, decoded_env()) << "step " << step;
        }
    }
}

} // namespace
