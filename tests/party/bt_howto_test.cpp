// The party games' how-to windows: page orders of both games in each mode,
// the counter, the settling countdown before the rules blocks come in, and
// the second stick's zoom and pan limits.
#include "party/bt_howto.h"

#include "core/memory/pool.h"
#include "core/mode/mode.h"
#include "core/pad/pad.h"
#include "party/bt_sound.h"
#include "render/sprite.h"
#include "screens/pause.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

// Drives the how-to windows one input tick at a time, without drawing, and checks the page,
// weights, zoom and pan in the global bt_howto_state. A window has to be opened first, because
// tick reads from that state which game's input function to run. The turn helper builds on tick,
// waiting out the turn delay before it presses a direction. This variable is what the baseball
// play mode hook returns; it is a global because a lambda without captures cannot reach a fixture
// member.
s32 bt_howto_test_play_mode;

class BtHowto : public testing::Test {
  protected:
    void SetUp() override {
        pool_init_all();
        sprite_kill_all();
        main_mode = MD_MINI;
        pause_state = {};
        for (s32 p = 0; p < PAD_COUNT; ++p) {
            pad_records[p] = {};
            pad_dirs[p] = {};
        }
        bt_snd_reset_for_tests();
        bt_snd_ops.start_se = [](s32, s32, s32, s32) -> s32 { return 1; };
        record_ = {};
        bt_game_record = &record_;
        bt_baseball_play_mode_hook = [] { return bt_howto_test_play_mode; };
        bt_howto_test_play_mode = 0;
    }
    void TearDown() override {
        sprite_kill_all();
        // The record is a member of the fixture, so the global pointer must be dropped before the
        // fixture is destroyed.
        bt_game_record = nullptr;
        bt_baseball_play_mode_hook = nullptr;
        bt_snd_reset_for_tests();
        main_mode = 0;
    }
    static sprite* window() { return sprite_find(SPRITE_ID_HOW_TO); }
    // Page turns are fed through repeat and the second stick through current. Both are cleared
    // afterwards, so a direction lasts a single tick unless the caller passes it again.
    static void tick(u16 dirs = 0, u16 stick = 0) {
        pad_dirs[0].repeat = dirs;
        pad_dirs[0].current = stick;
        if (bt_howto_state.game == 0)
            bt_howto_input_baseball(nullptr, window());
        else
            bt_howto_input_tennis(nullptr, window());
        pad_dirs[0].repeat = 0;
        pad_dirs[0].current = 0;
    }
    // A turn once the delay allows it; the page kind it lands on.
    static s32 turn(u16 dir) {
        for (s32 t = 0; t < BT_HOWTO_TURN_DELAY; ++t)
            tick();
        tick(dir);
        return bt_howto_state.page_kind;
    }
    bt_game_record_t record_{};
};

TEST_F(BtHowto, TennisHasTwoPagesAndItsRulesPageFollowsTheMode) {
    // The tournament flag outranks doubles: with both set the rules page is still kind 3.
    const struct {
        u8 doubles, tournament;
        s32 rules;
    } modes[] = {{0, 0, 1}, {1, 0, 2}, {0, 1, 3}, {1, 1, 3}};
    for (const auto& m : modes) {
        SetUp();
        record_.doubles = m.doubles;
        record_.tournament = m.tournament;
        bt_howto_open_tennis();
        ASSERT_NE(window(), nullptr);
        EXPECT_EQ(bt_howto_state.page, 0);
        // The page is a position, 0 or 1, while the kind says what it shows. Right and left both
        // wrap, so either direction leads from page 0 to the rules.
        EXPECT_EQ(turn(PAD_DIR_RIGHT), m.rules);
        EXPECT_EQ(bt_howto_state.page, 1);
        EXPECT_EQ(bt_howto_state.shown, 1);
        EXPECT_EQ(turn(PAD_DIR_RIGHT), 0);
        EXPECT_EQ(bt_howto_state.page, 0);
        EXPECT_EQ(turn(PAD_DIR_LEFT), m.rules);
        EXPECT_EQ(bt_howto_state.page, 1);
        TearDown();
    }
}

