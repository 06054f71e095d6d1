// World tilt: stick easing and clamping, the ease back at the goal, skipped
// slots, the single-axis variant and the global gravity.
#include "core/debug/debug_mode.h"
#include "core/math/math_angle.h"
#include "core/memory/pool.h"
#include "core/mode/mode.h"
#include "core/os/frame_clock.h"
#include "core/pad/pad.h"
#include "stage/world.h"
#include "world/ball_record.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

class WorldTest : public testing::Test {
  protected:
    void SetUp() override {
        tick_rate = 50;
        tick_rate_f = 50.0f;
        debug_flags = 0;
        main_mode = MD_GAME;
        sub_mode = 0;
        mode.game_kind = GAME_KIND_CHALLENGE;
        mode.current_player = 0;
        pool_init_all();
        for (s32 i = 0; i < PAD_COUNT; ++i) {
            player_pad_map[i] = i;
            pad_records[i] = {};
        }
        for (ball& b : ball_pool)
            b = {};
        world_camera_yaw_hook = nullptr;
        world_init();
    }
    void start(s32 slot) {
        pool_table[POOL_PLAYER].status[slot] = 2;
        world_records[slot].state = WORLD_START;
        world_main();
    }
    static f32 length(const vec3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
};

TEST_F(WorldTest, StartLevelsTheWorld) {
    start(0);
    const world& w = world_records[0];
    EXPECT_EQ(w.state, WORLD_PLAY);
    EXPECT_EQ(w.max_tilt, 23.0f);
    EXPECT_EQ(w.gravity.y, -1.0f);
    EXPECT_EQ(w.up.y, 1.0f);
    EXPECT_EQ(global_gravity.y, -1.0f);
}

TEST_F(WorldTest, CentredStickEasesTowardLevel) {
    start(0);
    world& w = world_records[0];
    w.up = {0.6f, 0.8f, 0.0f};
    world_main();
    // s = up + 0.2 (v - up) with v = (0, 1, 0).
    EXPECT_NEAR(w.up.x, 0.48f / std::sqrt(0.48f * 0.48f + 0.84f * 0.84f), 1e-5f);
    EXPECT_EQ(w.tilt_z, s16(-ang_atan2(0.48f, 0.84f)));
    EXPECT_EQ(w.prev_tilt_z, 0);
    for (s32 i = 0; i < 100; ++i)
        world_main();
    EXPECT_NEAR(w.tilt_z, 0, 2);
    EXPECT_NEAR(w.gravity.y, -1.0f, 1e-4f);
}

TEST_F(WorldTest, FullStickIsClampedToTwentyThreeDegrees) {
    start(0);
    world& w = world_records[0];
    pad_records[0].current.stick_x = 127;
    s16 most = 0;
    for (s32 i = 0; i < 200; ++i) {
        world_main();
        most = std::max<s16>(most, s16(-w.tilt_z));
    }
    // The stick right turns the world about z by -23 degrees, never more.
    EXPECT_NEAR(-w.tilt_z, 4187, 8);
    EXPECT_LE(most, 4187 + 2);
    EXPECT_EQ(w.tilt_x, 0);
    // Gravity leans toward the lowered side: the up vector mirrored.
    EXPECT_GT(w.gravity.x, 0.3f);
    EXPECT_NEAR(w.gravity.x, w.up.x, 1e-4f);
    EXPECT_NEAR(w.gravity.y, -w.up.y, 1e-4f);
    EXPECT_NEAR(length(w.gravity), 1.0f, 1e-5f);
    // The camera's yaw turns the stick: a quarter turn makes it tilt about x.
    world_camera_yaw_hook = [](s32) -> s16 { return 0x4000; };
    for (s32 i = 0; i < 200; ++i)
        world_main();
    EXPECT_NEAR(std::abs(w.tilt_x), 4187, 8);
    EXPECT_NEAR(w.tilt_z, 0, 8);
}

TEST_F(WorldTest, GoalEasesBackAndSnapsUp) {
    start(0);
    world& w = world_records[0];
    pad_records[0].current.stick_y = 60;
    for (s32 i = 0; i < 100; ++i)
        world_main();
    s16 tilted = w.tilt_x;
    ASSERT_GT(std::abs(tilted), 4000);
    ball_pool[0].flags = BALL_FLAG_GOAL;
    world_main();
    EXPECT_EQ(w.up.y, 1.0f);
    EXPECT_EQ(w.prev_tilt_x, tilted); // the ease leaves the previous tilt
    world_main();
    world_main();
    EXPECT_GT(std::abs(w.tilt_x), std::abs(tilted) / 2);
    world_main();
    EXPECT_LT(std::abs(w.tilt_x), std::abs(tilted) / 2);
    // The countdown and ball mode 23 ease back too.
    ball_pool[0].flags = 0;
    ball_pool[0].mode = 23;
    ball_pool[0].sub_mode = 4;
    world_main();
    EXPECT_EQ(w.up.y, 1.0f);
}

// The world eases back when the ball is at the goal, or the countdown runs,
// or the ball is in mode 23 with sub-state 4 or more, or -- in any ball
// mode -- its sub-state is 1; every other ball state follows the stick.
TEST_F(WorldTest, WhichBallStatesEaseBack) {
    struct row {
        u64 flags;
        s16 countdown;
        u8 mode, sub_mode;
        bool eases;
    } rows[] = {
        {BALL_FLAG_GOAL, 0, 0, 0, true}, {0, 5, 0, 0, true},  {0, 0, 23, 4, true},
        {0, 0, 23, 9, true},             {0, 0, 23, 1, true}, {0, 0, 0, 1, true},
        {0, 0, 7, 1, true},              {0, 0, 23, 3, false}, {0, 0, 23, 0, false},
        {0, 0, 7, 4, false},             {0, 0, 0, 0, false},
    };
    for (const row& r : rows) {
        SetUp();
        start(0);
        world& w = world_records[0];
        pad_records[0].current.stick_y = 60;
        for (s32 i = 0; i < 20; ++i)
            world_main();
        s16 tilted = w.tilt_x;
        ball_pool[0].flags = r.flags;
        ball_pool[0].mode = r.mode;
        ball_pool[0].sub_mode = r.sub_mode;
        w.countdown = r.countdown;
        world_main();
        // Easing snaps the up vector level and brings the tilt toward 0
        // while the stick is still held.
        bool eased = w.up.y == 1.0f && std::abs(w.tilt_x) < std::abs(tilted);
        EXPECT_EQ(eased, r.eases) << "flags " << r.flags << " countdown " << r.countdown
                                  << " mode " << int(r.mode) << " sub " << int(r.sub_mode);
    }
}

TEST_F(WorldTest, SkippedSlotsAndGlobalGravity) {
    start(0);
    start(1);
    pad_records[0].current.stick_x = 60;
    pad_records[1].current.stick_x = -60;
    pool_table[POOL_PLAYER].status[1] = 4;
    world_records[1].countdown = 5;
    for (s32 i = 0; i < 50; ++i)
        world_main();
    EXPECT_EQ(world_records[1].tilt_z, 0);
    EXPECT_EQ(world_records[1].countdown, 5);
    EXPECT_EQ(global_gravity.x, world_records[0].gravity.x);
    // In competition the active worlds' gravity is summed and normalised.
    pool_table[POOL_PLAYER].status[1] = 2;
    mode.game_kind = GAME_KIND_COMPETITION;
    for (s32 i = 0; i < 50; ++i)
        world_main();
    EXPECT_NEAR(global_gravity.x, 0.0f, 1e-3f);
    EXPECT_NEAR(global_gravity.y, -1.0f, 1e-3f);
    EXPECT_EQ(world_records[1].countdown, 0);
    world_dest(0);
    EXPECT_EQ(world_records[0].tilt_z, 0);
    EXPECT_EQ(world_records[0].gravity.y, -1.0f);
}

TEST_F(WorldTest, SingleAxisAndDebugHold) {
    pool_table[POOL_PLAYER].status[0] = 2;
    world& w = world_records[0];
    w.state = WORLD_SINGLE_AXIS_START;
    pad_records[0].current.stick_x = 60;
    world_main();
    EXPECT_EQ(w.state, WORLD_SINGLE_AXIS);
    // 0.2 of the way to -4096, then 0.8 of that.
    EXPECT_EQ(w.tilt_z, s16(s32(f32(s32(0.2f * -4096.0f)) * 0.8f)));
    debug_flags = DEBUG_FLAG_HOLD;
    s16 z = w.tilt_z;
    world_main();
    EXPECT_EQ(w.tilt_z, z);
}

TEST_F(WorldTest, AttractSubModesOnly) {
    start(0);
    pad_records[0].current.stick_x = 60;
    main_mode = MD_ADV;
    sub_mode = SMD_ADV_DEMO_MAIN;
    static s32 calls;
    calls = 0;
    world_demo_tilt_hook = [](world*) { ++calls; };
    world_main();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(world_records[0].tilt_z, 0);
    world_demo_tilt_hook = nullptr;
    sub_mode = SMD_ADV_INFO_MAIN;
    mode.timer = 86 * 50; // frame 0 of the tables: level
    world_main();
    EXPECT_EQ(world_info_view_angle[0], 0);
}

} // namespace
