// The ball query on StageBuilder stages with a ball of the game's first
// type at 50 ticks: the contact response and its gates, the position grid,
// faces, edges and vertices, moving groups and conveyors driven by hand,
// group handlers, masks, trees without triangles, the debug triangle, and a
// seeded random stream of balls checked after every query.
#include "coli_fixture.h"
#include "stage/coli_frames.h"

#include "core/os/game_rand.h"

#include <cmath>
#include <cstring>
#include <stdexcept>

namespace {

using namespace test_support;

constexpr f32 G = BALL_GRAVITY;

// ---------------------------------------------------------------- response

struct landing_case {
    const char* name;
    f32 vn_in_g; // incoming normal speed, in gravities per tick
    f32 restitution;
    f32 expect_in_g; // outgoing normal speed
};

TEST(ColiResponse, LandingSpeedsBounceOrStopAtFiveGravities) {
    const landing_case cases[] = {
        {"resting", -1, 0.5f, 0},      {"below threshold", -4, 0.5f, 0},
        {"at threshold", -5, 0.5f, 0}, {"above threshold", -6, 0.5f, 0.5f},
        {"hard", -25, 0.5f, 10},       {"no restitution", -6, 0, -6},
    };
    for (const landing_case& c : cases) {
        SCOPED_TRACE(c.name);
        ball_contact rec = make_contact({0, 0.45f, 0}, {0.2f, c.vn_in_g * G, 0});
        rec.restitution = c.restitution;
        coli_ball_plane_response(&rec, vec4{0, 0, 0, 0}, vec4{0, 1, 0, 0}, 0);
        EXPECT_FLOAT_EQ(rec.pos.y, 0.5f);
        EXPECT_NEAR(rec.vel.y, c.expect_in_g * G, 1e-7f);
        if (c.restitution > 0) {
            EXPECT_FLOAT_EQ(rec.impact_speed, c.vn_in_g * G);
            EXPECT_FLOAT_EQ(rec.vel.x, 0.2f * (1 - BALL_FRICTION));
        } else {
            // Without restitution only the push-out happens.
            EXPECT_EQ(rec.impact_speed, 0.0f);
            EXPECT_EQ(rec.vel.x, 0.2f);
        }
        EXPECT_EQ(rec.flags & COLI_HIT, COLI_HIT);
    }
}

TEST(ColiResponse, ZeroNormalSpeedOnlyPushesOut) {
    ball_contact rec = make_contact({1, 0.4f, 0}, {0.3f, 0, 0});
    coli_ball_plane_response(&rec, vec4{0, 0, 0, 0}, vec4{0, 1, 0, 0}, 0);
    EXPECT_FLOAT_EQ(rec.pos.y, 0.5f);
    EXPECT_EQ(rec.vel.x, 0.3f);
    EXPECT_EQ(rec.vel.y, 0.0f);
    // The first contact is recorded even without an impact.
    EXPECT_EQ(rec.contact_normal.y, 1.0f);
    EXPECT_EQ(rec.flags, COLI_HIT);
}

TEST(ColiResponse, FarOrNaNDistanceDoesNothing) {
    ball_contact rec = make_contact({0, 0.6f, 0}, {0, -0.01f, 0});
    ball_contact before = rec;
    coli_ball_plane_response(&rec, vec4{0, 0, 0, 0}, vec4{0, 1, 0, 0}, 2);
    rec.pos.y = NAN;
    coli_ball_plane_response(&rec, vec4{0, 0, 0, 0}, vec4{0, 1, 0, 0}, 2);
    EXPECT_EQ(rec.flags, 0u);
    EXPECT_EQ(rec.vel.y, before.vel.y);
}

TEST(ColiResponse, FrictionOnceAndTheHardestContactIsRecorded) {
    // Floor then wall: the floor's contact applies friction and is recorded;
    // the wall hits harder and takes the record without a second friction.
    ball_contact rec = make_contact({0, 0.45f, 0}, {-0.3f, -2 * G, 0.1f});
    coli_contact floor = {{0, 0, 0}, {0, 1, 0}, 0};
    coli_contact wall = {{-0.5f, 0, 0}, {1, 0, 0}, COLI_SURFACE_FLAG2};
    coli_ball_contact_response(&rec, &floor);
    EXPECT_FLOAT_EQ(rec.vel.z, 0.1f * (1 - BALL_FRICTION));
    EXPECT_EQ(rec.contact_normal.y, 1.0f);
    coli_ball_contact_response(&rec, &wall);
    EXPECT_FLOAT_EQ(rec.vel.z, 0.1f * (1 - BALL_FRICTION));
    EXPECT_FLOAT_EQ(rec.impact_speed, -0.3f * (1 - BALL_FRICTION));
    EXPECT_EQ(rec.contact_normal.x, 1.0f);
    EXPECT_EQ(rec.surface, COLI_SURFACE_FLAG2);
    EXPECT_EQ(rec.flags, COLI_HIT | COLI_HIT_FLAG2);
    // A softer third contact leaves the record alone.
    coli_contact soft = {{0, 0, -1}, {0, 0, 1}, 0};
    rec.pos.z = -0.6f;
    coli_ball_contact_response(&rec, &soft);
    EXPECT_EQ(rec.contact_normal.x, 1.0f);
}

TEST(ColiResponse, TheWorkingCopyReadsAndWritesItsSource) {
    ball_contact rec = make_contact({0.123456f, 0.45f, 0}, {0, -6 * G, 0});
    coli_ball_q q;
    coli_ball_rec_copy_q(&q, &rec);
    EXPECT_FLOAT_EQ(q.pos.x, 0.1234f);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(&q) % 16, 0u);
    coli_sphere_plane_response_q(&q, vec4{0, 0, 0, 0}, vec4{0, 1, 0, 0}, 0);
    EXPECT_NEAR(q.vel.y, 0.5f * G, 1e-8f);
    EXPECT_FLOAT_EQ(rec.impact_speed, -6 * G); // in the source record
    EXPECT_EQ(rec.flags, 0u);                  // the copy's flags until copied back
    EXPECT_EQ(q.flags, COLI_HIT);
}

