// The demo disc's ten-floor and Beginner courses, loaded from a generated
// disc as the game loads it: every floor has its name, models, a start and a plain goal, and
// a straight line of floor from the start to the goal; moving floors meet
// their landings at both ends of their run and never cut into them.
#include "demo_stage_fixture.h"

#include "platform/host/host_png.h"
#include "core/math/math_angle.h"
#include "core/mode/mode.h"
#include "stage/course.h"
#include "stage/stage_course.h"
#include "stage/stage_coli.h"
#include "stage/stage_curve.h"
#include "stage/stage_draw.h"
#include "stage/stage_event.h"
#include "stage/stage_family.h"
#include "stage/stage_probe.h"
#include "stage/stcoli.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr f32 BALL_RADIUS = 0.5f;

// The floors of our own courses: the ten-floor course and the Beginner
// floors that play its designs (the attract demo's floors it also visits
// are the demo's; the generated family has its own tests).
std::vector<s32> course_floors() {
    std::vector<s32> ids(stage_course_ids.begin(), stage_course_ids.end());
    for (s32 id : stage_beginner_ids)
        if (const s32 design = stage_beginner_design(id); design != 0 && design != id)
            ids.push_back(id);
    return ids;
}

class StageCourse : public DemoStageTest {
  protected:
    // Every group posed at time t of its loop, as the STAGE event poses it,
    // in the group states the stage loader made.
    void pose_at(f32 t) {
        ASSERT_NE(coli_group_states, nullptr);
        for (u32 g = 0; g < stage_def->group_count; ++g) {
            const coli_header& h = stage_def->groups[g];
            f32 pos[3] = {h.origin[0], h.origin[1], h.origin[2]};
            if (h.anim) {
                f32 local = stage_loop_wrap(t, h.loop_start, h.loop_end);
                for (int k = 0; k < 3; ++k)
                    if (stage_curve_has_keys(h.anim->pos[k]))
                        pos[k] = stage_curve_value(h.anim->pos[k], local);
            }
            coli_group_state& s = coli_group_states[g];
            stage_group_handler* handler = s.handler;
            s = coli_group_state{};
            s.handler = handler;
            stage_group_pose_matrix(h, pos, h.rest_rot, &s.current);
            s.previous = s.current;
            if (h.ref_points.count) {
                std::memcpy(s.ref_point, h.ref_points.items[0].point, sizeof s.ref_point);
                s.radius = h.ref_points.items[0].radius;
            }
        }
    }

    // The longest loop of the floor's moving groups (0 when nothing moves).
    f32 longest_loop() const {
        f32 longest = 0;
        for (u32 g = 0; g < stage_def->group_count; ++g) {
            const coli_header& h = stage_def->groups[g];
            if (h.anim) longest = std::max(longest, h.loop_end - h.loop_start);
        }
        return longest;
    }
};

TEST_F(StageCourse, EveryFloorLoadsWithItsNameModelsStartAndPlainGoals) {
    for (s32 id : course_floors()) {
        SCOPED_TRACE(id);
        stage_course_floor f = stage_course_make(id);
        load_stage(id, 0);
        ASSERT_NE(stage_def, nullptr);
        EXPECT_EQ(stage_id, id);
        char file[32];
        std::snprintf(file, sizeof file, "STAGE%03d.lz", id);
        EXPECT_STREQ(stage_def_file, file); // not the fall-back stage
        EXPECT_EQ(std::string(stage_name_text), f.name);
        ASSERT_NE(stage_def->start.get(), nullptr);
        ASSERT_GE(stage_def->goals.count, 1u);
        for (u32 i = 0; i < stage_def->goals.count; ++i)
            EXPECT_EQ(stage_def->goals.items[i].kind, 0) << "goal " << i;
        ASSERT_NE(stage_def->fallout_height.get(), nullptr);
        EXPECT_LT(*stage_def->fallout_height, stage_def->start->pos[1] - 5);
        // Every group draws its own floor model.
        ASSERT_NE(stage_gma, nullptr);
        for (u32 g = 0; g < stage_def->group_count; ++g) {
            const coli_header& h = stage_def->groups[g];
            ASSERT_EQ(h.model_defs.count, 1u) << "group " << g;
            EXPECT_NE(h.model_defs.items[0]->lods[0].model, nullptr) << "group " << g;
        }
    }
}

// A normal game without a course-kind bit plays the Beginner course's
// script: the disc holds every floor it names, in the order it names them.
TEST_F(StageCourse, EveryFloorTheBeginnerCourseNamesIsOnTheDisc) {
    mode = {};
    const s32 floors = course_floor_count(0, 0);
    ASSERT_EQ(floors, s32(stage_beginner_ids.size()));
    for (s32 n = 1; n <= floors; ++n) {
        const s32 id = course_script_floor_id(0, n, 0);
        SCOPED_TRACE(id);
        EXPECT_EQ(id, stage_beginner_ids[size_t(n - 1)]);
        load_stage(id, 0);
        ASSERT_NE(stage_def, nullptr);
        char file[32];
        std::snprintf(file, sizeof file, "STAGE%03d.lz", id);
        EXPECT_STREQ(stage_def_file, file);
        ASSERT_GE(stage_def->goals.count, 1u);
    }
}

