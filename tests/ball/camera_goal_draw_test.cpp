// A goal sequence filmed by the goal camera and drawn: the demo disc's
// first stage through the whole drawing path, the ball rolling up the slope
// into the goal, three frames of the shot against picture goldens.
#include "ball/camera_modes.h"
#include "core/debug/debug_mode.h"
#include "core/disc/GCDVDEmu.h"
#include "core/disc/file.h"
#include "core/memory/ar.h"
#include "core/mode/mode.h"
#include "core/os/game_rand.h"
#include "gma/gma_writer.h"
#include "mkdisc/mkdisc.h"
#include "render/common_sets.h"
#include "render/model_fixture.h"
#include "render/world_draw.h"
#include "stage/demo_stage_fixture.h"
#include "stage/info.h"
#include "stage/stage_draw.h"
#include "stage/stage_event.h"
#include "stage/stage_fog.h"
#include "stage/stage_load.h"
#include "stage/stcoli.h"
#include "support/test_disc.h"
#include "tpl/tpl_writer.h"
#include "world/ball_record.h"

#include <cmath>
#include <memory>

namespace {


constexpr f32 HALF_FOV_TAN = 0.41421357f; // 45 degrees

class GoalSequenceDrawTest : public DemoStageTest {
  protected:
    void SetUp() override {
        DemoStageTest::SetUp();
        debug_flags = 0;
        std::memset(static_cast<void*>(ball_pool), 0, sizeof ball_pool);
        std::memset(static_cast<void*>(&camera_pool[0]), 0, sizeof camera_pool[0]);
        camera_pool[0].fov = camera_pool[0].base_fov = CAMERA_DEFAULT_FOV;
        info = info_record{};
    }

    // The stage drawn from camera 0's eye and angles.
    gs_image draw() {
        const camera& c = camera_pool[0];
        begin_frame();
        mtx_a_from_translate_v(&c.eye);
        mtx_a_rotate_y(c.yaw);
        mtx_a_rotate_x(c.pitch);
        mtx_a_rotate_z(c.roll);
        mtx_a_rigid_invert();
        mtx_a_to_mtx_b();
        stage_view.eye = c.eye;
        stage_view.tan_half_fov = HALF_FOV_TAN;
        stage_display();
        end_frame();
        return drawn_frame();
    }

    // Where a world point lands on the 640 x 448 screen under camera 0.
    static void project(const vec3& p, f32* x, f32* y) {
        const camera& c = camera_pool[0];
        mtx_a_from_translate_v(&c.eye);
        mtx_a_rotate_y(c.yaw);
        mtx_a_rotate_x(c.pitch);
        mtx_a_rotate_z(c.roll);
        vec3 v;
        mtx_a_rigid_inv_tf_point(&p, &v);
        *x = 320.0f + 320.0f * (v.x / -v.z) / (HALF_FOV_TAN * 640.0f / 448.0f);
        *y = 224.0f - 224.0f * (v.y / -v.z) / HALF_FOV_TAN;
    }

    static void check_half_golden(const gs_image& img, const std::string& name) {
        const u32 w = 320, h = 224;
        std::vector<u8> small(w * h * 4);
        for (u32 y = 0; y < h; ++y) {
            for (u32 x = 0; x < w; ++x) {
                std::memcpy(&small[(y * w + x) * 4], &img.rgba[((2 * y) * 640 + 2 * x) * 4], 4);
                small[(y * w + x) * 4 + 3] = 255;
            }
        }
        test_support::check_golden_png(small, w, h, "tests/ball", name);
    }

};

// The ball on the demo stage's slope (rising from y 0 at z -10 to y 2 at
// z -18), resting on it with radius 0.5.
vec3 on_slope(f32 z) {
    const f32 rise = z < -10.0f ? 2.0f * (-10.0f - z) / 8.0f : 0.0f;
    return {0.0f, 0.5f + rise, z};
}

} // namespace

TEST_F(GoalSequenceDrawTest, BallRollingIntoTheGoalIsFilmedFromTheChosenShot) {
    load_stage(1, 0);
    ASSERT_NE(stage_def, nullptr);
    stage_init();
    ASSERT_NE(coli_group_states, nullptr);
    ball& b = ball_pool[0];
    b.radius = 0.5f;
    f32 z = -13.0f;
    b.position = on_slope(z);
    b.velocity = {0.0f, 0.0625f * 0.3f, -0.3f};
    info.goal_index = 0;
    info.goal_group = 0;
    info.goal_velocity[2] = -0.3f;
    game_srand(9); // a random point beside the goal, the goal in view throughout
    camera* c = &camera_pool[0];
    c->mode = 16;
    const s32 shots[] = {4, 20, 120};
    s32 next = 0;
    for (s32 t = 1; t <= 120; ++t) {
        camera_mode_table[c->mode](c, &b);
        ASSERT_TRUE(std::isfinite(c->eye.x) && std::isfinite(c->eye.y) && std::isfinite(c->eye.z));
        if (t == 1) {
            // A fast ball near the goal: the random point about the goal.
            ASSERT_EQ(c->mode, 20);
            EXPECT_GE(c->work_f_a[0], c->work_point_a.y + 0.25f);
        }
        if (t == shots[next]) {
            const gs_image img = draw();
            // The look point chases the ball: once the ball rests at the
            // goal it sits in the middle of the picture, on the goal plate.
            if (t == 120) {
                f32 x, y;
                project(b.position, &x, &y);
                EXPECT_NEAR(x, 320.0f, 2.0f);
                EXPECT_NEAR(y, 224.0f, 2.0f);
                EXPECT_NE(rgb(img, 320, 224), 0u);
            }
            check_half_golden(img, "goal_sequence_" + std::to_string(next));
            ++next;
        }
        // The ball rolls on to the goal line and stops there.
        if (z > -17.0f) {
            z -= 0.3f;
            b.position = on_slope(z);
        } else {
            b.velocity = {0, 0, 0};
        }
    }
    EXPECT_EQ(next, 3);
}