TEST(ColiResponse, SurfaceIndex) {
    EXPECT_EQ(coli_surface_index(0x8000 | (5 << 1) | 1), 5);
    EXPECT_EQ(coli_surface_index(5 << 1), 0);
    EXPECT_EQ(coli_surface_index(0xffff), 0x1fff);
}

// ---------------------------------------------------------------- scenarios

class ColiStage : public coli_stage_test {};

StageBuilder flat_floor(f32 half = 5) {
    StageBuilder s;
    s.groups.resize(1);
    s.add_floor(0, -half, -half, half, half, 0);
    return s;
}

TEST_F(ColiStage, ABallRestsOnAFloor) {
    load(flat_floor());
    ball_contact c = make_contact({0.3f, 0.5f, 0.7f});
    for (int t = 0; t < 100; ++t) {
        step(c);
        ASSERT_TRUE(c.flags & COLI_HIT);
    }
    EXPECT_NEAR(c.pos.y, 0.5f, 1e-4f);
    EXPECT_EQ(c.vel.y, 0.0f);
    EXPECT_NEAR(c.impact_speed, -G, 1e-7f);
    EXPECT_EQ(c.contact_normal.y, 1.0f);
    EXPECT_EQ(c.frame_group, 0);
    EXPECT_TRUE(no_marks());
}

// A rejection mark means something only inside a query: one that a stage
// file carries is gone once the stage is loaded, and the surface's own
// flags reach the contact.
TEST_F(ColiStage, AMarkInAStageFileIsClearedAtLoad) {
    StageBuilder s;
    s.groups.resize(1);
    s.groups[0].tree = stage_tree_kind::octree;
    s.add_floor(0, -5, -5, 5, 5, 0, COLI_TRI_MARK | 4);
    load(s);
    EXPECT_TRUE(no_marks());
    ball_contact c = make_contact({0.3f, 0.45f, 0.7f}, {0, -0.05f, 0});
    stage_coli_ball(&c, stage_def);
    EXPECT_TRUE(c.flags & COLI_HIT);
    EXPECT_EQ(c.surface, 4);
    EXPECT_TRUE(no_marks());
}

TEST_F(ColiStage, LandingAtSeveralSpeeds) {
    load(flat_floor());
    for (f32 vn : {-1.0f, -4.0f, -6.0f, -20.0f}) {
        SCOPED_TRACE(vn);
        ball_contact c = make_contact({0.5f, 0.45f, 0.5f}, {0, vn * G, 0});
        stage_coli_ball(&c, stage_def);
        EXPECT_NEAR(c.pos.y, 0.5f, 1e-6f);
        f32 out = vn < -5 ? -0.5f * (vn + 5) * G : 0.0f;
        EXPECT_NEAR(c.vel.y, out, 1e-7f);
        EXPECT_FLOAT_EQ(c.impact_speed, vn * G);
    }
}