TEST_F(BtHowto, BaseballSkipsTheOtherModesRulesPage) {
    // Of the five kinds, play mode 2 leaves out kind 1 and play mode 0 leaves out kind 2. Four
    // turns therefore return to kind 0 in either direction.
    const struct {
        s32 play_mode;
        u16 dir;
        std::vector<s32> kinds;
    } orders[] = {
        {2, PAD_DIR_RIGHT, {2, 3, 4, 0}},
        {2, PAD_DIR_LEFT, {4, 3, 2, 0}},
        {0, PAD_DIR_RIGHT, {1, 3, 4, 0}},
        {0, PAD_DIR_LEFT, {4, 3, 1, 0}},
    };
    for (const auto& o : orders) {
        SetUp();
        bt_howto_test_play_mode = o.play_mode;
        bt_howto_open_baseball();
        std::vector<s32> seen;
        for (size_t i = 0; i < o.kinds.size(); ++i)
            seen.push_back(turn(o.dir));
        EXPECT_EQ(seen, o.kinds) << "play mode " << o.play_mode << " dir " << o.dir;
        EXPECT_EQ(bt_howto_state.page, 0) << "four pages come round";
        TearDown();
    }
}

TEST_F(BtHowto, TheRulesComeInAfterTheCountdownAndTheCallOutsFade) {
    bt_howto_open_tennis();
    for (s32 t = 0; t < 100; ++t)
        tick();
    EXPECT_GT(bt_howto_state.label_weight, 0.9f);
    EXPECT_GT(bt_howto_state.pad_weight, 0.99f);
    turn(PAD_DIR_RIGHT);
    // The turning tick is the countdown's first.
    EXPECT_EQ(bt_howto_state.change_countdown, BT_HOWTO_SETTLE_TICKS - 1);
    // These ticks bring the countdown from BT_HOWTO_SETTLE_TICKS - 1 down to 1. The rules must
    // stay hidden throughout, and the single tick after the loop settles the page.
    for (s32 t = 1; t < BT_HOWTO_SETTLE_TICKS - 1; ++t) {
        tick();
        ASSERT_EQ(bt_howto_state.settled_kind, 0) << t;
        ASSERT_EQ(bt_howto_state.block_weight, 0.0f) << t;
    }
    EXPECT_LT(bt_howto_state.label_weight, 0.01f);
    EXPECT_EQ(bt_howto_state.line_weight, 0.0f);
    tick();
    EXPECT_EQ(bt_howto_state.settled_kind, 1);
    for (s32 t = 0; t < 120; ++t)
        tick();
    EXPECT_GT(bt_howto_state.block_weight, 0.99f);
    EXPECT_GT(bt_howto_state.block_text_alpha, 0.5f);
    EXPECT_LT(bt_howto_state.pad_weight, 0.01f);
}

TEST_F(BtHowto, TheSecondStickZoomsAndPansWithinItsLimits) {
    bt_howto_open_tennis();
    // After 29 ticks the zoom is still on its way; the 40 that follow must reach exactly 1 and
    // stop there.
    for (s32 t = 0; t < 29; ++t)
        tick(0, PAD_DIR_SUB_RIGHT | PAD_DIR_SUB_UP);
    EXPECT_LT(bt_howto_state.zoom, 1.0f);
    for (s32 t = 0; t < 40; ++t)
        tick(0, PAD_DIR_SUB_RIGHT | PAD_DIR_SUB_UP);
    EXPECT_EQ(bt_howto_state.zoom, 1.0f);
    // Full zoom magnifies 1.6 times, as 1 / (1 - 0.375) is 1.6.
    EXPECT_FLOAT_EQ(1.0f / (1.0f - 0.375f * bt_howto_state.zoom), 1.6f);
    EXPECT_EQ(bt_howto_state.pan_x, 30.0f);
    EXPECT_EQ(bt_howto_state.pan_y, -30.0f);
    // With the stick released the zoom returns to exactly 0, while the pan only has to come within
    // a small tolerance of the centre.
    for (s32 t = 0; t < 60; ++t)
        tick();
    EXPECT_EQ(bt_howto_state.zoom, 0.0f);
    EXPECT_NEAR(bt_howto_state.pan_x, 0.0f, 1e-3f);
    EXPECT_NEAR(bt_howto_state.pan_y, 0.0f, 1e-3f);
}

TEST_F(BtHowto, NoFreeSpriteOpensNothing) {
    bt_howto_open_tennis();
    // Page 1 serves as a marker: an opening that failed but still reset the state would put it
    // back to 0.
    bt_howto_state.page = 1;
    while (sprite_alloc()) {
    }
    // Closing the tennis window frees its sprite, so the pool is filled a second time to leave the
    // baseball window nothing to take.
    sprite_kill(SPRITE_ID_HOW_TO);
    while (sprite_alloc()) {
    }
    bt_howto_open_baseball();
    EXPECT_EQ(window(), nullptr);
    EXPECT_EQ(bt_howto_state.page, 1);
}

} // namespace
