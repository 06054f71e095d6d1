// Message windows: state requests, the timings of opening, scrolling and
// closing, and the typewriter reveal.
#include "render/msgwin.h"
#include "render/text.h"
#include "render/text_markup.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Every test works on window 0 of the global window and line arrays, so SetUp has to clear both
// the windows and the text state before each one. A test queues a state request or text, advances
// time with ticks(), then reads the globals directly.
class MsgWin : public testing::Test {
  protected:
    void SetUp() override {
        msgwin_reset();
        text_reset();
    }
    static msgwin desc(u8 columns, u8 lines) {
        msgwin d{};
        d.x = 320;
        d.y = 240;
        d.tail = 8;
        d.columns = columns;
        d.lines = lines;
        d.text_colour = 0xFFFFFF;
        return d;
    }
    static void ticks(s32 n) {
        for (s32 i = 0; i < n; ++i)
            msgwin_update();
    }
    static msgwin& win() { return msgwins[0]; }
};

TEST_F(MsgWin, OpensInThirtyTicksAndClosesInThirty) {
    msgwin d = desc(10, 3);
    msgwin_set_state(0, MSGWIN_OPENING, &d);
    EXPECT_EQ(win().state, MSGWIN_OPENING);
    // desc() sets neither flags nor scale, yet the opened window must have the typewriter flag and
    // scale 1.
    EXPECT_EQ(win().flags & MSGWIN_TYPEWRITER, MSGWIN_TYPEWRITER);
    EXPECT_EQ(win().scale, 1.0f);
    // Ten columns of 24 pixels each.
    EXPECT_EQ(win().width, 240.0f);
    // Stopping one tick short and then adding one pins the length to exactly 30; an off-by-one
    // either way fails.
    ticks(29);
    EXPECT_EQ(win().state, MSGWIN_OPENING);
    ticks(1);
    EXPECT_EQ(win().state, MSGWIN_OPEN);
    msgwin_set_state(0, MSGWIN_CLOSING, nullptr);
    ticks(29);
    EXPECT_EQ(win().state, MSGWIN_CLOSING);
    ticks(1);
    EXPECT_EQ(win().state, MSGWIN_CLOSED);
    // A close of a closed window is ignored.
    msgwin_set_state(0, MSGWIN_CLOSING, nullptr);
    EXPECT_EQ(win().state, MSGWIN_CLOSED);
}

TEST_F(MsgWin, ClosingAnOpeningWindowLetsItOpenThenClosesAtOnce) {
    msgwin d = desc(10, 3);
    msgwin_set_state(0, MSGWIN_OPENING, &d);
    ticks(10);
    // The close is held rather than cutting the opening short: 10 + 19 + 1 ticks still complete
    // it, and the 30th goes straight to closing.
    msgwin_set_state(0, MSGWIN_CLOSING, nullptr);
    EXPECT_EQ(win().state, MSGWIN_OPENING);
    ticks(19);
    EXPECT_EQ(win().state, MSGWIN_OPENING);
    ticks(1);
    EXPECT_EQ(win().state, MSGWIN_CLOSING);
    ticks(30);
    EXPECT_EQ(win().state, MSGWIN_CLOSED);
}

TEST_F(MsgWin, AFourthLineScrollsEveryLineUpInSixteenTicks) {
    msgwin d = desc(10, 3);
    msgwin_set_state(0, MSGWIN_OPENING, &d);
    ticks(30);
    // Three lines just fill the box, so no scroll starts.
    msgwin_add_text(0, "one\ntwo\nthree");
    EXPECT_EQ(win().state, MSGWIN_OPEN);
    msgwin_add_line(0, "four");
    EXPECT_EQ(win().state, MSGWIN_SCROLLING);
    ticks(15);
    EXPECT_EQ(win().state, MSGWIN_SCROLLING);
    // The stored lines stay put while the scroll runs; they move down one index only on its 16th
    // tick, which also frees slot 3.
    EXPECT_STREQ(msgwin_lines[0][0].text, "one");
    ticks(1);
    EXPECT_EQ(win().state, MSGWIN_OPEN);
    EXPECT_STREQ(msgwin_lines[0][0].text, "two");
    EXPECT_STREQ(msgwin_lines[0][2].text, "four");
    EXPECT_EQ(msgwin_lines[0][3].state, 0);
}

TEST_F(MsgWin, LinesRevealOneAfterAnother) {
    msgwin d = desc(4, 3);
    msgwin_set_state(0, MSGWIN_OPENING, &d);
    ticks(30);
    msgwin_add_text(0, "abcd\nefgh");
    ticks(3);
    EXPECT_EQ(msgwin_lines[0][0].counter, 3);
    EXPECT_EQ(msgwin_lines[0][1].counter, 0);
    ticks(1);
    EXPECT_EQ(msgwin_lines[0][0].state, 1);
    // The line above is shown: the next one starts in the same tick.
    EXPECT_EQ(msgwin_lines[0][1].counter, 1);
    ticks(2);
    EXPECT_EQ(msgwin_lines[0][1].state, 2);
    ticks(1);
    EXPECT_EQ(msgwin_lines[0][1].state, 1);
    // Two lines of text made the visible lines 3 stay 3.
    EXPECT_EQ(win().lines, 3);
    // The flag belongs to the third visible line, which has no text here.
    EXPECT_FALSE(win().flags & MSGWIN_LAST_SHOWN);
}