TEST_F(ColiStage, RollingDownATenDegreeSlope) {
    StageBuilder s;
    s.groups.resize(1);
    f32 rise = 40 * std::tan(10.0f * f32(M_PI) / 180);
    s.add_slope(0, -3, -20, 3, 20, 0, rise); // rises along +z
    load(s);
    f32 sn = std::sin(10.0f * f32(M_PI) / 180), cs = std::cos(10.0f * f32(M_PI) / 180);
    vec3 n = {0, cs, -sn};
    // On the surface at z = 10: centre one radius out along the normal.
    f32 y = (10 + 20) / 40.0f * rise;
    ball_contact c = make_contact({0, y + 0.5f * n.y, 10 + 0.5f * n.z});
    f32 speed = 0;
    for (int t = 0; t < 60; ++t) {
        step(c);
        speed = (speed + G * sn) * (1 - BALL_FRICTION);
        ASSERT_TRUE(c.flags & COLI_HIT) << t;
    }
    f32 along = -(c.vel.z * cs + c.vel.y * sn); // down the slope
    EXPECT_NEAR(along, speed, 2e-5f);
    EXPECT_NEAR(c.vel.x, 0, 1e-7f);
    EXPECT_NEAR(c.vel.y * n.y + c.vel.z * n.z, 0, 1e-6f); // no speed off the surface
    f32 plane = (c.pos.y - (c.pos.z + 20) / 40 * rise) * cs;
    EXPECT_NEAR(plane, 0.5f, 2e-4f);
    EXPECT_TRUE(no_marks());
}

TEST_F(ColiStage, LeavingAPlatformEdgeRollsOverTheEdgeThenFalls) {
    load(flat_floor());
    ball_contact c = make_contact({4.0f, 0.5f, 0.2f}, {0.04f, 0, 0});
    bool edge = false;
    for (int t = 0; t < 120; ++t) {
        step(c);
        ASSERT_TRUE(finite(c.pos) && finite(c.vel));
        if ((c.flags & COLI_HIT) && c.contact_normal.x > 0.05f) {
            edge = true;
            // Edge contacts record the edge's start vertex and no surface.
            EXPECT_FLOAT_EQ(c.contact_point.x, 5.0f);
            EXPECT_EQ(c.surface, 0);
            EXPECT_NEAR(std::hypot(c.contact_normal.x, c.contact_normal.y), 1, 1e-5f);
        }
    }
    EXPECT_TRUE(edge);
    EXPECT_LT(c.pos.y, -1.0f);
    EXPECT_GT(c.pos.x, 5.0f);
}

TEST_F(ColiStage, ACornerIsMetByItsVertex) {
    load(flat_floor());
    ball_contact c = make_contact({5.25f, 0.3f, 5.25f}, {0, -0.05f, 0});
    stage_coli_ball(&c, stage_def);
    ASSERT_TRUE(c.flags & COLI_HIT);
    EXPECT_FLOAT_EQ(c.contact_point.x, 5);
    EXPECT_FLOAT_EQ(c.contact_point.z, 5);
    f32 len = std::sqrt(0.25f * 0.25f * 2 + 0.3f * 0.3f);
    EXPECT_NEAR(c.contact_normal.x, 0.25f / len, 1e-4f);
    EXPECT_NEAR(c.contact_normal.y, 0.3f / len, 1e-4f);
    f32 d = std::sqrt((c.pos.x - 5) * (c.pos.x - 5) + c.pos.y * c.pos.y +
                      (c.pos.z - 5) * (c.pos.z - 5));
    EXPECT_NEAR(d, 0.5f, 1e-5f);
    EXPECT_GE(c.vel.x * c.contact_normal.x + c.vel.y * c.contact_normal.y +
                  c.vel.z * c.contact_normal.z,
              0.0f);
}

TEST_F(ColiStage, CrossingASeamBetweenCoplanarTrianglesHasNoBump) {
    load(flat_floor());
    // The floor's two triangles meet on the diagonal; roll across it.
    ball_contact c = make_contact({-2.0f, 0.5f, 1.0f}, {0.07f, 0, -0.03f});
    f32 speed = std::hypot(0.07f, 0.03f);
    for (int t = 0; t < 60; ++t) {
        step(c);
        ASSERT_TRUE(c.flags & COLI_HIT);
        ASSERT_LE(std::fabs(c.vel.y), 1e-7f) << t;
        ASSERT_NEAR(c.pos.y, 0.5f, 2e-4f) << t;
        speed *= 1 - BALL_FRICTION;
        ASSERT_NEAR(std::hypot(c.vel.x, c.vel.z), speed, 1e-6f) << t;
    }
    EXPECT_GT(c.pos.x, 1.0f); // it did cross
}

