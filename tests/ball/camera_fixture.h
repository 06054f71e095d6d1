// Camera tests: the display system as boot leaves it (the cameras load the
// graphics layer when they are made current), the camera pool, the records
// as the main loop's start and CAMERA init leave them, level worlds and
// cleared balls.
#pragma once
#include "ball/camera.h"
#include "core/debug/debug_mode.h"
#include "core/math/math_angle.h"
#include "core/math/math_mtx.h"
#include "core/memory/pool.h"
#include "core/mode/event.h"
#include "core/mode/mode.h"
#include "core/os/frame_clock.h"
#include "render/display_fixture.h"
#include "stage/stage_load.h"
#include "stage/stcoli.h"
#include "world/ball_record.h"
#include "world/view_frustum.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>

class CameraTest : public DisplayTest {
  protected:
    void SetUp() override {
        DisplayTest::SetUp();
        pool_init_all();
        mode = mode_record{};
        main_mode = MD_ADV;
        sub_mode = 0;
        debug_flags = 0;
        dip_switch = 0;
        event_clear_all();
        std::memset(static_cast<void*>(ball_pool), 0, sizeof ball_pool);
        for (ball& b : ball_pool)
            b.radius = 0.5f;
        camera_world_tilt_source = nullptr;
        camera_ape_suspended = nullptr;
        camera_mode_module_hook = nullptr;
        stage_def = nullptr;
        stage_id = 1;
        tick_rate = 50;
        tick_rate_f = 50.0f;
        display_50hz = 1;
        std::fill(std::begin(play_idle_counter), std::end(play_idle_counter), s16(0));
        camera_screen_mode_request = -1;
        camera_lens_fov = 0;
        camera_lens_override = 0;
        camera_lens_override_degrees = 60.0f;
        camera_lens_override_shift[0] = camera_lens_override_shift[1] = 0.0f;
        camera_lens_module_fov = CAMERA_DEFAULT_FOV;
        camera_init_all();
        camera_init();
    }
    void TearDown() override {
        camera_world_tilt_source = nullptr;
        camera_mode_module_hook = nullptr;
        camera_ape_suspended = nullptr;
        stage_def = nullptr;
        DisplayTest::TearDown();
    }

    static camera& cam(s32 i) { return camera_pool[i]; }

    // Camera i on, in mode m, following ball i.
    static void run_camera(s32 i, u8 m) {
        camera_enable(i);
        cam(i).mode = m;
    }

    // A point through matrix m.
    static vec3 through(const mtx& m, const vec3& p) {
        mtx_a_from_mtx(&m);
        vec3 out;
        mtx_a_tf_point(&p, &out);
        return out;
    }

    static f64 units_to_radians(f64 units) { return units * 2.0 * M_PI / 65536.0; }
};

inline void expect_near_vec(const vec3& a, const vec3& b, f32 tol) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}
