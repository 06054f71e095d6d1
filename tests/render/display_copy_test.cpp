// The swap: the drawn 640 x 448 frame scaled into the 512 x 512 display
// buffer, the access indicator, the overlay and the start-up picture.
#include "display_fixture.h"
#include "platform/gs/gs_memory.h"
#include "render/startup_picture.h"
#include "support/gif_capture.h"

namespace {

using test_support::gif_capture;

// Eight vertical bands of 80 pixels, a different colour above and below
// the middle line.
u32 band_colour(u32 band, bool lower) {
    return (band * 30 + 10) | (lower ? 0xc0u : 0x40u) << 8 | (200 - band * 20) << 16;
}

TEST_F(DisplayTest, SwapScalesTheDrawnFrameIntoTheDisplayBuffer) {
    for (u32 y = 0; y < 448; ++y) {
        for (u32 x = 0; x < 640; ++x)
            gs_write_pixel(GS_PSMCT32, gx->fb_base[0], 10, x, y,
                           band_colour(x / 80, y >= 224) | 0x80u << 24);
    }
    gs_mark_rect(GS_PSMCT32, gx->fb_base[0], 10, 0, 0, 640, 448);
    GsSetDisplayRegs();
    GsFrameSwap();
    const gs_image shown = display_buffer();
    // Each eighth of the frame becomes a 64-pixel strip; 448 lines become 512.
    for (u32 band = 0; band < 8; ++band) {
        for (u32 x : {band * 64 + 8, band * 64 + 32, band * 64 + 56}) {
            EXPECT_EQ(rgb(shown, x, 40), band_colour(band, false)) << "x " << x;
            EXPECT_EQ(rgb(shown, x, 240), band_colour(band, false)) << "x " << x;
            EXPECT_EQ(rgb(shown, x, 270), band_colour(band, true)) << "x " << x;
            EXPECT_EQ(rgb(shown, x, 500), band_colour(band, true)) << "x " << x;
        }
    }
    // The frame's drawing environment is back and the frame is untouched.
    EXPECT_EQ(gs_read_reg(GS_FRAME_1), gs_frame(gx->drawn_base / 32, 10, 0));
    EXPECT_EQ(gs_read_reg(GS_SCISSOR_1), gs_scissor(0, 639, 0, 447));
    EXPECT_EQ(rgb(drawn_frame(), 600, 300), band_colour(7, true));
    // Both circuits show the display buffer, one line apart, mixed half and half.
    EXPECT_EQ(gs_priv.pmode, 0x8027u);
    gs_image picture;
    gs_read_display(&picture);
    ASSERT_EQ(picture.width, 512u);
    ASSERT_EQ(picture.height, 512u);
    EXPECT_EQ(rgb(picture, 32, 40), band_colour(0, false));
}

// A white frame on a TV: the second circuit starts one line lower, so above
// its first line the first circuit's top line is mixed half and half with
// the background colour (black), as the merge circuit does on the console.
// Every other line is two white lines mixed, and stays white.
TEST_F(DisplayTest, TopLineOfAWhiteFrameIsHalfBackground) {
    for (u32 y = 0; y < 448; ++y)
        for (u32 x = 0; x < 640; ++x)
            gs_write_pixel(GS_PSMCT32, gx->fb_base[0], 10, x, y, ~0u);
    gs_mark_rect(GS_PSMCT32, gx->fb_base[0], 10, 0, 0, 640, 448);
    GsSetDisplayRegs();
    GsFrameSwap();
    EXPECT_EQ(gs_priv.bgcolor & 0xffffff, 0u);
    gs_image picture;
    gs_read_display(&picture);
    ASSERT_EQ(picture.height, 512u);
    for (u32 x : {0u, 256u, 511u}) {
        EXPECT_EQ(rgb(picture, x, 0), 0x808080u) << x;
        EXPECT_EQ(rgb(picture, x, 1), 0xffffffu) << x;
        EXPECT_EQ(rgb(picture, x, 511), 0xffffffu) << x;
    }
}

struct icon_case {
    u32 retraces;
    u32 frame;
};

class AccessIcon : public DisplayTest, public testing::WithParamInterface<icon_case> {};

TEST_P(AccessIcon, ShowsOneFrameEveryEightRetraces) {
    gx->retrace_count = GetParam().retraces;
    GsDrawAccessIcon(100, 200);
    gif_capture cap;
    gs_indicator_swap_write();
    const f32 f = f32(GetParam().frame);
    EXPECT_EQ(cap.values_of(GS_ST, 3),
              (std::vector<u64>{gs_st(f / 8, 0.25f), gs_st((f + 1) / 8, 0.75f)}));
    const u32 x = (2048 + 80 - 256) * 16, y = (2048 + 200 - 256) * 16;
    EXPECT_EQ(cap.values_of(GS_XYZ2, 3),
              (std::vector<u64>{gs_xyz2(x, y, 0xffffff00), gs_xyz2(x + 512, y + 512, 0xffffff00)}));
    // Asked for once, drawn once.
    cap.writes.clear();
    gs_indicator_swap_write();
    EXPECT_TRUE(cap.writes.empty());
}

INSTANTIATE_TEST_SUITE_P(RetraceCounts, AccessIcon,
                         testing::Values(icon_case{64, 0}, icon_case{72, 1}, icon_case{120, 7}));

// The strip's first dot (frame 0, brightest) sits near the top of the ring.
constexpr u32 DOT_X = 15, DOT_Y = 5;
// Its colour, (255, 255, 200) through 15-bit colour.
constexpr u32 HEAD_COLOUR = 0xc8f8f8;

TEST_F(DisplayTest, IndicatorIsDrawnIntoTheDisplayBufferAtTheSwap) {
    u32 size;
    const u8* strip = gs_access_icon_strip(&size);
    GsUploadSplash(strip, size, GS_ACCESS_ICON_STRIP_NAME);
    gx->retrace_count = 0;
    GsDrawAccessIcon(100, 200);
    GsSetDisplayRegs();
    GsFrameSwap();
    const gs_image shown = display_buffer();
    EXPECT_EQ(rgb(shown, 80 + DOT_X, 200 + DOT_Y), HEAD_COLOUR);
    // The ring's centre is transparent: the copied frame shows through.
    EXPECT_EQ(rgb(shown, 80 + 16, 200 + 16), rgb(shown, 80 + 16, 200 + 40));
}

using DisplayDeathTest = DisplayTest;

TEST_F(DisplayDeathTest, ADamagedIndicatorStripStopsNamingIt) {
    u32 size;
    const u8* strip = gs_access_icon_strip(&size);
    EXPECT_EXIT(GsUploadSplash(strip, size - 10, "init/icon.rle"), testing::ExitedWithCode(1),
                "init/icon.rle: the access indicator's picture is damaged");
}

TEST_F(DisplayTest, OverlayCopiesTheIndicatorAtEveryRetraceWithoutDrawing) {
    u32 size;
    const u8* strip = gs_access_icon_strip(&size);
    GsUploadSplash(strip, size, GS_ACCESS_ICON_STRIP_NAME);
    gx->retrace_count = 0;
    GsCaptureControl(1, 100, 200);
    ee_retrace_wait();
    EXPECT_EQ(gs_priv.pmode, 0xff27u);
    const gs_image shown = display_buffer();
    EXPECT_EQ(rgb(shown, 80 + DOT_X, 200 + DOT_Y), HEAD_COLOUR);
    // Off: no more feedback writes, and the next swap restores the mix.
    GsCaptureControl(0, 0, 0);
    EXPECT_EQ(gs_priv.extwrite, 0u);
    GsFrameSwap();
    EXPECT_EQ(gs_priv.pmode, 0x8027u);
}

TEST_F(DisplayTest, StartUpPictureFillsTheScreenAndLeavesTheArena) {
    GsDrawSyncBegin(); // a frame start turns the clear on, as boot's frames do
    GsDrawSyncWait();
    GsVSyncWait();
    void* lo = OSGetArenaLo();
    void* hi = OSGetArenaHi();
    startup_picture_show();
    EXPECT_EQ(OSGetArenaLo(), lo);
    EXPECT_EQ(OSGetArenaHi(), hi);
    const u8* pixels = startup_picture_pixels();
    const u32* palette = startup_picture_palette();
    const gs_image shown = display_buffer();
    // Picture and display buffer are both 512 x 512: the middle of a letter
    // cell and the middle of a sky band keep their colours.
    for (auto [x, y] : {std::pair{32u, 256u}, {10u, 20u}, {256u, 480u}, {500u, 100u}}) {
        EXPECT_EQ(rgb(shown, x, y), palette[pixels[y * 512 + x]] & 0xffffff) << x << "," << y;
    }
    EXPECT_NE(palette[pixels[256 * 512 + 32]], palette[pixels[20 * 512 + 10]]);
}

// Every pixel of the drawn frame is the picture pixel it scales from, sent
// whole, however the packet carries it.
TEST_F(DisplayTest, StartUpPictureLandsWholeInTheDrawnFrame) {
    GsDrawSyncBegin();
    const u32 base = gx->drawn_base, w = gx->fb_width, h = gx->fb_height;
    clear_screen_frame();
    GsDrawSyncWait();
    GsVSyncWait();
    GsDrawSyncBegin(); // the packet is sent as the next frame starts
    GsDrawSyncWait();
    const u8* pixels = startup_picture_pixels();
    const u32* palette = startup_picture_palette();
    u32 wrong = 0;
    for (u32 y = 0; y < h; ++y)
        for (u32 x = 0; x < w; ++x) {
            const u32 want = palette[pixels[(y * STARTUP_PICTURE_SIZE / h) * STARTUP_PICTURE_SIZE +
                                            x * STARTUP_PICTURE_SIZE / w]];
            if (gs_read_pixel(GS_PSMCT32, base, w / 64, x, y) != want && wrong++ < 5) {
                ADD_FAILURE() << x << "," << y;
            }
        }
    EXPECT_EQ(wrong, 0u);
}

} // namespace