TEST_F(ColiStage, AWallHitAboveTheBounceThresholdBouncesBack) {
    StageBuilder s;
    s.groups.resize(1);
    s.add_wall(0, 2, -5, 2, 5, 0, 3); // x = 2, facing -x
    load(s);
    ball_contact c = make_contact({1.6f, 1.5f, 0}, {10 * G, 0, 0});
    stage_coli_ball(&c, stage_def);
    ASSERT_TRUE(c.flags & COLI_HIT);
    EXPECT_NEAR(c.pos.x, 1.5f, 1e-6f);
    EXPECT_NEAR(c.vel.x, -2.5f * G, 1e-7f);
    EXPECT_FLOAT_EQ(c.impact_speed, -10 * G);
    EXPECT_EQ(c.contact_normal.x, -1.0f);
}

TEST_F(ColiStage, TunnellingThroughAFaceOrPastAnEdgeIsCaught) {
    load(flat_floor());
    // Straight through the floor in one tick: the previous side decides.
    ball_contact c = make_contact({1, -1, 1}, {0, -2, 0});
    stage_coli_ball(&c, stage_def);
    EXPECT_NEAR(c.pos.y, 0.5f, 1e-6f);
    EXPECT_NEAR(c.vel.y, -0.5f * (-2 + 5 * G), 1e-6f);
    // Across the edge line x = 5 from outside: the edge counts where the
    // sphere entered its reach, and pushes along the line to that place.
    c = make_contact({5.1f, 0.2f, 0}, {-0.7f, 0, 0});
    stage_coli_ball(&c, stage_def);
    ASSERT_TRUE(c.flags & COLI_HIT);
    f32 across = std::sqrt(0.25f - 0.04f);
    EXPECT_NEAR(c.contact_normal.x, across / 0.5f, 2e-3f);
    EXPECT_NEAR(c.contact_normal.y, 0.2f / 0.5f, 2e-3f);
    EXPECT_FLOAT_EQ(c.contact_point.x, 5);
    f32 d = (c.pos.x - 5) * c.contact_normal.x + c.pos.y * c.contact_normal.y;
    EXPECT_NEAR(d, 0.5f, 1e-4f);
}

TEST_F(ColiStage, ABallFromBelowPassesThrough) {
    load(flat_floor());
    ball_contact c = make_contact({1, -0.2f, 1}, {0, 0.1f, 0});
    stage_coli_ball(&c, stage_def);
    EXPECT_EQ(c.flags, 0u);
    EXPECT_EQ(c.vel.y, 0.1f);
    EXPECT_TRUE(no_marks()); // the triangles it was behind are not left marked
}

TEST_F(ColiStage, AMovingPlatformCarriesTheBall) {
    StageBuilder s;
    s.groups.resize(2);
    s.add_floor(1, -3, -3, 3, 3, 0);
    load(s);
    ball_contact c = make_contact({0, 0.5f, 0}, {0.1f, 0, 0});
    for (int k = 1; k <= 20; ++k) {
        states_[1].previous = translation(0.1f * (k - 1), 0, 0);
        states_[1].current = translation(0.1f * k, 0, 0);
        step(c);
        ASSERT_TRUE(c.flags & COLI_HIT);
        ASSERT_EQ(c.frame_group, 0);
        EXPECT_EQ(c.impact_group, 1);
        ASSERT_NEAR(c.vel.x, 0.1f, 1e-5f) << k;
    }
    EXPECT_NEAR(c.pos.x, 2.0f, 2e-3f);
    EXPECT_NEAR(c.pos.y, 0.5f, 2e-4f);
    // A ball still in the stage frame is dragged by friction alone.
    ball_contact still = make_contact({c.pos.x, 0.5f, 0});
    states_[1].previous = translation(2.0f, 0, 0);
    states_[1].current = translation(2.1f, 0, 0);
    step(still);
    EXPECT_NEAR(still.vel.x, 0.1f * BALL_FRICTION, 1e-6f);
}

TEST_F(ColiStage, AConveyorDragsTheBallTowardsItsSpeed) {
    StageBuilder s;
    s.groups.resize(2);
    s.add_floor(1, -30, -3, 30, 3, 0);
    load(s);
    const f32 speed = 0.05f;
    states_[1].previous = translation(-speed, 0, 0); // one tick of belt behind
    ball_contact c = make_contact({-20, 0.5f, 0});
    f32 expect = 0;
    for (int t = 0; t < 200; ++t) {
        step(c);
        expect = speed - (speed - expect) * (1 - BALL_FRICTION);
        ASSERT_NEAR(c.vel.x, expect, 1e-5f) << t;
    }
    EXPECT_GT(c.pos.x, -20 + 3.0f);
    EXPECT_NEAR(c.pos.y, 0.5f, 2e-4f);
}

// A seesaw-like handler that only notes what reaches it.
struct hit_log {
    int count = 0;
    coli_handler_hit last = {};
};
hit_log seesaw_log;
void note_hit(stage_group_handler*, const coli_handler_hit* hit) {
    ++seesaw_log.count;
    seesaw_log.last = *hit;
}

