// Replay cameras on a built stage with a recorded ball: the director's
// choice and cut rules, every shot run over a whole replay down to its last
// frame, the guard at the replay's end and the riding shot's placement.
#include "ball/camera_stage_fixture.h"

#include <set>

namespace {

// A recording of the ball rolling along -z at 0.1 a frame, ending at the
// goal: frames back 0 is the newest.
f32 replay_length = 600.0f;
f32 replay_t = 0.0f;
bool replay_goal = true;
bool replay_still = false;

vec3 recorded(f32 frames_back) {
    if (replay_still) return {0.0f, 0.5f, 0.0f};
    return {0.0f, 0.5f, -17.0f + 0.1f * frames_back};
}

bool replay_ball(s32, f32 frames_back, vec3* out) {
    *out = recorded(frames_back);
    return true;
}

} // namespace

class ReplayCameraTest : public StageCameraTest {
  protected:
    void SetUp() override {
        StageCameraTest::SetUp();
        load_stage(plain_stage());
        replay_length = 600.0f;
        replay_t = replay_length;
        replay_goal = true;
        replay_still = false;
        camera_replay_ball_hook = replay_ball;
        camera_replay_hooks.position = [] { return replay_t; };
        camera_replay_hooks.frame_count = [](s32) { return replay_length; };
        camera_replay_hooks.head = [](s32, camera_replay_head* out) {
            *out = camera_replay_head{};
            out->flags = replay_goal ? REPLAY_HEAD_GOAL : 0;
        };
        std::memset(replay_director_state, 0, sizeof replay_director_state);
        ball_pool[0].mode = 10;
        place_ball();
    }
    void TearDown() override {
        camera_replay_ball_hook = nullptr;
        camera_replay_hooks = {};
        StageCameraTest::TearDown();
    }

    static void place_ball() {
        ball& b = ball_pool[0];
        const vec3 was = b.position;
        b.position = recorded(replay_t);
        b.velocity = {b.position.x - was.x, b.position.y - was.y, b.position.z - was.z};
        if (replay_t == replay_length) b.velocity = {0.0f, 0.0f, replay_still ? 0.0f : -0.1f};
    }

    // One played frame: the recording one frame on, then the camera.
    static void play_frame() {
        if (replay_t > 0.0f) replay_t -= 1.0f;
        place_ball();
        tick();
    }
};

TEST_F(ReplayCameraTest, DirectorFilmsAWholeReplayWithoutRepeatingAShot) {
    for (u32 seed : {1u, 2u, 3u, 4u}) {
        SCOPED_TRACE(seed);
        game_srand(seed);
        replay_t = replay_length;
        place_ball();
        std::memset(replay_director_state, 0, sizeof replay_director_state);
        start(44);
        ASSERT_EQ(cam(0).mode, 45);
        std::vector<s32> choices{replay_director_state[0].last};
        while (replay_t > 0.0f) {
            play_frame();
            if (cam(0).mode == 44) {
                start(44);
                choices.push_back(replay_director_state[0].last);
            }
            expect_finite();
            ASSERT_EQ(cam(0).mode, 45);
        }
        for (size_t i = 1; i < choices.size(); ++i)
            EXPECT_NE(choices[i], choices[i - 1]);
        EXPECT_GE(choices.size(), 2u);
        // Past its end the replay holds its last frame: the camera settles.
        for (s32 i = 0; i < 60; ++i)
            play_frame();
        expect_finite();
    }
}

