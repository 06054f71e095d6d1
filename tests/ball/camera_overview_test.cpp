// Overview, fly-in and orbit cameras on a built stage: the view sphere, the
// fly-in's variants, sweep, end pose and speed-up, the orbits' radius and
// turn-speed limits, the view from below, the tour's restarts and the
// players' overview from above.
#include "ball/camera_stage_fixture.h"
#include "core/mode/mode.h"
#include "core/os/frame_clock.h"
#include "stage/stage_load.h"

// Fixture with a one-player stage whose start and bounds give easily worked numbers: the start yaw
// 0x2000 is an eighth of a turn, as 65536 units make a full one. Tests that depend on another
// stage, frame or timer overwrite these globals before they call start.
class OverviewCameraTest : public StageCameraTest {
  protected:
    void SetUp() override {
        StageCameraTest::SetUp();
        StageBuilder s = plain_stage();
        s.start = {{2, 1, 5}, {0, 0x2000, 0}, 0};
        load_stage(s);
        // Assigned after load_stage, so these bounds are the ones in force. Their radius of 10 is
        // below the smallest view radius, which is why the tests below reckon with 31.25.
        stage_bounds = {{0, 0, -10}, 10};
        stage_id = 1;
        frame_counter = 0;
        mode.player_count = 1;
        mode.timer = 0;
        mode.game_kind = 0;
        std::memset(pad_records, 0, sizeof pad_records);
        std::memset(pad_dirs, 0, sizeof pad_dirs);
        pad_merged_dirs = {};
    }

    // Leaves out y, so an orbit's radius can be checked apart from its height.
    static f32 horizontal(const vec3& a, const vec3& b) {
        return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.z - b.z) * (a.z - b.z));
    }
};

TEST_F(OverviewCameraTest, ViewSphereFromTheTableOrTheStageBounds) {
    struct row {
        s16 stage;
        f32 bounds_radius;
        f32 want[4];
    };
    // The bounds' centre stays at z -10 throughout. Stages 52 and 644 answer with other centres,
    // so their spheres come from the table, while stage 1 keeps the bounds' centre.
    const row rows[] = {
        {52, 10, {0, 0, -110, 150}},
        {644, 10, {0, 0, 0, 31.25f}},
        {1, 10, {0, 0, -10, 31.25f}}, // raised to the smallest radius
        {1, 80, {0, 0, -10, 80}},
    };
    for (const row& r : rows) {
        stage_id = r.stage;
        stage_bounds.radius = r.bounds_radius;
        f32 s[4];
        stage_view_sphere(s);
        for (s32 i = 0; i < 4; ++i)
            EXPECT_FLOAT_EQ(s[i], r.want[i]) << r.stage << " " << i;
    }
}

