// Play cameras following scripted balls: the turn toward the heading with
// its dead zone and rate limits, the level pitch of a fresh ball, the
// rate-scaled camera's idle dead zone, the set-ups and the side, intro,
// start-point and fall-out variants; a floor of 200 ticks on a built stage.
#include "ball/camera_fixture.h"
#include "support/stage_heap_load.h"
#include "core/memory/alloc.h"
#include "stage/stage_writer.h"

#include <random>
#include <vector>

namespace {

bool idle_ape(const ape*) {
    return true;
}

s16 look_yaw_of(const vec3& d) {
    return s16(ang_atan2(d.x, d.z) - 0x8000);
}

} // namespace

class PlayCameraTest : public CameraTest {
  protected:
    void SetUp() override {
        CameraTest::SetUp();
        ball& b = ball_pool[0];
        b.position = {0, 0.5f, 0};
        b.physics_ticks = 100;
        b.radius = 0.5f;
    }

    // Camera 0 behind ball 0 facing yaw 0, then in mode m.
    void start(u8 m) {
        run_camera(0, CAMERA_MODE_PLAY_START_YAW0);
        camera_main();
        ASSERT_EQ(cam(0).mode, CAMERA_MODE_PLAY);
        ASSERT_EQ(cam(0).yaw, 0);
        cam(0).mode = m;
    }

    // The built stage made current: its image in a stage heap cut from the
    // arena, where address words can hold addresses.
    void load_stage(const StageBuilder& s) {
        ASSERT_NE(test_support::stage_heap_load(s, &stage_heap_made_), nullptr);
    }
    void TearDown() override {
        if (stage_heap_made_) StageHeap = -1;
        CameraTest::TearDown();
    }

    bool stage_heap_made_ = false;
};

// Heading 3000 off the yaw: the turn outside the 2048 dead zone starts at 4
// and grows by at most 4 a tick to k = 7, then shrinks with the error.
TEST_F(PlayCameraTest, ModeOneTurnsTowardTheHeadingAtAGrowingRate) {
    start(CAMERA_MODE_PLAY);
    ball_pool[0].heading = 3000;
    std::vector<s32> steps;
    for (s32 t = 0; t < 600; ++t) {
        camera_main();
        steps.push_back(cam(0).last_yaw_step);
    }
    EXPECT_EQ(steps[0], 4);
    EXPECT_GE(steps[1], 5);
    EXPECT_LE(steps[1], 7);
    for (size_t t = 1; t < steps.size(); ++t)
        EXPECT_LE(steps[t], 7) << t;
    // It settles where e >> 7 reaches 0, but for the look direction's
    // rounding.
    for (size_t t = steps.size() - 50; t < steps.size(); ++t)
        EXPECT_LE(std::abs(steps[t]), 1) << t;
    const s32 left = 3000 - cam(0).yaw;
    EXPECT_GE(left, 2048 - 8);
    EXPECT_LT(left, 2048 + 128 + 8);
}

TEST_F(PlayCameraTest, ModeOneIgnoresHeadingsInsideTheDeadZoneOrWhenTold) {
    struct still_case {
        const char* name;
        s16 heading;
        u16 camera_flags;
        u64 ball_flags;
    };
    const still_case cases[] = {
        {"1500 off", 1500, 0, 0},
        {"-2048 off", -2048, 0, 0},
        {"no heading flag", 8000, CAMERA_FLAG_NO_HEADING, 0},
        {"at the goal", 8000, 0, BALL_FLAG_GOAL},
    };
    for (const still_case& s : cases) {
        SCOPED_TRACE(s.name);
        start(CAMERA_MODE_PLAY);
        cam(0).flags |= s.camera_flags;
        ball_pool[0].heading = s.heading;
        ball_pool[0].flags = s.ball_flags;
        for (s32 t = 0; t < 50; ++t)
            camera_main();
        EXPECT_EQ(cam(0).yaw, 0);
    }
}