TEST_F(ReplayCameraTest, CandidatesFollowTheReplay) {
    struct row {
        const char* what;
        f32 length, t;
        bool goal, still;
        std::set<s32> allowed;
    };
    const row rows[] = {
        // Early in a goal replay, the ball far from its last place and moving.
        {"goal opening", 600, 500, true, false, {5, 16, 46, 48}},
        // Late in it, the ball near its last place.
        {"goal end", 600, 100, true, false, {5, 7, 48}},
        // A short replay never offers the travelling shot.
        {"short", 200, 200, true, false, {5, 16, 48}},
        // Without a goal no goal shot; a still ball no travelling shot.
        {"still", 600, 500, false, true, {5, 7, 48}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        replay_length = r.length;
        replay_t = r.t;
        replay_goal = r.goal;
        replay_still = r.still;
        place_ball();
        std::set<s32> seen;
        for (u32 seed = 1; seed <= 80; ++seed) {
            game_srand(seed);
            replay_director_state[0].last = 0;
            start(44);
            seen.insert(replay_director_state[0].last);
        }
        EXPECT_EQ(seen, r.allowed);
    }
}

TEST_F(ReplayCameraTest, TheLastShotIsNeverChosenAgain) {
    replay_t = 500.0f;
    replay_goal = false;
    place_ball();
    ball_pool[0].position = {0, 0.5f, 100}; // far from the newest frame: 5 and 48 only
    for (s32 last : {5, 48}) {
        for (u32 seed = 1; seed <= 40; ++seed) {
            game_srand(seed);
            replay_director_state[0].last = last;
            start(44);
            EXPECT_NE(replay_director_state[0].last, last);
        }
    }
}

TEST_F(ReplayCameraTest, DriftingShotCutsByDistanceOrAge) {
    replay_t = 400.0f;
    place_ball();
    struct row {
        f32 eye_distance;
        s32 cut_at;
    };
    for (const row& r : {row{20.0f, 128}, row{5.0f, 361}}) {
        camera_reset(&cam(0));
        cam(0).eye = {ball_pool[0].position.x + r.eye_distance, 0.5f, ball_pool[0].position.z};
        cam(0).timer = 0;
        replay_director_state[0].running = 8;
        cam(0).mode = 45;
        s32 cut = -1;
        for (s32 i = 0; i < 400 && cut < 0; ++i) {
            tick();
            if (cam(0).mode == 44) cut = cam(0).timer;
        }
        EXPECT_EQ(cut, r.cut_at) << r.eye_distance;
    }
}

TEST_F(ReplayCameraTest, CutFlagEndsEveryShotOnTheNextTick) {
    replay_t = 300.0f;
    place_ball();
    for (u8 shot : {5, 7, 46, 48, 16}) {
        SCOPED_TRACE(int(shot));
        start(shot);
        replay_director_state[0].running = cam(0).mode;
        cam(0).mode = 45;
        cam(0).timer = 3;
        cam(0).flags |= CAMERA_FLAG_CUT;
        tick();
        EXPECT_EQ(cam(0).mode, 44);
        // Outside replay playback the director does not cut.
        ball_pool[0].mode = 1;
        cam(0).mode = 45;
        cam(0).flags |= CAMERA_FLAG_CUT;
        tick();
        EXPECT_EQ(cam(0).mode, 45);
        ball_pool[0].mode = 10;
    }
}

TEST_F(ReplayCameraTest, ShotsStayFiniteAtTheReplaysEnd) {
    for (f32 t : {0.0f, 0.5f, 59.0f, 500.0f}) {
        for (u8 shot : {5, 7, 46, 48}) {
            SCOPED_TRACE(testing::Message() << "t " << t << " shot " << int(shot));
            replay_t = t;
            place_ball();
            start(shot);
            for (s32 i = 0; i < 120; ++i) {
                tick();
                expect_finite();
                EXPECT_TRUE(std::isfinite(cam(0).eye_velocity.x));
            }
        }
    }
}

TEST_F(ReplayCameraTest, TravellingShotHandsOverToTheGoalDriftInTheLastSecond) {
    replay_t = 300.0f;
    place_ball();
    start(46);
    ASSERT_EQ(cam(0).mode, 47);
    EXPECT_GE(cam(0).work_f_a[1], 0.3f);
    EXPECT_LT(cam(0).work_f_a[1], 2.3f);
    s32 frames = 0;
    while (cam(0).mode == 47 && frames < 400) {
        if (replay_t > 0.0f) replay_t -= 1.0f;
        place_ball();
        tick();
        ++frames;
        expect_finite();
    }
    EXPECT_EQ(cam(0).mode, 14);
    EXPECT_EQ(replay_t, 59.0f);
}

TEST_F(ReplayCameraTest, FarShotStartsOffTheEarlierPathNoSteeperThan75Degrees) {
    replay_t = 400.0f;
    place_ball();
    for (u32 seed = 1; seed <= 30; ++seed) {
        game_srand(seed);
        start(5);
        ASSERT_EQ(cam(0).mode, 8);
        EXPECT_EQ(cam(0).lens_kind, 2);
        const vec3 newest = recorded(0.0f);
        const vec3 d = {cam(0).eye.x - newest.x, cam(0).eye.y - newest.y, cam(0).eye.z - newest.z};
        EXPECT_LE(d.y / std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z), 0.9659259f);
        // The eye starts 3 off the ball's place 300 to 400 frames back.
        const f32 z_back = (cam(0).eye.z - cam(0).eye_velocity.z + 17.0f) / 0.1f;
        EXPECT_GT(z_back, 300.0f - 40.0f);
    }
}

