/*
 * Checks the vector helpers on whole-number triangles, where results can be compared exactly, and
 * on the zero vector, where a division by the length has to be avoided.
 */
#include "core/math/math_vec.h"

#include "math_test_support.h"

namespace {

TEST(Vec, NormaliseAndResize) {
    vec3 v{3, 0, 4};
    // Returns the length from before the call, sqrt(9 + 16) = 5, while v itself is scaled in
    // place.
    EXPECT_EQ(vec_normalize_len(&v), 5.0f);
    expect_vec3_near(v, {0.6f, 0, 0.8f}, 0);

    vec3 out;
    vec3 in{0, 3, 4};
    vec_set_len(&in, &out, 10);
    expect_vec3_near(out, {0, 6, 8}, 0);
}

TEST(Vec, ZeroVectorsStayZero) {
    // out starts at 1 so that a call which wrote nothing would be noticed.
    vec3 zero{0, 0, 0}, out{1, 1, 1};
    EXPECT_EQ(vec_normalize_len(&zero), 0.0f);
    expect_vec3_near(zero, {0, 0, 0}, 0);
    vec_set_len(&zero, &out, 2.0f);
    expect_vec3_near(out, {0, 0, 0}, 0);
    vec3 x{1, 0, 0};
    EXPECT_EQ(vec_cos_between(&zero, &x), 0.0f);
}

TEST(Vec, CosineBetween) {
    vec3 x{2, 0, 0}, y{0, 3, 0}, d{1, 1, 0}, nd{-2, -2, 0};
    EXPECT_EQ(vec_cos_between(&x, &y), 0.0f);
    // The inputs are not unit vectors: -4 / (sqrt(2) * sqrt(8)) = -1.
    EXPECT_NEAR(vec_cos_between(&d, &nd), -1.0f, 1e-7f);
    EXPECT_NEAR(vec_cos_between_w(&x, &d), 0.70710677f, 1e-7f);
    EXPECT_NEAR(vec_cos_between_xyz(2, 0, 0, 1, 1, 0), 0.70710677f, 1e-7f);
}

TEST(Vec, LerpAndPlainHelpers) {
    vec3 a{1, 2, 3}, b{3, 6, -1}, out;
    vec_lerp(&a, &b, &out, 0.25f);
    expect_vec3_near(out, {1.5f, 3, 2}, 0);
    vec_sub(&b, &a, &out);
    expect_vec3_near(out, {2, 4, -4}, 0);
    vec_add(&a, &b, &out);
    expect_vec3_near(out, {4, 8, 2}, 0);
    // Source and destination may be the same vector.
    vec_scale(&a, &a, -2);
    expect_vec3_near(a, {-2, -4, -6}, 0);
}

} // namespace
