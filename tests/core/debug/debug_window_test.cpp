// Debug windows: the window list under opening, closing, cycling and going
// back (a seeded random run checked after every step), the cursor, the item
// kinds' editing rules, moving and resizing inside the screen.
#include "core/debug/debug_text.h"
#include "core/debug/debug_window.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>

namespace {

// The values the page's items edit. They live at file scope because the item table stores their
// addresses.
u32 word32;
u16 word16;
s16 signed16;
u8 byte8;
s8 signed8;
f32 real;
u32 bits;
s32 elements[4];

// The fields are flags, lowest, highest and step. With DBG_NO_UPPER the highest value, 5, is not
// applied.
const debug_limits small = {0, -3, 5, 2};
const debug_limits unbounded_above = {DBG_NO_UPPER, 0, 5, 3};
const debug_limits_f hundredths = {0, -1.0f, 1.0f, 0.05f};
const debug_limits element_limits = {0, 0, 3, 1};

// The tests address items by their position in this table, counting the heading as 0 and the label
// as 4, so adding or moving a row shifts the numbers they use. The row for elements[0] lacks
// DBG_NO_ELEMENT, so its address moves with the window's element index.
const debug_item page_items[] = {
    {DBG_HEADING, 1, 1, "Test Page", nullptr, nullptr},
    {DBG_U32 | DBG_NO_ELEMENT, 1, 2, "%u", &word32, &unbounded_above},
    {DBG_U16 | DBG_NO_ELEMENT, 1, 3, "%d", &word16, &small},
    {DBG_S16 | DBG_NO_ELEMENT, 1, 4, "%d", &signed16, &small},
    {DBG_LABEL, 1, 5, "a label", nullptr, nullptr},
    {DBG_U8 | DBG_NO_ELEMENT, 1, 6, "%d", &byte8, &small},
    {DBG_S8 | DBG_NO_ELEMENT, 1, 7, "%d", &signed8, &small},
    {DBG_F32 | DBG_NO_ELEMENT, 1, 8, "%.2f", &real, &hundredths},
    {DBG_BIT | DBG_NO_ELEMENT, 1, 9, "%s", &bits, debug_mask(0x10)},
    {DBG_ELEMENT, 1, 10, "No.%d", nullptr, &element_limits},
    {DBG_U32, 1, 11, "%d", &elements[0], &unbounded_above},
    {DBG_SHOW_U32, 1, 12, "%d", &word32, nullptr},
    {DBG_END, 0, 0, nullptr, nullptr, nullptr},
};
// The size of an s32 is the distance between elements: element 3 puts an element-relative item 12
// bytes further on.
const debug_window page = {2, 2, 20, 14, page_items, sizeof(s32), 0, 0, 0, 0, 0};

// The two page links differ: item 1 turns the window it is in into the page, item 2 opens the page
// in a new window.
const debug_item other_items[] = {
    {DBG_HEADING, 1, 1, "Other", nullptr, nullptr},
    {DBG_GOTO, 1, 2, "to the test page", const_cast<debug_window*>(&page), nullptr},
    {DBG_OPEN, 1, 3, "open the test page", const_cast<debug_window*>(&page), nullptr},
    {DBG_END, 0, 0, nullptr, nullptr, nullptr},
};
const debug_window other = {0, 0, 24, 6, other_items, 0, 0, 0, 0, 0, 0};

class DebugWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The window list is a global, so its count is set to 0 to keep windows of an earlier test
        // out of this one.
        debug_window_list_count = 0;
        debug_window_init();
        word32 = word16 = 0;
        signed16 = 0;
        byte8 = 0;
        signed8 = 0;
        real = 0;
        bits = 0;
        for (s32& e : elements)
            e = 0;
    }
    static debug_window_input_state press(bool increase) {
        debug_window_input_state in{};
        in.increase = increase;
        in.decrease = !increase;
        return in;
    }
    // Moves the cursor of w to item n through down events.
    static void cursor_to(debug_window* w, s32 n) {
        debug_window_input_state down{};
        down.down = true;
        // Twenty presses are more than the page has items, so with the wrap the cursor can reach
        // any selectable one from anywhere. For a display-only item the loop runs out and the
        // check below fails.
        for (s32 i = 0; i < 20 && w->cursor != n; ++i)
            debug_window_input(w, down);
        ASSERT_EQ(w->cursor, n);
    }
};

