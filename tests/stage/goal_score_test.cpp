// The goal score with its saturation and shares, the countdown block, and
// the lens flare's strength.
#include "ball/camera.h"
#include "core/math/math_mtx.h"
#include "core/memory/pool.h"
#include "core/mode/mode.h"
#include "core/os/frame_clock.h"
#include "stage/goal_flare.h"
#include "stage/goal_score.h"
#include "stage/info.h"
#include "world/ball_record.h"
#include "world/ball_services.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

class GoalScoreTest : public testing::Test {
  protected:
    void SetUp() override {
        pool_init_all();
        tick_rate = 50;
        info = {};
        info_shared = {};
        mode.game_kind = GAME_KIND_CHALLENGE;
        mode.current_player = 0;
        for (ball& b : ball_pool)
            b = ball{};
        nowball = &ball_pool[0];
    }
};

TEST_F(GoalScoreTest, Formula) {
    struct {
        s16 time_at_goal, timer, limit, advanced;
        u8 kind;
        s32 rate;
        s32 base, flags, score;
    } cases[] = {
        {1617, 1617, 3000, 1, 0, 50, 3234, 1, 6468},
        {1500, 1500, 3000, 1, 0, 50, 3000, 0, 3000}, // exactly half: no doubling
        {300, 300, 3000, 3, 2, 50, 20600, 8 | 2, 61800},
        {300, 300, 3000, 2, 1, 50, 10600, 4 | 2, 21200},
        {3000, 3000, 3600, 10, 1, 60, 15000, 4 | 2 | 1, 300000},
        {0, 0, 3000, 1, 0, 50, 0, 0, 0},
    };
    for (auto& c : cases) {
        tick_rate = c.rate;
        info.time_at_goal = c.time_at_goal;
        info.timer = c.timer;
        info.time_limit = c.limit;
        info.floors_advanced = c.advanced;
        info.goal_kind = c.kind;
        info.goal_index = 5; // any goal: the kind is the kind hit
        s32 flags = -1, base = -1;
        EXPECT_EQ(goal_score_calc(&flags, &base), c.score) << c.time_at_goal;
        EXPECT_EQ(flags, c.flags) << c.time_at_goal;
        EXPECT_EQ(base, c.base) << c.time_at_goal;
    }
    EXPECT_EQ(goal_score_calc(nullptr, nullptr), 0);
}

TEST_F(GoalScoreTest, AddsSaturateAndShareByPlace) {
    info.time_at_goal = 1617;
    info.timer = 1617;
    info.time_limit = 3000;
    info.floors_advanced = 1;
    ball_pool[0].score = SCORE_MAX - 10;
    goal_score_add(SCORE_KIND_GOAL, 0);
    EXPECT_EQ(ball_pool[0].score, SCORE_MAX);
    goal_score_add(0, 100);
    EXPECT_EQ(ball_pool[0].score, SCORE_MAX);
    EXPECT_EQ(score_saturating_add(999999000, 999), SCORE_MAX);
    EXPECT_EQ(score_saturating_add(999999000, 998), 999999998);
    // The challenge game scores the current player's ball.
    ball_pool[0].score = 0;
    mode.current_player = 1;
    goal_score_add(SCORE_KIND_GOAL, 0);
    EXPECT_EQ(ball_pool[1].score, 6468);
    // Competition: full, half, a third, nothing.
    mode.game_kind = GAME_KIND_COMPETITION;
    for (s32 i = 0; i < 4; ++i) {
        ball_pool[i].score = 0;
        ball_pool[i].finish_order = s8(i + 1);
    }
    goal_score_add(SCORE_KIND_GOAL, 0);
    EXPECT_EQ(ball_pool[0].score, 6468);
    EXPECT_EQ(ball_pool[1].score, 3234);
    EXPECT_EQ(ball_pool[2].score, 2156);
    EXPECT_EQ(ball_pool[3].score, 0);
    // Practice keeps a high score; a first score is no new record.
    mode.game_kind = GAME_KIND_PRACTICE;
    ball_pool[0].score = 0;
    goal_score_add(SCORE_KIND_GOAL, 0);
    EXPECT_EQ(info_shared.practice_high_score, 6468);
    EXPECT_EQ(info_shared.practice_new_record, 0);
    goal_score_add(SCORE_KIND_GOAL, 0);
    EXPECT_EQ(info_shared.practice_high_score, 12936);
    EXPECT_EQ(info_shared.practice_new_record, 1);
    // Kind 3 only shows.
    static s32 shown[3];
    screen_bonus_counter_hook = [](s32 b, s32 s, s32 f) {
        shown[0] = b;
        shown[1] = s;
        shown[2] = f;
    };
    s32 before = ball_pool[0].score;
    goal_score_add(SCORE_KIND_GOAL_SHOW, 0);
    screen_bonus_counter_hook = nullptr;
    EXPECT_EQ(ball_pool[0].score, before);
    EXPECT_EQ(shown[0], 3234);
    EXPECT_EQ(shown[1], 6468);
    EXPECT_EQ(shown[2], 1);
}

