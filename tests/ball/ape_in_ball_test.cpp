// The ape inside its ball: turning to the direction of travel, keeping
// upright, tipping when it falls, peeking over edges, the motion it picks
// and the look targets its head follows.
#include "ball/ape.h"
#include "ball/ape_fixture.h"
#include "ball/ape_in_ball.h"
#include "ball/ball.h"
#include "ball/ball_effect.h"
#include "core/math/math_mtx.h"
#include "core/math/math_quat.h"
#include "core/mode/mode.h"
#include "core/os/frame_clock.h"
#include "stage/coli_fixture.h"
#include "stage/info.h"
#include "world/ball_record.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

using namespace test_support;

namespace {

vec3 up_of(const ape& a) {
    vec3 out;
    mtx_a_push();
    mtx_a_from_quat(&a.facing);
    mtx_a_tf_vec_xyz(&out, 0, 1, 0);
    mtx_a_pop();
    return out;
}

class ape_in_ball_test : public testing::Test {
  protected:
    void SetUp() override {
        tick_rate = 50;
        mode = {};
        mode.game_kind = 10;
        sub_mode = 0;
        main_mode = 0;
        info = {};
        ball_init();
        ball_create(0, 0, 255, 255, 1, nullptr);
        b = &ball_pool[0];
        nowball = b;
        a.facing = {0, 0, 0, 1};
        a.player = 0;
        b->ape_ptr = &a;
    }
    void TearDown() override {
        for (ball& x : ball_pool)
            x.ape_ptr = nullptr;
        ball_dest(0);
        mode = {};
    }
    ball* b = nullptr;
    ape a{};
};

// Whichever way the ball rolls, the ape ends up facing that way, level.
TEST_F(ape_in_ball_test, FacingFollowsTheRollDirection) {
    const vec3 rows[] = {{0.1f, 0, 0},        {0, 0, -0.1f},     {0, 0, 0.1f},
                         {-0.07f, 0, -0.07f}, {0.03f, 0, -0.2f}, {-0.02f, 0, 0.09f},
                         {-0.1f, 0, 0.001f}};
    for (const vec3& v : rows) {
        SCOPED_TRACE(testing::Message() << v.x << " " << v.z);
        a.facing = {0, 0, 0, 1};
        b->velocity = v;
        for (s32 i = 0; i < 60; ++i)
            ape_pose_turn_to_travel(&a);
        vec3 f = ape_forward(&a);
        f32 l = std::sqrt(v.x * v.x + v.z * v.z);
        EXPECT_GT((f.x * v.x + f.z * v.z) / l, 0.999f);
        EXPECT_NEAR(f.y, 0.0f, 1e-3f);
        // Slower than the heading's blend: the heading is the ape's own yaw,
        // now the yaw of travel.
        ball_update_heading(b);
        s16 travel =
            s16(s32(std::lround(std::atan2(v.x, v.z) * 32768.0 / 3.14159265358979)) - 0x8000);
        EXPECT_NEAR(s16(b->heading - travel), 0, 120);
    }
}

TEST_F(ape_in_ball_test, TurningIsFourDegreesATickUntilNearlyThere) {
    b->velocity = {0.1f, 0, 0}; // a quarter turn to the right
    ape_pose_turn_to_travel(&a);
    vec3 f = ape_forward(&a);
    EXPECT_NEAR(std::atan2(f.x, -f.z) * 180.0f / 3.14159265f, 4.0f, 0.05f);
    // Too slow to turn: under 0.06 km/h.
    a.facing = {0, 0, 0, 1};
    b->velocity = {0.00001f, 0, 0};
    ape_pose_turn_to_travel(&a);
    EXPECT_FLOAT_EQ(a.facing.w, 1.0f);
}

TEST_F(ape_in_ball_test, FaceDirectionLooksAlongTheHorizontalPart) {
    const vec3 rows[] = {{1, 0, 0}, {0, 0, 1}, {0, 0, -1}, {-3, 5, 1}, {0.2f, -1, -0.1f}};
    for (const vec3& d : rows) {
        ape_face_direction(&a, &d);
        vec3 f = ape_forward(&a);
        f32 l = std::sqrt(d.x * d.x + d.z * d.z);
        EXPECT_NEAR(f.x, d.x / l, 1e-3f);
        EXPECT_NEAR(f.z, d.z / l, 1e-3f);
        EXPECT_NEAR(f.y, 0.0f, 1e-3f);
    }
    quat before = a.facing;
    vec3 straight_up = {0, 1, 0};
    ape_face_direction(&a, &straight_up); // no horizontal part: unchanged
    EXPECT_FLOAT_EQ(a.facing.w, before.w);
}

TEST_F(ape_in_ball_test, AnApeTippedOverRightsItselfSixDegreesATick) {
    // Lying on its back: a quarter turn about x.
    const vec3 x = {1, 0, 0};
    quat_from_axis_angle(&a.facing, &x, 0x4000);
    b->tick_rotation = {0, 0, 0, 1};
    f32 last = up_of(a).y;
    EXPECT_NEAR(last, 0.0f, 1e-5f);
    ape_pose_follow_roll(&a);
    f32 first = up_of(a).y;
    EXPECT_NEAR(first, std::sin(6.0f * 3.14159265f / 180.0f), 2e-3f);
    for (s32 i = 0; i < 20; ++i)
        ape_pose_follow_roll(&a);
    EXPECT_NEAR(up_of(a).y, 1.0f, 1e-5f);
    // While the ball turns hard (w below 0.9941 after scaling) it is left
    // rolling with the ball.
    quat_from_axis_angle(&a.facing, &x, 0x4000);
    const quat lying = a.facing;
    quat_from_axis_angle(&b->tick_rotation, &x, 0x2000);
    ape_pose_follow_roll(&a);
    quat want;
    quat_mul(&want, &b->tick_rotation, &lying); // turned with the roll, not righted
    EXPECT_NEAR(a.facing.x, want.x, 1e-5f);
    EXPECT_NEAR(a.facing.w, want.w, 1e-5f);
}

TEST_F(ape_in_ball_test, FollowingTheRollScalesTheTickRotation) {
    const vec3 x = {1, 0, 0};
    quat_from_axis_angle(&b->tick_rotation, &x, 0x100);
    f32 w0 = b->tick_rotation.w, x0 = b->tick_rotation.x;
    ape_pose_follow_roll(&a);
    f32 c = 0.7162854f;
    f32 n = std::sqrt((w0 / c) * (w0 / c) + (x0 * c) * (x0 * c));
    EXPECT_NEAR(b->tick_rotation.w, w0 / c / n, 1e-6f);
    EXPECT_NEAR(b->tick_rotation.x, x0 * c / n, 1e-6f);
}

TEST_F(ape_in_ball_test, ASuddenStopMarksTheBall) {
    b->velocity = {0.2f, 0, 0};
    b->speed = 0.4f;
    b->bottom_offset = {0.001f, 0, 0};
    b->bottom_offset_length = 0.05f; // 3 x 0.001 < 0.05 and 1.5 x 0.2 < 0.4
    ape_pose_follow_roll(&a);
    EXPECT_TRUE(b->flags & BALL_FLAG_IMPACT);
    b->flags = 0;
    b->speed = 0.2f; // kept its speed: no stop
    ape_pose_follow_roll(&a);
    EXPECT_FALSE(b->flags & BALL_FLAG_IMPACT);
}

TEST_F(ape_in_ball_test, LookTargetScores) {
    // A ball at rest on a flat floor whose ape faces the banana.
    const vec3 banana = {0, 0.5f, -2};
    b->position = {0, 0.5f, 0};
    b->flags = BALL_FLAG_TOUCHING;
    b->surface_direction = {0, -1, 0};
    ape_look_target_offer(2, &banana, 1.0f);
    EXPECT_EQ(b->look_kind, 2);
    EXPECT_FLOAT_EQ(b->look_score, 0.28125f);
    // Behind the ape it scores below zero and never wins.
    b->look_score = 0;
    b->look_kind = 0;
    const vec3 behind = {0, 0.5f, 2};
    ape_look_target_offer(2, &behind, 1.0f);
    EXPECT_EQ(b->look_kind, 0);
    // Flying straight at it.
    b->flags = 0;
    b->velocity = {0, 0, -0.2f};
    ape_look_target_offer(2, &banana, 1.0f);
    EXPECT_NEAR(b->look_score, 0.84375f, 1e-5f);
    // A weaker offer does not replace it; a ball offers itself to the others
    // only.
    ape_look_target_offer(5, &banana, 0.5f);
    EXPECT_EQ(b->look_kind, 2);
    b->look_score = 0;
    ape_look_target_offer(4, &banana, 1.0f);
    EXPECT_EQ(b->look_score, 0.0f);
}

TEST_F(ape_in_ball_test, OffersScoreEachBallFromTheOfferedStrength) {
    ball_create(1, 0, 255, 255, 1, nullptr);
    ball& o = ball_pool[1];
    o.position = {0, 0.5f, -4};
    o.flags = BALL_FLAG_TOUCHING;
    o.surface_direction = {0, -1, 0};
    b->position = {0, 0.5f, 0};
    b->flags = BALL_FLAG_TOUCHING;
    b->surface_direction = {0, -1, 0};
    const vec3 p = {0, 0.5f, -2};
    ape_look_target_offer(2, &p, 1.0f);
    EXPECT_FLOAT_EQ(b->look_score, 0.28125f);
    // The other ball has no ape: its facing counts as neither toward nor away.
    EXPECT_FLOAT_EQ(o.look_score, 1.0f / 2 * 0.75f * 0.5f * 0.5f);
}

TEST_F(ape_in_ball_test, MotionChoiceFollowsTheBallsState) {
    // Without a skeleton the request is not stored, so only the side effects
    // are seen here; the real choice is checked with a loaded ape below.
    b->flags = BALL_FLAG_READY;
    a.flags = APE_FLAG_CLIP_END;
    ape_pose_select_motion(&a);
    EXPECT_FALSE(b->flags & BALL_FLAG_READY); // the clip ended: ready is over
    EXPECT_TRUE(a.flags & APE_FLAG_GOAL_HANDSHAKE);
    b->flags = BALL_FLAG_IMPACT;
    b->velocity = {0.3f, 0, 0.4f};
    ape_pose_select_motion(&a);
    EXPECT_FLOAT_EQ(ball_fight_speed[0], 0.5f);
}

TEST_F(ape_in_ball_test, GoalVariantByTimeLeftAndStreak) {
    info.floors_advanced = 1;
    info.time_limit = 1000;
    struct row {
        s16 timer;
        s32 want;
    } rows[] = {{900, 8}, {700, 6}, {500, 4}, {300, 2}, {100, 0}};
    for (const row& r : rows) {
        info.timer = r.timer;
        EXPECT_EQ(ape_goal_variant(&a, b), r.want) << r.timer;
    }
    info.floors_advanced = 2; // a skip: the full cheer
    EXPECT_EQ(ape_goal_variant(&a, b), 8);
    a.request_motion = 7;
    a.flags = APE_FLAG_CLIP_END;
    EXPECT_EQ(ape_goal_variant(&a, b), 9);
    a.flags = 0;
    a.streak_threshold = 1;
    EXPECT_EQ(ape_goal_variant(&a, b), 9);
    EXPECT_TRUE(a.flags & APE_FLAG_GOAL_SPIN);
}

// --- On a stage -----------------------------------------------------------------------

class ape_in_ball_stage_test : public coli_stage_test {
  protected:
    void SetUp() override {
        coli_stage_test::SetUp();
        tick_rate = 50;
        mode = {};
        mode.game_kind = 10;
        info = {};
        sub_mode = 0;
        ball_init();
        StageBuilder sb;
        sb.groups.resize(1);
        sb.add_floor(0, -2, -2, 2, 2, 0);
        sb.start = {{0, 0.5f, 0}, {0, 0, 0}, 0};
        load(sb);
        ball_create(0, 0, 255, 255, 1, nullptr);
        b = &ball_pool[0];
        nowball = b;
        b->position = {0, 0.5f, 0};
        a.facing = {0, 0, 0, 1};
        b->ape_ptr = &a;
    }
    void TearDown() override {
        b->ape_ptr = nullptr;
        ball_dest(0);
        mode = {};
        coli_stage_test::TearDown();
    }
    ball* b = nullptr;
    ape a{};
};

TEST_F(ape_in_ball_stage_test, EdgeProbeFindsTheDropAheadFirst) {
    struct row {
        vec3 pos;
        vec3 facing_dir;
        bool edge;
        u32 index;
    } rows[] = {
        {{0, 0.5f, 0}, {1, 0, 0}, false, 0},
        {{1.8f, 0.5f, 0}, {1, 0, 0}, true, 0},   // the drop ahead
        {{1.8f, 0.5f, 0}, {-1, 0, 0}, true, 1},  // behind
        {{0, 0.5f, 1.85f}, {1, 0, 0}, true, 3},  // to the right
        {{0, 0.5f, -1.85f}, {1, 0, 0}, true, 2}, // to the left
    };
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.pos.x << " " << r.pos.z);
        b->position = r.pos;
        b->flags = 0;
        b->look_score = 0;
        b->look_kind = 0;
        a.counter = 99;
        ape_face_direction(&a, &r.facing_dir);
        ape_pose_edge_probe(&a);
        EXPECT_EQ((b->flags & BALL_FLAG_NEAR_EDGE) != 0, r.edge);
        if (!r.edge) continue;
        EXPECT_EQ(a.counter, r.index);
        EXPECT_EQ(b->look_kind, 3);
        EXPECT_FLOAT_EQ(b->look_point.y, -0.5f);
    }
}