TEST_F(DebugWindowTest, SeventeenthWindowDoesNothingAndClosingTheLastEndsTheMenu) {
    for (s32 i = 0; i < DEBUG_WINDOW_COUNT; ++i)
        debug_window_open(&page);
    EXPECT_EQ(debug_window_list_count, DEBUG_WINDOW_COUNT);
    debug_window* front = debug_window_list[0];
    // With the whole pool in use, opening must change neither the count nor the front window.
    debug_window_open(&other);
    EXPECT_EQ(debug_window_list_count, DEBUG_WINDOW_COUNT);
    EXPECT_EQ(debug_window_list[0], front);
    for (s32 i = 0; i < DEBUG_WINDOW_COUNT; ++i) {
        // Checked before each close: the menu stays active until the last window has gone.
        EXPECT_TRUE(debug_menu_active);
        debug_window_close_current();
    }
    EXPECT_EQ(debug_window_list_count, 0);
    EXPECT_FALSE(debug_menu_active);
}

// A seeded run of every list operation; after each step the list holds
// distinct active records, every active record is listed, and the current
// index lies in the list while the menu is active.
TEST_F(DebugWindowTest, ListKeepsItsInvariantsUnderRandomOperations) {
    std::mt19937 rng(1234);
    for (s32 step = 0; step < 4000; ++step) {
        // Opening takes two of the five cases and closing one, so the list tends to fill up and
        // openings on a full pool are tried too.
        switch (rng() % 5) {
        case 0:
        case 1:
            debug_window_open(rng() % 2 ? &page : &other);
            break;
        case 2:
            debug_window_close_current();
            break;
        case 3:
            debug_window_cycle();
            break;
        default:
            debug_window_prev();
            break;
        }
        std::set<const debug_window*> listed;
        for (s32 i = 0; i < debug_window_list_count; ++i) {
            ASSERT_TRUE(debug_window_list[i]->active) << step;
            // insert reports false for a record that is already in the set, so a window listed
            // twice fails here.
            ASSERT_TRUE(listed.insert(debug_window_list[i]).second) << step;
        }
        s32 active = 0;
        for (const debug_window& w : debug_window_pool)
            active += w.active ? 1 : 0;
        // The listed records are distinct and active by now, so equal numbers mean that no active
        // record is missing from the list.
        ASSERT_EQ(active, debug_window_list_count) << step;
        ASSERT_LE(debug_window_list_count, DEBUG_WINDOW_COUNT);
        if (debug_menu_active && debug_window_list_count > 0) {
            ASSERT_GE(debug_menu_current, 0) << step;
            ASSERT_LT(debug_menu_current, debug_window_list_count) << step;
        }
        if (debug_window_list_count == 0) {
            ASSERT_EQ(debug_window_current(), nullptr);
        }
    }
}

TEST_F(DebugWindowTest, CycleBringsTheCurrentWindowForwardOrSendsTheFrontBack) {
    debug_window_open(&page);
    debug_window_open(&other);
    debug_window_open(&page);
    debug_window* a = debug_window_list[0];
    debug_window_cycle(); // front goes to the back
    EXPECT_EQ(debug_window_list[2], a);
    // Chooses the middle window. A cycle from index 0 sends the front window to the back, but from
    // any other index it brings that window forward and resets the index to 0.
    debug_menu_current = 1;
    debug_window* chosen = debug_window_list[1];
    debug_window_cycle();
    EXPECT_EQ(debug_window_list[0], chosen);
    EXPECT_EQ(debug_menu_current, 0);
}

TEST_F(DebugWindowTest, CursorSkipsDisplayOnlyItemsAndWraps) {
    debug_window_open(&page);
    debug_window* w = debug_window_current();
    EXPECT_EQ(w->cursor, 1); // the heading is skipped on opening
    debug_window_input_state up{};
    up.up = true;
    debug_window_input(w, up);
    // Going up from 1 meets the heading at 0, wraps to the end, passes the display-only row at 11
    // and stops at 10.
    EXPECT_EQ(w->cursor, 10); // wrapped past the heading to the last selectable
    cursor_to(w, 3);
    debug_window_input_state down{};
    down.down = true;
    debug_window_input(w, down);
    EXPECT_EQ(w->cursor, 5); // the label at 4 is skipped
}

