// The stage probe: heights below a point over floors, slopes, stacked
// floors and shapes, the edge tolerance, masked and far groups, the motion
// of a moving group's surface, and no stage at all.
#include "coli_fixture.h"

#include "stage/stage_probe.h"

namespace {

using namespace test_support;

// Probes straight down from a point and checks which surface answers: its height, its flags, its
// normal and how far it moved. Most tests fill a StageBuilder with groups of floors and shapes,
// hand it to load, and only then change shared state such as states_, stage_state or
// stage_shape_surface before probing. The last test skips the stage and calls the single triangle
// check directly.
class StageProbe : public coli_stage_test {};

TEST_F(StageProbe, NoStageNoHitAndMotionUntouched) {
    // The result starts with junk, so the zero flags checked below must have been written by the
    // probe, while motion has to keep its 7.
    stage_probe_result r = {0xffff, {1, 2, 3}, {4, 5, 6}};
    vec3 motion = {7, 8, 9};
    vec3 p = {0, 1, 0};
    EXPECT_FALSE(stage_coli_probe(&p, &r, &motion));
    EXPECT_EQ(r.flags, 0u);
    EXPECT_EQ(motion.x, 7);
    EXPECT_EQ(stage_coli_sphere(&p, &r, nullptr), 0);
}

TEST_F(StageProbe, HeightsBelowThePoint) {
    StageBuilder s;
    s.groups.resize(1);
    s.add_floor(0, -5, -5, 5, 5, 0, 0x22);
    s.add_floor(0, -2, -2, 2, 2, 3, 0x4);       // a ledge above part of it
    s.add_slope(0, 10, -5, 14, 5, 0, 10, 0x10); // rising along z
    load(s);
    struct row {
        const char* name;
        vec3 from;
        bool hit;
        f32 y;
        u32 flags;
    };
    // Expected flags are the surface's own with bit 0 added, so 0x22 reads back as 0x23 and 0x4 as
    // 0x5. A miss leaves them 0.
    const row rows[] = {
        {"over the floor", {4, 1, 4}, true, 0, 0x23},
        {"under the ledge: the floor, never the ledge above", {1, 2, 1}, true, 0, 0x23},
        {"over the ledge: the higher of the two", {1, 5, 1}, true, 3, 0x5},
        {"below the floor", {4, -1, 4}, false, 0, 0},
        {"on the slope", {12, 20, 0}, true, 5, 0x11},
        {"beside everything", {30, 1, 0}, false, 0, 0},
        {"within 0.01 of an edge", {5.008f, 1, 0}, true, 0, 0x23},
        {"0.02 past an edge", {5.02f, 1, 0}, false, 0, 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        stage_probe_result out = {};
        vec3 motion = {1, 1, 1};
        ASSERT_EQ(stage_coli_probe(&r.from, &out, &motion), r.hit);
        EXPECT_EQ(out.flags, r.flags);
        // Unlike the case with no stage, motion is cleared here even when the row is a miss.
        EXPECT_EQ(motion.x, 0.0f);
        if (!r.hit) continue;
        EXPECT_NEAR(out.point.y, r.y, 1e-4f);
        EXPECT_NEAR(out.point.x, r.from.x, 1e-4f);
        EXPECT_NEAR(out.point.z, r.from.z, 1e-4f);
    }
    stage_probe_result out;
    vec3 p = {12, 20, 0};
    stage_coli_probe(&p, &out, nullptr);
    // The slope climbs 10 over a run of 10 in z, so its normal is (0, 1, -1) divided by the square
    // root of 2, leaning back against the climb.
    f32 k = 1 / std::sqrt(1 + 1.0f);
    EXPECT_NEAR(out.normal.y, k, 1e-4f);
    EXPECT_NEAR(out.normal.z, -k, 1e-4f);
}

TEST_F(StageProbe, ShapesFromAbove) {
    StageBuilder s;
    s.groups.resize(1);
    s.add_floor(0, -10, -10, 10, 10, 0);
    s.groups[0].spheres.push_back({{0, 1, 0}, 1, 0x40, 0});
    s.groups[0].cylinders.push_back({{5, 1, 0}, 1, 2, {0, 0, 0}, 0x80});
    s.groups[0].cones.push_back({{-5, 0, 0}, {0, 0, 0}, 0x100, 1, 2, 0});
    load(s);
    struct row {
        vec3 from;
        f32 y;
        u32 flags;
        vec3 normal;
    };
    // The cone has radius 1 and height 2, so its side normal goes 2 outward for 1 up, a vector of
    // length sqrt(5). Halfway out, at x -5.5, the side is at height 1.
    f32 s5 = std::sqrt(5.0f);
    const row rows[] = {
        {{0, 5, 0}, 2, 0x41, {0, 1, 0}},                 // sphere top
        {{0.6f, 5, 0}, 1 + 0.8f, 0x41, {0.6f, 0.8f, 0}}, // sphere side
        {{5.5f, 5, 0}, 2, 0x81, {0, 1, 0}},              // cylinder top
        {{-5.5f, 5, 0}, 1, 0x101, {-2 / s5, 1 / s5, 0}}, // cone side
        {{3, 5, 3}, 0, 0x1, {0, 1, 0}},                  // floor between them
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.from.x);
        stage_probe_result out = {};
        ASSERT_TRUE(stage_coli_probe(&r.from, &out, nullptr));
        EXPECT_NEAR(out.point.y, r.y, 2e-3f);
        EXPECT_EQ(out.flags, r.flags);
        EXPECT_NEAR(out.normal.x, r.normal.x, 2e-3f);
        EXPECT_NEAR(out.normal.y, r.normal.y, 2e-3f);
    }
    // The triangles-only form sees the floor under the sphere.
    stage_probe_result out = {};
    // This is the point that met the sphere's top at 2 in the first row.
    vec3 p = {0, 5, 0};
    ASSERT_TRUE(stage_coli_probe_tris(&p, &out, nullptr));
    EXPECT_NEAR(out.point.y, 0, 1e-5f);
}

TEST_F(StageProbe, AMovingSurfaceReportsItsMotion) {
    StageBuilder s;
    s.groups.resize(3);
    s.add_floor(0, -5, -5, 5, 5, 0);
    s.add_floor(1, -1, -1, 1, 1, 0); // a lift
    s.groups[1].ref_points.push_back({{10, 0, 0}, 1});
    s.add_floor(2, -1, -1, 1, 1, 0);
    s.groups[2].coli_mask = 1;
    load(s);
    // The motion expected below is current less previous at the point hit: 10 - 9.9 = 0.1 in x and
    // 2.05 - 2.0 = 0.05 in y.
    states_[1].current = translation(10, 2.05f, 0);
    states_[1].previous = translation(9.9f, 2.0f, 0);
    // Group 2 hangs at height 6, between the static floor and the second point at 8, so it would
    // be the higher hit if the mask let it through.
    states_[2].current = states_[2].previous = translation(0, 6, 0);
    stage_state.flags = STAGE_COLI_MASK_ON;
    stage_state.coli_mask_index = 1;
    stage_probe_result out = {};
    vec3 motion;
    vec3 p = {10.5f, 4, 0.5f};
    ASSERT_TRUE(stage_coli_probe(&p, &out, &motion));
    EXPECT_NEAR(out.point.y, 2.05f, 1e-5f);
    EXPECT_NEAR(motion.x, 0.1f, 1e-5f);
    EXPECT_NEAR(motion.y, 0.05f, 1e-5f);
    // The masked group 2 is not seen: the static floor, which does not move.
    p = {0.5f, 8, 0.5f};
    ASSERT_TRUE(stage_coli_probe(&p, &out, &motion));
    EXPECT_NEAR(out.point.y, 0, 1e-5f);
    EXPECT_EQ(motion.x, 0);
    EXPECT_EQ(motion.y, 0);
    // A group whose bounding column the point is outside of is not tried.
    p = {10.5f, 4, 0.5f};
    EXPECT_TRUE(stage_coli_probe(&p, &out, nullptr));
    // Only the reference point moves; the matrices still put the lift under p. It is now 1.6 away
    // in x, beyond the radius of 1, and the static floor ends at x 5, so nothing is left to hit.
    states_[1].ref_point[0] = 12.1f;
    EXPECT_FALSE(stage_coli_probe(&p, &out, nullptr));
}

// Stands in for a shape field: flat at height 0.5 within 10 of the origin in x and z, and no
// surface beyond. The normal may be null.
s32 rippling(const f32 p[3], f32 out[3], f32* normal) {
    if (std::fabs(p[0]) > 10 || std::fabs(p[2]) > 10) return 0;
    out[0] = p[0];
    out[1] = 0.5f;
    out[2] = p[2];
    if (normal) normal[0] = 0, normal[1] = 1, normal[2] = 0;
    return 1;
}

TEST_F(StageProbe, TheShapeFieldCountsWithFlagsOne) {
    StageBuilder s;
    s.groups.resize(1);
    s.add_floor(0, -20, -20, 20, 20, 0, 0x30);
    load(s);
    stage_shape_surface = rippling;
    stage_probe_result out = {};
    vec3 p = {1, 3, 1};
    ASSERT_TRUE(stage_coli_probe(&p, &out, nullptr));
    EXPECT_EQ(out.flags, 1u);
    EXPECT_EQ(out.point.y, 0.5f);
    // At x 15 the field returns 0, but the floor reaches 20, so the probe falls back to it and its
    // 0x30 comes back as 0x31.
    p = {15, 3, 1};
    ASSERT_TRUE(stage_coli_probe(&p, &out, nullptr));
    EXPECT_EQ(out.flags, 0x31u);
}

TEST(ColiProbeTri, AVerticalTriangleGivesNoHit) {
    // The triangle lies in the plane x = 0 and the ray runs down inside that plane, so there is no
    // single crossing point to report.
    coli_tri wall = coli_tri_build({0, 0, 0}, {0, 0, 1}, {0, 1, 0});
    vec4 p = {0, 5, 0.2f, 0}, d = {0, -1, 0, 0}, hit, n;
    EXPECT_FALSE(coli_probe_tri(&p, &d, &wall, &hit, &n));
    p.x = -1e-3f; // in front of it
    EXPECT_FALSE(coli_probe_tri(&p, &d, &wall, &hit, &n));
}

} // namespace