TEST_F(ape_in_ball_stage_test, AnApeFallingIntoTheVoidTipsFiveDegreesATick) {
    b->position = {10, -3, 0}; // past the stage
    b->velocity = {0, -0.3f, 0};
    ape_control_in_ball(&a, 0);
    EXPECT_TRUE(a.flags & APE_FLAG_FALLING);
    EXPECT_NEAR(ape_forward(&a).y, std::sin(5.0f * 3.14159265f / 180.0f), 2e-3f);
    // A ball that does not spin rights its ape again each tick (6 degrees, or
    // at once when nearly upright) before the tip: it hangs 5 degrees over.
    ape_control_in_ball(&a, 0);
    EXPECT_NEAR(ape_forward(&a).y, std::sin(5.0f * 3.14159265f / 180.0f), 2e-3f);
    // Placed at the ball's centre with its body hanging 0.12 below.
    EXPECT_FLOAT_EQ(a.position.x, 10.0f);
    f32 body = std::sqrt(a.body_offset.x * a.body_offset.x + a.body_offset.y * a.body_offset.y +
                         a.body_offset.z * a.body_offset.z);
    EXPECT_NEAR(body, 0.12f, 1e-5f);
}

TEST_F(ape_in_ball_stage_test, AnApeAtRestIsStillAndTheOfferIsSpent) {
    b->look_score = 0.5f;
    b->look_kind = 2;
    ape_control_in_ball(&a, 0);
    EXPECT_TRUE(a.flags & APE_FLAG_STILL);
    EXPECT_FALSE(a.flags & APE_FLAG_FALLING);
    EXPECT_FALSE(b->flags & BALL_FLAG_NEAR_EDGE);
    EXPECT_EQ(b->look_kind, 0);
    EXPECT_EQ(b->look_score, 0.0f);
}

