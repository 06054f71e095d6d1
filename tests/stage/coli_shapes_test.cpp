// Collision shapes: cones (side and apex, no base), spheres, cylinders
// chosen by the previous height, discs and their rims, the goal frame's
// posts, board and open rim sector, triangles built at run time, and the
// shape field with corners off the field.
#include "coli_fixture.h"

#include "core/math/math_mtx.h"
#include "core/os/game_rand.h"
#include "stage/coli_shapes.h"

namespace {

using namespace test_support;

f32 length(const vec3& v) {
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}
vec3 minus(const vec3& a, const vec3& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

TEST(ColiShapes, AConeMeetsTheBallAtItsApexOrAlongItsSide) {
    const stage_cone cone = {{0, 0, 0}, {0, 0, 0}, 0, 1, 2, 0};
    // Straight above the apex: pushed straight away from it.
    ball_contact c = make_contact({0, 2.3f, 0}, {0, -0.1f, 0});
    coli_ball_cone(&c, &cone);
    ASSERT_TRUE(c.flags & COLI_HIT);
    EXPECT_NEAR(c.contact_normal.y, 1, 1e-4f);
    EXPECT_NEAR(c.pos.y, 2.5f, 1e-4f);
    // Beside it near the base: along the side's normal (2, 1, 0) / sqrt 5,
    // never a base.
    f32 s5 = std::sqrt(5.0f);
    vec3 on_side = {0.9f, 0.2f, 0}; // on the side: y = 2 - 2 x
    c = make_contact({on_side.x + 0.4f * 2 / s5, on_side.y + 0.4f / s5, 0}, {-0.05f, 0, 0});
    coli_ball_cone(&c, &cone);
    ASSERT_TRUE(c.flags & COLI_HIT);
    EXPECT_NEAR(c.contact_normal.x, 2 / s5, 2e-4f);
    EXPECT_NEAR(c.contact_normal.y, 1 / s5, 2e-4f);
    f32 d = (c.pos.x - on_side.x) * 2 / s5 + (c.pos.y - on_side.y) / s5;
    EXPECT_NEAR(d, 0.5f, 2e-4f);
    // Out of reach.
    c = make_contact({2.1f, 0.2f, 0});
    coli_ball_cone(&c, &cone);
    EXPECT_EQ(c.flags, 0u);
}

TEST(ColiShapes, SpheresPushOutAlongTheCentreLine) {
    const stage_sphere sphere = {{1, 1, 1}, 1, 0, 0};
    ball_contact c = make_contact({1, 1, 2.3f}, {0, 0, -0.1f});
    coli_ball_sphere(&c, &sphere);
    ASSERT_TRUE(c.flags & COLI_HIT);
    EXPECT_NEAR(c.pos.z, 2.5f, 1e-6f);
    EXPECT_EQ(c.contact_point.z, 2.0f);
    c = make_contact({1, 1, 1});
    coli_ball_sphere(&c, &sphere);
    EXPECT_EQ(c.flags, 0u); // a centre on the centre has no direction
}

TEST(ColiShapes, TheCylinderSurfaceIsChosenByThePreviousHeight) {
    const stage_cylinder cyl = {{0, 1, 0}, 1, 2, {0, 0, 0}, 0}; // y from 0 to 2
    struct row {
        const char* name;
        vec3 prev, pos;
        vec3 normal;
        bool hit;
    };
    const row rows[] = {
        {"beside", {1.6f, 1, 0}, {1.4f, 1, 0}, {1, 0, 0}, true},
        {"beside, now above the top", {1.3f, 1.9f, 0}, {0.9f, 2.3f, 0}, {1, 0, 0}, true},
        {"above", {0.3f, 2.6f, 0}, {0.3f, 2.4f, 0}, {0, 1, 0}, true},
        {"below", {0.3f, -0.6f, 0.2f}, {0.3f, -0.4f, 0.2f}, {0, -1, 0}, true},
        {"above, beyond the rim", {1.3f, 2.3f, 0}, {1.3f, 2.2f, 0}, {0.83205f, 0.5547f, 0}, true},
        {"on the axis", {0, 1.2f, 0}, {0, 1, 0}, {0, 0, 0}, false},
        {"too far", {1.6f, 1, 0}, {1.55f, 1, 0}, {0, 0, 0}, false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        ball_contact c = make_contact(r.pos, minus(r.pos, r.prev), r.prev);
        coli_ball_cylinder(&c, &cyl);
        ASSERT_EQ((c.flags & COLI_HIT) != 0, r.hit);
        EXPECT_TRUE(finite(c.pos) && finite(c.vel));
        if (!r.hit) continue;
        EXPECT_NEAR(c.contact_normal.x, r.normal.x, 1e-3f);
        EXPECT_NEAR(c.contact_normal.y, r.normal.y, 1e-3f);
        EXPECT_NEAR(c.contact_normal.z, r.normal.z, 1e-3f);
    }
}

TEST(ColiShapes, ATurnedCylinderAndADiscRim) {
    // Lying along x (turned a quarter about z): its side faces up at the top.
    const stage_cylinder log = {{0, 0, 0}, 0.5f, 4, {0, 0, 0x4000}, 0};
    ball_contact c = make_contact({1, 0.95f, 0}, {0, -0.05f, 0});
    coli_ball_cylinder(&c, &log);
    ASSERT_TRUE(c.flags & COLI_HIT);
    EXPECT_NEAR(c.contact_normal.y, 1, 1e-4f);
    EXPECT_NEAR(c.pos.y, 1.0f, 1e-4f);
    // A disc's rim: the push runs from the rim point to the centre.
    const coli_disc disc = {{0, 0, 0}, 1, {0, 0, 0}};
    c = make_contact({1.3f, 0.3f, 0}, {0, -0.05f, 0});
    coli_ball_disc(&c, &disc);
    ASSERT_TRUE(c.flags & COLI_HIT);
    EXPECT_NEAR(c.contact_normal.x, std::sqrt(0.5f), 1e-4f);
    EXPECT_NEAR(length(minus(c.pos, {1, 0, 0})), 0.5f, 1e-5f);
    // A centre on the rim line itself: no direction, no contact, no NaN.
    c = make_contact({1.0000001f, 0, 0}, {0, -0.05f, 0});
    coli_ball_disc(&c, &disc);
    EXPECT_EQ(c.flags, 0u);
}

TEST(ColiShapes, TheGoalFrame) {
    const stage_goal goal = {{0, 0, 0}, {0, 0, 0}, 0, 0};
    // Rolling through the middle touches nothing.
    for (f32 z = 1.0f; z > -1.0f; z -= 0.05f) {
        ball_contact c = make_contact({0, 0.5f, z}, {0, 0, -0.05f});
        coli_ball_goal(&c, &goal);
        ASSERT_EQ(c.flags, 0u) << z;
    }
    // Into a post.
    ball_contact c = make_contact({1.1f, 0.5f, 0.65f}, {0, 0, -0.1f});
    coli_ball_goal(&c, &goal);
    ASSERT_TRUE(c.flags & COLI_HIT);
    EXPECT_NEAR(c.contact_normal.z, 1, 1e-3f);
    EXPECT_NEAR(c.pos.z, 0.7f, 1e-4f);
    // Into the board's face from the front.
    c = make_contact({0.5f, 3.5f, 0.55f}, {0, 0, -0.1f});
    coli_ball_goal(&c, &goal);
    ASSERT_TRUE(c.flags & COLI_HIT);
    EXPECT_NEAR(c.contact_normal.z, 1, 1e-3f);
    EXPECT_NEAR(c.pos.z, 0.6f, 1e-3f);
    // Under the board's centre, inside the open sector: no rim; up at the
    // rim's top: the rim.
    c = make_contact({0, 0.95f, 0}, {0, 0.05f, 0});
    coli_ball_goal(&c, &goal);
    EXPECT_EQ(c.flags, 0u);
    c = make_contact({0, 4.95f, 0.05f}, {0, 0.1f, 0});
    coli_ball_goal(&c, &goal);
    ASSERT_TRUE(c.flags & COLI_HIT);
    EXPECT_LT(c.contact_normal.y, -0.5f);
    EXPECT_LT(c.vel.y, 0.0f); // bounced down off the rim
    // A ball whose two positions average onto the ring's axis has no rim
    // point to meet.
    coli_ring ring = {{0, 3.2f, 0}, 2.25f, 0.1f, {0, 0, 0}};
    c = make_contact({0, 3.2f, 2}, {0, 0, -0.1f});
    coli_ball_goal_rim(&c, &ring);
    EXPECT_EQ(c.flags, 0u);
    EXPECT_TRUE(finite(c.pos));
}

TEST(ColiShapes, RunTimeTrianglesMatchTheWriters) {
    game_srand(7);
    auto rnd = [] { return -5 + 10 * f32(game_rand()) / f32(GAME_RAND_MAX); };
    for (int i = 0; i < 200; ++i) {
        vec3 p[3];
        for (vec3& v : p)
            v = {rnd(), rnd(), rnd()};
        coli_tri ours;
        coli_tri_build(&ours, &p[0], &p[1], &p[2]);
        coli_tri theirs = coli_tri_build({p[0].x, p[0].y, p[0].z}, {p[1].x, p[1].y, p[1].z},
                                         {p[2].x, p[2].y, p[2].z});
        for (int k = 0; k < 3; ++k)
            ASSERT_NEAR(ours.normal[k], theirs.normal[k], 2e-3f) << i;
        // Vertices 2 and 3 come back to where they were through the frame.
        mtx plane;
        coli_tri_plane_frame(&ours, &plane);
        mtx_a_from_mtx(&plane);
        vec3 v2, v3;
        mtx_a_tf_point_xyz(&v2, ours.v2[0], ours.v2[1], 0);
        mtx_a_tf_point_xyz(&v3, ours.v3[0], ours.v3[1], 0);
        ASSERT_NEAR(length(minus(v2, p[1])), 0, 2e-2f) << i;
        ASSERT_NEAR(length(minus(v3, p[2])), 0, 2e-2f) << i;
        ASSERT_EQ(ours.surface, 0);
    }
}

// A flat field at height 0.2 over |x|, |z| <= 3.
s32 field(const f32 p[3], f32 out[3], f32* normal) {
    if (std::fabs(p[0]) > 3 || std::fabs(p[2]) > 3) return 0;
    out[0] = p[0];
    out[1] = 0.2f;
    out[2] = p[2];
    if (normal) normal[0] = 0, normal[1] = 1, normal[2] = 0;
    return 1;
}

TEST(ColiShapes, TheShapeFieldUsesOnlyCellsWhollyOnTheField) {
    ball_contact c = make_contact({0.3f, 0.65f, -0.4f}, {0.02f, -0.05f, 0});
    stage_coli_shape_field(&c, field);
    ASSERT_TRUE(c.flags & COLI_HIT);
    EXPECT_NEAR(c.pos.y, 0.7f, 1e-5f);
    EXPECT_EQ(c.vel.y, 0.0f);
    // Coming back from past the border (cells reaching x = 4 are off the
    // field): the ball meets the field's edge at x = 3, pushed outwards.
    c = make_contact({3.35f, 0.35f, 0.5f}, {-0.15f, -0.05f, 0});
    stage_coli_shape_field(&c, field);
    ASSERT_TRUE(c.flags & COLI_HIT);
    EXPECT_GT(c.contact_normal.x, 0.3f);
    EXPECT_NEAR(c.contact_point.x, 3.0f, 1e-5f);
    // Far off the field: nothing.
    c = make_contact({8, 0.4f, 0}, {0, -0.05f, 0});
    stage_coli_shape_field(&c, field);
    EXPECT_EQ(c.flags, 0u);
}

class ColiShapeStage : public coli_stage_test {};

TEST_F(ColiShapeStage, TheBallQueryMeetsShapesInTheirGroupsFrameAndTheField) {
    StageBuilder s;
    s.groups.resize(2);
    s.groups[1].spheres.push_back({{0, 0, 0}, 1, 0, 0});
    s.groups[1].goals.push_back({{10, 0, 0}, {0, 0, 0}, 0, 0});
    load(s);
    states_[1].current = states_[1].previous = translation(5, 0, 0);
    ball_contact c = make_contact({5, 1.4f, 0}, {0, -0.1f, 0});
    stage_coli_ball(&c, stage_def);
    ASSERT_TRUE(c.flags & COLI_HIT);
    EXPECT_EQ(c.frame_group, 0);
    EXPECT_NEAR(c.pos.y, 1.5f, 1e-5f);
    EXPECT_EQ(c.impact_group, 1);
    // A goal post of group 1 sits at stage x 15 + 1.1.
    c = make_contact({16.1f, 0.5f, 0.65f}, {0, 0, -0.1f});
    stage_coli_ball(&c, stage_def);
    EXPECT_TRUE(c.flags & COLI_HIT);
    // The field comes last, in the stage frame.
    stage_shape_surface = field;
    c = make_contact({-2, 0.65f, 0}, {0, -0.05f, 0});
    stage_coli_ball(&c, stage_def);
    ASSERT_TRUE(c.flags & COLI_HIT);
    EXPECT_NEAR(c.pos.y, 0.7f, 1e-4f);
}

} // namespace