TEST_F(ColiStage, ASeesawFeelsTheHitInItsOwnFrame) {
    StageBuilder s;
    s.groups.resize(3);
    s.add_floor(1, -3, -3, 3, 3, 0);
    s.add_floor(2, 10, -3, 16, 3, 0);
    s.groups[2].spheres.push_back({{13, 0, 0}, 1, 0, 0});
    load(s);
    stage_group_handler seesaw = {}, other = {};
    seesaw.hit = other.hit = note_hit;
    states_[1].handler = &seesaw;
    states_[2].handler = &other;
    states_[1].current = states_[1].previous = translation(0, 1, 0);
    seesaw_log = {};
    ball_contact c = make_contact({2, 1.45f, 0}, {0, -0.1f, 0});
    ball_contact before = c;
    stage_coli_handler_groups(0, 3, &c);
    ASSERT_EQ(seesaw_log.count, 1); // group 2 is far away
    EXPECT_EQ(seesaw_log.last.source_number, 3);
    EXPECT_EQ(seesaw_log.last.source_kind, 0);
    EXPECT_FLOAT_EQ(seesaw_log.last.pos[0], 2);
    EXPECT_FLOAT_EQ(seesaw_log.last.pos[1], 0.5f);
    EXPECT_NEAR(seesaw_log.last.impact[1], -0.1f, 1e-6f); // normal x impact speed
    EXPECT_EQ(std::memcmp(&c, &before, sizeof c), 0);     // the record is not changed
    EXPECT_TRUE(no_marks());
    // A masked group's triangles are skipped, but its shapes still count.
    stage_state.flags = STAGE_COLI_MASK_ON;
    stage_state.coli_mask_index = 1;
    stage_def->groups[1].coli_mask = 1;
    stage_def->groups[2].coli_mask = 1;
    seesaw_log = {};
    stage_coli_handler_groups(0, 3, &c);
    EXPECT_EQ(seesaw_log.count, 0);
    ball_contact on_sphere = make_contact({13, 1.4f, 0}, {0, -0.1f, 0});
    stage_coli_handler_groups(0, 1, &on_sphere);
    EXPECT_EQ(seesaw_log.count, 1);
    EXPECT_EQ(seesaw_log.last.source_number, 1);
}

TEST_F(ColiStage, MaskedGroupsAndFarGroupsAreLeftOut) {
    StageBuilder s;
    s.groups.resize(3);
    s.add_floor(1, -3, -3, 3, 3, 0);
    s.groups[1].spheres.push_back({{0, -1, 0}, 1.2f, 0, 0});
    s.groups[1].coli_mask = 0x2;
    s.add_floor(2, -3, -3, 3, 3, 0);
    s.groups[2].ref_points.push_back({{100, 0, 0}, 5});
    load(s);
    stage_state.flags = STAGE_COLI_MASK_ON;
    stage_state.coli_mask_index = 2;
    ball_contact c = make_contact({0, 0.4f, 0}, {0, -0.05f, 0});
    stage_coli_ball(&c, stage_def);
    EXPECT_EQ(c.flags, 0u); // group 1 masked (sphere too), group 2 out of reach
    stage_state.coli_mask_index = 3;
    stage_coli_ball(&c, stage_def);
    EXPECT_TRUE(c.flags & COLI_HIT);
    // The bounds test itself.
    coli_sphere near = {{100, 0, 4}, 1}, far = {{100, 0, 7}, 1};
    EXPECT_TRUE(stage_coli_bounds_test(&states_[2], &stage_def->groups[2], 2, &near));
    EXPECT_FALSE(stage_coli_bounds_test(&states_[2], &stage_def->groups[2], 2, &far));
}

TEST_F(ColiStage, TreesWithoutTrianglesGiveNoContact) {
    StageBuilder s;
    s.groups.resize(3);
    s.add_floor(0, -3, -3, 3, 3, 0);
    s.groups[0].tree = stage_tree_kind::none;
    s.add_floor(1, -3, -3, 3, 3, 0);
    // An octree leaf whose list holds only its end mark.
    s.groups[1].tree_stream = {'O', 0, 1, 0, 0xff, 0xff, 0, 0, 0,    0,
                               0,   0, 0, 0, 0,    0,    0, 0, 0xff, 0xff};
    s.add_floor(2, -3, -3, 3, 3, -5);
    s.groups[2].tree = stage_tree_kind::octree;
    s.groups[2].tree_depth = 3;
    load(s);
    ball_contact c = make_contact({1, 0.4f, 1}, {0, -0.1f, 0});
    stage_coli_ball(&c, stage_def);
    EXPECT_EQ(c.flags, 0u);
    // Far outside the octree's box of group 2: an empty cell, no contact.
    c = make_contact({40, -4.6f, 40}, {0, -0.1f, 0});
    stage_coli_ball(&c, stage_def);
    EXPECT_EQ(c.flags, 0u);
    c = make_contact({1, -4.6f, 1}, {0, -0.1f, 0});
    stage_coli_ball(&c, stage_def);
    EXPECT_TRUE(c.flags & COLI_HIT);
}

