// The board painters' rules as tables: the entry view's slide by phase, the
// pulses, the time painter's clamps and separators, the floor column's
// labels and the story board's play time.
#include "core/mode/mode.h"
#include "core/os/frame_clock.h"
#include "frontend/ranking.h"
#include "frontend/ranking_board_paint.h"
#include "frontend/ranking_paint.h"
#include "render/bitmap.h"

#include <gtest/gtest.h>

namespace {

class RankingPaint : public testing::Test {
  protected:
    // At 50 ticks a second, a timer of 50 in these tests is one second. The mode must be something
    // other than MD_SEL, where the pulses stay dark.
    void SetUp() override {
        tick_rate = 50;
        mode = {};
        main_mode = MD_GAME;
        name_entry_work = {};
    }
    void TearDown() override { main_mode = MD_ADV; }
};

TEST_F(RankingPaint, TheEntryViewSlidesByPhase) {
    struct row {
        s8 phase;
        s32 timer;
        s32 x;
    };
    // Phases 2, 13, 25 and 33 slide in by 20 units a tick and rest at 0 from timer 18: at 30, 20 *
    // (30 - 18) = 240. Phases 5 and 28 leave to the left by 15 a tick from timer 100, phases 16
    // and 36 from 50: at 20, -15 * 30 = -450. Phase 18 comes in from 640 at 15 a tick, giving 640
    // - 15 * 40 = 40 at timer 10. Phases 17 and 37 hold the board off screen at 800.
    const row rows[] = {
        {2, 50, 640}, {2, 30, 240},  {2, 0, 0},     {13, 40, 440}, {25, 18, 0},
        {33, 60, 0},  {33, 50, 640}, {33, 20, 40},  {5, 100, 0},   {5, 60, -600},
        {28, 0, -1500}, {16, 60, 0}, {16, 20, -450}, {36, 49, -15}, {17, 3, 800},
        {37, 0, 800}, {18, 50, 640}, {18, 10, 40},  {38, 0, 0},    {3, 17, 0},
        {6, 100, 0},
    };
    for (const row& r : rows) {
        name_entry_work.name_entry_state = r.phase;
        name_entry_work.name_entry_timer = r.timer;
        EXPECT_EQ(ranking_board_slide_x(), r.x) << "phase " << int(r.phase) << " timer " << r.timer;
    }
}

// White climbs 8 a tick to 30 * 8 = 0xf0 and falls again, so tick 31 gives 29 * 8 = 0xe8 and tick
// 90 repeats tick 30. Yellow climbs 17 a tick to 15 * 17 = 0xff, and tick 16 gives 14 * 17 = 0xee.
TEST_F(RankingPaint, PulsesRiseAndFallAndStayDarkInTheSelectionMode) {
    EXPECT_EQ(ranking_white_pulse(0), 0u);
    EXPECT_EQ(ranking_white_pulse(30), 0xf0f0f0u);
    EXPECT_EQ(ranking_white_pulse(31), 0xe8e8e8u);
    EXPECT_EQ(ranking_white_pulse(90), 0xf0f0f0u);
    EXPECT_EQ(ranking_yellow_pulse(15), 0xffff00u);
    EXPECT_EQ(ranking_yellow_pulse(16), 0xeeee00u);
    EXPECT_EQ(ranking_yellow_pulse(30), 0u);
    main_mode = MD_SEL;
    EXPECT_EQ(ranking_white_pulse(30), 0u);
    EXPECT_EQ(ranking_yellow_pulse(15), 0u);
}

TEST_F(RankingPaint, NewRowsPulseByEntryMode) {
    mode.current_player = 1;
    // The new rank counts from 1, so 3 means row index 2. Row 0 carries the current player's mark,
    // 1, and row 4 another player's.
    name_entry_work.name_entry_new_rank = 3;
    name_entry_work.ranking_board_rows[0].mark = 1;
    name_entry_work.ranking_board_rows[4].mark = 2;
    name_entry_work.name_entry_mode = NAME_ENTRY_MODE_CHALLENGE;
    EXPECT_TRUE(ranking_row_pulses(0)); // the player's row
    EXPECT_TRUE(ranking_row_pulses(2)); // the new rank
    EXPECT_FALSE(ranking_row_pulses(4));
    // Story mode ignores the player marks and pulses the new rank alone.
    name_entry_work.name_entry_mode = NAME_ENTRY_MODE_STORY;
    EXPECT_FALSE(ranking_row_pulses(0));
    EXPECT_TRUE(ranking_row_pulses(2));
    name_entry_work.name_entry_mode = 7;
    EXPECT_FALSE(ranking_row_pulses(2));
}

TEST_F(RankingPaint, TimesClampAndSeparatorsFollowTheLanguage) {
    // Each field is clamped by itself with no carry: 75 seconds become 59 and add nothing to the
    // minutes.
    const ranking_time_digits a = ranking_time_clamp(120, 75, 3);
    EXPECT_EQ(a.minutes, 99);
    EXPECT_EQ(a.seconds, 59);
    EXPECT_EQ(a.hundredths, 3);
    const ranking_time_digits b = ranking_time_clamp(-1, 0, 250);
    EXPECT_EQ(b.minutes, 0);
    EXPECT_EQ(b.hundredths, 99);

    // Language 1 is the one that uses the text font. It needs its own digit and separator
    // positions and a ':' in both places, where the others have ';' as the second separator.
    const ranking_time_layout german = ranking_time_layout_of(1);
    EXPECT_TRUE(german.text_font);
    EXPECT_EQ(german.separator_char[0], ':');
    EXPECT_EQ(german.separator_char[1], ':');
    EXPECT_EQ(german.group[1], 43);
    EXPECT_EQ(german.group[2], 88);
    EXPECT_EQ(german.separator[0], 30);
    for (s32 language : {0, 2, 3, 4, 5}) {
        const ranking_time_layout l = ranking_time_layout_of(language);
        EXPECT_FALSE(l.text_font) << language;
        EXPECT_EQ(l.separator_char[0], ':');
        EXPECT_EQ(l.separator_char[1], ';');
        EXPECT_EQ(l.group[1], 40);
        EXPECT_EQ(l.separator[0], 34);
    }
}

TEST_F(RankingPaint, TheFloorColumnLabelsByCourseKindAndCode) {
    // A picture number holds the bitmap group in its high byte and the index within the group in
    // the low byte.
    const u32 rnk = u32(BMP_RNK) << 8, nml = u32(BMP_NML) << 8;
    struct row {
        u8 kind;
        u16 code;
        u32 picture;
        bool letter_e;
        bool at_x;
    };
    // The high bits of the code choose the icon and their meaning depends on the kind: 0x1000
    // gives picture 22 for kind 0 but 24 for kinds 2 and 3. In kind 1, 0x4000 gives 21, 0x2000
    // gives 22 and both together give 23. Without such bits, kinds 1 to 4 fall back to a picture
    // of the rank group and kind 0 has none.
    const row rows[] = {
        {1, 0x4005, nml | 21, true, false}, // advanced icon, "E", "  5"
        {1, 0x8123, nml | 24, true, false}, {1, 0x6001, nml | 23, true, false},
        {1, 0x2001, nml | 22, true, false}, {1, 12, rnk | 25, false, false},
        {0, 0x5002, nml | 23, false, false}, {0, 0x3002, nml | 21, false, false},
        {0, 0x1002, nml | 22, false, false}, {0, 7, 0, false, false},
        {2, 0x1003, nml | 24, false, false}, {2, 3, rnk | 26, false, false},
        {3, 0x1003, nml | 24, true, false},  {3, 3, rnk | 27, false, false},
        {4, 9, rnk | 27, false, true},
    };
    for (const row& r : rows) {
        const ranking_floor_label l = ranking_floor_label_of(r.kind, r.code);
        EXPECT_EQ(l.picture, r.picture) << int(r.kind) << " " << r.code;
        EXPECT_EQ(l.letter_e, r.letter_e) << int(r.kind) << " " << r.code;
        EXPECT_EQ(l.label_at_x, r.at_x) << int(r.kind) << " " << r.code;
        EXPECT_TRUE(l.number);
        EXPECT_FALSE(l.dashes);
    }
    // 0xffff marks an empty entry. It also has the icon bits set, so it must be told apart before
    // they are read.
    const ranking_floor_label none = ranking_floor_label_of(1, 0xffff);
    EXPECT_TRUE(none.dashes);
    EXPECT_FALSE(none.number);
    EXPECT_EQ(none.picture, 0u);
}

// Play time counts 60 frames a second whatever tick_rate is: 324000 / 3600 = 90 minutes. 3661
// frames leave 61 after the minute, which is one second and one frame.
TEST_F(RankingPaint, StoryPlayTimesSplitIntoMinutesSecondsAndFrames) {
    const ranking_story_time a = ranking_story_time_of(324000);
    EXPECT_EQ(a.minutes, 90);
    EXPECT_EQ(a.seconds, 0);
    EXPECT_EQ(a.frames, 0);
    const ranking_story_time b = ranking_story_time_of(3600 + 61);
    EXPECT_EQ(b.minutes, 1);
    EXPECT_EQ(b.seconds, 1);
    EXPECT_EQ(b.frames, 1);
}

} // namespace
