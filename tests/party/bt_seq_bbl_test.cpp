// The baseball steps: the count board's lamps in both row orders, strikes,
// balls and outs with their sounds and pictures, the line score's marks and
// two-digit totals, the final result in a win and a draw, the field map's
// markers on both sizes and the wheel panel's messages.
#include "bt_seq_fixture.h"

#include "party/bt_seq_bbl.h"

#include <gtest/gtest.h>

namespace {

using BtSeqBbl = BtSeqTest;

struct lamp_row {
    s32 language;
    s32 counts[3];
    s32 highlight;
    // x of lamps: strikes 7-8, balls 9-11, outs 12-13 (-256 unlit), and the
    // rows' y: strikes, balls, outs.
    f32 x[7];
    f32 y[3];
};

TEST_F(BtSeqBbl, TheCountBoardLightsItsLampsInTheLanguagesRowOrder) {
    const lamp_row rows[] = {
        {0, {1, 2, 0}, -1, {64, -256, 64, 96, -256, -256, -256}, {410, 378, 442}},
        {0, {1, 2, 0}, 1, {64, -256, 64, 96, 128, -256, -256}, {410, 378, 442}},
        {5, {2, 0, 1}, 2, {64, 96, -256, -256, -256, 64, 96}, {378, 410, 442}},
        {5, {0, 0, 0}, 0, {64, -256, -256, -256, -256, -256, -256}, {378, 410, 442}},
    };
    for (const lamp_row& r : rows) {
        language_index = r.language;
        baseball();
        for (s32 i = 0; i < 3; ++i)
            bt_seq_state.counts[i] = r.counts[i];
        bt_seq_step_start_b(&bt_seq_state, 31);
        bt_seq_count_place(bt_seq_state, 32.0f, 410.0f, r.highlight);
        EXPECT_EQ(picture(6), r.language == 5 ? 54 : 27);
        for (s32 j = 0; j < 7; ++j)
            EXPECT_FLOAT_EQ(slot(7 + j)->x, r.x[j]) << "language " << r.language << " lamp " << j;
        for (s32 row = 0; row < 3; ++row) {
            const s32 first = row == 0 ? 7 : row == 1 ? 9 : 12;
            EXPECT_FLOAT_EQ(slot(first)->y, r.y[row]) << "language " << r.language << " row " << row;
        }
        EXPECT_EQ(slot(9)->squeeze_x, 96);
        EXPECT_EQ(slot(9)->r, BT_SEQ_BBL_R);
        bt_seq_end(&bt_seq_state);
    }
}

struct count_row {
    const char* what;
    s32 language;
    s32 step;
    s32 counts[3];
    s32 game_end;
    std::vector<s32> sounds;
    s32 after[3];
    s32 full_picture; // the call-out after its fold, -1: it is gone
    s32 updates;      // until the step (and one it started) ended
};

TEST_F(BtSeqBbl, StrikesBallsAndOuts) {
    static s32 game_end;
    const count_row rows[] = {
        // Growth 14, blink 40 updates of 240, wait 27.
        {"second strike", 0, 32, {1, 0, 0}, 0, {1}, {2, 0, 0}, -1, 14 + 40 + 27},
        // The short blink of 7, then step 34 takes over: 14 + 40 + 27.
        {"third strike", 0, 32, {2, 1, 0}, 0, {2, 4}, {0, 0, 1}, -1, 14 + 7 + 27 + 14 + 40 + 27 - 1},
        {"fourth ball", 0, 33, {0, 3, 0}, 0, {5, 75}, {0, 4, 0}, 4, 14 + 7 + 27 + 14 + 14 + 107},
        {"fourth ball", 5, 33, {0, 3, 0}, 0, {5, 6}, {0, 4, 0}, 123, 14 + 7 + 27 + 14 + 14 + 107},
        {"third out", 0, 34, {1, 2, 2}, 0, {7, 17}, {0, 0, 3}, 121, 14 + 40 + 27 + 14 + 14 + 107},
        {"third out ends the game", 0, 34, {1, 2, 2}, 1, {7}, {0, 0, 3}, -1, 14 + 40 + 27},
    };
    for (const count_row& r : rows) {
        language_index = r.language;
        baseball();
        bt_seq_step_start_b(&bt_seq_state, 31);
        for (s32 i = 0; i < 3; ++i)
            bt_seq_state.counts[i] = r.counts[i];
        game_end = r.game_end;
        bt_baseball_game_end_query = [](bt_seq_state_t* s) -> s32 { return s == &bt_seq_state ? game_end : 0; };
        bt_seq_sounds.clear();
        bt_seq_step_start_b(&bt_seq_state, r.step);
        s32 n = 0;
        s32 folded = -1;
        while ((bt_seq_state.timers[32] || bt_seq_state.timers[33] || bt_seq_state.timers[34]) && n < 1000) {
            update_b();
            ++n;
            if (bt_seq_state.current_phase == 5 && slot(0)) folded = picture(0);
        }
        EXPECT_EQ(n, r.updates) << r.what;
        EXPECT_EQ(bt_seq_sounds, r.sounds) << r.what;
        for (s32 i = 0; i < 3; ++i)
            EXPECT_EQ(bt_seq_state.counts[i], r.after[i]) << r.what << " count " << i;
        EXPECT_EQ(folded, r.full_picture) << r.what;
        EXPECT_EQ(slot(0), nullptr) << r.what;
        EXPECT_EQ(bt_seq_slot_count(), 8) << r.what; // the count board stays
        bt_seq_end(&bt_seq_state);
    }
}

// The sprite of the score rows standing at (x, y), or null.
const sprite* line_cell_at(f32 x, f32 y, s32 nth = 0) {
    for (s32 i = 65; i <= 116; ++i) {
        const sprite* s = bt_seq_state.slots[i];
        if (s && s->x == x && s->y == y && nth-- == 0) return s;
    }
    return nullptr;
}

TEST_F(BtSeqBbl, TheLineScoreMarksAnUnbattedWinningBottomAndSplitsTwoDigits) {
    baseball();
    for (s32 i = 0; i < 13; ++i)
        bt_seq_state.scores[i][0] = bt_seq_state.scores[i][1] = -1;
    const s32 runs[4][2] = {{2, 12}, {1, 0}, {0, 12}, {1, -1}};
    for (s32 i = 0; i < 4; ++i) {
        bt_seq_state.scores[i][0] = runs[i][0];
        bt_seq_state.scores[i][1] = runs[i][1];
    }
    bt_seq_state.innings = 3;
    bt_seq_step_start_b(&bt_seq_state, 29);
    EXPECT_EQ(bt_seq_state.timers[29], 0);
    EXPECT_EQ(bt_seq_state.current_step, 0);
    // Headers 1-3, then blanks past the innings with nothing batted.
    EXPECT_EQ(picture(53), 92);
    EXPECT_EQ(picture(55), 94);
    EXPECT_EQ(picture(56), 104);
    // The bottom of the 3rd, not batted, with the home side ahead.
    const sprite* mark = line_cell_at(320.0f - 205.0f + 38.0f * 2, 400.0f);
    ASSERT_NE(mark, nullptr);
    EXPECT_EQ(mark->bitmap_id & 0xff, 91);
    // Side 1's total of 12: units then tens at the same point.
    const sprite* units = line_cell_at(576.0f, 400.0f, 0);
    const sprite* tens = line_cell_at(576.0f, 400.0f, 1);
    ASSERT_NE(units, nullptr);
    ASSERT_NE(tens, nullptr);
    EXPECT_EQ(units->bitmap_id & 0xff, 81 + 2);
    EXPECT_EQ(units->align, 1);
    EXPECT_EQ(tens->bitmap_id & 0xff, 81 + 1);
    EXPECT_EQ(tens->align, 7);
    // Side 0's total of 2: one sprite.
    ASSERT_NE(line_cell_at(576.0f, 342.0f, 0), nullptr);
    EXPECT_EQ(line_cell_at(576.0f, 342.0f, 1), nullptr);
    // 4 + (2 + 1 + 2) + 1 cells.
    EXPECT_EQ(bt_seq_linescore_cells(), 10);
    bt_seq_step_start_b(&bt_seq_state, 44);
    EXPECT_EQ(run_out_b(44), 27);
    EXPECT_EQ(bt_seq_slot_count(), 0);
}

TEST_F(BtSeqBbl, TheFinalResultInADrawAndAWin) {
    baseball();
    bt_seq_state.controllers[0] = 1;
    bt_seq_state.controllers[1] = 2;
    bt_seq_state.scores[0][0] = bt_seq_state.scores[0][1] = 3;
    bt_seq_step_start_b(&bt_seq_state, 50);
    EXPECT_EQ(picture(1), 8);
    EXPECT_EQ(slot(19), nullptr);
    EXPECT_EQ(slot(21), nullptr);
    EXPECT_EQ(slot(18)->align, 7);
    EXPECT_EQ(slot(20)->align, 7);
    update_b(14); // the draw title drops in the first 80 units
    EXPECT_FLOAT_EQ(slot(1)->y, 96.0f);
    EXPECT_FLOAT_EQ(slot(0)->y, -256.0f);
    update_b();
    EXPECT_EQ(bt_seq_state.current_phase, 2); // the flash follows at once
    EXPECT_GT(slot(1)->add_r, 0);
    bt_seq_end(&bt_seq_state);

    baseball();
    bt_seq_state.controllers[0] = 1;
    bt_seq_state.scores[0][0] = 12;
    bt_seq_state.scores[0][1] = 3;
    bt_seq_step_start_b(&bt_seq_state, 50);
    EXPECT_EQ(picture(0), 113); // side 0's pad
    EXPECT_EQ(picture(1), 116);
    EXPECT_FLOAT_EQ(slot(18)->x, 236.0f);
    EXPECT_FLOAT_EQ(slot(19)->x, 156.0f);
    EXPECT_EQ(picture(18), 58 + 2);
    EXPECT_EQ(picture(19), 58 + 1);
    EXPECT_FLOAT_EQ(slot(20)->x, 492.0f);
    EXPECT_EQ(slot(20)->align, 7);
    EXPECT_EQ(run_out_b(50), 14 + 14 + 14 + 14 + 27);
    EXPECT_FLOAT_EQ(slot(18)->y, 400.0f);
    EXPECT_FLOAT_EQ(slot(22)->y, 404.0f);
}

TEST_F(BtSeqBbl, TheFieldMapPlacesItsMarkersOnBothSizes) {
    baseball();
    bt_seq_state.pocket_points[3][0] = 10.0f;
    bt_seq_state.pocket_points[3][1] = -20.0f;
    bt_seq_state.board_points[1][0] = -5.0f;
    bt_seq_state.board_points[1][1] = -8.0f;
    bt_seq_state.board_count = 2;
    const f32 unit = 6.4444447f;
    for (s32 step : {52, 51}) {
        bt_seq_step_start_b(&bt_seq_state, step);
        const f32 x = step == 52 ? 320.0f : 540.0f, y = step == 52 ? 240.0f : 80.0f;
        const f32 sc = step == 52 ? 1.0f : 0.5f;
        EXPECT_FLOAT_EQ(slot(38)->x, x + unit * 10.0f * sc) << step;
        EXPECT_FLOAT_EQ(slot(38)->y, y + (108.0f - unit * 20.0f) * sc) << step;
        EXPECT_FLOAT_EQ(slot(44)->x, x - unit * 5.0f * sc) << step;
        EXPECT_FLOAT_EQ(slot(44)->y, y + (108.0f - unit * 8.0f) * sc) << step;
        EXPECT_FLOAT_EQ(slot(44)->scale_x, sc) << step;
        EXPECT_EQ(slot(44)->squeeze_x, s16(x)) << step;
        EXPECT_FLOAT_EQ(slot(45)->y, -256.0f) << step; // boards 2 and 3 are not there
        EXPECT_FLOAT_EQ(slot(46)->y, -256.0f) << step;
    }
    // Zooming in ends with the large map's places.
    bt_seq_step_start_b(&bt_seq_state, 54);
    EXPECT_EQ(run_out_b(54), 14);
    EXPECT_FLOAT_EQ(slot(34)->x, 320.0f);
    EXPECT_FLOAT_EQ(slot(38)->x, 320.0f + unit * 10.0f);
    EXPECT_EQ(bt_seq_slot_count(), 13);
}

TEST_F(BtSeqBbl, TheWheelPanelsMessages) {
    baseball();
    bt_seq_state.wheel_message = 10;
    bt_seq_step_start_b(&bt_seq_state, 56);
    for (s32 j = 0; j < 3; ++j) {
        EXPECT_EQ(u8(slot(119 + j)->text[0]), 30 + j);
        EXPECT_FLOAT_EQ(slot(119 + j)->x, 144.0f);
        EXPECT_EQ(slot(119 + j)->kind, SPRITE_KIND_TEXT);
    }
    EXPECT_EQ(picture(122), 129);
    EXPECT_FLOAT_EQ(slot(122)->x, 96.0f);
    EXPECT_EQ(run_out_b(56), 14);
    EXPECT_FLOAT_EQ(slot(118)->y, 416.0f);
    EXPECT_FLOAT_EQ(slot(119)->y, 390.0f);
    EXPECT_FLOAT_EQ(slot(121)->y, 442.0f);
    bt_seq_state.wheel_message = 1;
    bt_seq_step_start_b(&bt_seq_state, 57);
    for (s32 j = 0; j < 3; ++j) {
        EXPECT_EQ(u8(slot(119 + j)->text[0]), 3 + j);
        EXPECT_FLOAT_EQ(slot(119 + j)->x, 320.0f);
    }
    EXPECT_FLOAT_EQ(slot(122)->x, 1000.0f);
    bt_seq_state.wheel_message = 11; // outside the table: nothing
    bt_seq_step_start_b(&bt_seq_state, 57);
    EXPECT_EQ(u8(slot(119)->text[0]), 0xff);
    bt_seq_step_start_b(&bt_seq_state, 58);
    EXPECT_EQ(run_out_b(58), 14);
    EXPECT_EQ(bt_seq_slot_count(), 0);
}

} // namespace