TEST_F(ColiStage, TheDebugTriangleReplacesTheStage) {
    load(flat_floor());
    dip_switch = DIP_TRIANGLE;
    ball_contact c = make_contact({2.0000123f, 0.45f, -2}, {0, -0.05f, 0});
    stage_coli_ball(&c, stage_def);
    ASSERT_TRUE(c.flags & COLI_HIT);
    EXPECT_NEAR(c.pos.y, 0.5f, 1e-5f);
    EXPECT_EQ(c.pos.x, 2.0000123f); // no grid: the record is used as it is
    // Over the stage's floor but off the triangle (which spans x 0..10,
    // z -10..0): nothing.
    c = make_contact({-3, 0.45f, 2}, {0, -0.05f, 0});
    stage_coli_ball(&c, stage_def);
    EXPECT_EQ(c.flags, 0u);
    EXPECT_EQ(coli_debug_triangle.surface, 0);
}

TEST_F(ColiStage, ThePositionGridAndTheVariants) {
    load(flat_floor());
    ball_contact c = make_contact({1.23456789f, 10, -1.23456789f}, {0.01f, 0, 0});
    ball_contact before = c;
    stage_coli_ball(&c, stage_def);
    EXPECT_EQ(c.flags, 0u);
    EXPECT_FLOAT_EQ(c.pos.x, 1.2345f); // 12345 x 0.0001 in single precision
    EXPECT_FLOAT_EQ(c.pos.z, -1.2345f);
    EXPECT_LE(c.pos.x, 1.2345f);
    EXPECT_EQ(c.prev_pos.x, before.prev_pos.x);
    EXPECT_EQ(c.vel.x, before.vel.x);
    c = before;
    stage_coli_ball_unrounded(&c, stage_def);
    EXPECT_EQ(std::memcmp(&c, &before, sizeof c), 0);
    // Faces only: a ball past the floor's edge meets nothing, with edges it does.
    c = make_contact({5.3f, 0.2f, 0}, {0, -0.05f, 0});
    stage_coli_ball_faces(&c, stage_def, 0);
    EXPECT_EQ(c.flags, 0u);
    stage_coli_ball_faces(&c, stage_def, 1);
    EXPECT_TRUE(c.flags & COLI_HIT);
    EXPECT_EQ(c.frame_group, 0);
}

TEST_F(ColiStage, FrameChangesCarryMotionOutAndTakeItBackIn) {
    StageBuilder s;
    s.groups.resize(2);
    load(s);
    // A group turned a quarter turn about y and moved, moving 0.1 in x per tick.
    mtx m = translation(3, 1, 2);
    m[0][0] = 0, m[0][2] = -1, m[2][0] = 1, m[2][2] = 0;
    states_[1].current = m;
    states_[1].previous = m;
    states_[1].previous[3][0] -= 0.1f;
    ball_contact c = make_contact({4, 2, 5}, {0.3f, 0.1f, -0.2f});
    ball_contact start = c;
    stage_coli_change_frame(&c, 1);
    EXPECT_EQ(c.frame_group, 1);
    stage_coli_change_frame(&c, 0);
    EXPECT_NEAR(c.pos.x, start.pos.x, 1e-5f);
    EXPECT_NEAR(c.prev_pos.z, start.prev_pos.z, 1e-5f);
    EXPECT_NEAR(c.vel.x, start.vel.x, 1e-5f);
    EXPECT_NEAR(c.vel.z, start.vel.z, 1e-5f);
    // A ball still in the group's frame leaves it with the group's motion.
    c = make_contact({0, 0, 0});
    c.frame_group = 1;
    stage_coli_change_frame(&c, 0);
    EXPECT_NEAR(c.vel.x, 0.1f, 1e-6f);
    EXPECT_NEAR(c.pos.x, 3, 1e-6f);
}