// --- With a loaded ape ---------------------------------------------------------------

class ape_in_ball_motion_test : public ApeTest {
  protected:
    void SetUp() override {
        ApeTest::SetUp();
        mode.game_kind = 10;
        info = {};
        sub_mode = 0;
        main_mode = 0;
        b = &ball_pool[0];
        b->status = BALL_ACTIVE;
        a = ape_create(0, 0, 1);
        a->player = 0;
        b->ape_ptr = a;
    }
    ball* b = nullptr;
    ape* a = nullptr;
};

TEST_F(ape_in_ball_motion_test, MotionByTheBallsState) {
    struct row {
        u64 ball_flags;
        u32 ape_flags;
        vec3 velocity;
        s32 set, motion, node;
    } rows[] = {
        {0, APE_FLAG_STILL, {0, 0, 0}, 0, 1, 0},
        {0, APE_FLAG_FALLING, {0, -0.3f, 0}, 0, 5, 0},
        {BALL_FLAG_NEAR_EDGE, 0, {0, 0, 0}, 0, 4, 1},
        {BALL_FLAG_IMPACT, 0, {0.1f, 0, 0}, 0, 3, 0},
        {BALL_FLAG_READY, 0, {0, 0, 0}, 0, 0, 0},
        {BALL_FLAG_GOAL, 0, {0, 0, 0}, 0, 7, 8},
        {BALL_FLAG_TIME_OVER, 0, {0, 0, 0}, 0, 8, 1}, // floor 0 is even
        {0, APE_FLAG_POSE_A, {0, 0, 0}, 1, 2, 0},
        {0, 0, {0, 0, 0}, 0, 2, 0}, // rolling, slowest node
    };
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.motion << " " << r.node);
        b->flags = r.ball_flags;
        a->flags = r.ape_flags;
        b->velocity = r.velocity;
        a->request_set = 99;
        ape_pose_select_motion(a);
        if (r.set == 0) {
            EXPECT_EQ(a->request_set, 0);
            EXPECT_EQ(a->request_motion, r.motion);
            EXPECT_EQ(a->request_node, r.node);
        } else {
            EXPECT_NE(a->request_set, 99); // stored (or its fall-back)
        }
    }
}

