// The plane-geometry helpers against distances and crossings worked by hand.
#include "ball/plane_geom.h"

#include <gtest/gtest.h>

namespace {

TEST(PlaneGeom, ProjectionOntoASegmentInXZ) {
    vec3 a{0, 5, 0}, b{4, 5, 0}, out{9, 9, 9};
    vec3 p{1, 0, 3};
    ASSERT_TRUE(seg_xz_project(&p, &a, &b, &out));
    EXPECT_FLOAT_EQ(out.x, 1.0f);
    EXPECT_FLOAT_EQ(out.z, 0.0f);
    EXPECT_FLOAT_EQ(out.y, 9.0f); // only x and z are written
    vec3 beyond{5, 0, 1};
    EXPECT_FALSE(seg_xz_project(&beyond, &a, &b, &out));
    EXPECT_FALSE(seg_xz_project(&p, &a, &a, &out));
}

TEST(PlaneGeom, SegmentCrossingACircle) {
    vec3 c{0, 0, 0}, out;
    f32 frac = -1;
    // From (-2, 0) to (2, 0) through a circle of radius 1: the crossing
    // nearer to a is x = -1, a quarter of the way.
    vec3 a{-2, 3, 0}, b{2, 3, 0};
    ASSERT_TRUE(seg_xz_circle_cross(&a, &b, &c, &out, 0, &frac, 1.0f));
    EXPECT_FLOAT_EQ(out.x, -1.0f);
    EXPECT_FLOAT_EQ(out.y, 0.0f);
    EXPECT_FLOAT_EQ(frac, 0.25f);
    // From inside (z 0 to 4): only t1 = 0.25 lies on the segment; the
    // fraction is measured along z, the longer axis.
    vec3 in{0, 0, 0}, out_far{0, 0, 4};
    ASSERT_TRUE(seg_xz_circle_cross(&in, &out_far, &c, &out, 2, &frac, 1.0f));
    EXPECT_FLOAT_EQ(out.z, 1.0f);
    EXPECT_FLOAT_EQ(frac, 0.25f);
    // Short of the circle: roots t = 2 and 4 (segment 3..3.5 of x from 3).
    vec3 s0{-5, 0, 0}, s1{-4, 0, 0};
    ASSERT_TRUE(seg_xz_circle_cross(&s0, &s1, &c, &out, 0, &frac, 1.0f));
    EXPECT_FLOAT_EQ(out.x, -1.0f); // mode 0: t2 = 4
    ASSERT_TRUE(seg_xz_circle_cross(&s0, &s1, &c, &out, 1, &frac, 1.0f));
    EXPECT_FLOAT_EQ(out.x, 1.0f); // mode 1: t1 = 6
    EXPECT_FALSE(seg_xz_circle_cross(&s0, &s1, &c, &out, 2, &frac, 1.0f));
    vec3 miss0{-5, 0, 3}, miss1{5, 0, 3};
    EXPECT_FALSE(seg_xz_circle_cross(&miss0, &miss1, &c, &out, 0, &frac, 1.0f));
}

TEST(PlaneGeom, PointToSegmentDistances) {
    EXPECT_FLOAT_EQ(seg2d_point_dist_sq(0, 0, 4, 0, 2, 3), 9.0f);
    EXPECT_FLOAT_EQ(seg2d_point_dist(0, 0, 4, 0, 7, 4), 5.0f); // to the end point
    EXPECT_FLOAT_EQ(seg2d_point_dist(0, 0, 4, 0, -3, -4), 5.0f);
    EXPECT_FLOAT_EQ(seg2d_point_dist(1, 1, 1, 1, 4, 5), 5.0f);
}

TEST(PlaneGeom, SweptSpheresTouchAtTheirFirstContact) {
    f32 t = -1;
    vec3 a0{0, 0, 0}, a1{10, 0, 0}, b0{5, 0, 0}, b1{5, 0, 0};
    // Gap 5, radii 1 + 1: contact after 3 of 10 units.
    ASSERT_TRUE(sphere_sweep_contact(&a0, &a1, &b0, &b1, &t, 1, 1));
    EXPECT_FLOAT_EQ(t, 0.3f);
    vec3 near{4, 0, 0};
    ASSERT_TRUE(sphere_sweep_contact(&near, &a1, &b0, &b1, &t, 1, 1));
    EXPECT_EQ(t, 0.0f); // already overlapping
    vec3 short_end{1, 0, 0};
    EXPECT_FALSE(sphere_sweep_contact(&a0, &short_end, &b0, &b1, &t, 1, 1));
    EXPECT_EQ(t, 100.0f);
    EXPECT_FALSE(sphere_sweep_contact(&a0, &a0, &b0, &b0, &t, 1, 1)); // no motion
}

} // namespace