TEST_F(GoalScoreTest, CountdownClearsItsFlag) {
    ball_counter[0] = 2;
    ball_counter[1] = 1;
    ball_counter_tick();
    EXPECT_EQ(ball_counter[1], 1);
    ball_counter_tick();
    EXPECT_EQ(ball_counter[1], 0);
    ball_counter[1] = 1;
    ball_counter_clear();
    EXPECT_EQ(ball_counter[0], 0);
    EXPECT_EQ(ball_counter[1], 0);
}

// A camera at the origin looking down -z with a 60 degree view.
void camera_at_origin(camera& c) {
    c = camera{};
    c.eye = {0, 0, 0};
    mtx_identity(&c.view);
    c.tan_half_fov = std::tan(3.14159265f / 6.0f);
    c.aspect = 1.0f;
    c.viewport_w = c.viewport_h = 1.0f;
}

TEST_F(GoalScoreTest, FlareStrength) {
    flare_reset();
    for (camera& c : camera_pool)
        c = camera{};
    camera_at_origin(camera_pool[0]);
    vec3 sun{0, 0, -1000};
    flare_set_dir(&sun);
    flare_update();
    EXPECT_FLOAT_EQ(flare_main.views[0].strength, 0.99f);
    // The elements lie on the line through the centre: none off-axis here.
    EXPECT_FLOAT_EQ(flare_main.views[0].elements[0].x, 0.0f);
    EXPECT_FLOAT_EQ(flare_main.views[0].elements[3].z, -0.11f + 0.00003f);
    // Outside the view cone: nothing.
    sun = {1000, 0, -100};
    flare_set_dir(&sun);
    flare_update();
    EXPECT_EQ(flare_main.views[0].strength, 0.0f);
    // A ball over the sun's centre hides it; one at the edge only dims it.
    sun = {0, 0, -1000};
    flare_set_dir(&sun);
    ball& b = ball_pool[0];
    b.status = BALL_ACTIVE;
    b.radius = 0.5f;
    b.position = {0, 0, -5};
    flare_update();
    EXPECT_FLOAT_EQ(flare_main.views[0].strength, 0.0f);
    b.position = {0.25f, 0, -5};
    flare_update();
    EXPECT_NEAR(flare_main.views[0].strength, 0.99f * (1.0f - std::sqrt(0.75f)), 1e-5f);
    // The sun set from angles: yaw 0, pitch 0 puts it far down -z.
    flare_set_sun(0, 0);
    EXPECT_FLOAT_EQ(flare_main.sun.z, -1000000.0f);
    // The second set, straight ahead.
    vec3 p{0, 0, -10};
    flare2_reset(&p);
    mtx id;
    mtx_identity(&id);
    flare2_update(0, &id);
    EXPECT_NEAR(flare_second.views[0].strength, 0.99f * 3.4142134f * (1.0f - 0.70710677f), 1e-5f);
}

} // namespace