// Probes down along the line from the start to the goal find floor at
// every step (in some pose of the moving floors), with no step up or down
// a rolling ball could not take, and the goal stands on the floor.
TEST_F(StageCourse, TheGoalLiesOnAStraightLineOfFloorFromTheStart) {
    constexpr f32 STEP = 0.25f;
    for (s32 id : course_floors()) {
        SCOPED_TRACE(id);
        load_stage(id, 0);
        ASSERT_NE(stage_def, nullptr);
        const stage_start& s = *stage_def->start;
        const stage_goal& goal = stage_def->goals.items[0];
        // The start faces the goal: a start's yaw a faces (-sin a, 0, -cos a),
        // where the camera behind the ball looks.
        f32 sn, cs;
        ang_sin_cos(s.rot[1], &sn, &cs);
        const f32 ahead_x = goal.pos[0] - s.pos[0], ahead_z = goal.pos[2] - s.pos[2];
        const f32 along = std::sqrt(ahead_x * ahead_x + ahead_z * ahead_z);
        EXPECT_NEAR(-sn * ahead_x / along - cs * ahead_z / along, 1.0f, 1e-4f);
        EXPECT_FLOAT_EQ(goal.pos[0], s.pos[0]);
        EXPECT_LT(goal.pos[2], s.pos[2]);

        const f32 length = s.pos[2] - goal.pos[2];
        const s32 samples = s32(length / STEP) + 1;
        std::vector<f32> height(size_t(samples), NAN);
        const f32 loop = longest_loop();
        for (f32 t = 0; t <= loop; t += 0.1f) {
            pose_at(t);
            for (s32 i = 0; i < samples; ++i) {
                vec3 p = {s.pos[0], s.pos[1] + 20, s.pos[2] - f32(i) * STEP};
                stage_probe_result r;
                if (stage_coli_probe(&p, &r, nullptr) && std::isnan(height[size_t(i)]))
                    height[size_t(i)] = r.point.y;
            }
            if (loop == 0) break;
        }
        for (s32 i = 0; i < samples; ++i) {
            ASSERT_FALSE(std::isnan(height[size_t(i)])) << "a gap " << f32(i) * STEP << " ahead";
            if (i > 0) {
                EXPECT_LT(std::fabs(height[size_t(i)] - height[size_t(i - 1)]), 0.2f)
                    << "a step " << f32(i) * STEP << " ahead";
            }
        }
        EXPECT_NEAR(height[0], s.pos[1] - BALL_RADIUS, 1e-3f);
        pose_at(0);
        vec3 above_goal = {goal.pos[0], goal.pos[1] + 5, goal.pos[2]};
        stage_probe_result r;
        ASSERT_TRUE(stage_coli_probe(&above_goal, &r, nullptr));
        EXPECT_NEAR(r.point.y, goal.pos[1], 1e-3f);
    }
}

// The first floor is open: rolling sideways off it leaves the floor.
TEST_F(StageCourse, TheFirstFloorHasAnEdgeToRollOff) {
    load_stage(stage_course_ids[0], 0);
    ASSERT_NE(stage_def, nullptr);
    pose_at(0);
    const stage_start& s = *stage_def->start;
    for (f32 side : {-6.0f, 6.0f}) {
        vec3 p = {s.pos[0] + side, s.pos[1] + 5, s.pos[2]};
        stage_probe_result r;
        EXPECT_FALSE(stage_coli_probe(&p, &r, nullptr)) << side;
    }
}

// Drawn from above the start looking down the floor, the first floor's
// model covers the plate the ball rolls on and stops at its edges: (0, 0, 0)
// projects to (320, 294), and each unit along x there to 24.7 pixels.
TEST_F(StageCourse, TheFirstFloorsModelShowsWhereItsFloorIs) {
    load_stage(stage_course_ids[0], 0);
    ASSERT_NE(stage_def, nullptr);
    stage_init();
    begin_frame();
    camera_behind_start();
    stage_display();
    end_frame();
    gs_image img = drawn_frame();
    if (const char* dir = std::getenv("KOVIR_COURSE_SHOT")) {
        std::string why;
        host_png_write(std::string(dir) + "/course_331.png", img.width, img.height, img.rgba.data(),
                       &why);
    }
    EXPECT_NE(rgb(img, 320, 294), 0u);          // the plate's centre line
    EXPECT_NE(rgb(img, 320 + 3 * 25, 294), 0u); // x = 3: on the plate
    EXPECT_EQ(rgb(img, 320 + 6 * 25, 294), 0u); // x = 6: past its edge
    EXPECT_EQ(rgb(img, 320 - 6 * 25, 294), 0u); // x = -6
}