TEST_F(OverviewCameraTest, FlyInVariantsStartAboveTheStageAndLandBehindTheStart) {
    struct row {
        s16 stage;
        u32 frame;
        s32 yaw_offset;
    };
    // Offsets of 49152 and 24576 are 270 and 135 degrees. The stage matters as well as the frame:
    // frame 2 gives -24576 on stage 1 but -49152 on stage 286.
    const row rows[] = {
        {1, 0, -49152},   {1, 1, 49152},   {1, 2, -24576}, {1, 7, 24576},
        {286, 2, -49152}, {286, 1, 49152}, {3, 0, -24576}, {3, 4, -24576},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << "stage " << r.stage << " frame " << r.frame);
        stage_id = r.stage;
        frame_counter = r.frame;
        start(10);
        ASSERT_EQ(cam(0).mode, 11);
        EXPECT_EQ(cam(0).lens_kind, 1);
        EXPECT_EQ(cam(0).duration, 75);
        // The start: 0.4 R above and 0.8 R behind the centre in the start's
        // yaw frame, with the sweep's offset added to the aimed yaw.
        const f32 r_sphere = 31.25f;
        // The local point is (0, 12.5, 25). Turned by 45 degrees and moved to the centre it lands
        // near (17.7, 12.5, 7.7), so the yaw aimed back at the centre comes to about 0x2000, the
        // start's own yaw.
        mtx_a_from_translate(0, 0, -10);
        mtx_a_rotate_y(0x2000);
        vec3 p;
        mtx_a_tf_point_xyz(&p, 0, 0.4f * r_sphere, 0.8f * r_sphere);
        const s16 aimed = s16(ang_atan2(-p.x, -10 - p.z) - 0x8000);
        // The sum is kept in 32 bits without wrapping: 8192 - 49152 stays about -40960, so the
        // long way round is not lost.
        EXPECT_EQ(cam(0).work_i_a[1], s32(aimed) + r.yaw_offset);

        s32 swept = 0;
        s16 yaw = cam(0).yaw;
        // Begins at 1 because start has already used the first of the 75 ticks.
        for (s32 t = 1; t < 75; ++t) {
            tick();
            expect_finite();
            // The cast to s16 keeps a step small when the yaw wraps: 32700 to -32700 counts as
            // 136, not -65400. The total needs an s32, since 49152 does not fit in an s16.
            swept += s16(cam(0).yaw - yaw);
            yaw = cam(0).yaw;
        }
        EXPECT_EQ(cam(0).timer, 0);
        // The whole offset is swept, in its own direction.
        EXPECT_NEAR(swept, -r.yaw_offset, 2048);
        expect_near_vec(cam(0).look, {2, 1.98f, 5}, 1e-4f);
        // The end pose is 3 behind and 1 above the look point in the start's yaw frame, and the
        // look point is 0.98 above the start.
        mtx_a_from_translate(2, 1.98f, 5);
        mtx_a_rotate_y(0x2000);
        vec3 eye;
        mtx_a_tf_point_xyz(&eye, 0, 1, 3);
        expect_near_vec(cam(0).eye, eye, 1e-4f);
        EXPECT_EQ(cam(0).pitch, -2816);
        EXPECT_EQ(cam(0).yaw, 0x2000);
        tick();
        EXPECT_EQ(cam(0).mode, 11); // it stays at the end pose
        expect_near_vec(cam(0).eye, eye, 1e-4f);
    }
}

TEST_F(OverviewCameraTest, FlyInLengthsAndTheTriggerSpeedUp) {
    struct row {
        u8 mode;
        s16 attempt;
        bool trigger;
        s32 frame_timer;
        s32 ticks;
    };
    // The trigger halves the length, 290 to 145 and 75 to 38 with the odd tick rounded up. It does
    // so on the first attempt with the frame timer at 200; a second attempt or a timer of 100
    // keeps the full 75.
    const row rows[] = {
        {10, 1, false, 200, 75}, {38, 1, false, 200, 290}, {10, 1, true, 200, 38},
        {10, 2, true, 200, 75},  {10, 1, true, 100, 75},   {38, 1, true, 200, 145},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << int(r.mode) << " try " << r.attempt << " trigger "
                                        << r.trigger << " timer " << r.frame_timer);
        info.attempt = r.attempt;
        mode.timer = r.frame_timer;
        pad_merged_dirs.current = r.trigger ? PAD_DIR_TRIGGER_L : 0;
        start(r.mode);
        // Setting up mode 10 already spends a tick of the flight, while mode 38 is counted from
        // zero.
        s32 ticks = r.mode == 10 ? 1 : 0;
        // The limit of 1000 ends the loop if the timer never runs out, so the count check fails
        // instead of the test hanging.
        while (cam(0).timer > 0 && ticks < 1000) {
            tick();
            ++ticks;
        }
        EXPECT_EQ(ticks, r.ticks);
    }
}

TEST_F(OverviewCameraTest, GameKindOneFliesHalfAUnitLower) {
    mode.game_kind = 1;
    start(10);
    // 80 ticks outlast the 75 of the fly-in, so the height is read at the resting pose: 1.98 + 1 -
    // 0.5 = 2.48.
    for (s32 t = 0; t < 80; ++t)
        tick();
    EXPECT_NEAR(cam(0).eye.y, 1.98f + 1.0f - 0.5f, 1e-4f);
}

