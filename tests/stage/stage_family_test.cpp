// Every floor the courses and the story name, loaded from a generated disc
// as the game loads it: each has its file and a name in the six languages,
// every goal of every course floor stands on the floor beneath it and is
// reached from the start over floor a rolling ball can take, and the
// generated family varies from floor to floor and grows harder with the
// level.
#include "demo_stage_fixture.h"

#include "core/math/math_mtx.h"
#include "core/os/frame_clock.h"
#include "render/qeload.h"
#include "stage/course.h"
#include "stage/stage_course.h"
#include "stage/stage_curve.h"
#include "stage/stage_event.h"
#include "stage/stage_family.h"
#include "stage/stage_features.h"
#include "stage/stage_fog.h"
#include "stage/stage_probe.h"
#include "stage/stage_shape_field.h"
#include "stage/stcoli.h"
#include "support/text_check.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <map>
#include <set>

namespace {

// The floor is walked in cells of a unit, probed a quarter in from their
// corner: every edge of our floors lies on the eighth grid, and the
// narrowest bridge (a unit) holds a probe point.
constexpr f32 REACH_CELL = 1.0f;
// The steepest a ball climbs from rest under the world's full tilt (23
// degrees: tan 0.42), and the steepest it rolls down without leaving the
// floor, as a rise or fall over one cell.
constexpr f32 REACH_CLIMB = 0.42f * REACH_CELL;
constexpr f32 REACH_DROP = 1.0f * REACH_CELL;
constexpr f32 FAMILY_BALL_RADIUS = 0.5f;

// Every stage id the course scripts 0-7 (the Ultimate course plays 0-7) and
// the story's worlds name, and the disc's other courses' and demo's floors.
std::vector<s32> disc_floors() {
    std::set<s32> ids;
    for (s32 id : stage_family_named_ids())
        ids.insert(id);
    for (const course_cmd* c = course_scripts[7]; c->opcode != COURSE_END; ++c)
        if (c->opcode == COURSE_DATA && c->sub == COURSE_DATA_FLOOR) ids.insert(c->value);
    ids.insert(stage_demo_ids.begin(), stage_demo_ids.end());
    ids.insert(STAGE_RING_ID);
    return {ids.begin(), ids.end()};
}

// The floor's time limit in seconds as the first script naming it gives
// it (a DATA 1 command after its floor's, in ticks at 60 a second; 60
// seconds without one).
f32 time_limit_of(s32 id) {
    for (s32 s = 0; s < 8; ++s)
        for (const course_cmd* c = course_scripts[s]; c->opcode != COURSE_END; ++c)
            if (c->opcode == COURSE_DATA && c->sub == COURSE_DATA_FLOOR && c->value == id)
                return c[1].opcode == COURSE_DATA && c[1].sub == COURSE_DATA_TIME
                           ? f32(c[1].value) / 60
                           : 60.0f;
    return 60.0f;
}

class StageFamily : public DiscStagesTest {
  protected:

    // Every group posed at time t of its loop, as the STAGE event poses it.
    void pose_at(f32 t) {
        for (u32 g = 0; g < stage_def->group_count; ++g) {
            const coli_header& h = stage_def->groups[g];
            f32 pos[3] = {h.origin[0], h.origin[1], h.origin[2]};
            if (h.anim) {
                const f32 local = stage_loop_wrap(t, h.loop_start, h.loop_end);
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

    // Poses over the loop of the moving floors, close enough that a
    // moving piece's footprints overlap from one to the next (one pose for a
    // floor that stands still).
    std::vector<f32> poses() const {
        f32 longest = 0;
        for (u32 g = 0; g < stage_def->group_count; ++g) {
            const coli_header& h = stage_def->groups[g];
            if (h.anim) longest = std::max(longest, h.loop_end - h.loop_start);
        }
        std::vector<f32> t = {0};
        const f32 step = std::max(0.25f, longest / 20);
        for (f32 s = step; s < longest; s += step)
            t.push_back(s);
        return t;
    }

    // The floor height under cell (i, j) in some pose of the floor (the
    // first pose that has floor there), NAN where there is none.
    f32 height(s32 i, s32 j) {
        const auto key = std::make_pair(i, j);
        if (auto it = heights_.find(key); it != heights_.end()) return it->second;
        vec3 p = {REACH_CELL * (f32(i) + 0.25f), 60.0f, REACH_CELL * (f32(j) + 0.25f)};
        // The floor stands at its first pose (time 0) between probes: only
        // the later poses need posing, and the first pose restoring after.
        f32 h = NAN;
        bool moved = false;
        for (size_t n = 0; n < poses_.size() && std::isnan(h); ++n) {
            if (n > 0) {
                pose_at(poses_[n]);
                moved = true;
            }
            stage_probe_result r;
            if (stage_coli_probe_tris(&p, &r, nullptr)) h = r.point.y;
        }
        if (moved) pose_at(poses_[0]);
        return heights_[key] = h;
    }

    static s32 cell_of(f32 v) { return s32(std::floor(v / REACH_CELL)); }

    // The cells a ball rolls to from the start: neighbours with floor under
    // them, no steeper up than a ball climbs nor down than it rolls.
    std::set<std::pair<s32, s32>> reach_from_start() {
        steps_.clear();
        heights_.clear();
        poses_ = poses();
        pose_at(0);
        const stage_start& s = *stage_def->start;
        std::set<std::pair<s32, s32>> seen;
        std::deque<std::pair<s32, s32>> todo;
        const auto start = std::make_pair(cell_of(s.pos[0]), cell_of(s.pos[2]));
        if (std::isnan(height(start.first, start.second))) return seen;
        seen.insert(start);
        steps_[start] = 0;
        todo.push_back(start);
        constexpr s32 FAR = 600; // cells: 300 units either way
        while (!todo.empty()) {
            const auto [i, j] = todo.front();
            todo.pop_front();
            const f32 here = height(i, j);
            for (const auto& [di, dj] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
                const auto next = std::make_pair(i + di, j + dj);
                if (std::abs(next.first) > FAR || std::abs(next.second) > FAR) continue;
                if (seen.count(next)) continue;
                const f32 there = height(next.first, next.second);
                if (std::isnan(there) || there - here > REACH_CLIMB || here - there > REACH_DROP)
                    continue;
                seen.insert(next);
                steps_[next] = steps_[{i, j}] + 1;
                todo.push_back(next);
            }
        }
        return seen;
    }

    std::map<std::pair<s32, s32>, f32> heights_;
    std::map<std::pair<s32, s32>, s32> steps_; // cells walked from the start
    std::vector<f32> poses_;
};

TEST_F(StageFamily, EveryNamedStageIsOnTheDiscWithANameInEachLanguage) {
    std::vector<s32> ids = disc_floors();
    // The ring floor shows no name: the name entry's line stands there.
    ids.erase(std::find(ids.begin(), ids.end(), STAGE_RING_ID));
    for (s32 id : ids) {
        SCOPED_TRACE(id);
        load_stage(id, 0);
        ASSERT_NE(stage_def, nullptr);
        char file[32];
        std::snprintf(file, sizeof file, "STAGE%03d.lz", id);
        EXPECT_STREQ(stage_def_file, file); // not the fall-back stage
        EXPECT_GE(stage_def->goals.count, 1u);
    }
    for (s32 language = 0; language < 6; ++language) {
        stage_name_init(language);
        std::map<std::string, s32> english;
        for (s32 id : ids) {
            char name[128];
            stage_name_read(id, name, sizeof name);
            EXPECT_GT(std::strlen(name), 2u) << "stage " << id << " language " << language;
            EXPECT_EQ(test_support::text_font_fault(name), "")
                << "stage " << id << " language " << language;
            if (language == 5) {
                EXPECT_GE(u8(name[0]), 0x80) << "stage " << id << " is not named in Japanese";
            }
        }
    }
    stage_name_init(0);
}

// Probed from above, every goal of every floor stands on the floor (its
// foot not floating over the surface by as much as half a ball's radius),
// and the floor under it is reached from the start within the floor's time
// limit.
TEST_F(StageFamily, EveryGoalStandsOnTheFloorAndIsReachedFromTheStart) {
    for (s32 id : disc_floors()) {
        // The ripple field's floor is the field the game ripples, which
        // holds no triangles to probe: its own tests play it to its goal.
        if (id == STAGE_SHAPE_FIELD_ID) continue;
        SCOPED_TRACE(id);
        load_stage(id, 0);
        ASSERT_NE(stage_def, nullptr);
        const std::set<std::pair<s32, s32>> reached = reach_from_start();
        ASSERT_FALSE(reached.empty()) << "no floor under the start";
        const stage_start& s = *stage_def->start;
        EXPECT_NEAR(height(cell_of(s.pos[0]), cell_of(s.pos[2])), s.pos[1] - FAMILY_BALL_RADIUS,
                    0.3f);
        for (u32 g = 0; g < stage_def->group_count; ++g) {
            const coli_header& h = stage_def->groups[g];
            for (u32 n = 0; n < h.goals.count; ++n) {
                const stage_goal& goal = h.goals.items[n];
                SCOPED_TRACE("goal " + std::to_string(n) + " kind " + std::to_string(goal.kind));
                ASSERT_EQ(h.anim, nullptr) << "a goal on a moving floor";
                vec3 above = {goal.pos[0], goal.pos[1] + 5, goal.pos[2]};
                stage_probe_result r;
                ASSERT_TRUE(stage_coli_probe_tris(&above, &r, nullptr)) << "nothing under it";
                // Not sunk into the floor, and low enough that a ball rolling
                // on the floor passes through the goal's square (its foot at
                // the goal's origin) with its centre well above the foot.
                EXPECT_GE(goal.pos[1], r.point.y - 1e-3f);
                EXPECT_LE(goal.pos[1], r.point.y + FAMILY_BALL_RADIUS / 2 + 1e-3f);
                const std::pair<s32, s32> at = {cell_of(goal.pos[0]), cell_of(goal.pos[2])};
                EXPECT_TRUE(reached.count(at))
                    << "out of reach at (" << goal.pos[0] << ", " << goal.pos[2] << ")";
                // In time: the way there at a careful 3 units a second, and a
                // whole loop of waiting for every floor shuttling along the
                // way (one sliding across it holds the way at every pose).
                if (!reached.count(at)) continue;
                f32 waits = 0;
                for (u32 m = 0; m < stage_def->group_count; ++m)
                    if (const coli_header& mh = stage_def->groups[m];
                        mh.anim && stage_curve_has_keys(mh.anim->pos[2]))
                        waits += mh.loop_end - mh.loop_start;
                const f32 seconds = f32(steps_[at]) * REACH_CELL / 3 + waits;
                EXPECT_LT(seconds, time_limit_of(id)) << steps_[at] << " cells, " << waits << " s";
            }
        }
    }
}

// The scripts' goal kinds have goals: a floor whose rules ask for a green
// or red goal has one, and every goal is one of the three kinds.
TEST_F(StageFamily, FloorsHaveTheGoalKindsTheirRulesAskFor) {
    s32 side_goals = 0;
    for (const stage_family_ref& ref : stage_family_floors()) {
        SCOPED_TRACE(ref.id);
        const stage_course_floor f = stage_course_make(ref.id);
        u8 kinds = 0;
        for (const stage_goal& g : f.stage.groups[0].goals) {
            ASSERT_LT(g.kind, 3);
            kinds |= u8(1 << g.kind);
        }
        EXPECT_EQ(kinds, ref.goal_kinds);
        side_goals += f.stage.groups[0].goals.size() - 1;
    }
    EXPECT_GT(side_goals, 10);
}

// The family is not one floor repeated: the floors of a course differ in
// their pieces, and the harder levels are longer and narrower.
TEST(StageFamilyShapes, FloorsVaryAndHarderLevelsAreLongerAndNarrower) {
    std::set<std::vector<f32>> layouts;
    std::array<f32, STAGE_FAMILY_LEVELS> length = {}, narrowest = {};
    std::array<s32, STAGE_FAMILY_LEVELS> count = {};
    narrowest.fill(1e9f);
    const std::vector<stage_family_ref> floors = stage_family_floors();
    for (const stage_family_ref& ref : floors) {
        const stage_course_floor f = stage_family_make(ref);
        std::vector<f32> layout;
        f32 lowest_z = 0;
        for (const stage_course_piece& p : f.pieces) {
            layout.insert(layout.end(), {p.x0, p.z0, p.x1, p.z1, p.y0, p.y1});
            lowest_z = std::min(lowest_z, p.z0);
            narrowest[size_t(ref.level)] =
                std::min(narrowest[size_t(ref.level)], std::min(p.x1 - p.x0, p.z1 - p.z0));
        }
        layouts.insert(layout);
        length[size_t(ref.level)] += -lowest_z;
        ++count[size_t(ref.level)];
        // Built again, the same floor.
        EXPECT_EQ(stage_family_make(ref).pieces.size(), f.pieces.size());
    }
    EXPECT_EQ(layouts.size(), floors.size());
    for (s32 l = 1; l < STAGE_FAMILY_LEVELS; ++l) {
        ASSERT_GT(count[size_t(l)], 0) << l;
        EXPECT_GT(length[size_t(l)] / f32(count[size_t(l)]),
                  length[size_t(l - 1)] / f32(count[size_t(l - 1)]))
            << "level " << l;
        EXPECT_LE(narrowest[size_t(l)], narrowest[size_t(l - 1)]) << "level " << l;
    }
}

} // namespace

// The pillar hall's pillars are its second group, standing where the
// floor's shadow pass casts their shadows from (their tops at the pass's
// height) and sliding across the way; the pass's two shadow models are in
// the floor's model file at the slots it draws.
TEST_F(StageFamily, ThePillarHallsPillarsStandWhereTheirShadowsFallFromAndSlide) {
    load_stage(STAGE_PILLAR_FLOOR_ID, 0);
    ASSERT_NE(stage_def, nullptr);
    ASSERT_GE(stage_def->group_count, 2u);
    const coli_header& h = stage_def->groups[1];
    ASSERT_NE(h.anim, nullptr);
    ASSERT_EQ(h.cylinders.count, 17u);
    for (u32 i = 0; i < 16; ++i) {
        const stage_cylinder& c = h.cylinders.items[i];
        EXPECT_FLOAT_EQ(c.centre[0], stage_pillar_points[i][0]);
        EXPECT_FLOAT_EQ(c.centre[2], stage_pillar_points[i][1]);
        EXPECT_FLOAT_EQ(c.centre[1] + c.height / 2, 14.5f);
    }
    EXPECT_FLOAT_EQ(h.cylinders.items[16].centre[0], stage_pillar_drum_xz[0]);
    EXPECT_FLOAT_EQ(h.cylinders.items[16].centre[2], stage_pillar_drum_xz[1]);
    for (f32 x : {h.origin[0], h.origin[1], h.origin[2]})
        EXPECT_EQ(x, 0.0f); // its translation is its slide
    const f32 t = STAGE_PILLAR_SWAY_SECONDS;
    EXPECT_NEAR(stage_curve_value(h.anim->pos[0], t / 4), STAGE_PILLAR_SWAY, 1e-4f);
    EXPECT_NEAR(stage_curve_value(h.anim->pos[0], 3 * t / 4), -STAGE_PILLAR_SWAY, 1e-4f);
    EXPECT_FALSE(stage_curve_has_keys(h.anim->pos[1]));
    EXPECT_FALSE(stage_curve_has_keys(h.anim->pos[2]));
    EXPECT_NE(qeModelAt(stage_gma, 11), nullptr);
    EXPECT_NE(qeModelAt(stage_gma, 14), nullptr);
    // The goal stands beyond the last pillar.
    const coli_header& g0 = stage_def->groups[0];
    ASSERT_EQ(g0.goals.count, 1u);
    EXPECT_LT(g0.goals.items[0].pos[2], -158.0f);
}

// Stage 576's plate of its own group turns about its middle by its
// rotation curve, as the STAGE event poses it: a quarter turn three
// seconds in, its middle staying put and its corner carried round.
TEST_F(StageFamily, TheTurningPlateTurnsAboutItsMiddle) {
    load_stage(STAGE_TURNING_FLOOR_ID, 0);
    ASSERT_NE(stage_def, nullptr);
    EXPECT_GE(stage_def->groups[0].bumpers.count, 1u);
    s32 plate = -1;
    for (u32 g = 0; g < stage_def->group_count; ++g)
        if (stage_def->groups[g].anim && stage_curve_has_keys(stage_def->groups[g].anim->rot[1]))
            plate = s32(g);
    ASSERT_GE(plate, 0);
    tick_rate = 50;
    tick_rate_f = 50.0f;
    stage_group_state_init();
    coli_group_state& s = coli_group_states[plate];
    s.frame = 3 * tick_rate - 1;
    stage_anim_update();
    EXPECT_NEAR(s.rot[1], 0x4000, 2);
    const f32(&c)[2] = stage_turning_plate_xz;
    const f32 r = STAGE_TURNING_PLATE_HALF;
    const f32 y = stage_def->groups[plate].origin[1];
    vec3 middle, corner;
    mtx_a_from_mtx(&s.current);
    mtx_a_tf_point_xyz(&middle, c[0], y, c[1]);
    mtx_a_tf_point_xyz(&corner, c[0] + r, y, c[1]);
    EXPECT_NEAR(middle.x, c[0], 1e-3f);
    EXPECT_NEAR(middle.z, c[1], 1e-3f);
    // A quarter about y carries the edge's middle from beside the plate's
    // middle in x to beside it in z.
    EXPECT_NEAR(corner.x, c[0], 1e-2f);
    EXPECT_NEAR(std::fabs(corner.z - c[1]), r, 1e-2f);
}
