// The stand-ins' score-board timeline in process: each game starts every
// step of its group without a refusal or a short pool, holds while paused,
// and leaves no sprite, timer or bitmap group behind.
#include "modules/shell/bt_standin.h"
#include "party/bt_seq_fixture.h"
#include "render/bitmap.h"

#include <algorithm>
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

} // namespace
