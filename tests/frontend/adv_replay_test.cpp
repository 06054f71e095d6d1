// The attract showings' replay pickers over blocks installed in the slots.
#include "frontend/adv_replay.h"
#include "support/replay_rig.h"

#include <gtest/gtest.h>
#include <initializer_list>
#include <tuple>
#include <utility>

namespace {

// GOAL, FELL and BONUS are the ways a replay can end; together they make 0x83, and a replay with
// WHOLE alone counts as unended.
constexpr u16 EMPTY = 0x200, WHOLE = 0x10, GOAL = 0x1, FELL = 0x2, BONUS = 0x80;

using AdvReplayPick = test_support::replay_rig;

// Installs a block of (flags, frames) in each listed slot; every other slot
// is empty.
void install_heads(std::initializer_list<std::tuple<s32, u16, f32>> rows) {
    // Rows share the slots, so the last row's blocks must go first; an empty list then leaves
    // nothing to pick.
    replay_free_all();
    for (auto [slot, flags, frames] : rows) {
        // The playback length is one less than the frames recorded, so 300 here makes 301 frames
        // and the 299 and 300 rows fall on either side of the limit.
        replay_desc d = test_support::replay_frames(u32(frames) + 1, flags);
        d.stage_id = 331;
        replay_block* b = test_support::replay_install_desc(slot, d);
        ASSERT_NE(b, nullptr);
        b->flags = flags; // as recorded: without the loaded bit
    }
}

// The search starts one past the last shown slot and wraps: with 5 shown and only slot 2 filled,
// it passes 6 to 12, then 0 and 1. Length does not count, as the 10-tick row shows.
TEST_F(AdvReplayPick, TheReadyPickTakesTheNextWholeGoalReplay) {
    struct row {
        const char* what;
        std::initializer_list<std::tuple<s32, u16, f32>> heads;
        s32 shown, want;
    } rows[] = {
        {"none: the last shown stays", {}, 7, 7},
        {"none after slot 0 or less: 0", {}, -3, 0},
        {"whole goal after the last", {{3, WHOLE | GOAL, 400}, {9, WHOLE | GOAL, 400}}, 3, 9},
        {"wraps from 12 to 0", {{0, WHOLE | GOAL, 400}, {4, WHOLE | GOAL, 400}}, 12, 0},
        {"wraps past the end", {{2, WHOLE | GOAL, 400}}, 5, 2},
        {"a goal not kept whole is passed", {{4, GOAL, 400}, {6, WHOLE | GOAL, 10}}, 0, 6},
        {"a whole fall-out is passed", {{4, WHOLE | FELL, 400}}, 1, 1},
        {"the last shown alone is no pick", {{5, WHOLE | GOAL, 400}}, 5, 5},
    };
    for (const row& r : rows) {
        install_heads(r.heads);
        adv_replay_shown = r.shown;
        EXPECT_EQ(adv_ready_pick_replay(), r.want) << r.what;
        EXPECT_EQ(adv_replay_shown, r.want) << r.what;
    }
}

// This search starts after adv_replay_next, not after the shown slot, which it skips. From 11 it
// tries 12, then takes 0 before coming back to 11.
TEST_F(AdvReplayPick, TheDemoPickTakesTheNextEndedReplayOf300TicksOrMore) {
    struct row {
        const char* what;
        std::initializer_list<std::tuple<s32, u16, f32>> heads;
        s32 shown, next, want;
    } rows[] = {
        {"none: the shown slot", {}, 4, 12, 4},
        {"under 300 ticks is passed", {{2, GOAL, 299}, {3, GOAL, 300}}, 9, 0, 3},
        {"any end counts", {{5, BONUS, 500}}, 9, 1, 5},
        {"an unended replay is passed", {{5, WHOLE, 500}}, 9, 1, 9},
        {"the shown slot is skipped", {{1, GOAL, 500}, {6, FELL, 500}}, 1, 0, 6},
        {"wraps from 12 to 0", {{0, GOAL, 500}, {11, GOAL, 500}}, 7, 11, 0},
        {"the second run takes the last pick itself", {{8, GOAL, 500}}, 2, 8, 8},
        {"negative: one run only", {{0, FELL, 500}}, 3, -1, 0},
        {"negative and none: the shown slot", {}, 3, -1, 3},
    };
    for (const row& r : rows) {
        install_heads(r.heads);
        adv_replay_shown = r.shown;
        adv_replay_next = r.next;
        // Cleared for each row, so the 1 below comes from this call; it is set even when no replay
        // is found.
        adv_replay_pick_pending = 0;
        EXPECT_EQ(adv_demo_pick_replay(), r.want) << r.what;
        EXPECT_EQ(adv_replay_next, r.want) << r.what;
        EXPECT_EQ(adv_replay_pick_pending, 1) << r.what;
    }
}

} // namespace
