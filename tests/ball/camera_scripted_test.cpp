// Scripted, fixed and test cameras: the debug fly-through camera steered by
// the pads, the hold camera cameras boot into, the fixed shots, the camera
// circling the ball and the ball's front close-up run over their ticks.
#include "ball/camera_fixture.h"
#include "core/os/game_rand.h"
#include "core/pad/pad.h"

#include <cstdlib>

namespace {

bool finite(const vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

f32 distance(const vec3& a, const vec3& b) {
    const f32 dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

} // namespace

class ScriptedCameraTest : public CameraTest {
  protected:
    // Zeroed pads keep a stick or trigger set by an earlier test from steering a camera here. The
    // ball is put off the origin, at (1, 2, 3), so a shot measured from the world origin instead
    // of the ball misses its expected point.
    void SetUp() override {
        CameraTest::SetUp();
        std::memset(static_cast<void*>(pad_records), 0, sizeof pad_records);
        std::memset(static_cast<void*>(pad_dirs), 0, sizeof pad_dirs);
        ball_pool[0].position = {1.0f, 2.0f, 3.0f};
    }
    void TearDown() override {
        std::memset(static_cast<void*>(pad_records), 0, sizeof pad_records);
        std::memset(static_cast<void*>(pad_dirs), 0, sizeof pad_dirs);
        CameraTest::TearDown();
    }
};

TEST_F(ScriptedCameraTest, BootCamerasHoldTheirEyeAndAimAtTheLookPoint) {
    EXPECT_EQ(cam(0).mode, CAMERA_MODE_HOLD);
    run_camera(0, CAMERA_MODE_HOLD);
    cam(0).eye = {0, 10, 0};
    cam(0).look = {0, 0, -10};
    camera_main();
    expect_near_vec(cam(0).eye, {0, 10, 0}, 0);
    EXPECT_EQ(cam(0).yaw, 0);
    // A full turn is 65536 units. The look point is 10 below and 10 ahead of the eye, an eighth of
    // a turn, so the pitch is 65536 / 8 = 8192 with a minus sign for down.
    EXPECT_NEAR(cam(0).pitch, -8192, 2); // 45 degrees down
}

TEST_F(ScriptedCameraTest, TestCameraFliesWithTheSticksAndKeepsItsLookPointAway) {
    dip_switch = DIP_TEST_CAM;
    run_camera(0, CAMERA_MODE_PLAY);
    cam(0).eye = {0, 0, 10};
    cam(0).look = {0, 0, 0};
    camera_aim(&cam(0));
    // Pad 0 unplugged: pad 1's forward stick moves the eye toward the look point.
    pad_records[0].current.err = PAD_ERR_NO_PAD;
    pad_records[1].current.stick_y = 60;
    camera_main();
    EXPECT_EQ(cam(0).mode, CAMERA_MODE_PLAY); // the mode is left alone
    // The 10 matches the distance from eye to look point and the 60 is the stick value: 0.04 * 10
    // * 60 / 74 is about 0.324, so the eye lands near z = 9.676.
    const f32 step = 0.04f * 10.0f * 60.0f / 74.0f;
    expect_near_vec(cam(0).eye, {0, 0, 10 - step}, 1e-4f);
    // Small stick values count as nothing.
    pad_records[1].current.stick_y = 9;
    const vec3 held = cam(0).eye;
    camera_main();
    expect_near_vec(cam(0).eye, held, 0);
    // Flying on forward never passes the look point.
    pad_records[1].current.stick_y = 60;
    pad_records[1].current.trigger_l = 140;
    // If each tick covered the same share of the remaining distance, about 3.2 percent, the eye
    // would be within 0.3 after some 105 ticks, so 400 ticks run well into the limit. The 1e-4
    // allows for rounding.
    for (s32 i = 0; i < 400; ++i) {
        camera_main();
        ASSERT_TRUE(finite(cam(0).eye));
        ASSERT_GE(distance(cam(0).eye, cam(0).look), 0.3f - 1e-4f);
    }
    // The second trigger lifts instead of going forward.
    cam(0).eye = {0, 0, 10};
    cam(0).look = {0, 0, 0};
    camera_aim(&cam(0));
    pad_records[1].current.trigger_l = 0;
    // stick_y is still 60 from the loop, so the push that moved the eye along z must now raise y
    // and leave z at 10.
    pad_dirs[1].current = PAD_DIR_TRIGGER_R;
    camera_main();
    EXPECT_GT(cam(0).eye.y, 0.1f);
    EXPECT_NEAR(cam(0).eye.z, 10.0f, 1e-4f);
}

TEST_F(ScriptedCameraTest, OnePlayerTestViewCopiesCameraZero) {
    dip_switch = DIP_TEST_CAM | DIP_1P_TEST_CAM;
    run_camera(0, CAMERA_MODE_HOLD);
    run_camera(1, CAMERA_MODE_HOLD);
    cam(0).eye = {5, 6, 7};
    cam(0).look = {0, 0, 0};
    camera_aim(&cam(0));
    camera_main();
    expect_near_vec(cam(1).eye, cam(0).eye, 0);
    EXPECT_EQ(cam(1).yaw, cam(0).yaw);
    EXPECT_EQ(cam(1).pitch, cam(0).pitch);
}

TEST_F(ScriptedCameraTest, FixedShotsPlaceTheCameraAndSettle) {
    struct Case {
        u8 mode;
        u8 next;
        vec3 eye;
        s16 fov;
    } cases[] = {
        {52, 53, {0, 0, 42}, CAMERA_DEFAULT_FOV},
        {87, 88, {0, 3, 10}, CAMERA_DEFAULT_FOV},
        {27, 28, {0, 0, 280}, 182},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(int(k.mode));
        run_camera(0, k.mode);
        camera_main();
        EXPECT_EQ(cam(0).mode, k.next);
        expect_near_vec(cam(0).eye, k.eye, 0);
        EXPECT_EQ(cam(0).fov, k.fov);
        // Mode 27 narrows fov to 182, about one degree, but base_fov must keep the default because
        // camera_reset takes fov back from it.
        EXPECT_EQ(cam(0).base_fov, CAMERA_DEFAULT_FOV);
        camera_main();
        expect_near_vec(cam(0).eye, k.eye, 0);
    }
    run_camera(0, 54);
    camera_main();
    EXPECT_EQ(cam(0).mode, 55);
    EXPECT_TRUE(cam(0).flags & CAMERA_FLAG_NO_TILT);
    run_camera(0, 66);
    camera_main();
    // 0xC000 as an s16 is -16384, a quarter turn down, so mode 66 looks straight down.
    EXPECT_EQ(cam(0).pitch, s16(0xC000));
}

TEST_F(ScriptedCameraTest, CircleKeepsTheBallInViewAtAVaryingDistance) {
    run_camera(0, 50);
    camera_main();
    ASSERT_EQ(cam(0).mode, 51);
    f32 nearest = 1e9f, farthest = 0;
    for (s32 t = 0; t < 600; ++t) {
        camera_main();
        // The ball's position raised by 0.4, which has to hold on each tick and not just at the
        // end.
        const vec3 look = {1.0f, 2.4f, 3.0f};
        expect_near_vec(cam(0).look, look, 1e-5f);
        const f32 d = distance(cam(0).eye, look);
        nearest = std::min(nearest, d);
        farthest = std::max(farthest, d);
    }
    EXPECT_NEAR(nearest, 2.0f, 0.01f);
    EXPECT_NEAR(farthest, 5.0f, 0.01f);
}

TEST_F(ScriptedCameraTest, FrontCloseUpEndsFacingTheBallFromItsFront) {
    game_srand(7);
    ball_pool[0].rotation[1] = 0x2000;
    run_camera(0, 56);
    camera_main();
    ASSERT_EQ(cam(0).mode, 57);
    EXPECT_EQ(cam(0).timer, 90);
    // The timer runs out after 90 ticks and must then stay at 0. The ticks left over give the eye
    // time to settle.
    for (s32 t = 0; t < 400; ++t) {
        camera_main();
        ASSERT_TRUE(finite(cam(0).eye));
    }
    EXPECT_EQ(cam(0).timer, 0);
    // The ball's yaw plus half a turn is 0xA000. The cast turns that into -24576, the value a
    // signed angle holds.
    EXPECT_EQ(cam(0).yaw, s16(0x2000 + 0x8000));
    EXPECT_EQ(cam(0).pitch, -1753);
    // The eye settles in front of the ball: (0, 0.57, -1.6) in the ball's yaw frame.
    mtx_a_from_translate_v(&ball_pool[0].position);
    // Translating before rotating turns the offset about the ball. In the other order the ball's
    // own position would be swung round the world origin.
    mtx_a_rotate_y(0x2000);
    vec3 front;
    mtx_a_tf_point_xyz(&front, 0.0f, 0.57f, -1.6f);
    expect_near_vec(cam(0).eye, front, 1e-3f);
}