// A look turns the head joint toward the point and leaves every other joint
// as the motion put it; a point behind the ape brings the head back ahead.
TEST_F(ape_in_ball_motion_test, ALookTurnsTheHeadJointAndNothingElse) {
    ape_set_motion(a, 0, 1, 0);
    ticks(a, 5);
    ape_place_in_ball(a);
    motion_node* node = motion_get_node(a->skel);
    ASSERT_NE(node, nullptr);
    node->flags |= 0x4; // a motion that lets the head look
    constexpr u32 HEAD = 3;
    ASSERT_STREQ(a->body->joints[HEAD].name, "head");
    const u32 n = a->body->joint_count;
    std::vector<mtx> before;
    for (u32 j = 0; j < n; ++j)
        before.push_back(a->body->joints[j].world);
    auto head_forward = [&] {
        const mtx& m = a->body->joints[HEAD].world;
        return vec3{-m[2][0], -m[2][1], -m[2][2]};
    };
    auto unchanged_but_head = [&] {
        for (u32 j = 0; j < n; ++j) {
            if (j == HEAD) continue;
            EXPECT_EQ(std::memcmp(&a->body->joints[j].world, &before[j], sizeof(mtx)), 0) << j;
        }
        for (s32 k = 0; k < 3; ++k)
            EXPECT_EQ(a->body->joints[HEAD].world[3][k], before[HEAD][3][k]);
    };

    // Ahead and to the right of an ape facing -z, at the ball's height.
    const vec3 to = {0.6f, 0, -0.8f};
    const vec3 point = {a->position.x + to.x, a->position.y + to.y, a->position.z + to.z};
    for (s32 t = 0; t < 30; ++t) // at most 6 degrees a tick
        ape_head_look_at(a, &point);
    vec3 f = head_forward();
    EXPECT_NEAR(f.x, to.x, 0.02f);
    EXPECT_NEAR(f.y, to.y, 0.02f);
    EXPECT_NEAR(f.z, to.z, 0.02f);
    EXPECT_NEAR(a->look_dir.x, to.x, 0.02f);
    unchanged_but_head();

    // Behind: the head turns back to where the motion holds it.
    const vec3 behind = {a->position.x, a->position.y, a->position.z + 1.0f};
    for (s32 t = 0; t < 30; ++t)
        ape_head_look_at(a, &behind);
    for (s32 r = 0; r < 3; ++r)
        for (s32 c = 0; c < 3; ++c)
            EXPECT_NEAR(a->body->joints[HEAD].world[r][c], before[HEAD][r][c], 1e-4f);
    unchanged_but_head();
}

} // namespace

