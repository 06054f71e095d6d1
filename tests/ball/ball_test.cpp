// The balls: records and the BALL event, the physics step on built stages,
// and the start, goal and fall-out modes.
#include "ball/ball.h"
#include "core/debug/debug_mode.h"
#include "core/math/math_mtx.h"
#include "core/mode/mode.h"
#include "core/os/frame_clock.h"
#include "save/recplay.h"
#include "stage/coli_fixture.h"
#include "stage/info.h"
#include "stage/world.h"
#include "world/ball_record.h"
#include "world/ball_services.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iterator>
#include <vector>

using namespace test_support;

namespace {

constexpr f32 G50 = 0.0098f * 1.44f; // type 0 gravity at 50 ticks

class ball_event_test : public testing::Test {
  protected:
    void SetUp() override {
        tick_rate = 50;
        mode = {};
        mode.game_kind = 10; // no services, no balls of the players
        debug_flags = 0;
        ball_init();
    }
    void TearDown() override {
        ball_dest(0);
        mode = {};
        ball_sound_hook = nullptr;
    }
    ball& activate(s32 slot, u8 m = 0) {
        ball_create(slot, m, 255, 255, 1, nullptr);
        return ball_pool[slot];
    }
};

TEST_F(ball_event_test, SetUpRowsFollowTheGameKind) {
    struct row {
        s32 kind;
        u16 flags;
    } rows[] = {{0, 0x17E}, {1, 0x17E}, {3, 0x36},   {6, 0x1FE},  {8, 0x60},
                {9, 0x76},  {10, 0},    {11, 0x1FE}, {16, 0x17E}, {40, 0x1FE}};
    for (const row& r : rows)
        EXPECT_EQ(ball_setup_row(r.kind), r.flags) << "kind " << r.kind;
}

TEST_F(ball_event_test, InitLeavesEverySlotFreeWithNoRequests) {
    for (s32 i = 0; i < BALL_SLOTS; ++i) {
        const ball& b = ball_pool[i];
        EXPECT_EQ(b.status, BALL_FREE);
        EXPECT_EQ(b.player, i);
        EXPECT_EQ(u8(b.pending_mode), 0xFF);
        EXPECT_EQ(u8(b.pending_sub_mode), 0xFF);
        EXPECT_FLOAT_EQ(b.gravity, G50);
        EXPECT_FLOAT_EQ(b.radius, 0.5f);
        EXPECT_FLOAT_EQ(b.scale, 1.0f);
        EXPECT_EQ(b.model[0][0], 1.0f);
    }
}

TEST_F(ball_event_test, CreateIgnoresASlotInUse) {
    ball& b = activate(2, 4);
    EXPECT_EQ(b.status, BALL_ACTIVE);
    EXPECT_EQ(b.mode, 4);
    EXPECT_EQ(b.colour_index, 3);
    ball_create(2, 7, 255, 1, 1, nullptr);
    EXPECT_EQ(b.mode, 4);
    EXPECT_EQ(b.colour_index, 3);
    ball_free(2);
    EXPECT_EQ(b.status, BALL_FREE);
}

TEST_F(ball_event_test, APendingModeTakesEffectBeforeTheHandler) {
    ball& b = activate(0, 0);
    b.velocity = {1, 0, 0};
    b.pending_mode = s8(0xFF);
    ball_main();
    EXPECT_EQ(b.mode, 0);
    EXPECT_EQ(b.velocity.x, 0.0f); // mode 0 held it
    b.pending_mode = 5;
    b.flags = BALL_FLAG_GOAL;
    ball_main();
    // Mode 5 ran in this very tick: the float set-up moved it on to 6.
    EXPECT_EQ(b.mode, 6);
    EXPECT_TRUE(b.pending_mode & 0x80);
    EXPECT_EQ(b.flags & 0x540, 0x540u);
}

TEST_F(ball_event_test, ParkedAndFreeBallsAreSkippedAndPauseHoldsAll) {
    ball& b = activate(1, 4);
    b.position = {0, 100, 0};
    b.status = BALL_PARKED;
    ball_main();
    EXPECT_EQ(b.position.y, 100.0f);
    b.status = BALL_ACTIVE;
    debug_flags = DEBUG_FLAG_PAUSE;
    ball_main();
    EXPECT_EQ(b.position.y, 100.0f);
    debug_flags = 0;
    ball_main(); // no stage: it falls freely
    EXPECT_FLOAT_EQ(b.position.y, 100.0f - G50);
    EXPECT_EQ(b.physics_ticks, 1);
}

// The countdown block a mode sets runs down with the BALL event's ticks (not
// while the debug pause holds them) and its flag drops when it runs out; the
// event's start and end clear it.
TEST_F(ball_event_test, TheCountdownBlockRunsDownAndDropsItsFlag) {
    ball_counter[0] = 3;
    ball_counter[1] = 1;
    debug_flags = DEBUG_FLAG_PAUSE;
    ball_main();
    EXPECT_EQ(ball_counter[0], 3);
    debug_flags = 0;
    const s32 left[] = {2, 1, 0, -1};
    const s32 flag[] = {1, 1, 0, 0};
    for (size_t i = 0; i < std::size(left); ++i) {
        ball_main();
        EXPECT_EQ(ball_counter[0], left[i]) << i;
        EXPECT_EQ(ball_counter[1], flag[i]) << i;
    }
    ball_counter[0] = 5;
    ball_counter[1] = 1;
    ball_dest(0);
    EXPECT_EQ(ball_counter[0], 0);
    EXPECT_EQ(ball_counter[1], 0);
    ball_counter[0] = 5;
    ball_counter[1] = 1;
    ball_init();
    EXPECT_EQ(ball_counter[0], 0);
    EXPECT_EQ(ball_counter[1], 0);
}

TEST_F(ball_event_test, BananasByGameKind) {
    struct row {
        s32 kind;
        s32 lives, bananas, add;
        s32 want_lives, want_bananas;
    } rows[] = {
        {0, 3, 95, 7, 4, 2},      // the hundredth gives a life and keeps the rest
        {0, 100, 99, 1, 100, 0},  // no 101st life
        {1, 2, 998, 5, 2, 999},   // capped
        {14, 2, 0, 1200, 2, 999}, // capped
        {3, 0, 990, 50, 0, 1040}, // no cap
    };
    s32 sounds = 0;
    ball_sound_hook = [](s32 id) { EXPECT_EQ(id, 10322); };
    for (const row& r : rows) {
        mode.game_kind = r.kind;
        nowball = &ball_pool[0];
        nowball->lives = u8(r.lives);
        nowball->bananas = r.bananas;
        ball_add_bananas(r.add);
        EXPECT_EQ(nowball->lives, r.want_lives) << "kind " << r.kind;
        EXPECT_EQ(nowball->bananas, r.want_bananas) << "kind " << r.kind;
        ++sounds;
    }
}

TEST_F(ball_event_test, FloorResetKeepsTheGameAndClearsTheFloor) {
    mode.game_kind = 1;
    ball& b = activate(3);
    b.lives = 5;
    b.score = 1234;
    b.bananas = 40;
    b.saved_bananas = 7;
    b.flags = BALL_FLAG_RESTORE_BANANAS | BALL_FLAG_GOAL;
    b.shell_kind = 2;
    b.position = {1, 2, 3};
    b.mode = 4;
    ball_reset_floor(&b);
    EXPECT_EQ(b.bananas, 7);
    EXPECT_EQ(b.saved_bananas, 7);
    EXPECT_EQ(b.lives, 5);
    EXPECT_EQ(b.score, 1234);
    EXPECT_EQ(b.shell_kind, 2);
    EXPECT_EQ(b.status, BALL_ACTIVE);
    EXPECT_EQ(b.flags, 0u);
    EXPECT_EQ(b.mode, 0);
    EXPECT_EQ(b.position.x, 0.0f);
    mode.game_kind = 0;
    ball_reset(&b);
    EXPECT_EQ(b.lives, ball_lives_option);
    EXPECT_EQ(b.score, 0);
    EXPECT_EQ(b.shell_kind, 0);
    dip_switch = DIP_SARU_0;
    ball_reset(&b);
    EXPECT_EQ(b.lives, 0);
    dip_switch = 0;
}

TEST_F(ball_event_test, TickRotationIsIdentityForNoTurnAndHalfTurn) {
    ball& b = activate(0);
    struct row {
        s16 angle;
        bool identity;
    } rows[] = {{0, true}, {s16(0x8000), true}, {0x1000, false}};
    for (const row& r : rows) {
        mtx_a_from_rot_x(0);
        mtx_a_to_mtx(&b.previous_model);
        mtx_a_from_rot_x(r.angle);
        mtx_a_to_mtx(&b.model);
        ball_tick_rotation(&b);
        bool id = b.tick_rotation.w == 1.0f && b.tick_rotation.x == 0.0f;
        EXPECT_EQ(id, r.identity) << r.angle;
        if (!r.identity) {
            // A sixteenth of a turn about x.
            EXPECT_NEAR(std::fabs(b.tick_rotation.w), std::cos(3.14159265 / 16), 1e-4);
        }
    }
}

// --- The physics on built stages ----------------------------------------------------

class ball_stage_test : public coli_stage_test {
  protected:
    void SetUp() override {
        coli_stage_test::SetUp();
        tick_rate = 50;
        mode = {};
        mode.game_kind = 10;
        debug_flags = 0;
        world_camera_yaw_hook = nullptr;
        for (world& w : world_records)
            w = {};
        for (world& w : world_records)
            w.gravity = {0, -1, 0};
        stage_state.frame = 1000;
        ball_init();
    }
    void TearDown() override {
        ball_dest(0);
        mode = {};
        coli_stage_test::TearDown();
    }
    ball& play(const StageBuilder& sb, vec3 pos, u8 m = 4) {
        load(sb);
        ball_create(0, m, 255, 255, 1, nullptr);
        ball& b = ball_pool[0];
        b.position = b.previous_position = pos;
        return b;
    }
    void run(s32 ticks) {
        for (s32 i = 0; i < ticks; ++i)
            ball_main();
    }
};

StageBuilder flat_stage(f32 half = 20) {
    StageBuilder sb;
    sb.groups.resize(1);
    sb.add_floor(0, -half, -half, half, half, 0);
    sb.start = {{0, 0.5f, 0}, {0, 0, 0}, 0};
    return sb;
}

TEST_F(ball_stage_test, ABallAtRestOnAFlatFloorStaysPut) {
    ball& b = play(flat_stage(), {0, 0.5f, 0});
    run(200);
    EXPECT_NEAR(b.position.x, 0.0f, 1e-6);
    EXPECT_NEAR(b.position.y, 0.5f, 1e-3);
    EXPECT_NEAR(b.position.z, 0.0f, 1e-6);
    EXPECT_TRUE(b.flags & BALL_FLAG_TOUCHING);
    EXPECT_EQ(b.flags & (BALL_FLAG_LANDING_CLASS | BALL_FLAG_HARD_LANDING), 0u);
    EXPECT_GT(b.impact_speed, -0.055f);
    EXPECT_EQ(b.physics_ticks, 200);
}

TEST_F(ball_stage_test, RollingDownASlopeReachesTheFrictionsTerminalSpeed) {
    StageBuilder sb;
    sb.groups.resize(1);
    sb.add_slope(0, -10, -400, 10, 0, 40, 0); // falls 1 in 10 toward +z
    ball& b = play(sb, {0, 39.0f + 0.51f, -390});
    b.flags |= BALL_FLAG_NO_CAMERA_WEAKENING;
    run(900);
    // v = (v + a)(1 - f) at rest point: v = a (1 - f) / f, a = g sin(atan 0.1).
    f32 f = 0.011987967f;
    f32 a = G50 * 0.1f / std::sqrt(1.01f);
    f32 want = a * (1 - f) / f;
    f32 speed = std::sqrt(b.velocity.x * b.velocity.x + b.velocity.y * b.velocity.y +
                          b.velocity.z * b.velocity.z);
    EXPECT_NEAR(speed, want, want * 0.02f);
    EXPECT_GT(b.velocity.z, 0.0f);
    EXPECT_NE(b.angular_velocity[0], 0); // it rolls about x
}

TEST_F(ball_stage_test, ADropBouncesWithTheRestitution) {
    ball& b = play(flat_stage(), {0, 3.0f, 0});
    f32 vy_before = 0;
    for (s32 i = 0; i < 100 && !(b.flags & BALL_FLAG_TOUCHING); ++i) {
        vy_before = b.velocity.y;
        ball_main();
    }
    ASSERT_TRUE(b.flags & BALL_FLAG_TOUCHING);
    EXPECT_LT(b.impact_speed, -0.11f);
    // Bounces keep the restitution of the speed beyond the collision's
    // 5 x gravity stopping threshold.
    EXPECT_NEAR(b.velocity.y, -0.5f * (b.impact_speed + 5 * G50), 1e-4);
    EXPECT_NEAR(b.impact_speed, vy_before - G50, 0.02f);
    EXPECT_TRUE(b.flags & BALL_FLAG_HARD_LANDING);
}

TEST_F(ball_stage_test, LandingClassesByImpactSpeed) {
    struct row {
        f32 vy;
        u32 frame;
        u64 want;
    } rows[] = {
        {-0.08f, 1000, 1ull << 31}, {-0.12f, 1000, 1ull << 30}, {-0.16f, 1000, 1ull << 29},
        {-0.2f, 1000, 1ull << 28},  {-0.12f, 100, 1ull << 27},
    };
    load(flat_stage());
    ball_create(0, 4, 255, 255, 1, nullptr);
    ball& b = ball_pool[0];
    for (const row& r : rows) {
        stage_state.frame = r.frame;
        b.position = {0, 0.5f - r.vy - 0.001f, 0};
        b.velocity = {0, r.vy + G50, 0};
        b.flags = 0;
        b.previous_flags = 0;
        ball_physics_chain(&b);
        EXPECT_EQ(b.flags & BALL_FLAG_LANDING_CLASS, r.want) << r.vy;
    }
}

TEST_F(ball_stage_test, LeavingTheEdgeFallsOutAndIsPlacedAgain) {
    StageBuilder sb = flat_stage(2);
    ball& b = play(sb, {1.5f, 0.5f, 0});
    b.velocity = {0.2f, 0, 0};
    run(40);
    EXPECT_LT(b.position.y, -1.0f);
    b.lives = 3;
    b.pending_mode = 19;
    ball_main();
    EXPECT_EQ(b.mode, 20);
    EXPECT_EQ(world_records[0].countdown, 90);
    run(60);
    EXPECT_EQ(b.mode, 32);
    EXPECT_FLOAT_EQ(b.position.y, 0.5f + 0.5f * G50 * 24 * 24);
    EXPECT_EQ(b.position.x, 0.0f);
    EXPECT_EQ(b.service_timer, 29); // 30, counted once by the same tick's pass 2
    run(60);
    EXPECT_NEAR(b.position.y, 0.5f, 0.01f); // back on the floor
}

TEST_F(ball_stage_test, AGoalFloatsTheBallDamped) {
    ball& b = play(flat_stage(), {0, 5.0f, 0});
    b.velocity = {0.1f, 0.05f, 0};
    b.flags = BALL_FLAG_GOAL;
    b.pending_mode = 5;
    ball_main();
    EXPECT_EQ(b.mode, 6);
    EXPECT_TRUE(b.flags & BALL_FLAG_NO_GRAVITY);
    EXPECT_TRUE(b.flags & BALL_FLAG_SPARKLE);
    // No gravity; 0.95 per tick in the air.
    EXPECT_NEAR(b.velocity.x, 0.1f * 0.95f, 1e-6);
    EXPECT_NEAR(b.velocity.y, 0.05f * 0.95f, 1e-6);
    run(10);
    EXPECT_NEAR(b.velocity.x, 0.1f * std::pow(0.95f, 11.0f), 1e-5);
}

TEST_F(ball_stage_test, TheDropPlacementFallsOntoTheStart) {
    ball& b = play(flat_stage(), {0, 0, 0}, 2);
    ball_main();
    EXPECT_EQ(b.mode, 0);
    EXPECT_TRUE(b.flags & BALL_FLAG_PLACED);
    f32 t = 0.4f * 50;
    EXPECT_FLOAT_EQ(b.position.y, 0.5f + 0.5f * G50 * t * t);
    run(5);
    EXPECT_FLOAT_EQ(b.position.y, 0.5f + 0.5f * G50 * t * t); // held
    mode.timer = 20;
    b.pending_mode = 3;
    ball_main();
    EXPECT_EQ(b.mode, 4);
    EXPECT_TRUE(b.flags & BALL_FLAG_READY);
    EXPECT_FALSE(b.flags & BALL_FLAG_PLACED);
    // Released from rest, it lands when the timer runs out, then bounces.
    run(19);
    EXPECT_FALSE(b.flags & BALL_FLAG_TOUCHING);
    run(1);
    EXPECT_TRUE(b.flags & BALL_FLAG_TOUCHING);
    run(100);
    EXPECT_NEAR(b.position.y, 0.5f, 0.01f);
    EXPECT_NEAR(b.position.x, 0.0f, 1e-5);
}

TEST_F(ball_stage_test, TheSameScriptGivesTheSamePathBitForBit) {
    auto path = [&] {
        ball_dest(0);
        ball_init();
        ball& b = play(flat_stage(), {0, 2.0f, 0});
        std::vector<vec3> out;
        for (s32 i = 0; i < 300; ++i) {
            world_records[0].tilt_x = s16((i * 37) % 2000 - 1000);
            world_records[0].tilt_z = s16((i * 53) % 1600 - 800);
            ball_main();
            out.push_back(b.position);
        }
        return out;
    };
    std::vector<vec3> a = path(), c = path();
    ASSERT_EQ(a.size(), c.size());
    EXPECT_EQ(std::memcmp(a.data(), c.data(), a.size() * sizeof(vec3)), 0);
    EXPECT_NE(a.back().x, 0.0f); // the tilt moved it
}

// --- Start placement -----------------------------------------------------------------

TEST_F(ball_stage_test, PlacementModesPutTheBallWhereTheirRowsSay) {
    struct row {
        u8 mode;
        s32 timer;
        bool start2;
        u8 next;
        vec3 want;
    } rows[] = {
        {13, 0, false, 14, {2, 1.5f + 10, -3}},      // ten above the start, held
        {11, 0, false, 12, {2, 1.5f, -3}},           // on the start, held
        {16, 4300, false, 0, {2, 1.5f, -3}},         // the info screen's own tick
        {16, 4299, false, 0, {14.5f, 2.5f, -20.0f}}, // any other tick
        {18, 0, true, 0, {1, 2 + 0.32f, 3}},         // the second start, lifted
        {18, 0, false, 0, {0, 0.32f, 0}},            // none: the origin, lifted
    };
    for (const row& r : rows) {
        SCOPED_TRACE(int(r.mode));
        StageBuilder sb = flat_stage();
        sb.start = {{2, 1.5f, -3}, {0, 0x1000, 0}, 0};
        sb.has_start2 = r.start2;
        sb.start2 = {{1, 2, 3}, {0, 0, 0}, 0};
        ball_dest(0);
        ball_init();
        ball& b = play(sb, {7, 7, 7}, r.mode);
        b.velocity = {1, 1, 1};
        mode.timer = r.timer;
        run(3);
        EXPECT_EQ(b.mode, r.next);
        EXPECT_FLOAT_EQ(b.position.x, r.want.x);
        EXPECT_FLOAT_EQ(b.position.y, r.want.y);
        EXPECT_FLOAT_EQ(b.position.z, r.want.z);
    }
}

TEST_F(ball_stage_test, AStartOnASlopeDropsOntoItAndRollsDownhill) {
    // The floor falls 1 in 10 toward +z; the start sits on it facing +x.
    StageBuilder sb;
    sb.groups.resize(1);
    sb.add_slope(0, -20, -20, 20, 20, 4, 0);
    f32 cos_t = 1.0f / std::sqrt(1.01f);
    f32 start_y = 2.0f + 0.5f / cos_t; // the centre of a ball touching at z = 0
    sb.start = {{0, start_y, 0}, {0, 0x4000, 0}, 0};
    ball& b = play(sb, {0, 0, 0}, 2);
    ball_main();
    f32 t = 0.4f * 50;
    EXPECT_FLOAT_EQ(b.position.y, start_y + 0.5f * G50 * t * t);
    EXPECT_TRUE(b.flags & BALL_FLAG_PLACED);
    mode.timer = 20;
    b.pending_mode = 3;
    ball_main();
    EXPECT_EQ(b.rotation[0], 0x2000);
    EXPECT_EQ(b.rotation[1], 0); // the start yaw less a quarter turn
    // Released from rest: y(n) = y0 - g n(n + 1) / 2 with y0 = start + 200 g;
    // tick 19 still leaves it 10 g above touching, tick 20 10 g into the slope.
    s32 first = 0;
    for (s32 n = 1; n <= 25 && !first; ++n) {
        ball_main();
        if (b.flags & BALL_FLAG_TOUCHING) first = n;
    }
    EXPECT_EQ(first, 20);
    EXPECT_NEAR(b.position.z, 0.0f, 0.03f);
    run(50);
    // Then it runs downhill only.
    EXPECT_GT(b.velocity.z, 0.0f);
    EXPECT_NEAR(b.position.x, 0.0f, 1e-4);
    EXPECT_GT(b.position.z, 0.1f);
}

// --- Replay playback ---------------------------------------------------------------

// A recording: frame k lies k ticks back from the newest; whole positions
// only, the rest clamps as the replay store does.
std::vector<replay_ball_frame> recording;
constexpr s32 REC_SLOT = 3;
void recording_get_ball(s32 slot, replay_ball_frame* out, f32 t) {
    if (slot != REC_SLOT || recording.empty()) return;
    s32 k = t < 0 ? 0 : s32(t);
    if (k > s32(recording.size()) - 1) k = s32(recording.size()) - 1;
    *out = recording[size_t(k)];
}
f32 recording_frame_count(s32) {
    return f32(recording.size() - 1);
}

class ball_replay_test : public ball_stage_test {
  protected:
    void SetUp() override {
        ball_stage_test::SetUp();
        saved_ = ball_replay;
        ball_replay = {recording_get_ball, recording_frame_count};
        replay_playback = {};
        replay_playback.slot[0] = REC_SLOT;
        info = {};
        info.flags = 0x10; // replay time
        recording.clear();
        // Ten ticks down a line: x = 10 - k, spinning about y, goal at k <= 3.
        for (s32 k = 0; k < 10; ++k) {
            replay_ball_frame f = {};
            f.position[0] = 10.0f - f32(k);
            f.position[1] = 0.5f;
            f.rotation[1] = s16(1000 * (10 - k));
            f.direction[1] = -32767;
            f.flags = k <= 3 ? u32(BALL_FLAG_GOAL | BALL_FLAG_TOUCHING) : u32(BALL_FLAG_TOUCHING);
            f.impact_speed = -0.01f * f32(k);
            recording.push_back(f);
        }
    }
    void TearDown() override {
        ball_replay = saved_;
        replay_playback = {};
        info = {};
        ball_stage_test::TearDown();
    }
    ball_replay_queries saved_ = {};
};

TEST_F(ball_replay_test, TheBallFollowsItsRecordingUntilThePlayTimeRunsOut) {
    ball& b = play(flat_stage(), {0, 3, 0}, 9);
    b.flags = BALL_FLAG_NO_GRAVITY | BALL_FLAG_DAMPED | BALL_FLAG_PLACED | (1ull << 33);
    b.physics_ticks = 77;
    replay_playback.position = 9;
    ball_main();
    // The start took frame 9, then stepped once to frame 8.
    EXPECT_EQ(b.mode, 10);
    EXPECT_EQ(replay_playback.position, 8.0f);
    EXPECT_EQ(b.position.x, 2.0f);
    EXPECT_EQ(b.velocity.x, 1.0f);
    EXPECT_EQ(b.rotation[1], 2000);
    EXPECT_EQ(b.angular_velocity[1], 2000); // the start took the position only
    EXPECT_EQ(b.physics_ticks, 1);
    EXPECT_EQ(b.flags, BALL_FLAG_TOUCHING | BALL_FLAG_REPLAY_DRIVEN | (1ull << 33));
    EXPECT_FLOAT_EQ(b.surface_direction.y, -1.0f);
    EXPECT_FLOAT_EQ(b.impact_speed, -0.08f);
    EXPECT_EQ(b.model[3][0], 2.0f);
    for (s32 k = 7; k >= 1; --k) {
        ball_main();
        EXPECT_EQ(b.position.x, 10.0f - f32(k)) << k;
        EXPECT_EQ(b.angular_velocity[1], 1000) << k;
        EXPECT_EQ(b.mode, 10);
    }
    EXPECT_TRUE(b.flags & BALL_FLAG_GOAL);
    ball_main(); // position 0: the last frame, then play on
    EXPECT_EQ(b.position.x, 10.0f);
    EXPECT_EQ(b.mode, 4);
    EXPECT_EQ(b.physics_ticks, 9);
    ball_main();
    EXPECT_EQ(b.physics_ticks, 10); // the physics chain took over
}

TEST_F(ball_replay_test, OnlyTheClockPlayersBallMovesThePlayTime) {
    ball& b = play(flat_stage(), {0, 3, 0}, 7);
    replay_playback.position = 5;
    replay_playback.player = 1; // another player's ball keeps the clock
    ball_main();
    EXPECT_EQ(replay_playback.position, 5.0f);
    EXPECT_EQ(b.position.x, 5.0f);
    EXPECT_EQ(b.velocity.x, 0.0f); // the start and its step read one frame
    replay_playback.position = 4;
    ball_main();
    EXPECT_EQ(b.velocity.x, 1.0f);
    // Out of replay time the ball plays on from where the frame put it.
    info.flags = 0;
    ball_main();
    EXPECT_EQ(b.mode, 4);
    EXPECT_EQ(b.position.x, 6.0f);
}

TEST_F(ball_replay_test, WithNothingRecordedTheBallStandsAndPlaysOn) {
    recording.clear();
    ball& b = play(flat_stage(), {1, 2, 3}, 7);
    b.flags = BALL_FLAG_TIME_OVER;
    replay_playback.position = 1;
    ball_main();
    EXPECT_EQ(b.position.x, 1.0f);
    EXPECT_EQ(b.position.y, 2.0f);
    EXPECT_EQ(b.velocity.y, 0.0f);
    EXPECT_EQ(b.flags, BALL_FLAG_TIME_OVER | BALL_FLAG_REPLAY_DRIVEN);
    EXPECT_EQ(b.mode, 4); // the step took the time to 0
    ball_free(0);
    EXPECT_FALSE(b.flags & BALL_FLAG_REPLAY_DRIVEN);
}

} // namespace