TEST_F(DebugWindowTest, NumericKindsStepAndClampTheirOwnWidths) {
    debug_window_open(&page);
    debug_window* w = debug_window_current();
    struct step_case {
        s32 item;
        s32 presses; // positive: A, negative: B
        s64 expected;
    };
    // Steps of 2 between -3 and 5; kind 1 only clamps below.
    const step_case cases[] = {
        {1, 3, 9},   {1, -5, 0}, {2, 4, 5},  {2, -1, 3}, {3, -3, -3},
        {3, 2, 1},   {5, 9, 5},  {6, -2, -3},
    };
    // The cases run in order and build on each other. Item 1 goes up by 3 x 3 = 9, past the unused
    // limit of 5, and then comes down to 0 without wrapping. Item 2 goes 2, 4, 5, 5 and then back
    // to 3. Item 3 stops at -3, then climbs by 2 to -1 and 1.
    for (const step_case& c : cases) {
        cursor_to(w, c.item);
        for (s32 i = 0; i < std::abs(c.presses); ++i)
            debug_window_input(w, press(c.presses > 0));
    }
    EXPECT_EQ(word32, 0u);
    EXPECT_EQ(word16, 3);
    EXPECT_EQ(signed16, 1);
    EXPECT_EQ(byte8, 5);
    EXPECT_EQ(signed8, -3);
}

TEST_F(DebugWindowTest, FloatStepOfFiveHundredthsRoundsToTwoDecimals) {
    debug_window_open(&page);
    debug_window* w = debug_window_current();
    cursor_to(w, 7);
    // 0.333 + 0.05 = 0.383 is rounded to 0.38, so a value off the grid of hundredths is brought
    // onto it by the first step. Forty more steps would pass 1.0, where the limit holds it.
    real = 0.333f;
    debug_window_input(w, press(true));
    EXPECT_FLOAT_EQ(real, 0.38f);
    for (s32 i = 0; i < 40; ++i)
        debug_window_input(w, press(true));
    EXPECT_FLOAT_EQ(real, 1.0f);
    // -0.126 - 0.05 = -0.176, which rounds to -0.18.
    real = -0.126f;
    debug_window_input(w, press(false));
    EXPECT_FLOAT_EQ(real, -0.18f); // half away from zero
}

TEST_F(DebugWindowTest, BitElementAndPageKinds) {
    debug_window_open(&page);
    debug_window* w = debug_window_current();
    cursor_to(w, 8);
    // A press to decrease turns the clear bit on, and one to increase then turns it off, so the
    // direction does not stand for off and on.
    debug_window_input(w, press(false));
    EXPECT_EQ(bits, 0x10u);
    debug_window_input(w, press(true));
    EXPECT_EQ(bits, 0u);

    // The element index moves the address of element-relative items.
    cursor_to(w, 9);
    // Five presses from 0 stop at 3, the highest index, which keeps element-relative items inside
    // the four elements.
    for (s32 i = 0; i < 5; ++i)
        debug_window_input(w, press(true));
    EXPECT_EQ(w->element, 3);
    cursor_to(w, 10);
    // With element 3 chosen, the step of 3 lands in elements[3], although the item names
    // elements[0].
    debug_window_input(w, press(true));
    EXPECT_EQ(elements[3], 3);
    EXPECT_EQ(elements[0], 0);

    debug_window_open(&other);
    debug_window* o = debug_window_current();
    cursor_to(o, 2);
    debug_window_input(o, press(true)); // kind 11 opens a new front window
    EXPECT_EQ(debug_window_list_count, 3);
    // The newly opened page took the front place, so the window with the links is now at index 1
    // and has to be made current again.
    o = debug_window_list[1];
    debug_menu_current = 1;
    cursor_to(o, 1);
    debug_window_input(o, press(true)); // kind 0 turns this window into the page
    EXPECT_EQ(o->items, page_items);
    // The count stays at 3 because the link replaced the items of an existing record and opened
    // nothing.
    EXPECT_EQ(debug_window_list_count, 3);
}