TEST_F(MsgWin, TheLastVisibleLineShownSetsTheFlag) {
    msgwin d = desc(2, 1);
    msgwin_set_state(0, MSGWIN_OPENING, &d);
    ticks(30);
    msgwin_add_text(0, "ab");
    ticks(2);
    EXPECT_EQ(msgwin_lines[0][0].state, 1);
    EXPECT_TRUE(win().flags & MSGWIN_LAST_SHOWN);
    // A shown line keeps counting for the blink.
    ticks(5);
    // The count restarts once the line is shown: 5 here, not 2 + 5 = 7.
    EXPECT_EQ(msgwin_lines[0][0].counter, 5);
}

TEST_F(MsgWin, ColumnsZeroSizesTheBoxFromItsLongestLineWithinLimits) {
    msgwin d = desc(0, 2);
    msgwin_set_state(0, MSGWIN_OPENING, &d);
    msgwin_add_text(0, "ABCD\nAB");
    ticks(1);
    // The width is the longest line as it is drawn: font 3, proportional.
    EXPECT_EQ(win().columns, 4);
    // Measure with the font settings the window is expected to use, then reset so they don't leak
    // into later drawing.
    text_reset();
    text.font = FONT_ASC_24x24;
    text.flags |= TEXT_PROPORTIONAL;
    const f32 drawn = text_width_scaled("ABCD");
    text_reset();
    EXPECT_FLOAT_EQ(win().width, drawn);
    // Fixed cells would give 4 x 24 = 96; a smaller width proves proportional spacing.
    EXPECT_LT(win().width, 4 * 24.0f);
    msgwin_add_line(0, std::string(40, 'W').c_str());
    ticks(1);
    // Forty characters are capped at 25 columns, 25 x 24 = 600.
    EXPECT_EQ(win().columns, 25);
    EXPECT_FLOAT_EQ(win().width, 600.0f);
}

TEST_F(MsgWin, LongTextIsCutToTheLineAndExtraLinesDropped) {
    msgwin d = desc(10, 3);
    msgwin_set_state(0, MSGWIN_OPENING, &d);
    const std::string long_line(300, 'x');
    msgwin_add_text(0, long_line.c_str());
    EXPECT_EQ(std::string(msgwin_lines[0][0].text), std::string(128, 'x'));
    for (s32 i = 0; i < 30; ++i)
        msgwin_printf(0, "line %d", i);
    EXPECT_STREQ(msgwin_lines[0][19].text, "line 18");
}

TEST_F(MsgWin, AChangeBeforeOpeningAppliesAtOnce) {
    msgwin d = desc(10, 3);
    msgwin_set_state(0, MSGWIN_OPENING, &d);
    msgwin e = desc(5, 2);
    e.x = 100;
    msgwin_set_state(0, MSGWIN_CHANGING, &e);
    EXPECT_EQ(win().state, MSGWIN_CHANGED_EARLY);
    EXPECT_EQ(win().x, 100);
    EXPECT_EQ(win().columns, 5);
    ticks(1);
    EXPECT_EQ(win().state, MSGWIN_OPENING);
    // While open, a change waits 30 ticks, then reopens with the new box.
    ticks(30);
    EXPECT_EQ(win().state, MSGWIN_OPEN);
    msgwin f = desc(7, 1);
    msgwin_set_state(0, MSGWIN_CHANGING, &f);
    EXPECT_EQ(win().state, MSGWIN_CHANGING);
    // The old box stays in force until the wait ends.
    EXPECT_EQ(win().columns, 5);
    ticks(30);
    EXPECT_EQ(win().state, MSGWIN_OPENING);
    EXPECT_EQ(win().columns, 7);
}

TEST_F(MsgWin, OriginFollowsTheTailKind) {
    msgwin w{};
    w.x = 300;
    w.y = 200;
    w.width = 100;
    w.lines = 3;
    struct row {
        u8 tail;
        s32 x, y;
    };
    // The box is 100 x 72, three lines of 24. Tails 1 to 3 put it 18 right of the point, 4 and 6
    // end it 18 to the left, 7 to 9 start it 18 below, 10 and 12 end it 18 above. Tail 0 centres
    // it: 300 - 50, 200 - 36.
    const row rows[] = {{1, 318, 188},  {2, 318, 164},  {3, 318, 140}, {4, 182, 188},
                        {6, 182, 140},  {7, 276, 218},  {8, 250, 218}, {9, 224, 218},
                        {10, 276, 110}, {12, 224, 110}, {0, 250, 164}};
    for (const row& r : rows) {
        w.tail = r.tail;
        s32 x, y;
        msgwin_origin(&w, &x, &y);
        // The cast prints the tail as a number; a u8 would be streamed as a character.
        EXPECT_EQ(x, r.x) << int(r.tail);
        EXPECT_EQ(y, r.y) << int(r.tail);
    }
}

} // namespace
