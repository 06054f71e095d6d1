// Balls with real apes inside: the goal float ends in the launch the ape's
// goal motion asks for, and replay playback turns and cues the ape.
#include "ball/ape_fixture.h"
#include "ball/ball.h"
#include "core/debug/debug_mode.h"
#include "core/math/math_mtx.h"
#include "save/recplay.h"
#include "stage/info.h"
#include "stage/stage_coli.h"
#include "stage/stage_event.h"
#include "stage/stage_writer.h"
#include "stage/stcoli.h"
#include "stage/world.h"
#include "world/ball_services.h"

#include <cmath>
#include <vector>

namespace {

constexpr f32 G50 = 0.0098f * 1.44f;

std::vector<s32> sounds;

class ball_ape_test : public ApeTest {
  protected:
    void SetUp() override {
        ApeTest::SetUp();
        debug_flags = 0;
        stage_state = {};
        stage_state.frame = 1000;
        info = {};
        for (world& w : world_records) {
            w = {};
            w.gravity = {0, -1, 0};
        }
        world_camera_yaw_hook = nullptr;
        sounds.clear();
        ball_sound_hook = [](s32 id) { sounds.push_back(id); };
        // A flat floor 20 either way, the start on it facing +x.
        StageBuilder sb;
        sb.groups.resize(1);
        sb.add_floor(0, -20, -20, 20, 20, 0);
        sb.start = {{0, 0.5f, 0}, {0, 0x4000, 0}, 0};
        std::vector<u8> image = sb.image();
        auto* bytes = static_cast<u8*>(OSAllocFromHeap(chara, u32(image.size() + 32)));
        std::memcpy(bytes, image.data(), image.size());
        stage_def = stcoli_relocate(bytes, u32(image.size()), "STAGE001.lz");
        ASSERT_NE(stage_def, nullptr);
        states_.assign(1, coli_group_state{});
        for (mtx* m : {&states_[0].current, &states_[0].previous}) {
            *m = {};
            (*m)[0][0] = (*m)[1][1] = (*m)[2][2] = (*m)[3][3] = 1;
        }
        coli_group_states = states_.data();
        // The normal game's balls; player 0's with an ape of kind 0.
        ball_init();
        // The ape's own controller: its goal motion asks for the launch.
        ball_create(0, 4, 0, 255, 1, ape_control_default);
    }
    void TearDown() override {
        ball_dest(0);
        ball_sound_hook = nullptr;
        stage_def = nullptr;
        coli_group_states = nullptr;
        info = {};
        stage_state = {};
        ApeTest::TearDown();
    }
    void tick() {
        ball_main();
        ape_main();
    }
    std::vector<coli_group_state> states_;
};

TEST_F(ball_ape_test, TheGoalFloatEndsInTheLaunchTheApesGoalMotionAsksFor) {
    ball& b = ball_pool[0];
    ASSERT_EQ(b.status, BALL_ACTIVE);
    ape* a = b.ape_ptr;
    ASSERT_NE(a, nullptr);
    b.mode = 4;
    b.position = b.previous_position = {0, 3, 0};
    b.flags = BALL_FLAG_GOAL;
    info.timer = 90;
    info.time_limit = 100; // more than 0.8 of the time left: grade 0
    b.pending_mode = 5;
    tick();
    EXPECT_EQ(b.mode, 6);
    EXPECT_EQ(a->rc.state, RC_GOAL);
    EXPECT_EQ(a->rc.param, 0);
    // Floating, damped, until the goal motion raises the launch flag.
    s32 t = 0;
    while (!(a->flags & APE_FLAG_GOAL_SPIN) && t++ < 3000) {
        EXPECT_FALSE(b.flags & BALL_FLAG_REVERSE_GRAVITY);
        tick();
    }
    ASSERT_TRUE(a->flags & APE_FLAG_GOAL_SPIN);
    EXPECT_TRUE(sounds.empty());
    f32 y0 = b.position.y, v0 = b.velocity.y;
    EXPECT_NEAR(v0, 0.0f, 1e-6); // the float has damped it to rest
    tick();
    EXPECT_TRUE(b.flags & BALL_FLAG_REVERSE_GRAVITY);
    EXPECT_FALSE(b.flags & (BALL_FLAG_NO_GRAVITY | BALL_FLAG_DAMPED));
    EXPECT_EQ(sounds, std::vector<s32>{294});
    // It now rises under its own gravity reversed, undamped.
    f32 v = b.velocity.y;
    EXPECT_FLOAT_EQ(v, v0 + G50);
    for (s32 n = 0; n < 10; ++n) {
        tick();
        EXPECT_FLOAT_EQ(b.velocity.y, v + G50);
        v = b.velocity.y;
    }
    EXPECT_GT(b.position.y, y0 + 10 * G50);
    EXPECT_EQ(sounds.size(), 1u); // one launch only
}

// --- Replay playback ---------------------------------------------------------------

std::vector<replay_ball_frame> recording;
void recording_get_ball(s32, replay_ball_frame* out, f32 t) {
    s32 k = t < 0 ? 0 : s32(t);
    if (k > s32(recording.size()) - 1) k = s32(recording.size()) - 1;
    *out = recording[size_t(k)];
}
f32 recording_frame_count(s32) {
    return f32(recording.size() - 1);
}

class ball_ape_replay_test : public ball_ape_test {
  protected:
    void SetUp() override {
        ball_ape_test::SetUp();
        saved_ = ball_replay;
        ball_replay = {recording_get_ball, recording_frame_count};
        replay_playback = {};
        info.flags = 0x10; // replay time
        info.timer = 10;
        info.time_limit = 100;
        // Moving (1, 0, -2) a tick; the goal flag from frame 4 on.
        recording.clear();
        for (s32 k = 0; k < 10; ++k) {
            replay_ball_frame f = {};
            f.position[0] = f32(10 - k);
            f.position[1] = 0.5f;
            f.position[2] = -2.0f * f32(10 - k);
            f.flags = k <= 4 ? u32(BALL_FLAG_GOAL) : 0u;
            recording.push_back(f);
        }
    }
    void TearDown() override {
        ball_replay = saved_;
        replay_playback = {};
        ball_ape_test::TearDown();
    }
    ball_replay_queries saved_ = {};
};

// The ape looks along its facing applied to (0, 0, -1), the frame the
// ape-in-ball code turns it in.
vec3 ape_front(const ape* a) {
    vec3 x = {0, 0, -1}, out;
    mtx_a_push();
    mtx_a_from_quat(&a->facing);
    mtx_a_tf_vec(&x, &out);
    mtx_a_pop();
    return out;
}

TEST_F(ball_ape_replay_test, TheStartFacesTheApeAlongTheMoveAndTheGoalCuesItOnce) {
    ball& b = ball_pool[0];
    ape* a = b.ape_ptr;
    ASSERT_NE(a, nullptr);
    a->flags |= APE_FLAG_HIDDEN | APE_FLAG_GOAL_SPIN;
    replay_playback.position = 7;
    b.pending_mode = 7;
    ball_main();
    EXPECT_EQ(b.mode, 10);
    EXPECT_FALSE(a->flags & (APE_FLAG_HIDDEN | APE_FLAG_GOAL_SPIN));
    EXPECT_EQ(a->rc.state, RC_MOVE);
    vec3 f = ape_front(a);
    f32 k = 1.0f / std::sqrt(5.0f);
    EXPECT_NEAR(f.x, k, 1e-4);
    EXPECT_NEAR(f.y, 0.0f, 1e-4);
    EXPECT_NEAR(f.z, -2 * k, 1e-4);
    // Frame 4 brings the goal flag: the goal reaction, graded by the time
    // left (a tenth: grade 4).
    ball_main(); // frame 5
    EXPECT_EQ(a->rc.state, RC_MOVE);
    ball_main(); // frame 4
    EXPECT_EQ(a->rc.state, RC_GOAL);
    EXPECT_EQ(a->rc.param, 4);
    // The flag carried into the next ticks starts nothing again.
    ape_rc_set(a, RC_MOVE);
    ball_main();
    ball_main();
    EXPECT_EQ(a->rc.state, RC_MOVE);
}

TEST_F(ball_ape_replay_test, TheCompactReplayShownFromItsLastFrameCuesTheGameStart) {
    ball& b = ball_pool[0];
    ape* a = b.ape_ptr;
    ASSERT_NE(a, nullptr);
    replay_playback.slot[0] = REPLAY_COMPACT_SLOT;
    replay_playback.player = 1; // the clock runs with another ball
    replay_playback.position = 9;
    b.pending_mode = 9;
    ball_main();
    EXPECT_EQ(a->rc.state, RC_GAMESTART);
    // Standing still, the ape faces straight ahead from the start yaw:
    // (-sin a, 0, -cos a) for a quarter turn is -x.
    vec3 f = ape_front(a);
    EXPECT_NEAR(f.x, -1.0f, 1e-4);
    EXPECT_NEAR(f.z, 0.0f, 1e-4);
    replay_playback.position = 8;
    b.pending_mode = 9;
    ball_main();
    EXPECT_EQ(a->rc.state, RC_MOVE);
}

} // namespace