TEST_F(ReplayCameraTest, RidingShotStandsOffGoalAndBall) {
    for (u32 seed = 1; seed <= 30; ++seed) {
        SCOPED_TRACE(seed);
        game_srand(seed);
        replay_t = 100.0f;
        place_ball(); // 10 from the goal
        start(48);
        ASSERT_EQ(cam(0).mode, 49);
        EXPECT_EQ(cam(0).attached_goal, 0);
        EXPECT_EQ(cam(0).lens_kind, 5);
        // Group 0: off the midpoint of goal and ball by 20 horizontally
        // (the distance is raised to 20), 10 to 20 high.
        const vec3 mid = {0.0f, 0.25f, -17.0f + 0.5f * 10.0f};
        const f32 dx = cam(0).eye.x - mid.x, dz = cam(0).eye.z - mid.z;
        EXPECT_NEAR(std::sqrt(dx * dx + dz * dz), 20.0f, 0.01f);
        EXPECT_GE(cam(0).eye.y - mid.y, 10.0f - 0.01f);
        EXPECT_LE(cam(0).eye.y - mid.y, 20.0f + 0.01f);
        for (s32 i = 0; i < 200; ++i) {
            play_frame();
            expect_finite();
        }
    }
    // Without a goal the eye stands 20 to 40 from the stage origin.
    replay_goal = false;
    for (u32 seed = 1; seed <= 10; ++seed) {
        game_srand(seed);
        start(48);
        EXPECT_EQ(cam(0).attached_goal, -1);
        const f32 r = vec_distance(cam(0).eye, {0, 0, 0});
        EXPECT_GE(r, 20.0f - 0.01f);
        EXPECT_LE(r, 40.0f + 0.01f);
    }
}

TEST_F(ReplayCameraTest, RidingShotLetsGoWhenTheGroupTurnsAway) {
    StageBuilder s = plain_stage();
    s.groups.resize(2);
    s.add_floor(1, -5, -5, 5, 5, 0);
    s.groups[1].goals.push_back({{0, 0, 0}, {0, 0, 0}, 0, 0});
    load_stage(s);
    info.goal_index = 0; // the first goal of the stage list
    info.goal_group = 1;
    // Group 1 moves along +x at 0.2 a tick.
    auto move_group = [&](f32 x_prev, f32 x_now) {
        mtx_a_from_translate(x_prev, 0, 0);
        mtx_a_to_mtx(&states_[1].previous);
        mtx_a_from_translate(x_now, 0, 0);
        mtx_a_to_mtx(&states_[1].current);
    };
    move_group(0.0f, 0.2f);
    replay_t = 100.0f;
    place_ball();
    start(48);
    ASSERT_EQ(cam(0).mode, 49);
    ASSERT_EQ(cam(0).attached_group, 1);
    // The group's motion at the eye is the shot's reference direction.
    EXPECT_NEAR(cam(0).work_point_a.x, 0.2f, 1e-4f);
    f32 x = 0.2f;
    for (s32 i = 0; i < 30; ++i) {
        move_group(x, x + 0.2f);
        x += 0.2f;
        tick();
        ASSERT_EQ(cam(0).work_i_a[0], 1);
    }
    // The group reverses: the camera rides that last step, lets go and
    // coasts on with it.
    move_group(x, x - 0.2f);
    tick();
    EXPECT_EQ(cam(0).work_i_a[0], 0);
    const vec3 before = cam(0).eye;
    move_group(x - 0.2f, x - 0.2f);
    tick();
    EXPECT_NEAR(cam(0).eye.x - before.x, -0.2f * 0.96f, 1e-4f);
}
