#include "gs_test_util.h"

#include <gtest/gtest.h>
#include <random>

using namespace gs_fixture;

namespace {

constexpr u32 display_page = 200; // a 512-wide display buffer
constexpr u32 display_bw = 8;

u32 pixel(const gs_image& img, u32 x, u32 y) {
    const u8* p = &img.rgba[(size_t(y) * img.width + x) * 4];
    return p[0] | p[1] << 8 | p[2] << 16 | u32(p[3]) << 24;
}

void fill_row(u32 y, u32 value) {
    for (u32 x = 0; x < 512; x++)
        gs_write_pixel(GS_PSMCT32, display_page * 32, display_bw, x, y, value);
}

// The display as the program sets it: both circuits on the same 512-wide
// buffer, five clocks per pixel, the second one clock right and a line down.
void game_display(u32 alp) {
    gs_priv.pmode = gs_pmode(1, 1, 1, 0, 0, alp);
    gs_priv.smode2 = 1;
    gs_priv.dispfb1 = gs_priv.dispfb2 = gs_dispfb(display_page, display_bw, GS_PSMCT32, 0, 0);
    gs_priv.display1 = u64(447) << 44 | u64(2559) << 32 | 0x0203227c;
    gs_priv.display2 = u64(447) << 44 | u64(2559) << 32 | 0x0203327d;
}

TEST(GsDisplay, OneCircuitShowsItsBuffer) {
    gs_reset();
    gs_write_pixel(GS_PSMCT32, display_page * 32, display_bw, 10, 20, 0x80112233);
    gs_write_pixel(GS_PSMCT32, display_page * 32, display_bw, 40, 6, 0x80445566);
    gs_priv.pmode = gs_pmode(1, 0, 1, 0, 0, 255);
    // Show from buffer (30, 5), 512 x 448 pixels.
    gs_priv.dispfb1 = gs_dispfb(display_page, display_bw, GS_PSMCT32, 30, 5);
    gs_priv.display1 = gs_display(636, 50, 4, 0, 2559, 447);
    gs_image img;
    gs_read_display(&img);
    ASSERT_EQ(img.width, 512u);
    ASSERT_EQ(img.height, 448u);
    EXPECT_EQ(pixel(img, 10, 1), 0xff445566u);
    EXPECT_EQ(pixel(img, 0, 0), 0xff000000u);
}

// Every pixel of a noisy buffer read out as stored, from buffer columns on
// and off the 8-pixel block grid and over widths that end inside a block.
TEST(GsDisplay, OneCircuitReadsEveryPixelWhereverItStarts) {
    std::mt19937 rng(18);
    const u32 starts[][2] = {{0, 0}, {8, 3}, {16, 32}, {2, 1}, {5, 7}, {56, 31}};
    for (const auto& [dbx, dby] : starts) {
        for (u32 width : {512u, 509u, 13u}) {
            gs_reset();
            for (u32 y = dby; y < dby + 40; y++)
                for (u32 x = dbx; x < dbx + width; x++)
                    gs_write_pixel(GS_PSMCT32, display_page * 32, display_bw, x, y, u32(rng()));
            gs_priv.pmode = gs_pmode(1, 0, 1, 0, 0, 255);
            gs_priv.dispfb1 = gs_dispfb(display_page, display_bw, GS_PSMCT32, dbx, dby);
            gs_priv.display1 = gs_display(636, 50, 4, 0, width * 5 - 1, 39);
            gs_image img;
            gs_read_display(&img);
            ASSERT_EQ(img.width, width);
            ASSERT_EQ(img.height, 40u);
            for (u32 y = 0; y < 40; y++)
                for (u32 x = 0; x < width; x++) {
                    const u32 stored =
                        gs_read_pixel(GS_PSMCT32, display_page * 32, display_bw, dbx + x, dby + y);
                    ASSERT_EQ(pixel(img, x, y), (stored & 0xffffff) | 0xff000000u)
                        << "start " << dbx << ", " << dby << " width " << width << " at " << x
                        << ", " << y;
                }
        }
    }
}

TEST(GsDisplay, TwoCircuitsMixNeighbouringLines) {
    gs_reset();
    fill_row(10, 0x80ffffff);
    game_display(0x80);
    gs_image img;
    gs_read_display(&img);
    ASSERT_EQ(img.width, 512u);
    ASSERT_EQ(img.height, 448u);
    // Line 10 is half its own white and half line 9's black, line 11 the reverse.
    EXPECT_EQ(pixel(img, 100, 10), 0xff808080u);
    EXPECT_EQ(pixel(img, 100, 11), 0xff7f7f7fu);
    EXPECT_EQ(pixel(img, 100, 12), 0xff000000u);
    // With ALP 0xff the first circuit alone is seen.
    game_display(0xff);
    gs_read_display(&img);
    EXPECT_EQ(pixel(img, 100, 10), 0xffffffffu);
    EXPECT_EQ(pixel(img, 100, 11), 0xff000000u);
    // Nothing enabled: no picture.
    gs_priv.pmode = 0;
    gs_read_display(&img);
    EXPECT_EQ(img.width, 0u);
}

TEST(GsDisplay, SixteenBitBufferAndBackground) {
    gs_reset();
    gs_write_pixel(GS_PSMCT16, 0, 4, 1, 0, 0x801f);
    gs_priv.pmode = gs_pmode(1, 0, 1, 0, 1, 0x80);
    gs_priv.bgcolor = 0x0000ff;
    gs_priv.dispfb1 = gs_dispfb(0, 4, GS_PSMCT16, 0, 0);
    gs_priv.display1 = gs_display(0, 0, 0, 0, 255, 15); // one clock per pixel
    gs_image img;
    gs_read_display(&img);
    ASSERT_EQ(img.width, 256u);
    // 0xf8 red mixed half and half with the red background.
    EXPECT_EQ(pixel(img, 1, 0), 0xff0000fbu);
}

TEST(GsDisplay, BufferAsRgba) {
    gs_reset();
    gs_write_pixel(GS_PSMCT24, 0, 1, 2, 3, 0x123456);
    gs_write_pixel(GS_PSMCT16, 64, 1, 0, 0, 0x801f);
    gs_image img;
    gs_read_buffer(GS_PSMCT24, 0, 1, 2, 3, 1, 1, &img);
    EXPECT_EQ(img.rgba, (std::vector<u8>{0x56, 0x34, 0x12, 0x80}));
    gs_read_buffer(GS_PSMCT16, 64, 1, 0, 0, 1, 1, &img);
    EXPECT_EQ(img.rgba, (std::vector<u8>{0xf8, 0, 0, 0x80}));
}

// The feedback write copies what read circuit 2 shows into a buffer, as the
// program's loading indicator does.
TEST(GsDisplay, FeedbackWriteCopiesTheSecondCircuit) {
    gs_reset();
    const u32 strip_bp = display_page * 32 + 4096;
    for (u32 y = 16; y < 48; y++)
        for (u32 x = 0; x < 256; x++)
            gs_write_pixel(GS_PSMCT16, strip_bp, 4, x, y, x < 32 ? 0x801f : 0x83e0);
    game_display(0xff);
    gs_priv.pmode = 0xff27;
    gs_priv.display2 = 0x0003f9ff0203227cull;
    gs_priv.dispfb2 = gs_dispfb(strip_bp / 32, 4, GS_PSMCT16, 0, 16);
    gs_priv.extdata = 0xf01f0201927cull;
    gs_priv.extbuf = gs_extbuf(display_page * 32, display_bw, 1, 0, 0, 0, 461, 448);
    gs_priv.extwrite = 1;
    gs_priv_vblank();
    const u32 bp = display_page * 32;
    EXPECT_EQ(gs_read_pixel(GS_PSMCT32, bp, display_bw, 461, 448), 0x800000f8u);
    EXPECT_EQ(gs_read_pixel(GS_PSMCT32, bp, display_bw, 461 + 31, 448 + 31), 0x800000f8u);
    EXPECT_EQ(gs_read_pixel(GS_PSMCT32, bp, display_bw, 461 + 32, 448), 0u);
    EXPECT_EQ(gs_read_pixel(GS_PSMCT32, bp, display_bw, 461, 448 + 32), 0u);
}

} // namespace