// A ball thrown about at random: mode 1 never turns more than 768 a tick,
// mode 76 never more than 921 and, off the ground, never more than 499.
TEST_F(PlayCameraTest, TurnsStayWithinTheirCapsWhateverTheBallDoes) {
    struct cap_case {
        u8 mode;
        s32 cap;
        s32 cap_off_ground;
    };
    for (const cap_case& k :
         {cap_case{CAMERA_MODE_PLAY, 768, 768}, cap_case{CAMERA_MODE_PLAY_RATE, 921, 499}}) {
        SCOPED_TRACE(s32(k.mode));
        start(k.mode);
        std::mt19937 rng(k.mode);
        std::uniform_real_distribution<f32> jump(-4, 4);
        std::uniform_int_distribution<s32> angle(-32768, 32767), coin(0, 1);
        s32 biggest = 0;
        ball& b = ball_pool[0];
        for (s32 t = 0; t < 400; ++t) {
            b.position = {b.position.x + jump(rng), b.position.y + jump(rng) * 0.25f,
                          b.position.z + jump(rng)};
            b.velocity = {jump(rng) * 0.2f, 0, jump(rng) * 0.2f};
            b.heading = s16(angle(rng));
            b.flags = coin(rng) ? BALL_FLAG_TOUCHING : 0;
            camera_main();
            const s32 step = cam(0).last_yaw_step;
            ASSERT_LE(std::abs(step), b.flags ? k.cap : k.cap_off_ground) << t;
            biggest = std::max(biggest, std::abs(step));
            ASSERT_NEAR(std::hypot(cam(0).eye.x - cam(0).look.x, cam(0).eye.y - cam(0).look.y,
                                   cam(0).eye.z - cam(0).look.z),
                        std::sqrt(10.0), 1e-3);
        }
        EXPECT_GT(biggest, 400) << "the ball moved enough to test the caps";
    }
}

TEST_F(PlayCameraTest, PitchStaysLevelForAFreshBall) {
    for (s32 ticks : {59, 60}) {
        SCOPED_TRACE(ticks);
        ball_pool[0].position = {0, 0.5f, 0};
        start(CAMERA_MODE_PLAY);
        ball_pool[0].physics_ticks = ticks;
        for (s32 t = 0; t < 10; ++t) {
            ball_pool[0].position.y += 0.2f; // rising away from the camera
            ball_pool[0].position.z -= 0.2f;
            camera_main();
        }
        if (ticks < 60) {
            EXPECT_EQ(cam(0).smoothed_pitch, 0);
            EXPECT_EQ(cam(0).pitch, -2816);
        } else {
            EXPECT_GT(cam(0).smoothed_pitch, 0);
        }
    }
}

TEST_F(PlayCameraTest, LowStageAndCompetitionPlaceTheEyeDifferently) {
    struct place_case {
        s16 stage;
        s32 game_kind;
        f32 look_height;
        s16 pitch;
        f32 eye_drop;
    };
    const place_case cases[] = {
        {1, GAME_KIND_CHALLENGE, 0.98f, -2816, 0},
        {346, GAME_KIND_CHALLENGE, 0.8f, -2304, 0},
        {1, GAME_KIND_COMPETITION, 0.98f, -2816, 0.5f},
    };
    for (const place_case& p : cases) {
        SCOPED_TRACE(testing::Message() << p.stage << " " << p.game_kind);
        stage_id = p.stage;
        mode.game_kind = p.game_kind;
        start(CAMERA_MODE_PLAY_RATE);
        camera_main();
        const camera& c = cam(0);
        EXPECT_FLOAT_EQ(c.look.y - ball_pool[0].position.y, p.look_height);
        EXPECT_EQ(c.pitch, p.pitch);
        // The eye sqrt(10) from the look point, pitched down, then dropped.
        const f64 a = -p.pitch * 2.0 * M_PI / 65536.0;
        EXPECT_NEAR(c.eye.y, c.look.y + std::sqrt(10.0) * std::sin(a) - p.eye_drop, 1e-3);
    }
}

// Mode 76's dead zone: 5898 with the ape busy, 982 after a full second idle.
TEST_F(PlayCameraTest, RateScaledCameraNarrowsItsDeadZoneWhileTheApeIdles) {
    alignas(8) static u8 some_ape[64];
    ball& b = ball_pool[0];
    b.ape_ptr = reinterpret_cast<ape*>(some_ape);
    b.velocity = {0.5f, 0, 0}; // fast: the full weight
    b.flags = BALL_FLAG_TOUCHING;
    const f64 gain = 1.0 - std::pow(0.99212598, 60.0 / 50.0);
    auto turn_for = [&](s32 off) {
        start(CAMERA_MODE_PLAY_RATE);
        b.heading = s16(off);
        camera_main();
        return cam(0).last_yaw_step;
    };
    play_idle_counter[0] = 0;
    EXPECT_EQ(turn_for(5898), 0);
    EXPECT_EQ(turn_for(5898 + 2000), s32(f32(2000) * f32(gain)));
    EXPECT_EQ(play_idle_counter[0], 0) << "a busy ape counts down to 0";

    camera_ape_suspended = idle_ape;
    start(CAMERA_MODE_PLAY_RATE);
    b.heading = 0;
    for (s32 t = 0; t < 70; ++t)
        camera_main();
    EXPECT_EQ(play_idle_counter[0], 50) << "it counts up to the tick rate";
    EXPECT_EQ(turn_for(982), 0);
    EXPECT_EQ(turn_for(982 + 1000), s32(f32(1000) * f32(gain)));

    b.flags = 0;
    EXPECT_EQ(turn_for(982 + 1000), 0) << "only on the ground";
    b.flags = BALL_FLAG_TOUCHING;
    b.velocity = {0.1f, 0, 0};
    EXPECT_EQ(turn_for(982 + 1000), 0) << "slow balls do not pull the camera round";

    run_camera(0, CAMERA_MODE_RESTART);
    camera_main();
    EXPECT_EQ(play_idle_counter[0], 0) << "the restart clears the count";
}

