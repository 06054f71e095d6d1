// The demo course rolled as a player holding the stick forward rolls it:
// the world tilted the full 23 degrees toward the goal, the ball of the
// first type released at the start of each floor without moving parts.
// It must roll over every seam of plates and ramps into the goal without
// leaving the floor, in a few seconds.
#include "ball/ball.h"
#include "ball/ball_record.h"
#include "core/debug/debug_mode.h"
#include "core/mode/mode.h"
#include "core/os/frame_clock.h"
#include "stage/coli_fixture.h"
#include "stage/stage_course.h"
#include "stage/stage_probe.h"
#include "stage/world.h"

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

} // namespace