namespace {

// The whole tick: BALL moves and rolls the ball, the ape's controller
// follows. Rolling across a floor, the ape ends up upright and facing the
// way it rolls.
TEST_F(ape_in_ball_stage_test, AnApeRollingAcrossTheFloorFacesItsWay) {
    const vec3 rows[] = {{0.025f, 0, 0}, {-0.018f, 0, 0.018f}, {0, 0, 0.025f}, {0.012f, 0, -0.02f}};
    for (const vec3& v : rows) {
        SCOPED_TRACE(testing::Message() << v.x << " " << v.z);
        b->mode = 4;
        b->position = b->previous_position = {0, 0.5f, 0};
        b->velocity = v;
        b->flags = 0;
        a.facing = {0, 0, 0, 1};
        for (s32 t = 0; t < 60; ++t) { // a half turn takes 45 ticks
            ball_main();
            ape_control_in_ball(&a, 0);
        }
        vec3 f = ape_forward(&a);
        f32 h = std::sqrt(b->velocity.x * b->velocity.x + b->velocity.z * b->velocity.z);
        ASSERT_GT(h, 0.0f);
        f32 fh = std::sqrt(f.x * f.x + f.z * f.z);
        EXPECT_GT((f.x * b->velocity.x + f.z * b->velocity.z) / (h * fh), 0.98f);
        EXPECT_GT(up_of(a).y, 0.9f);
    }
}

} // namespace
