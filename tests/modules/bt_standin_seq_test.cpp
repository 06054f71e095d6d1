// The stand-ins' score-board timeline in process: each game starts every
// step of its group without a refusal or a short pool, holds while paused,
// and leaves no sprite, timer or bitmap group behind.
#include "modules/shell/bt_standin.h"
#include "party/bt_seq_fixture.h"
#include "render/bitmap.h"

#include <algorithm>
#include <set>
#include <tuple>
#include <gtest/gtest.h>

namespace {

using BtStandinSeq = BtSeqTest;

struct timeline_row {
    s32 game; // 0 baseball, 1 tennis
    s32 language;
};

TEST_F(BtStandinSeq, EachGamePlaysEveryStepOfItsGroupAndLeavesNothing) {
    for (const timeline_row& r : {timeline_row{1, 0}, timeline_row{0, 0}, timeline_row{0, 5}, timeline_row{1, 2}}) {
        language_index = r.language;
        bt_standin_seq_begin(r.game);
        const s32 group = r.game == 1 ? BMP_TENNIS : BMP_BBL;
        ASSERT_TRUE(bitmap_groups[group].loaded);
        const s32 ticks = bt_standin_seq_ticks(r.game);
        s32 most = 0;
        for (s32 t = 0; t < ticks; ++t) {
            bt_standin_seq_tick(t, false);
            most = std::max(most, live_sprites());
            // A pause holds every timer.
            if (t == ticks / 3) {
                s32 timers[BT_SEQ_STEPS];
                std::copy(std::begin(bt_seq_state.timers), std::end(bt_seq_state.timers), timers);
                bt_standin_seq_tick(t, true);
                EXPECT_TRUE(std::equal(std::begin(timers), std::end(timers), std::begin(bt_seq_state.timers)));
            }
        }
        const u64 started = bt_standin_seq_started();
        for (s32 step = 1; step < BT_SEQ_STEPS; ++step) {
            const bool in_group = r.game == 1 ? step <= 28 : step == 1 || step >= 29;
            if (in_group) {
                EXPECT_TRUE(started >> step & 1) << "game " << r.game << " step " << step;
            }
        }
        EXPECT_EQ(bt_standin_seq_refused(), 0) << r.game;
        EXPECT_EQ(bt_seq_short_starts(), 0) << r.game;
        EXPECT_LE(most, 60) << r.game; // room left for the pause menu and others
        EXPECT_EQ(bt_seq_slot_count(), 0) << r.game;
        EXPECT_EQ(live_sprites(), 0) << r.game;
        for (s32 step = 0; step < BT_SEQ_STEPS; ++step)
            EXPECT_EQ(bt_seq_state.timers[step], 0) << r.game << " step " << step;
        bt_standin_seq_finish();
        EXPECT_FALSE(bitmap_groups[group].loaded);
        EXPECT_EQ(bt_tennis_plate_query, nullptr);
        EXPECT_EQ(bt_baseball_game_end_query, nullptr);
    }
}

// Each stand-in shows one result, once, and it is the one its scores give.
// Tennis: the set results name the side that won the most sets, as the set
// games count them, and say so once. Baseball: the final result names the
// team with more runs (a draw would say "DRAW"), once; the verdict after it
// is team 0's side's (1P's), victory or defeat as the runs say.
TEST_F(BtStandinSeq, EachGameShowsOneResultAndItAgreesWithItsScores) {
    // Tennis: slot 73 "WINS!" (27), the winners' names in slots 74-76.
    bt_standin_seq_begin(1);
    std::set<std::tuple<s32, s32, s32, s32, s32>> tennis_results;
    for (s32 t = 0; t < bt_standin_seq_ticks(1); ++t) {
        bt_standin_seq_tick(t, false);
        if (picture(73) == 27)
            tennis_results.insert({picture(51), picture(52), picture(74), picture(75), picture(76)});
        if (picture(73) != 27) continue;
        s32 won[2] = {0, 0};
        for (const auto& set : bt_seq_state.set_games)
            if (set[0] != set[1]) ++won[set[0] > set[1] ? 0 : 1];
        EXPECT_EQ(bt_seq_state.sets[0], won[0]) << t;
        EXPECT_EQ(bt_seq_state.sets[1], won[1]) << t;
        ASSERT_NE(won[0], won[1]);
        const s32 w = won[0] > won[1] ? 0 : 2;
        // Doubles: "&" between the winners' pad names (1P is picture 0).
        ASSERT_EQ(bt_seq_state.players, 4);
        ASSERT_GT(bt_seq_state.controllers[w], 0);
        ASSERT_GT(bt_seq_state.controllers[w + 1], 0);
        EXPECT_EQ(picture(74), 7);
        EXPECT_EQ(picture(75), bt_seq_state.controllers[w] - 1);
        EXPECT_EQ(picture(76), bt_seq_state.controllers[w + 1] - 1);
        EXPECT_EQ(picture(51), 84 + won[0]);
        EXPECT_EQ(picture(52), 84 + won[1]);
    }
    EXPECT_EQ(tennis_results.size(), 1u);
    bt_standin_seq_finish();

    // Baseball: slot 1 "WINS!" (116) or "DRAW" (8), slot 0 the winner's
    // title (7 COM, 113 1P, 114 2P); the verdicts VICTORY (125) and DEFEAT
    // (119) in slots 50 and 51.
    bt_standin_seq_begin(0);
    std::set<std::tuple<s32, s32, s32, s32>> bbl_results;
    std::set<s32> verdicts;
    for (s32 t = 0; t < bt_standin_seq_ticks(0); ++t) {
        bt_standin_seq_tick(t, false);
        for (s32 n : {50, 51})
            if (picture(n) == 125 || picture(n) == 119) verdicts.insert(picture(n));
        if (picture(1) != 116 && picture(1) != 8) continue;
        const s32 a = bt_seq_state.scores[0][0], b = bt_seq_state.scores[0][1];
        bbl_results.insert({picture(0), picture(1), a, b});
        // The totals are the innings' runs.
        for (s32 k = 0; k < 2; ++k) {
            s32 runs = 0;
            for (s32 i = 1; i <= 12; ++i)
                runs += std::max(bt_seq_state.scores[i][k], 0);
            EXPECT_EQ(bt_seq_state.scores[0][k], runs) << t << " side " << k;
        }
        if (a == b) {
            EXPECT_EQ(picture(1), 8) << t;
            continue;
        }
        static const s32 winner_titles[3] = {7, 113, 114};
        EXPECT_EQ(picture(1), 116) << t;
        EXPECT_EQ(picture(0), winner_titles[bt_seq_state.controllers[a > b ? 0 : 1]]) << t;
    }
    ASSERT_EQ(bbl_results.size(), 1u);
    const auto& result = *bbl_results.begin();
    EXPECT_EQ(verdicts, std::set<s32>{std::get<2>(result) > std::get<3>(result) ? 125 : 119});
    bt_standin_seq_finish();
}

} // namespace