TEST_F(PlayCameraTest, StartSetUpsFaceTheStartAndChooseTheirLean) {
    StageBuilder s;
    s.groups.resize(1);
    s.add_floor(0, -6, -10, 6, 10, 0);
    s.start = {{1, 2, 3}, {0, 0x4000, 0}, 0};
    load_stage(s);
    struct start_case {
        u8 mode, next;
        bool level;
    };
    for (const start_case& k : {start_case{CAMERA_MODE_STAGE_START, CAMERA_MODE_PLAY, true},
                                start_case{CAMERA_MODE_RESTART, CAMERA_MODE_PLAY_RATE, false}}) {
        SCOPED_TRACE(s32(k.mode));
        run_camera(0, k.mode);
        cam(0).flags = CAMERA_FLAG_NO_TILT | CAMERA_FLAG_SPLIT_TILT;
        cam(0).lens_kind = 4;
        camera_main();
        const camera& c = cam(0);
        EXPECT_EQ(c.mode, k.next);
        EXPECT_EQ(c.yaw, 0x4000);
        EXPECT_EQ(c.pitch, -2816);
        EXPECT_EQ(c.lens_kind, 0);
        EXPECT_EQ((c.flags & CAMERA_FLAG_NO_TILT) != 0, k.level);
        EXPECT_EQ(c.flags & CAMERA_FLAG_SPLIT_TILT, 0);
        // Behind the look point along the start yaw: 3 back, 1 up.
        expect_near_vec(c.eye, {c.look.x + 3, c.look.y + 1, c.look.z}, 1e-4f);
        expect_near_vec(c.ideal_eye, {c.look.x + 3, c.look.y, c.look.z}, 1e-4f);
    }
}

TEST_F(PlayCameraTest, FallOutEyeDriftsAndSlowsWhileWatchingTheBall) {
    run_camera(0, CAMERA_MODE_FALL_OUT);
    camera& c = cam(0);
    c.eye = {0, 5, 5};
    c.eye_velocity = {1, 1, 1};
    ball_pool[0].position = {0, -3, 0};
    camera_main();
    expect_near_vec(c.eye_velocity, {0.97f, 0.955f, 0.97f}, 1e-6f);
    expect_near_vec(c.eye, {0.97f, 5.955f, 5.97f}, 1e-5f);
    expect_near_vec(c.look, ball_pool[0].position, 0);
    EXPECT_EQ(c.lens_kind, 2);
    EXPECT_EQ(c.yaw, look_yaw_of({-0.97f, -8.955f, -5.97f}));

    c.lens_kind = 0;
    debug_flags = DEBUG_FLAG_PAUSE;
    camera_main();
    EXPECT_EQ(c.lens_kind, 2) << "the lens is set even while frozen";
    expect_near_vec(c.eye, {0.97f, 5.955f, 5.97f}, 1e-5f);
}

TEST_F(PlayCameraTest, SideCamerasKeepTheirSideOfTheBall) {
    StageBuilder s;
    s.groups.resize(1);
    s.add_floor(0, -6, -10, 6, 10, 0);
    s.groups[0].goals.push_back({{0, 2, -17}, {0, 0, 0}, 0, 0});
    load_stage(s);

    // Mode 37: 3 from the ball on the side away from the goal, 2 above.
    run_camera(0, 37);
    cam(0).eye = {4, 0, 0};
    for (s32 t = 0; t < 300; ++t)
        camera_main();
    expect_near_vec(cam(0).eye, {0, 2.5f, 3}, 1e-3f);

    // Mode 35 becomes 36 at once; the eye never crosses the centre axis
    // while the ball circles it.
    run_camera(0, 35);
    cam(0).eye = {5, 2, 0};
    ball& b = ball_pool[0];
    for (s32 t = 0; t < 200; ++t) {
        const f64 a = t * 0.05;
        b.position = {f32(5 * std::cos(a)), 0.5f, f32(5 * std::sin(a))};
        camera_main();
        ASSERT_EQ(cam(0).mode, 36);
        const camera& c = cam(0);
        ASSERT_GE(c.eye.x * b.position.x + c.eye.z * b.position.z, 0.0f) << t;
        ASSERT_GE(std::hypot(c.eye.x, c.eye.z), 0.99) << t;
    }
}