TEST_F(OverviewCameraTest, OrbitsCircleTheSphereAtTheirRadius) {
    struct row {
        u8 mode;
        f32 height, distance;
    };
    for (const row& r : {row{91, 0.45f, 0.7f}, row{12, 0.35f, 0.8f}}) {
        SCOPED_TRACE(int(r.mode));
        start(r.mode);
        EXPECT_EQ(cam(0).mode, r.mode + 1);
        for (s32 t = 0; t < 200; ++t) {
            tick();
            expect_finite();
            EXPECT_NEAR(horizontal(cam(0).eye, {0, 0, -10}), 31.25f * r.distance, 1e-3f);
            // The centre's y is 0, so the height above it equals the eye's y: 14.06 for mode 91
            // and 10.94 for mode 12.
            EXPECT_NEAR(cam(0).eye.y, 31.25f * r.height, 1e-3f);
        }
        EXPECT_EQ(cam(0).timer, 60);
        expect_near_vec(cam(0).look, {0, 0, -10}, 0);
    }
    // The pad orbit starts at an angle of its stage.
    stage_id = 5;
    start(91);
    EXPECT_EQ(cam(0).work_i_a[1], (5 << 12) + 20);
}

TEST_F(OverviewCameraTest, OrbitTurnSpeedAndZoomStayInTheirRanges) {
    for (u16 dir : {u16(0x20), u16(0x10)}) {
        for (u16 zoom_dir : {u16(0x40), u16(0x80)}) {
            start(91);
            pad_dirs[0].current = u16(dir | zoom_dir);
            for (s32 t = 0; t < 300; ++t) {
                tick();
                ASSERT_GE(cam(0).work_i_a[0], -256);
                ASSERT_LE(cam(0).work_i_a[0], 256);
                // The zoom factor may pass its limits of 0.75 and 1.25 by up to 0.011, whereas the
                // turn speed must stay within 256 exactly.
                ASSERT_GE(cam(0).work_f_a[0], 0.75f - 0.011f);
                ASSERT_LE(cam(0).work_f_a[0], 1.25f + 0.011f);
            }
            EXPECT_EQ(cam(0).work_i_a[0], dir == 0x20 ? 256 : -256);
        }
    }
}

TEST_F(OverviewCameraTest, ViewFromBelowLooksStraightUp) {
    start(72);
    EXPECT_EQ(cam(0).mode, 73);
    // 2912 is about 16 degrees, a narrow view to suit an eye 156.25 below the centre.
    EXPECT_EQ(cam(0).fov, 2912);
    expect_near_vec(cam(0).eye, {0, -5 * 31.25f, -10}, 1e-3f);
    EXPECT_EQ(cam(0).pitch, 0x4000);
}

TEST_F(OverviewCameraTest, TourRestartsAfterFiveToTenSecondsUnlessPanning) {
    for (u32 seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE(seed);
        game_srand(seed);
        start(82);
        ASSERT_EQ(cam(0).mode, 83);
        // start has used one tick, so the full length is the remaining timer plus one; ticks
        // begins at 1 for the same reason. At 60 ticks a second, 300 to 601 is five to ten
        // seconds.
        const s32 length = cam(0).timer + 1;
        EXPECT_GE(length, 300);
        EXPECT_LE(length, 601);
        s32 ticks = 1;
        while (cam(0).mode == 83 && ticks < 700) {
            tick();
            ++ticks;
            expect_finite();
            // The eye keeps its orbit about the centre.
            EXPECT_NEAR(vec_distance(cam(0).eye, {0, 0, -10}), cam(0).work_f_a[0], 1e-2f);
        }
        EXPECT_EQ(ticks, length);
    }
    // Panning holds the tour at 30 ticks.
    start(82);
    pad_records[0].current.button = PAD_BTN_R;
    pad_records[0].current.substick_x = 60;
    // 700 ticks exceed the longest tour of 601, so staying in mode 83 shows that panning really
    // holds the timer.
    for (s32 t = 0; t < 700; ++t) {
        tick();
        ASSERT_EQ(cam(0).mode, 83);
        expect_finite();
    }
    EXPECT_EQ(cam(0).timer, 30);
    pad_records[0].current.button = 0;
    for (s32 t = 0; t < 30; ++t)
        tick();
    EXPECT_EQ(cam(0).mode, 82);
}

