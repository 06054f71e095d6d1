// The demo course rolled as a player holding the stick forward rolls it:
// the world tilted the full 23 degrees toward the goal, the ball of the
// first type released at the start of each floor without moving parts.
// It must roll over every seam of plates and ramps into the goal without
// leaving the floor, in a few seconds.
#include "ball/ball.h"
#include "core/debug/debug_mode.h"
#include "core/math/math_mtx.h"
#include "core/mode/mode.h"
#include "core/os/frame_clock.h"
#include "stage/coli_fixture.h"
#include "stage/stage_course.h"
#include "stage/stage_curve.h"
#include "stage/stage_event.h"
#include "stage/stage_probe.h"
#include "stage/world.h"
#include "world/ball_record.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

using namespace test_support;

class BallCourse : public coli_stage_test {
  protected:
    void SetUp() override {
        coli_stage_test::SetUp();
        tick_rate = 50;
        mode = {};
        mode.game_kind = 10; // the ball alone, no services
        debug_flags = 0;
        world_camera_yaw_hook = nullptr;
        stage_state.frame = 1000;
    }
    void TearDown() override {
        ball_dest(0);
        mode = {};
        for (world& w : world_records)
            w = {};
        coli_stage_test::TearDown();
    }
};

TEST_F(BallCourse, HoldingForwardRollsFromTheStartIntoTheGoal) {
    const f32 tilt = WORLD_MAX_TILT * 3.14159265f / 180.0f;
    for (s32 id : stage_course_ids) {
        stage_course_floor f = stage_course_make(id);
        bool moving = false;
        for (const stage_course_piece& p : f.pieces)
            moving |= p.group != 0;
        if (moving) continue; // those ask the player to wait for the floor
        SCOPED_TRACE(id);
        load(f.stage);
        // Downhill toward -z: the tilt about x the ball's step reads, and
        // the gravity it gives.
        for (world& w : world_records) {
            w.tilt_x = s16(-s32(WORLD_MAX_TILT * 65536.0f / 360.0f));
            w.tilt_z = 0;
            w.gravity = {0, -std::cos(tilt), -std::sin(tilt)};
        }
        ball_init();
        ball_create(0, 4, 255, 255, 1, nullptr);
        ball& b = ball_pool[0];
        const stage_start& s = f.stage.start;
        b.position = b.previous_position = {s.pos[0], s.pos[1], s.pos[2]};
        const stage_goal& goal = f.stage.groups[0].goals[0];
        s32 ticks = 0;
        f32 lowest_gap = 0; // how far the ball sank below the floor it rolls over
        while (b.position.z > goal.pos[2] && ticks < 10 * 50) {
            ball_main();
            ++ticks;
            stage_probe_result r;
            vec3 above = {b.position.x, b.position.y + 5, b.position.z};
            if (!stage_coli_probe(&above, &r, nullptr)) break; // off the floor
            lowest_gap = std::min(lowest_gap, b.position.y - b.radius - r.point.y);
        }
        EXPECT_LE(b.position.z, goal.pos[2])
            << "stopped at z " << b.position.z << " after " << ticks << " ticks";
        EXPECT_NEAR(b.position.x, goal.pos[0], 1.0f); // through the goal's frame
        EXPECT_GT(lowest_gap, -0.1f);
        EXPECT_LT(ticks, 5 * 50); // a short floor: a few seconds' roll
        ball_dest(0);
    }
}

// The moving floors carry a ball standing on them: released at rest on the
// middle of each moving floor with the world level, the ball rides a whole
// loop of the floor's run (the starts and stops included) without being
// thrown off or coming near an edge. The group frames are driven here tick by tick as the STAGE
// event drives them: this tick's pose and the last tick's.
TEST_F(BallCourse, MovingFloorsCarryABallStandingOnThem) {
    s32 carried = 0;
    for (s32 id : stage_course_ids) {
        stage_course_floor f = stage_course_make(id);
        for (u32 g = 1; g < f.stage.groups.size(); ++g) {
            SCOPED_TRACE(testing::Message() << id << " group " << g);
            const stagedef* d = load(f.stage);
            const coli_header& h = d->groups[g];
            ASSERT_NE(h.anim.get(), nullptr);
            auto pose = [&](f32 t, mtx* out) {
                f32 pos[3] = {h.origin[0], h.origin[1], h.origin[2]};
                const f32 local = stage_loop_wrap(t, h.loop_start, h.loop_end);
                for (int k = 0; k < 3; ++k)
                    if (stage_curve_has_keys(h.anim->pos[k]))
                        pos[k] = stage_curve_value(h.anim->pos[k], local);
                stage_group_pose_matrix(h, pos, h.rest_rot, out);
            };
            // The middle of the floor's pieces at rest.
            f32 x = 0, z = 0, y = 0, half_x = 1e9f, half_z = 1e9f;
            s32 n = 0;
            for (const stage_course_piece& p : f.pieces) {
                if (p.group != g) continue;
                x += (p.x0 + p.x1) / 2, z += (p.z0 + p.z1) / 2, y += (p.y0 + p.y1) / 2;
                half_x = std::min(half_x, (p.x1 - p.x0) / 2);
                half_z = std::min(half_z, (p.z1 - p.z0) / 2);
                ++n;
            }
            x /= f32(n), y /= f32(n), z /= f32(n);
            for (world& w : world_records)
                w = {}, w.gravity = {0, -1, 0};
            ball_init();
            ball_create(0, 4, 255, 255, 1, nullptr);
            ball& b = ball_pool[0];
            b.position = b.previous_position = {x, y + b.radius, z};
            const s32 ticks = s32((h.loop_end - h.loop_start) * 50);
            f32 worst_x = 0, worst_z = 0;
            for (s32 i = 1; i <= ticks; ++i) {
                pose(f32(i - 1) / 50, &coli_group_states[g].previous);
                pose(f32(i) / 50, &coli_group_states[g].current);
                ball_main();
                // Where the floor's middle is now.
                vec3 rest = {x, y, z}, now;
                mtx_a_from_mtx(&coli_group_states[g].current);
                mtx_a_tf_point(&rest, &now);
                worst_x = std::max(worst_x, std::fabs(b.position.x - now.x));
                worst_z = std::max(worst_z, std::fabs(b.position.z - now.z));
                ASSERT_GT(b.position.y, now.y) << "fell off at tick " << i;
            }
            // It may lag behind as the floor sets off and stops, but keeps a
            // ball's width from the edge.
            EXPECT_LT(worst_x, half_x - 2 * b.radius) << "the ball slid that far across";
            EXPECT_LT(worst_z, half_z - 2 * b.radius) << "the ball slid that far along";
            ball_dest(0);
            ++carried;
        }
    }
    EXPECT_GE(carried, 2);
}

} // namespace
