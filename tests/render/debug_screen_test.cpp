// The debug text screen drawn by the 2-D pass with a test font sheet whose
// 12 x 12 cells each hold one colour: where each layer's characters land,
// their attribute colours, layer 1 hiding layer 0 for one frame, the window
// layer's glide offset, and two-byte characters kept but not drawn.
#include "core/debug/debug_text.h"
#include "render/debug_screen.h"
#include "render/twod_fixture.h"

#include <cstdlib>

namespace {

// A 192 x 96 picture of 16 x 8 cells of 12 x 12, code c's cell one colour,
// stored as a 256 x 128 texture as the disc builder stores it.
tpl_image debug_sheet() {
    tpl_image img{.format = 6,
                  .width = 256,
                  .height = 128,
                  .picture_width = 192,
                  .picture_height = 96};
    std::vector<u32> t(256 * 128);
    for (u32 y = 0; y < 128; ++y)
        for (u32 x = 0; x < 256; ++x)
            t[y * 256 + x] = twod::cell_colour(y / 16 * 16 + x / 16);
    img.levels = {t};
    return img;
}

class DebugScreenTest : public TwoDTest {
  protected:
    void SetUp() override {
        TwoDTest::SetUp();
        saved_ = bitmap_pass_clients;
        bitmap_pass_clients.debug_screen_draw = [](const tpl_set*) { debug_window_draw(); };
        boot({{"bmp_com.tpl", twod::group_tpl(97, {{DEBUG_FONT_PICTURE, debug_sheet()},
                                                   {95, twod::flat(64, 32, twod::GREEN)},
                                                   {96, twod::flat(8, 8, twod::WHITE)}})}});
        dip_switch = DIP_DISP;
        debug_screen_enable = 1;
        window_clear_all_layers();
        window_set_color(DEBUG_COLOUR_WHITE);
        window_current_rect = {0, 0, 0, 0};
        window_current_offset_x = window_current_offset_y = 0;
    }
    void TearDown() override {
        bitmap_pass_clients = saved_;
        window_clear_all_layers();
        TwoDTest::TearDown();
    }

    static void print_at(s32 layer, s32 x, s32 y, const char* text, u8 colour = 255) {
        window_set_color(colour);
        window_set_cursor(x, y);
        window_put_text(layer, text);
    }
    // The picture's colour at the middle of cell (column, row), shifted by
    // (dx, dy) pixels and 448-lines.
    static u32 cell(const gs_image& img, s32 column, s32 row, s32 dx = 0, s32 dy = 0) {
        return rgb(img, u32(12 * column + 6 + dx), u32(12 * row + 6 + dy));
    }
    // The sheet's colour of a code, tinted by an attribute's channels.
    static u32 expected(u8 code, u8 attribute) {
        const u32 texel = twod::cell_colour(code) & 0xffffff;
        const u32 tint = debug_attr_rgba(attribute);
        u32 out = 0;
        for (u32 c = 0; c < 3; ++c) {
            const u32 t = texel >> (8 * c) & 0xff;
            const u32 a = tint >> (24 - 8 * c) & 0xff; // red is the top byte
            out |= (t * a / 255) << (8 * c);
        }
        return out;
    }
    // Full colour and full alpha are 127 of 128 on the quad path, so bright
    // channels come out a few steps darker.
    static void expect_near(u32 got, u32 want, const char* what) {
        for (u32 c = 0; c < 3; ++c) {
            const s32 g = s32(got >> (8 * c) & 0xff), w = s32(want >> (8 * c) & 0xff);
            EXPECT_LE(std::abs(g - w), 6) << what << std::hex << ": got " << got << " want "
                                          << want;
        }
    }
    bitmap_pass_client saved_;
};

TEST_F(DebugScreenTest, CharactersLandInTheirCellsInTheirAttributeColours) {
    print_at(0, 5, 2, "A", DEBUG_COLOUR_WHITE);
    print_at(0, 10, 20, "z", DEBUG_COLOUR_RED);
    print_at(1, 52, 36, "#", DEBUG_COLOUR_GREEN);
    const gs_image img = frame_2d();
    expect_near(cell(img, 5, 2), expected('A', DEBUG_COLOUR_WHITE), "A");
    expect_near(cell(img, 10, 20), expected('z', DEBUG_COLOUR_RED), "z");
    expect_near(cell(img, 52, 36), expected('#', DEBUG_COLOUR_GREEN), "#");
    // The cell is 12 x 12 on the 448-line picture: nothing past its edge.
    EXPECT_EQ(rgb(img, 12 * 5 + 12, 12 * 2 + 6), 0u);
    EXPECT_EQ(rgb(img, 12 * 5 + 6, 12 * 2 + 12), 0u);
    EXPECT_EQ(cell(img, 6, 2), 0u); // spaces draw nothing
}

TEST_F(DebugScreenTest, LayerOneHidesLayerZeroForOneFrameOnly) {
    print_at(0, 5, 2, "A");
    print_at(1, 5, 2, "B");
    const gs_image first = frame_2d();
    expect_near(cell(first, 5, 2), expected('B', 255), "frame 1");
    const gs_image second = frame_2d();
    expect_near(cell(second, 5, 2), expected('A', 255), "frame 2");
}

TEST_F(DebugScreenTest, WindowLayerGlidesInsideTheCurrentWindowAndIsClearedAfterDrawing) {
    window_current_rect = {4, 4, 6, 6};
    window_current_offset_x = 24;
    window_current_offset_y = -12;
    print_at(2, 5, 5, "Q");
    print_at(2, 20, 20, "R");
    const gs_image img = frame_2d();
    expect_near(cell(img, 5, 5, 24, -12), expected('Q', 255), "inside, shifted");
    EXPECT_EQ(cell(img, 5, 5), 0u);
    expect_near(cell(img, 20, 20), expected('R', 255), "outside, in place");
    EXPECT_EQ(debug_text_layers[2].text[5 * DEBUG_TEXT_COLUMNS + 5], 0);
    EXPECT_EQ(debug_text_layers[1].text[0], ' ');
}

TEST_F(DebugScreenTest, TwoByteCharactersAreKeptButNotDrawn) {
    print_at(0, 5, 2, "\x83\x41" "C");
    EXPECT_EQ(debug_text_layers[0].text[2 * DEBUG_TEXT_COLUMNS + 5], 0x83);
    const gs_image img = frame_2d();
    EXPECT_EQ(cell(img, 5, 2), 0u);
    EXPECT_EQ(cell(img, 6, 2), 0u); // 0x41 is 'A' on its own, but here a second byte
    expect_near(cell(img, 7, 2), expected('C', 255), "after");
}

TEST_F(DebugScreenTest, NothingIsDrawnWithoutTheDisplaySwitch) {
    dip_switch = 0;
    print_at(0, 5, 2, "A");
    const gs_image img = frame_2d();
    EXPECT_EQ(cell(img, 5, 2), 0u);
}

} // namespace