TEST_F(DebugWindowTest, WindowsMoveAndResizeInsideTheScreenAndGlideBack) {
    debug_window_open(&page);
    debug_window* w = debug_window_current();
    debug_window_input_state left{};
    left.move_left = true;
    debug_window_input(w, left);
    EXPECT_EQ(w->x, 1);
    EXPECT_EQ(w->offset_x, 6); // 12 the other way, halved at the end of the tick
    // Two more moves from column 1: the first reaches 0, and the second has no room and must leave
    // x there.
    debug_window_input(w, left);
    debug_window_input(w, left);
    EXPECT_EQ(w->x, 0);
    debug_window_input_state shrink{};
    shrink.size_up = shrink.size_left = true;
    // More presses than the 20 columns or 14 rows the window starts with, so both sizes run into
    // their minimum.
    for (s32 i = 0; i < 40; ++i)
        debug_window_input(w, shrink);
    EXPECT_EQ(w->w, DEBUG_WINDOW_MIN_SIZE);
    EXPECT_EQ(w->h, DEBUG_WINDOW_MIN_SIZE);
    debug_window_input_state grow{};
    grow.size_down = grow.size_right = true;
    // Enough presses to push the right and bottom edges against the screen from the smallest size.
    for (s32 i = 0; i < 80; ++i)
        debug_window_input(w, grow);
    EXPECT_EQ(w->x + w->w, DEBUG_TEXT_COLUMNS);
    EXPECT_EQ(w->y + w->h, DEBUG_TEXT_ROWS);
    debug_window_input_state down{};
    down.move_down = true;
    // The bottom edge already touches the last row, so moving down must not carry the window off
    // the screen.
    debug_window_input(w, down);
    EXPECT_EQ(w->y + w->h, DEBUG_TEXT_ROWS);
}

TEST_F(DebugWindowTest, DrawingPutsTheFrameAndItemsOnTheWindowLayerOnly) {
    debug_window_open(&page);
    debug_window* w = debug_window_current();
    word32 = 42;
    bits = 0x10;
    // The window at 2, 2 is 20 wide and 14 high, so its last column is 2 + 20 - 1 = 21 and its
    // last row 2 + 14 - 1 = 15. Items are placed relative to it: the one at 1, 2 shows at column
    // 3, row 4. The second argument marks the window as current, which colours its frame.
    debug_menu_window_draw(w, 1);
    const debug_text_layer& l = debug_text_layers[2];
    auto at = [&](s32 x, s32 y) { return l.text[y * DEBUG_TEXT_COLUMNS + x]; };
    auto colour = [&](s32 x, s32 y) { return l.attr[y * DEBUG_TEXT_COLUMNS + x]; };
    EXPECT_EQ(at(2, 2), 0x18);
    EXPECT_EQ(at(21, 2), 0x19);
    EXPECT_EQ(at(2, 15), 0x1a);
    EXPECT_EQ(at(21, 15), 0x1b);
    EXPECT_EQ(at(10, 2), 0x16);
    EXPECT_EQ(at(2, 9), 0x17);
    EXPECT_EQ(colour(2, 2), DEBUG_COLOUR_GREEN); // the current window's frame
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&l.text[4 * DEBUG_TEXT_COLUMNS + 3]), 2),
              "42");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&l.text[11 * DEBUG_TEXT_COLUMNS + 3]), 3),
              " ON");
    EXPECT_EQ(at(24, 4), ' '); // nothing outside the window
    // The same cell on layer 1 stays blank, so the text that game code prints there is not
    // disturbed.
    EXPECT_EQ(debug_text_layers[1].text[4 * DEBUG_TEXT_COLUMNS + 3], ' ');
    debug_menu_window_draw(w, 0);
    EXPECT_EQ(colour(2, 2), DEBUG_COLOUR_WHITE);
}

TEST_F(DebugWindowTest, FindByNameGivesTheElementIndexOfTheFirstMatch) {
    EXPECT_EQ(window_find_by_name("Test Page"), -1);
    debug_window_open(&other);
    // The page opens in front of the other window, so finding "Other" below shows that the search
    // goes past the first entry.
    debug_window_open(&page);
    debug_window_current()->element = 2;
    // A name is matched against a window's heading. The result is the window's element index, so 0
    // is a valid hit and only -1 means that no open window has the name.
    EXPECT_EQ(window_find_by_name("Test Page"), 2);
    EXPECT_EQ(window_find_by_name("Other"), 0);
    EXPECT_EQ(window_find_by_name("Missing"), -1);
}

TEST_F(DebugWindowTest, InitClearsEveryLayerAndLeavesTheMenuClosed) {
    debug_window_open(&page);
    // Puts something on a layer that the windows do not use, so the init has more than the window
    // layer to clear.
    window_put_text(0, "x");
    debug_window_init();
    EXPECT_FALSE(debug_menu_active);
    EXPECT_EQ(debug_menu_current, 0);
    for (const debug_window& w : debug_window_pool)
        EXPECT_FALSE(w.active);
    for (const debug_text_layer& l : debug_text_layers) {
        EXPECT_EQ(l.text[0], ' ');
        EXPECT_EQ(l.attr[0], 0xff);
    }
    debug_window_open(&other); // the stale list entry is dropped
    EXPECT_EQ(debug_window_list_count, 1);
}

} // namespace
