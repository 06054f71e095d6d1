// The sequence machinery: refused starts of running steps, steps without a
// timer, the timer's pace, step 1, the end and its group, a start from
// another step's per-frame work in the same pass, a short sprite pool, the
// curves, and a seeded run of starts, updates and ends checked against the
// bank's invariants after every operation.
#include "bt_seq_fixture.h"

#include "core/memory/pool.h"
#include "party/bt_seq_steps.h"
#include "render/bitmap.h"

#include <gtest/gtest.h>
#include <random>
#include <set>

namespace {

using BtSeq = BtSeqTest;

TEST_F(BtSeq, StartingARunningStepChangesNothing) {
    tennis();
    ASSERT_EQ(bt_seq_step_start_a(&bt_seq_state, 4), 1);
    update_a(30); // into its flash
    const s32 phase = bt_seq_state.phases[4], timer = bt_seq_state.timers[4];
    sprite* before = slot(0);
    EXPECT_EQ(bt_seq_step_start_a(&bt_seq_state, 4), 0);
    EXPECT_EQ(bt_seq_state.phases[4], phase);
    EXPECT_EQ(bt_seq_state.timers[4], timer);
    EXPECT_EQ(slot(0), before);
}

TEST_F(BtSeq, AStepWithoutATimerKeepsItsSpritesAndIsNeverUpdated) {
    struct row {
        s32 game, step, first, count;
    };
    for (const row& r : {row{BT_SEQ_TENNIS, 23, 0, 1}, row{BT_SEQ_BASEBALL, 41, 18, 14}}) {
        bt_seq_start(r.game);
        bt_seq_state.inning = 3;
        ASSERT_EQ(r.game == BT_SEQ_TENNIS ? bt_seq_step_start_a(&bt_seq_state, r.step)
                                          : bt_seq_step_start_b(&bt_seq_state, r.step),
                  1);
        EXPECT_EQ(bt_seq_state.timers[r.step], 0);
        EXPECT_EQ(bt_seq_slot_count(), r.count);
        const f32 x = slot(r.first)->x;
        for (s32 i = 0; i < 100; ++i)
            r.game == BT_SEQ_TENNIS ? update_a() : update_b();
        EXPECT_EQ(bt_seq_slot_count(), r.count);
        EXPECT_EQ(slot(r.first)->x, x);
        bt_seq_end(&bt_seq_state);
        EXPECT_EQ(live_sprites(), 0);
    }
}

TEST_F(BtSeq, ATimerOf80LastsFourteenUpdatesAtFiftyTicks) {
    tennis();
    bt_seq_step_start_a(&bt_seq_state, 3); // timer 80
    std::vector<s32> seen;
    while (bt_seq_state.timers[3] != 0) {
        update_a();
        seen.push_back(bt_seq_state.current_timer);
    }
    ASSERT_EQ(seen.size(), 14u);
    EXPECT_EQ(seen.front(), 74);
    EXPECT_EQ(seen[12], 2);
    EXPECT_EQ(seen.back(), 0);
}

TEST_F(BtSeq, StepOneStopsEverythingButKeepsTheGroup) {
    tennis();
    ASSERT_TRUE(bitmap_groups[BMP_TENNIS].loaded);
    for (s32 step : {2, 4, 12, 19})
        ASSERT_EQ(bt_seq_step_start_a(&bt_seq_state, step), 1);
    update_a(3);
    ASSERT_EQ(bt_seq_slot_count(), 10 + 1 + 6 + 2);
    bt_seq_step_start_a(&bt_seq_state, 1);
    for (s32 i = 2; i < BT_SEQ_STEPS; ++i)
        EXPECT_EQ(bt_seq_state.timers[i], 0) << i;
    EXPECT_EQ(bt_seq_slot_count(), 0);
    EXPECT_EQ(live_sprites(), 0);
    EXPECT_TRUE(bitmap_groups[BMP_TENNIS].loaded);
}

TEST_F(BtSeq, TheEndReleasesTheGameGroupAndLaterUpdatesDoNothing) {
    struct row {
        s32 game, group, other;
    };
    for (const row& r : {row{BT_SEQ_BASEBALL, BMP_BBL, BMP_TENNIS}, row{BT_SEQ_TENNIS, BMP_TENNIS, BMP_BBL}}) {
        bt_seq_start(r.game);
        EXPECT_TRUE(bitmap_groups[r.group].loaded);
        EXPECT_FALSE(bitmap_groups[r.other].loaded);
        r.game == BT_SEQ_TENNIS ? bt_seq_step_start_a(&bt_seq_state, 4) : bt_seq_step_start_b(&bt_seq_state, 30);
        EXPECT_EQ(bt_seq_end(&bt_seq_state), 1);
        EXPECT_FALSE(bitmap_groups[r.group].loaded);
        EXPECT_EQ(live_sprites(), 0);
        const s32 timer = r.game == BT_SEQ_TENNIS ? bt_seq_state.timers[4] : bt_seq_state.timers[30];
        EXPECT_GT(timer, 0); // the end leaves the timers
        update_a(5);
        update_b(5);
        EXPECT_EQ(r.game == BT_SEQ_TENNIS ? bt_seq_state.timers[4] : bt_seq_state.timers[30], timer);
    }
}

TEST_F(BtSeq, AStepStartedByAnEarlierStepRunsInTheSamePass) {
    baseball();
    bt_seq_step_start_b(&bt_seq_state, 31);
    bt_seq_state.counts[0] = 2;
    bt_seq_step_start_b(&bt_seq_state, 32);
    // Growth 80, the short blink 40, the wait 160: 48 updates, the last
    // of which starts step 34 and advances it once.
    const s32 n = run_out_b(32);
    EXPECT_EQ(n, 48);
    EXPECT_EQ(bt_seq_state.counts[0], 3);
    EXPECT_EQ(bt_seq_state.timers[34], 74);
    EXPECT_EQ(picture(0), 126); // the out call-out took the slot
    EXPECT_EQ(bt_seq_sounds, (std::vector<s32>{2}));
}

TEST_F(BtSeq, AShortPoolRefusesTheStartAndTakesNothing) {
    baseball();
    // Leave 10 sprites free: the line score's first fifteen do not fit.
    std::vector<sprite*> held;
    while (live_sprites() < SPRITE_COUNT - 10)
        held.push_back(sprite_alloc());
    bt_seq_step_start_b(&bt_seq_state, 31); // 8 fit
    ASSERT_EQ(bt_seq_slot_count(), 8);
    EXPECT_EQ(bt_seq_step_start_b(&bt_seq_state, 29), 1);
    EXPECT_EQ(bt_seq_short_starts(), 1);
    EXPECT_EQ(bt_seq_slot_count(), 8);
    EXPECT_EQ(live_sprites(), SPRITE_COUNT - 2);
    for (s32 i = 50; i < BT_SEQ_SLOTS; ++i)
        EXPECT_EQ(slot(i), nullptr);
    // A step with a timer is left not running.
    while (live_sprites() < SPRITE_COUNT)
        held.push_back(sprite_alloc());
    EXPECT_EQ(bt_seq_step_start_b(&bt_seq_state, 30), 1);
    EXPECT_EQ(bt_seq_state.timers[30], 0);
    update_b(10);
}

struct curve_row {
    s32 t;
    f32 flash_up_scale;
    s32 flash_up_add;
    f32 flash_down_scale;
    s32 flash_down_add;
    f32 grow;
    f32 shrink;
};

TEST_F(BtSeq, TheCurvesAtTheirPoints) {
    const curve_row rows[] = {
        {80, 1.0f, 0, 1.1f, 255, 0.0f, 1.0f},
        {40, 1.025f, 127, 1.025f, 127, 0.75f, 0.25f},
        {0, 1.1f, 255, 1.0f, 0, 1.0f, 0.0f},
    };
    sprite sp{};
    for (const curve_row& r : rows) {
        bt_seq_flash_up(&sp, r.t);
        EXPECT_FLOAT_EQ(sp.scale_x, r.flash_up_scale) << r.t;
        EXPECT_FLOAT_EQ(sp.scale_y, r.flash_up_scale) << r.t;
        EXPECT_EQ(sp.add_r, r.flash_up_add) << r.t;
        EXPECT_EQ(sp.add_b, r.flash_up_add) << r.t;
        bt_seq_flash_down(&sp, r.t);
        EXPECT_FLOAT_EQ(sp.scale_x, r.flash_down_scale) << r.t;
        EXPECT_EQ(sp.add_g, r.flash_down_add) << r.t;
        EXPECT_FLOAT_EQ(bt_seq_grow(r.t), r.grow) << r.t;
        EXPECT_FLOAT_EQ(bt_seq_shrink(r.t), r.shrink) << r.t;
    }
    bt_seq_flash_up(nullptr, 40); // an emptied slot is passed over
}

// The bank's invariants: every slot holds a live sprite of the pool or
// nothing, no sprite is in two slots, the sprites alive are the bank's and
// the test's own, and no timer is negative.
void check_bank(s32 held, s32 step) {
    std::set<const sprite*> seen;
    for (s32 i = 0; i < BT_SEQ_SLOTS; ++i) {
        const sprite* s = bt_seq_state.slots[i];
        if (!s) continue;
        ASSERT_TRUE(sprite_live(s)) << "slot " << i << " at " << step;
        ASSERT_TRUE(seen.insert(s).second) << "slot " << i << " twice at " << step;
    }
    s32 live = 0;
    for (s32 i = 0; i < SPRITE_COUNT; ++i)
        if (sprite_live(&sprites[i])) ++live;
    ASSERT_EQ(live, s32(seen.size()) + held) << step;
    for (s32 i = 0; i < BT_SEQ_STEPS; ++i)
        ASSERT_GE(bt_seq_state.timers[i], 0) << i << " at " << step;
}

TEST_F(BtSeq, ASeededRunOfStartsUpdatesAndEndsKeepsTheBankSound) {
    std::mt19937 rng(75);
    std::vector<sprite*> held;
    s32 game = BT_SEQ_TENNIS;
    bt_seq_start(game);
    for (s32 op = 0; op < 6000; ++op) {
        const u32 r = rng() % 100;
        if (r < 40) {
            // Module values as they come, sometimes out of their tables.
            bt_seq_state_t& s = bt_seq_state;
            s.players = rng() % 2 ? 4 : 2;
            s.side_flag = u8(rng() % 2);
            s.swap = s32(rng() % 2);
            for (s32 i = 0; i < 4; ++i) {
                s.controllers[i] = s32(rng() % 7) - 1;
                s.characters[i] = s32(rng() % 8) - 1;
            }
            for (s32 row = 0; row < 13; ++row)
                for (s32 k = 0; k < 2; ++k)
                    s.scores[row][k] = s32(rng() % 130) - 10;
            s.counts[0] = s32(rng() % 4);
            s.counts[1] = s32(rng() % 5);
            s.counts[2] = s32(rng() % 4);
            s.inning = s32(rng() % 15);
            s.innings = s32(rng() % 13);
            s.wheel_message = s32(rng() % 13) - 1;
            s.board_count = s32(rng() % 7) - 1;
            s.picture_index = s32(rng() % 8) - 1;
            s.result_index = s32(rng() % 3);
            s.status_picture = s32(rng() % 11) - 1;
            const s32 step = game == BT_SEQ_TENNIS ? s32(rng() % 29) : (rng() % 8 == 0 ? 1 : 29 + s32(rng() % 30));
            game == BT_SEQ_TENNIS ? bt_seq_step_start_a(&s, step) : bt_seq_step_start_b(&s, step);
        } else if (r < 94) {
            game == BT_SEQ_TENNIS ? update_a() : update_b();
        } else if (r < 97) {
            // Somebody else takes or gives back sprites: the pool runs short.
            if (rng() % 2 && live_sprites() < SPRITE_COUNT) {
                if (sprite* s = sprite_alloc()) held.push_back(s);
            } else if (!held.empty()) {
                sprite_free(held.back());
                held.pop_back();
            }
        } else {
            bt_seq_end(&bt_seq_state);
            ASSERT_EQ(bt_seq_slot_count(), 0);
            game = rng() % 2 ? BT_SEQ_TENNIS : BT_SEQ_BASEBALL;
            bt_seq_start(game);
        }
        check_bank(s32(held.size()), op);
        if (HasFatalFailure()) return;
    }
    bt_seq_end(&bt_seq_state);
    for (sprite* s : held)
        sprite_free(s);
    EXPECT_EQ(live_sprites(), 0);
}

} // namespace