// Random balls over a random stage: every query leaves finite numbers, unit
// recorded normals, a contact flag exactly when something moved the ball,
// and no triangle marked.
TEST_F(ColiStage, RandomBallsKeepTheQueryInvariants) {
    game_srand(25);
    auto rnd = [](f32 lo, f32 hi) { return lo + (hi - lo) * f32(game_rand()) / f32(GAME_RAND_MAX); };
    StageBuilder s;
    s.groups.resize(2);
    for (int i = 0; i < 60; ++i) {
        u32 g = u32(i % 2);
        f32 x = rnd(-10, 10), z = rnd(-10, 10), w = rnd(0.5f, 4), y = rnd(-2, 2);
        switch (i % 3) {
        case 0:
            s.add_floor(g, x, z, x + w, z + w, y);
            break;
        case 1:
            s.add_slope(g, x, z, x + w, z + w, y, y + rnd(-2, 2));
            break;
        default:
            s.add_wall(g, x, z, x + w, z + rnd(-2, 2), y, y + 2);
            break;
        }
    }
    s.groups[0].tree = stage_tree_kind::octree;
    s.groups[1].spheres.push_back({{0, 0, 0}, 1.5f, 0, 0});
    s.groups[1].cylinders.push_back({{3, 0, 3}, 1, 2, {0, 0x1000, 0}, 0});
    s.groups[1].cones.push_back({{-3, 0, -3}, {0x800, 0, 0}, 0, 1, 2, 0});
    load(s);
    for (int i = 0; i < 3000; ++i) {
        f32 turn = rnd(-0.1f, 0.1f);
        mtx m = translation(rnd(-0.2f, 0.2f), rnd(-0.2f, 0.2f), 0);
        m[0][0] = std::cos(turn), m[0][1] = std::sin(turn);
        m[1][0] = -std::sin(turn), m[1][1] = std::cos(turn);
        states_[1].current = m;
        states_[1].previous = translation(0, rnd(-0.05f, 0.05f), 0);
        vec3 pos = {rnd(-11, 11), rnd(-3, 4), rnd(-11, 11)};
        vec3 vel = {rnd(-0.6f, 0.6f), rnd(-0.6f, 0.6f), rnd(-0.6f, 0.6f)};
        ball_contact c = make_contact(pos, vel);
        c.restitution = rnd(0, 1);
        stage_coli_ball(&c, stage_def);
        ASSERT_TRUE(finite(c.pos) && finite(c.vel) && finite(c.prev_pos)) << i;
        ASSERT_TRUE(no_marks()) << i;
        ASSERT_EQ(c.frame_group, 0);
        if (c.flags & COLI_HIT) {
            f32 n = std::sqrt(c.contact_normal.x * c.contact_normal.x +
                              c.contact_normal.y * c.contact_normal.y +
                              c.contact_normal.z * c.contact_normal.z);
            ASSERT_NEAR(n, 1, 1e-4f) << i;
            ASSERT_LE(c.impact_speed, 0.0f);
        } else {
            // Only the round trip through group 1's frame touches it.
            ASSERT_NEAR(c.vel.x, vel.x, 1e-5f) << i;
            ASSERT_NEAR(c.vel.y, vel.y, 1e-5f) << i;
            ASSERT_NEAR(c.pos.x, pos.x, 2e-4f);
        }
    }
}