TEST_F(StageCourse, MovingFloorsMeetTheirLandingsAndNeverCutIntoThem) {
    s32 moving_floors = 0;
    std::vector<s32> ids(stage_course_ids.begin(), stage_course_ids.end());
    for (const stage_family_ref& ref : stage_family_floors())
        ids.push_back(ref.id);
    for (s32 id : ids) {
        SCOPED_TRACE(id);
        stage_course_floor f = stage_course_make(id);
        load_stage(id, 0);
        ASSERT_NE(stage_def, nullptr);
        for (u32 g = 0; g < stage_def->group_count; ++g) {
            const coli_header& h = stage_def->groups[g];
            if (!h.anim) continue;
            ++moving_floors;
            ASSERT_GT(h.loop_end, h.loop_start);
            auto offset = [&](f32 t, int k) {
                return stage_curve_has_keys(h.anim->pos[k])
                           ? stage_curve_value(h.anim->pos[k],
                                               stage_loop_wrap(t, h.loop_start, h.loop_end)) -
                                 h.origin[k]
                           : 0.0f;
            };
            // No jump where the loop wraps.
            for (int k : {0, 2}) {
                EXPECT_NEAR(stage_curve_value(h.anim->pos[k], h.loop_start),
                            stage_curve_value(h.anim->pos[k], h.loop_end), 1e-4f);
            }
            f32 lo[2] = {1e9f, 1e9f}, hi[2] = {-1e9f, -1e9f};
            for (f32 t = h.loop_start; t <= h.loop_end; t += 0.05f) {
                const f32 dx = offset(t, 0), dz = offset(t, 2);
                lo[0] = std::min(lo[0], dx), hi[0] = std::max(hi[0], dx);
                lo[1] = std::min(lo[1], dz), hi[1] = std::max(hi[1], dz);
                for (const stage_course_piece& m : f.pieces) {
                    if (m.group != g) continue;
                    for (const stage_course_piece& p : f.pieces) {
                        if (p.group == g) continue;
                        // Overlap of the two footprints deeper than a hair.
                        f32 ox = std::min(m.x1 + dx, p.x1) - std::max(m.x0 + dx, p.x0);
                        f32 oz = std::min(m.z1 + dz, p.z1) - std::max(m.z0 + dz, p.z0);
                        EXPECT_FALSE(ox > 0.01f && oz > 0.01f)
                            << "group " << g << " cuts into a piece at t=" << t;
                    }
                }
            }
            // At each end of a run along z the floor meets a landing edge to
            // edge, so the ball rolls on and off it without a gap.
            if (hi[1] > lo[1]) {
                for (f32 dz : {lo[1], hi[1]}) {
                    bool meets = false;
                    for (const stage_course_piece& m : f.pieces) {
                        if (m.group != g) continue;
                        for (const stage_course_piece& p : f.pieces) {
                            if (p.group == g) continue;
                            if (std::fabs(m.z0 + dz - p.z1) < BALL_RADIUS / 4 ||
                                std::fabs(m.z1 + dz - p.z0) < BALL_RADIUS / 4)
                                meets = true;
                        }
                    }
                    EXPECT_TRUE(meets) << "group " << g << " at offset " << dz;
                }
            }
        }
    }
    EXPECT_GE(moving_floors, 100);
}

// The ball is tested against a group only inside the group's reference
// sphere: a ball resting on any corner of a course floor's pieces is inside
// it, the demo floors far from the origin included.
TEST_F(StageCourse, EveryPieceLiesInsideItsFloorsCollisionSphere) {
    std::vector<s32> ids(stage_course_ids.begin(), stage_course_ids.end());
    ids.insert(ids.end(), stage_demo_ids.begin(), stage_demo_ids.end());
    for (s32 id : ids) {
        SCOPED_TRACE(id);
        load_stage(id, 0);
        ASSERT_NE(stage_def, nullptr);
        pose_at(0);
        for (const stage_course_piece& p : stage_course_make(id).pieces) {
            ASSERT_LT(p.group, stage_def->group_count);
            const coli_header& h = stage_def->groups[p.group];
            for (f32 x : {p.x0, p.x1})
                for (f32 z : {p.z0, p.z1}) {
                    const f32 y = (z == p.z0 ? p.y0 : p.y1) + BALL_RADIUS;
                    coli_sphere ball = {{x, y, z}, BALL_RADIUS};
                    EXPECT_TRUE(stage_coli_bounds_test(&coli_group_states[p.group], &h,
                                                       s32(p.group), &ball))
                        << "corner (" << x << ", " << z << ")";
                }
        }
    }
}

} // namespace
