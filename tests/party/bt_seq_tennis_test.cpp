// The tennis steps: where the point board and the passing banner stand after
// their first update and when they end (from their curves and durations),
// points that do not change, the "many" picture, the game-count board handed
// between steps 13 and 14, bounded set games, the plate rule, the echo
// title's far lines and the two words in German.
#include "bt_seq_fixture.h"

#include "party/bt_seq_tennis.h"

#include <gtest/gtest.h>

namespace {

using BtSeqTennis = BtSeqTest;

TEST_F(BtSeqTennis, ThePointBoardDropsInAndEndsInItsCorner) {
    tennis();
    bt_seq_state.scores[0][0] = 15;
    bt_seq_state.scores[1][0] = 30;
    ASSERT_EQ(bt_seq_step_start_a(&bt_seq_state, 2), 1);
    update_a();
    // t = 154 of the drop: y = 240 - 154^2 / 80.
    const f32 y = 240.0f - 154.0f * 154.0f / 80.0f;
    EXPECT_FLOAT_EQ(slot(22)->x, 320.0f);
    EXPECT_FLOAT_EQ(slot(22)->y, y);
    EXPECT_FLOAT_EQ(slot(18)->x, 320.0f - 84.0f + 2.0f - 16.0f); // the narrow "1" of 15
    EXPECT_FLOAT_EQ(slot(19)->x, 320.0f - 84.0f - 2.0f);
    EXPECT_FLOAT_EQ(slot(23)->y, y - 70.0f);
    // Phases of 160, 80, 80, 160 and 320 units: 27 + 14 + 14 + 27 + 54.
    EXPECT_EQ(run_out_a(2), 135);
    EXPECT_FLOAT_EQ(slot(22)->x, 112.0f); // side flag 0: the top left
    EXPECT_FLOAT_EQ(slot(22)->y, 64.0f);
    EXPECT_FLOAT_EQ(slot(22)->scale_x, 0.6f);
    EXPECT_FLOAT_EQ(slot(25)->x, 112.0f + 84.0f * 0.6f);
    EXPECT_EQ(picture(18), 64); // 30: the new points stay shown
    EXPECT_EQ(picture(19), 61);
    EXPECT_EQ(bt_seq_slot_count(), 10); // the board stays
}

TEST_F(BtSeqTennis, TheBannerPassesThroughAndIsFreed) {
    tennis();
    bt_seq_step_start_a(&bt_seq_state, 4);
    update_a();
    EXPECT_FLOAT_EQ(slot(0)->x, 320.0f + 0.01875f * 154.0f * 154.0f);
    EXPECT_EQ(slot(0)->squeeze_x, s16(s32(slot(0)->x)));
    // 160, 80, 80, 160: 27 + 14 + 14 + 27 updates; one before the end the
    // banner is at t = 4 of its exit.
    update_a(27 + 14 + 14 + 26 - 1);
    EXPECT_FLOAT_EQ(slot(0)->x, 320.0f - 0.01875f * 156.0f * 156.0f);
    update_a();
    EXPECT_EQ(bt_seq_state.timers[4], 0);
    EXPECT_EQ(slot(0), nullptr);
    EXPECT_EQ(live_sprites(), 0);
}

TEST_F(BtSeqTennis, EqualPointsLeaveTheDigitsAlone) {
    tennis();
    bt_seq_state.scores[0][0] = bt_seq_state.scores[1][0] = 15;
    bt_seq_state.scores[0][1] = bt_seq_state.scores[1][1] = 30;
    bt_seq_step_start_a(&bt_seq_state, 2);
    const s32 pictures[4] = {picture(18), picture(19), picture(20), picture(21)};
    while (bt_seq_state.timers[2] != 0) {
        update_a();
        for (s32 i = 0; i < 4; ++i) {
            ASSERT_EQ(picture(18 + i), pictures[i]);
            ASSERT_EQ(slot(18 + i)->add_r, 0);
            ASSERT_EQ(slot(18 + i)->scale_y, slot(22)->scale_y);
        }
    }
    EXPECT_FLOAT_EQ(slot(27)->alpha, 0.0f); // no deuce
}

TEST_F(BtSeqTennis, FortyOneShowsTheManyPictureTwiceCentred) {
    tennis();
    bt_seq_state.scores[0][0] = 41;
    bt_seq_state.scores[1][0] = 41;
    bt_seq_state.scores[0][1] = bt_seq_state.scores[1][1] = 40;
    bt_seq_step_start_a(&bt_seq_state, 2);
    update_a();
    for (s32 i : {18, 19}) {
        EXPECT_EQ(picture(i), 71);
        EXPECT_EQ(slot(i)->align, 4);
        EXPECT_FLOAT_EQ(slot(i)->x, 320.0f - 84.0f); // no 2-unit offset
    }
    EXPECT_EQ(picture(20), 65); // 40 on the other side
}

TEST_F(BtSeqTennis, AFortyFortyDeuceFadesItsPlateIn) {
    tennis();
    bt_seq_state.scores[0][0] = 41;
    bt_seq_state.scores[0][1] = 40;
    bt_seq_state.scores[1][0] = bt_seq_state.scores[1][1] = 40;
    bt_seq_step_start_a(&bt_seq_state, 2);
    update_a(27 + 14);
    EXPECT_FLOAT_EQ(slot(27)->alpha, 1.0f);
    // The falling side's new digits unfold from their bottom edge.
    EXPECT_EQ(picture(18), 65);
    EXPECT_EQ(picture(19), 61);
    EXPECT_EQ(slot(18)->align, 8);
    EXPECT_EQ(slot(19)->align, 2);
}

TEST_F(BtSeqTennis, TheGameBoardIsHandedBetweenItsStepsOnTheWay) {
    tick_rate = 60; // 5 units a tick: step 13 reaches 70 after ten updates
    tennis();
    bt_seq_step_start_a(&bt_seq_state, 13);
    update_a(10);
    ASSERT_EQ(bt_seq_state.timers[13], 70);
    bt_seq_step_start_a(&bt_seq_state, 14);
    EXPECT_EQ(bt_seq_state.timers[14], 50);
    EXPECT_EQ(bt_seq_state.timers[13], 0);
    update_a();
    const f32 r = 120.0f - 45.0f;
    EXPECT_FLOAT_EQ(slot(50)->y, 368.0f + 0.015555555f * r * r);
    EXPECT_EQ(run_out_a(14), 9);
    EXPECT_EQ(bt_seq_slot_count(), 0);
}

TEST_F(BtSeqTennis, SetGamesFromAHundredShowNinetyNineAndNegativeZero) {
    tennis();
    bt_seq_state.set_games[0][0] = 123;
    bt_seq_state.set_games[0][1] = -4;
    bt_seq_step_start_a(&bt_seq_state, 15);
    EXPECT_EQ(bt_seq_state.timers[15], 0);
    EXPECT_EQ(picture(53), 14 + 9);
    EXPECT_EQ(picture(54), 14 + 9);
    EXPECT_EQ(picture(55), 14);
    EXPECT_EQ(picture(56), 14);
    EXPECT_EQ(bt_seq_slot_count(), 25);
}

struct plate_row {
    s32 players, p;
    s32 controllers[4];
    s32 answer; // -1: the query unset
    s32 plate;
};

TEST_F(BtSeqTennis, ThePlateRule) {
    static s32 answer;
    const plate_row rows[] = {
        {2, 0, {1, 0, 0, 0}, -1, 52}, {2, 0, {4, 0, 0, 0}, -1, 55}, {2, 0, {0, 0, 0, 0}, -1, 56},
        {2, 1, {0, 0, 2, 0}, 7, 56},  {4, 1, {0, 0, 2, 0}, 7, 57},  {4, 1, {0, 0, 2, 0}, 3, 58},
        {4, 1, {0, 0, 2, 0}, -1, 58}, {4, 1, {0, 0, 1, 0}, 7, 56},  {4, 0, {0, 0, 0, 0}, -1, 56},
        {4, 2, {0, 0, 0, 0}, -1, 58}, {4, 3, {0, 0, 0, 0}, -1, 57}, {4, 3, {0, 0, 0, 3}, -1, 54},
        {2, 0, {5, 0, 0, 0}, -1, -1}, {4, 2, {0, 0, -1, 0}, -1, -1},
    };
    tennis();
    for (const plate_row& r : rows) {
        bt_seq_state.players = r.players;
        for (s32 i = 0; i < 4; ++i)
            bt_seq_state.controllers[i] = r.controllers[i];
        answer = r.answer;
        bt_tennis_plate_query = r.answer < 0 ? nullptr : +[]() -> s32 { return answer; };
        EXPECT_EQ(bt_seq_tennis_plate(bt_seq_state, r.p), r.plate)
            << r.players << " players, player " << r.p << ", answer " << r.answer;
    }
}

TEST_F(BtSeqTennis, TheEchoTitlesFarLinesWaitOffTheScreen) {
    tennis();
    bt_seq_step_start_a(&bt_seq_state, 26);
    update_a();
    // t = 154: h = 30, near lines E(45) = 1.25 * 14^2, far lines E(53) = 1.25 * 6^2.
    EXPECT_FLOAT_EQ(slot(0)->alpha, 0.0f);
    EXPECT_FLOAT_EQ(slot(1)->y, 240.0f - 245.0f);
    EXPECT_FLOAT_EQ(slot(2)->y, 240.0f + 245.0f);
    EXPECT_FLOAT_EQ(slot(3)->y, 240.0f - 45.0f);
    update_a(20); // t = 34: the last 40 units
    EXPECT_FLOAT_EQ(slot(3)->y, 240.0f - 640.0f);
    EXPECT_FLOAT_EQ(slot(4)->y, 240.0f + 640.0f);
    EXPECT_FLOAT_EQ(slot(0)->alpha, 0.75f);
    update_a(6);
    EXPECT_FLOAT_EQ(slot(0)->alpha, 1.0f);
}

TEST_F(BtSeqTennis, TheFourthWordsInGermanHideTheSecondWord) {
    language_index = 1;
    tennis();
    bt_seq_state.picture_index = 3;
    bt_seq_step_start_a(&bt_seq_state, 27);
    EXPECT_EQ(picture(1), 88);
    EXPECT_FLOAT_EQ(slot(1)->x, 320.0f);
    EXPECT_FLOAT_EQ(slot(2)->x, 320.0f);
    EXPECT_FLOAT_EQ(slot(2)->y, 999.0f);
    // Growing band, opening words, flash: 7 + 14 + 14 + 14 updates; the
    // sprites stay.
    EXPECT_EQ(run_out_a(27), 7 + 14 + 14 + 14);
    EXPECT_FLOAT_EQ(slot(1)->scale_y, 1.0f);
    EXPECT_FLOAT_EQ(slot(3)->scale_y, 0.0f);
    EXPECT_EQ(bt_seq_slot_count(), 4);
    bt_seq_step_start_a(&bt_seq_state, 28);
    run_out_a(28);
    EXPECT_EQ(bt_seq_slot_count(), 0);
}

TEST_F(BtSeqTennis, AMatchCardRemovesARunningSideCallOut) {
    tennis();
    bt_seq_step_start_a(&bt_seq_state, 19);
    update_a(5);
    ASSERT_NE(slot(134), nullptr);
    bt_seq_step_start_a(&bt_seq_state, 16);
    EXPECT_EQ(slot(134), nullptr);
    EXPECT_EQ(slot(135), nullptr);
    EXPECT_EQ(bt_seq_slot_count(), 3); // title and one pair
    update_a(200);
    EXPECT_EQ(bt_seq_slot_count(), 3);
}

} // namespace
