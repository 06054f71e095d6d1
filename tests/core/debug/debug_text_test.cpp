// The debug text screen's writer: cursor and newline rules, clipping per
// layer, two-byte characters kept whole, colours, and the bounded format.
#include "core/debug/debug_text.h"

#include <gtest/gtest.h>
#include <cstring>
#include <string>

namespace {

class DebugTextTest : public ::testing::Test {
  protected:
    // Cursor, colour, clip rectangle and layers are globals, so each test starts from a blank
    // grid, with a clip rectangle that covers all of it.
    void SetUp() override {
        window_clear_all_layers();
        window_set_color(DEBUG_COLOUR_WHITE);
        window_set_cursor(0, 0);
        window_clip = {0, 0, DEBUG_TEXT_COLUMNS, DEBUG_TEXT_ROWS};
    }
    static u8 at(s32 layer, s32 x, s32 y) {
        return debug_text_layers[layer].text[y * DEBUG_TEXT_COLUMNS + x];
    }
};

TEST_F(DebugTextTest, StrFormatCutsAt256) {
    char buffer[400];
    std::memset(buffer, 'z', sizeof buffer);
    std::string long_text(300, 'a');
    str_format(buffer, "%s", long_text.c_str());
    // The limit of 256 includes the closing zero: 255 letters, the zero at index 255, and index
    // 256 still holds its 'z'.
    EXPECT_EQ(std::strlen(buffer), 255u);
    EXPECT_EQ(buffer[256], 'z');
}

TEST_F(DebugTextTest, NewlineReturnsToLineStart) {
    // Starting at column 5 tells a return to the line's start column from a return to column 0.
    window_set_cursor(5, 2);
    window_print("AB\nCD");
    EXPECT_EQ(at(1, 5, 2), 'A');
    EXPECT_EQ(at(1, 6, 2), 'B');
    EXPECT_EQ(at(1, 5, 3), 'C');
    EXPECT_EQ(at(1, 6, 3), 'D');
    EXPECT_EQ(window_cursor_x, 7);
    EXPECT_EQ(window_cursor_y, 3);
}

TEST_F(DebugTextTest, OutsideTheGridIsDroppedButAdvances) {
    // Column 52 is the last one, so 'Z' at 53 is dropped while the cursor still moves on to 54.
    window_set_cursor(51, 0);
    window_print("XYZ");
    EXPECT_EQ(at(1, 51, 0), 'X');
    EXPECT_EQ(at(1, 52, 0), 'Y');
    EXPECT_EQ(at(1, 0, 1), ' '); // no wrap
    EXPECT_EQ(window_cursor_x, 54);
    window_set_cursor(0, 37);
    window_print("Q");
    // The same holds on the left: 'R' falls at -1 and is dropped, and the advance puts 'S' in
    // column 0.
    window_set_cursor(-1, 0);
    window_print("RS");
    EXPECT_EQ(at(1, 0, 0), 'S');
    for (s32 n = 0; n < DEBUG_TEXT_CELLS; ++n)
        EXPECT_NE(debug_text_layers[1].text[n], 'Q');
}

TEST_F(DebugTextTest, WindowLayerClipsToItsRectangle) {
    // Columns -2 to 2 and rows from 1 on: a rectangle may reach past the grid on either side, and
    // the part inside still clips.
    window_clip = {-2, 1, 5, 50};
    window_set_cursor(0, 0);
    window_put_text(2, "abcd\nefgh");
    EXPECT_EQ(at(2, 0, 0), ' '); // row 0 is above the rectangle
    EXPECT_EQ(at(2, 0, 1), 'e');
    EXPECT_EQ(at(2, 2, 1), 'g');
    EXPECT_EQ(at(2, 3, 1), ' '); // x + w = 3
}

TEST_F(DebugTextTest, TwoByteCharactersStayWhole) {
    // Overwriting either half must blank the other, since a lone half would pair up with whatever
    // byte stands next to it.
    window_set_cursor(3, 0);
    window_print("\x82\xa0");
    EXPECT_EQ(at(1, 3, 0), 0x82);
    EXPECT_EQ(at(1, 4, 0), 0xa0);
    window_set_cursor(3, 0);
    window_print("x"); // over the first byte: the second is blanked
    EXPECT_EQ(at(1, 3, 0), 'x');
    EXPECT_EQ(at(1, 4, 0), ' ');
    window_set_cursor(3, 0);
    window_print("\x82\xa0");
    window_set_cursor(4, 0);
    window_print("y"); // over the second byte: the first is blanked
    EXPECT_EQ(at(1, 3, 0), ' ');
    EXPECT_EQ(at(1, 4, 0), 'y');
}

TEST_F(DebugTextTest, ColoursAndLayers) {
    window_set_color(DEBUG_COLOUR_RED);
    window_printf_fixed("%d", 7);
    window_set_cursor(0, 0);
    window_printf_at(1, "%s", "k");
    EXPECT_EQ(at(0, 0, 0), '7');
    EXPECT_EQ(debug_text_layers[0].attr[0], DEBUG_COLOUR_RED);
    EXPECT_EQ(at(1, 0, 0), 'k');
    window_clear_frame_layers();
    EXPECT_EQ(at(1, 0, 0), ' ');
    // The per-frame clear fills layer 2 with zeros but layer 1 with spaces, and leaves the fixed
    // text on layer 0 alone.
    EXPECT_EQ(at(2, 0, 0), 0);
    EXPECT_EQ(at(0, 0, 0), '7');
    window_clear_text();
    EXPECT_EQ(at(0, 0, 0), ' ');
    // In these values the top three bit pairs give red, green and blue, with 3 as 0xff and 0 as
    // 0x3f: 243 is 11 11 00 11, so only blue is low.
    EXPECT_EQ(debug_attr_rgba(255), 0xffffffffu);
    EXPECT_EQ(debug_attr_rgba(243), 0xffff3fffu);
    EXPECT_EQ(debug_attr_rgba(195), 0xff3f3fffu);
    EXPECT_EQ(debug_attr_rgba(51), 0x3fff3fffu);
}

} // namespace