TEST_F(OverviewCameraTest, PlayersOverviewLooksDownOnTheThreeBalls) {
    ball_pool[0].position = {0, 1, 0};
    ball_pool[1].position = {10, 3, 0};
    ball_pool[2].position = {5, 2, -20}; // 10 horizontally from the target... 11.18
    ball_pool[1].flags = BALL_FLAG_GOAL;
    // The finish position equals the ball's position, so the expected target is the same whichever
    // of the two is read.
    ball_pool[1].finish_position = {10, 3, 0};
    start(68);
    EXPECT_EQ(cam(0).mode, 69);
    // The target is the middle of the balls' extent in x and z, not their mean, which would put z
    // at -6.67; its y is that of the highest ball.
    const vec3 target = {5, 3, -10};
    // Balls 0 and 1 lie farthest from the target, 5 across and 10 along, or 11.18. The eye
    // therefore stands 2.3 * 11.18 = 25.7 above it, at y 28.7.
    const f32 d = 2.3f * std::sqrt(25.0f + 100.0f);
    expect_near_vec(cam(0).look, target, 1e-4f);
    expect_near_vec(cam(0).eye, {5, 3 + d, -10}, 1e-3f);
    EXPECT_EQ(cam(0).pitch, -16384);
    // Balls close together: never lower than 15.
    for (s32 i = 0; i < 3; ++i)
        ball_pool[i] = ball{};
    // Setting the mode directly skips the set-up, so the running mode itself has to bring the eye
    // to its lowest height.
    camera_pool[0].mode = 69;
    for (s32 t = 0; t < 200; ++t)
        tick();
    EXPECT_NEAR(cam(0).eye.y, 15.0f, 1e-2f);
}

TEST_F(OverviewCameraTest, PlayersOverviewBlendsFromTheStageWhileCameraZeroFliesIn) {
    // Camera 1 films the overview while camera 0 flies in.
    start(10);
    camera* c = &cam(1);
    c->mode = 68;
    // The handlers are called straight from the table so that no tick moves camera 0's timer
    // between the checks. That timer over its duration is the stage's share of the blend: 1 puts
    // the eye 37.5 above the centre, 0 leaves the players' view at its least height of 15.
    camera_mode_table[68](c, &ball_pool[1]);
    cam(0).timer = cam(0).duration; // the fly-in's start: all stage
    camera_mode_table[69](c, &ball_pool[1]);
    expect_near_vec(c->eye, {0, 1.2f * 31.25f, -10}, 1e-3f);
    expect_near_vec(c->look, {0, 0, -10}, 1e-4f);
    cam(0).timer = 0; // landed: all players
    camera_mode_table[69](c, &ball_pool[1]);
    expect_near_vec(c->look, {0, 0, 0}, 1e-4f);
    expect_near_vec(c->eye, {0, 15, 0}, 1e-3f);
}

TEST_F(OverviewCameraTest, CloseUpWithoutAnApeSettlesItsLookOnTheBall) {
    start(89);
    EXPECT_EQ(cam(0).mode, 90);
    // The ball moves after the set-up, so the look point has to travel to it over the following
    // ticks.
    ball_pool[0].position = {1, 2, 3};
    cam(0).eye_velocity = {1, 0, 0};
    for (s32 t = 0; t < 100; ++t)
        tick();
    expect_near_vec(cam(0).look, {1, 2, 3}, 1e-3f);
    EXPECT_LT(cam(0).eye_velocity.x, 0.2f);
}

TEST_F(OverviewCameraTest, SetUpsPlaceTheCameraWhileFrozenButTheirModesHold) {
    // The pause is on before start, so each set-up itself runs frozen and must still place the eye
    // and pass on to its next mode.
    debug_flags = DEBUG_FLAG_PAUSE;
    for (u8 m : {u8(91), u8(12), u8(10), u8(82)}) {
        SCOPED_TRACE(int(m));
        start(m);
        ASSERT_EQ(cam(0).mode, m + 1);
        EXPECT_GT(vec_distance(cam(0).eye, {0, 0, 10}), 1.0f); // placed, not left at the reset
        const vec3 eye = cam(0).eye;
        const s16 timer = cam(0).timer;
        for (s32 t = 0; t < 5; ++t)
            tick();
        // The zero tolerance demands that the frozen mode leave the eye exactly where the set-up
        // put it.
        expect_near_vec(cam(0).eye, eye, 0);
        EXPECT_EQ(cam(0).timer, timer);
    }
    debug_flags = 0;
}