// The stage's tables (frames, packed leaves, marks kept aside, remembered
// leaves) answer every query exactly as the plain walk that builds its
// frames and marks the triangles: random balls over random stages, each
// asked both ways through every entry that walks the triangle lists. Stages
// 4 and 5 are rolling floors of small tilted quads whose trees have many
// small leaves, with balls fast enough to leave their leaf during a query
// and to cross edges wholly beyond their ends; the balls of a stage come in
// runs from about one place, as a ball does tick after tick.
TEST_F(ColiStage, TheLoadedFrameTableChangesNoAnswer) {
    game_srand(2525);
    auto rnd = [](f32 lo, f32 hi) { return lo + (hi - lo) * f32(game_rand()) / f32(GAME_RAND_MAX); };
    s32 hits = 0, edge_or_vertex = 0;
    for (int stage = 0; stage < 6; ++stage) {
        StageBuilder s;
        s.groups.resize(2);
        bool rolling = stage >= 4;
        for (u32 g = 0; g < 2; ++g) {
            s.groups[g].tree = stage % 2 ? stage_tree_kind::quadtree : stage_tree_kind::octree;
            for (int i = 0; rolling && i < 16 * 12; ++i) {
                f32 x = f32(i % 16) - 8, z = f32(i / 16) - 6;
                s.add_slope(g, x, z, x + 1, z + 1, f32((i * 7 + g) % 5) * 0.15f,
                            f32((i * 3 + 1) % 5) * 0.15f, 4);
            }
            for (int i = 0; !rolling && i < 40; ++i) {
                f32 x = rnd(-8, 8), z = rnd(-8, 8), w = rnd(0.5f, 3), y = rnd(-2, 2);
                // Faces carry surface bit 2; edges and vertices answer with 0.
                if (i % 4 == 0) s.add_floor(g, x, z, x + w, z + w, y, 4);
                if (i % 4 == 1) s.add_slope(g, x, z, x + w, z + w, y, y + rnd(-2, 2), 4);
                if (i % 4 == 2) s.add_wall(g, x, z, x + w, z + rnd(-2, 2), y, y + 2, 4);
                if (i % 4 == 3) {
                    stage_v3 a = {x, y, z}, b = {x + rnd(-2, 2), y + rnd(-2, 2), z + rnd(-2, 2)},
                             c = {x + rnd(-2, 2), y + rnd(-2, 2), z + rnd(-2, 2)};
                    try {
                        s.groups[g].tris.push_back(coli_tri_build(a, b, c, 4));
                    } catch (const std::invalid_argument&) {
                    }
                }
            }
        }
        load(s);
        for (u32 g = 0; g < 2; ++g)
            ASSERT_NE(coli_frames_of(stage_def, g).plane, nullptr);
        u32 near = 0;
        for (int i = 0; i < 1500; ++i) {
            f32 turn = rnd(-0.1f, 0.1f);
            mtx m = translation(rnd(-0.2f, 0.2f), rnd(-0.2f, 0.2f), 0);
            m[0][0] = std::cos(turn), m[0][1] = std::sin(turn);
            m[1][0] = -std::sin(turn), m[1][1] = std::cos(turn);
            states_[1].current = m;
            states_[1].previous = translation(0, rnd(-0.05f, 0.05f), 0);
            // Near a corner of a random triangle, so that faces, edges and
            // vertices all come up.
            const coli_header& h = stage_def->groups[u32(i) % 2];
            u32 n = u32(s.groups[u32(i) % 2].tris.size());
            if (i % 8 == 0) near = u32(game_rand()) % n;
            const coli_tri& t = h.tris[rolling ? near : u32(game_rand()) % n];
            vec3 pos = {t.v1[0] + rnd(-0.8f, 0.8f), t.v1[1] + rnd(-0.8f, 0.8f),
                        t.v1[2] + rnd(-0.8f, 0.8f)};
            f32 speed = rolling ? 1.2f : 0.4f;
            vec3 vel = {rnd(-speed, speed), rnd(-speed, speed), rnd(-speed, speed)};
            ball_contact start = make_contact(pos, vel);
            start.restitution = rnd(0, 1);
            for (int entry = 0; entry < 3; ++entry) {
                ball_contact fast, plain;
                std::memcpy(&fast, &start, sizeof start);
                std::memcpy(&plain, &start, sizeof start);
                auto ask = [&](ball_contact* c) {
                    if (entry == 0) stage_coli_ball(c, stage_def);
                    if (entry == 1) stage_coli_ball_unrounded(c, stage_def);
                    if (entry == 2) stage_coli_ball_faces(c, stage_def, 1);
                };
                ask(&fast);
                coli_frames_enabled = false;
                ask(&plain);
                coli_frames_enabled = true;
                ASSERT_EQ(std::memcmp(&fast, &plain, sizeof fast), 0)
                    << "stage " << stage << " ball " << i << " entry " << entry;
                ASSERT_TRUE(no_marks());
                if (entry == 0 && (fast.flags & COLI_HIT)) {
                    ++hits;
                    if (fast.surface == 0) ++edge_or_vertex;
                }
            }
        }
    }
    // The stream met the stage often, edges and vertices among it.
    EXPECT_GT(hits, 1000);
    EXPECT_GT(edge_or_vertex, 100);
}

TEST_F(ColiStage, TheFrameTableServesOnlyTheStageItWasBuiltFor) {
    StageBuilder a;
    a.groups.resize(1);
    a.groups[0].tree = stage_tree_kind::octree;
    a.add_floor(0, -5, -5, 5, 5, 0);
    stagedef* first = load(a);
    EXPECT_NE(coli_frames_of(first, 0).plane, nullptr);
    EXPECT_EQ(coli_frames_of(first, 1).plane, nullptr); // no such group
    StageBuilder b = a;
    b.groups[0].tree = stage_tree_kind::none;
    stagedef* second = load(b);
    EXPECT_EQ(coli_frames_of(first, 0).plane, nullptr);  // another stage came since
    EXPECT_EQ(coli_frames_of(second, 0).plane, nullptr); // nothing listed
    // The first stage is still answered, by frames built in the query.
    load(a);
    ball_contact c = make_contact({0, 0.45f, 0}, {0, -0.05f, 0});
    stage_coli_ball(&c, first);
    EXPECT_TRUE(c.flags & COLI_HIT);
    EXPECT_NEAR(c.pos.y, 0.5f, 1e-6f);
}

} // namespace