TEST_F(PlayCameraTest, IntroAndStartPointCamerasSettleOnTheirTargets) {
    mode.timer = 10; // before the turn starts
    ball_pool[0].position = {4, 0.5f, 0};
    run_camera(0, 33);
    camera_main();
    EXPECT_EQ(cam(0).mode, 34);
    expect_near_vec(cam(0).eye, {1, 2.5f, 0}, 1e-4f);
    for (s32 t = 0; t < 200; ++t)
        camera_main();
    // 3 toward the axis, 2 r / 10 above the ball.
    expect_near_vec(cam(0).eye, {1, 0.5f + 0.8f, 0}, 1e-3f);
    expect_near_vec(cam(0).look, {4, 1.48f, 0}, 1e-4f);

    StageBuilder s;
    s.groups.resize(1);
    s.add_floor(0, -6, -10, 6, 10, 0);
    s.start = {{1, 2, 3}, {0, 0, 0}, 0};
    load_stage(s);
    run_camera(0, 31);
    camera_main();
    EXPECT_EQ(cam(0).mode, 32);
    expect_near_vec(cam(0).eye, {3, 2, 1}, 0);
    expect_near_vec(cam(0).look, ball_pool[0].position, 0);
    ball_pool[0].position = {0, 0.5f, 0};
    camera_main();
    expect_near_vec(cam(0).look, {3, 0.5f, 0}, 1e-6f);
    expect_near_vec(cam(0).eye, {3, 2, 1}, 0);
}

// A ball scripted across a built floor and up its slope for 200 ticks: the
// play cameras stay behind it and their eye never goes under the surface.
TEST_F(PlayCameraTest, PlayCamerasFollowABallAcrossAFloorWithoutGoingUnderIt) {
    StageBuilder s;
    s.groups.resize(1);
    s.add_floor(0, -6, -10, 6, 10, 0);
    s.add_slope(0, -6, -18, 6, -10, 2, 0);
    s.start = {{0, 0.5f, 8}, {0, 0, 0}, 0};
    s.groups[0].goals.push_back({{0, 2, -17}, {0, 0, 0}, 0, 0});
    load_stage(s);
    // The surface under (x, z), or nothing off the stage.
    auto surface = [](f32 x, f32 z, f32* y) {
        if (x < -6 || x > 6 || z < -18 || z > 10) return false;
        *y = z >= -10 ? 0.0f : (-10 - z) / 4;
        return true;
    };
    event_set_state(EVENT_WORLD, STAT_NORMAL);
    for (u8 m : {CAMERA_MODE_STAGE_START, CAMERA_MODE_RESTART}) {
        SCOPED_TRACE(s32(m));
        ball& b = ball_pool[0];
        b.position = {0, 0.5f, 8};
        run_camera(0, m);
        for (s32 t = 0; t < 200; ++t) {
            const vec3 was = b.position;
            const f32 z = 8.0f - 0.125f * f32(t);
            const f32 x = 3.0f * std::sin(f32(t) / 20.0f);
            f32 ground = 0;
            surface(x, z, &ground);
            b.position = {x, ground + 0.5f, z};
            b.velocity = {x - was.x, b.position.y - was.y, z - was.z};
            b.heading = look_yaw_of(b.velocity);
            b.physics_ticks = t;
            b.flags = BALL_FLAG_TOUCHING;
            camera_main();
            const camera& c = cam(0);
            f32 under;
            if (surface(c.eye.x, c.eye.z, &under)) {
                ASSERT_GT(c.eye.y, under + 0.5f) << t;
            }
            // Behind the ball as it travels, looking at it.
            const vec3 back{c.eye.x - b.position.x, 0, c.eye.z - b.position.z};
            if (t > 20) {
                ASSERT_LT(back.x * b.velocity.x + back.z * b.velocity.z, 0.0f) << t;
            }
            ASSERT_NEAR(c.look.y - b.position.y, 0.98f, 1e-5f);
        }
        EXPECT_LT(b.position.z, -16.0f) << "the ball reached the top of the slope";
    }
}
