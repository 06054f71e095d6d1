// Cameras: one CAMERA tick with four play cameras following their balls
// (modes, views, lenses, the selection of camera 0), and the visibility
// test of 1000 spheres against the frustum of a camera.
#include "ball/camera.h"
#include "core/math/math_mtx.h"
#include "core/memory/pool.h"
#include "core/os/frame_clock.h"
#include "render/draw_sync.h"
#include "support/display_bringup.h"
#include "world/ball_record.h"
#include "world/view_frustum.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace {

// Puts four balls and their cameras into a fresh play state, then runs one untimed camera_main so
// that the play-start mode's first tick stays out of the measurement. The tick benchmark calls it
// before its loop and again every 1024 ticks, moving the balls ahead of each camera_main in
// between. The sphere benchmark does not use it: it sets its own frustum and view matrix.
void set_up_play() {
    test_support::display_bringup();
    tick_rate = 50;
    tick_rate_f = 50.0f;
    pool_init_all();
    std::memset(static_cast<void*>(ball_pool), 0, sizeof ball_pool);
    camera_init_all();
    camera_init();
    camera_player_init(4);
    for (s32 i = 0; i < 4; ++i) {
        ball_pool[i].position = {f32(i), 0.5f, 0};
        ball_pool[i].radius = 0.5f;
        ball_pool[i].physics_ticks = 100;
        camera_pool[i].mode = CAMERA_MODE_PLAY_START_YAW0;
        camera_enable(i);
    }
    camera_main();
}

void BM_CameraTickFourPlayers(benchmark::State& state) {
    set_up_play();
    s32 t = 0;
    for (auto _ : state) {
        for (s32 i = 0; i < 4; ++i) {
            ball& b = ball_pool[i];
            b.position.z -= 0.1f;
            b.position.x = f32(i) + std::sin(f32(t) * 0.05f);
            // Each ball turns 37 units a tick, 1000 apart from the next; the cast wraps, so ball 0
            // at t = 1024 has 37888 - 65536 = -27648.
            b.heading = s16(t * 37 + i * 1000);
            b.flags = BALL_FLAG_TOUCHING;
        }
        ++t;
        camera_main();
        // The main loop's frames reset the packet; keep the buffer from filling.
        if ((t & 1023) == 0) {
            // The rebuild is kept out of the timing. It puts z back to 0 from about -102, while t
            // runs on, so the sway and heading continue.
            state.PauseTiming();
            set_up_play();
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_CameraTickFourPlayers);

void BM_ViewSphereVisible1000(benchmark::State& state) {
    const vec3 eye{0, 2, 10};
    const s16 angles[3] = {-1000, 300, 0};
    view_frustum_set(&eye, angles, 60.0f, 4.0f / 3.0f, 0, 0);
    mtx view;
    // The inverse of the camera's placement: the angles given to the frustum negated, then the eye
    // subtracted. Change both together, or the spheres are tested in the wrong space.
    mtx_a_from_rot_z(0);
    mtx_a_rotate_x(1000);
    mtx_a_rotate_y(-300);
    mtx_a_translate_neg_v(&eye);
    mtx_a_to_mtx(&view);
    // A fixed seed gives the same spheres on each run, so timings can be compared.
    std::mt19937 rng(7);
    std::uniform_real_distribution<f32> pos(-30, 30);
    std::vector<vec3> centres(1000);
    for (vec3& c : centres)
        c = {pos(rng), pos(rng), pos(rng)};
    const view_box box{{-1, -1, -1, 0}, {1, 1, 1, 0}};
    for (auto _ : state) {
        mtx_a_from_mtx(&view);
        s32 seen = 0;
        for (const vec3& c : centres)
            seen += view_sphere_visible(&c, &box, 1.0f, 1.0f);
        benchmark::DoNotOptimize(seen);
    }
}
BENCHMARK(BM_ViewSphereVisible1000);

} // namespace
