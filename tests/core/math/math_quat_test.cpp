/*
 * Checks the quaternion functions against hand-computed values and against matrices built another
 * way. Rotations are compared through the global mtx_a: a test loads a quaternion into it, then
 * copies it out or transforms a vector with it before the next load overwrites it. A tolerance of
 * 0 marks results that must come out exactly, such as the fallbacks for zero input. Because q and
 * -q are the same rotation, the expected signs also pin which of the two comes back, except in the
 * matrix round trip, where either passes.
 */
#include "core/math/math_quat.h"

#include "core/math/math_angle.h"
#include "core/math/math_mtx.h"
#include "math_test_support.h"

#include <cmath>

namespace {

// Sine and cosine of 45 degrees, the half angle that a quarter turn stores.
constexpr f32 S45 = 0.70710677f;

// Compares component by component, so -q does not match q although both describe the same
// rotation.
void expect_quat_near(const quat& q, const quat& expected, f32 tolerance) {
    EXPECT_NEAR(q.x, expected.x, tolerance);
    EXPECT_NEAR(q.y, expected.y, tolerance);
    EXPECT_NEAR(q.z, expected.z, tolerance);
    EXPECT_NEAR(q.w, expected.w, tolerance);
}

quat normalised(quat q) {
    quat_normalize(&q);
    return q;
}

class QuatTest : public testing::Test {
  protected:
    void SetUp() override { mtx_lib_init(); }
};

TEST_F(QuatTest, ProductOrderMatchesMatrixComposition) {
    const quat a = normalised({0.1f, 0.7f, -0.2f, 0.6f});
    const quat b = normalised({-0.5f, 0.1f, 0.4f, 0.3f});
    const quat identity{0, 0, 0, 1}, long_identity{0, 0, 0, 2};
    quat ab, ba, q;
    // A plain product would give w = 1 * 2 = 2; the exact 1 shows that quat_mul normalises its
    // result.
    quat_mul(&q, &identity, &long_identity);
    expect_quat_near(q, identity, 0);

    quat_mul(&ab, &a, &b);
    quat_mul(&ba, &b, &a);
    // Guards the comparison below: if a and b commuted, a swapped order would go unnoticed. w is
    // left out because it is the same for both orders.
    EXPECT_GT(std::fabs(ab.x - ba.x) + std::fabs(ab.y - ba.y) + std::fabs(ab.z - ba.z), 0.1f);

    mtx ma, mb, composed, of_product;
    mtx_a_from_quat(&a);
    mtx_a_to_mtx(&ma);
    mtx_a_from_quat(&b);
    mtx_a_to_mtx(&mb);
    mtx_mul(&ma, &mb, &composed);
    mtx_a_from_quat(&ab);
    mtx_a_to_mtx(&of_product);
    expect_mtx_near(of_product, composed, 1e-6f);
}

TEST_F(QuatTest, FromQuatMatchesTheElementaryRotation) {
    const quat identity{0, 0, 0, 1}, quarter_y{0, S45, 0, S45};
    mtx from_quat, expected;
    mtx_a_from_quat(&identity);
    mtx_identity(&expected);
    EXPECT_TRUE(same_values(mtx_a, expected));

    mtx_a_from_quat(&quarter_y);
    mtx_a_to_mtx(&from_quat);
    // 0x4000 is a quarter of the 0x10000 units in a full turn, matching the 45 degree half angle
    // in quarter_y.
    mtx_a_from_rot_y(0x4000);
    expect_mtx_near(from_quat, mtx_a, 1e-6f);
}

TEST_F(QuatTest, InverseAndNormalise) {
    // Zero has no inverse; the identity comes back in place of a division by zero.
    quat q{0, 0, 0, 0};
    quat_inverse(&q);
    expect_quat_near(q, {0, 0, 0, 1}, 0);
    q = {0, 0, 0, 2};
    quat_inverse(&q);
    expect_quat_near(q, {0, 0, 0, 0.5f}, 0);
    // The inverse is the conjugate over the squared length: 9 + 16 = 25, so y = -3 / 25 = -0.12
    // and w = 4 / 25 = 0.16.
    q = {0, 3, 0, 4};
    quat_inverse(&q);
    expect_quat_near(q, {0, -0.12f, 0, 0.16f}, 1e-8f);

    q = {0, 0, 0, 0};
    quat_normalize(&q);
    expect_quat_near(q, {0, 0, 0, 0}, 0);
    quat_normalize_fast(&q); // the saturated reciprocal times zero is zero
    expect_quat_near(q, {0, 0, 0, 0}, 0);
    q = {0, 3, 0, 4};
    quat_normalize_fast(&q);
    expect_quat_near(q, {0, 0.6f, 0, 0.8f}, 1e-7f);
}

TEST_F(QuatTest, FromAxisAngle) {
    // The axis need not have unit length, and a zero axis gives the identity whatever the angle.
    vec3 zero{0, 0, 0}, long_y{0, 2, 0};
    quat q;
    quat_from_axis_angle(&q, &zero, 0x1234);
    expect_quat_near(q, {0, 0, 0, 1}, 0);
    quat_from_axis_angle(&q, &long_y, 0x4000);
    expect_quat_near(q, {0, S45, 0, S45}, 0);
    // Half of -0x8000 is -90 degrees, so y = sin = -1 and w = cos = 0.
    quat_from_axis_angle(&q, &long_y, -0x8000);
    expect_quat_near(q, {0, -1, 0, 0}, 0);
}

TEST_F(QuatTest, FromAxisRadiansUsesItsOwnSeries) {
    vec3 z{0, 0, 3}, zero{0, 0, 0};
    quat q;
    quat_from_axis_rad(&q, &z, 0.0f);
    expect_quat_near(q, {0, 0, 0, 1}, 0);
    quat_from_axis_rad(&q, &zero, 1.0f);
    expect_quat_near(q, {0, 0, 0, 1}, 0);
    // Angles beyond a turn go through the reduction by whole half turns.
    for (f32 radians : {1.5707964f, -1.5707964f, 3.1415927f, 2.5f, -4.0f, 10.0f, -20.0f}) {
        // The sign of w is kept, not forced positive: for -4.0 the half angle is -2, and both z
        // (-0.91) and w (-0.42) are negative.
        quat_from_axis_rad(&q, &z, radians);
        expect_quat_near(q, {0, 0, std::sin(radians / 2), std::cos(radians / 2)}, 2e-6f);
    }
}

TEST_F(QuatTest, ToAxisAngle) {
    vec3 axis;
    // The w of past_one is one float step above 1, as rounding can produce, and lies outside the
    // domain of the arc cosine.
    const quat identity{0, 0, 0, 1}, quarter_y{0, S45, 0, S45}, past_one{0, 0, 0, 1.0000001f};
    EXPECT_EQ(quat_to_axis_angle(&identity, &axis), 0.0f);
    expect_vec3_near(axis, {0, 0, 0}, 0);
    EXPECT_NEAR(quat_to_axis_angle(&quarter_y, &axis), 1.5707964f, 1e-6f);
    expect_vec3_near(axis, {0, 1, 0}, 1e-7f);
    EXPECT_EQ(quat_to_axis_angle(&past_one, &axis), 0.0f); // not NaN
}

TEST_F(QuatTest, FromTwoDirections) {
    struct row {
        vec3 a, b;
        quat expected;
    };
    // Opposite directions have a x b = 0, which gives no axis, so a x X is used: for a = Z that is
    // Y, hence {0, 1, 0, 0}.
    const row rows[] = {
        {{0, 1, 0}, {0, 1, 0}, {0, 0, 0, 1}},
        {{0, 0, 1}, {0, 0, -1}, {0, 1, 0, 0}},
        {{1, 0, 0}, {-1, 0, 0}, {0, 0, 1, 0}}, // a x X vanishes: a x Y instead
        {{1, 0, 0}, {0, 1, 0}, {0, 0, S45, S45}},
    };
    for (const row& r : rows) {
        quat q;
        quat_from_two_dirs(&q, &r.a, &r.b);
        expect_quat_near(q, r.expected, 1e-7f);
        // The rotation takes a onto b.
        vec3 turned;
        mtx_a_from_quat(&q);
        mtx_a_tf_vec(&r.a, &turned);
        expect_vec3_near(turned, r.b, 1e-6f);
    }
}

TEST_F(QuatTest, NlerpTakesTheShorterWay) {
    const quat a{0, 0, 0, 2}, b{0, -S45, 0, -S45}, zero{0, 0, 0, 0};
    quat q;
    // At 0 the result is a brought to unit length, not a itself, whose w is 2.
    quat_nlerp(&q, &a, &b, 0.0f);
    expect_quat_near(q, {0, 0, 0, 1}, 0);
    // The dot product of a and b is negative, so b is negated before blending and the end point is
    // -b, the same rotation.
    quat_nlerp(&q, &a, &b, 1.0f);
    expect_quat_near(q, {0, S45, 0, S45}, 1e-7f);
    quat_nlerp(&q, &zero, &zero, 0.5f);
    expect_quat_near(q, zero, 0);
}

TEST_F(QuatTest, RollTurnsWithTheSurfaceAndStopsShortOfAHalfTurn) {
    const vec3 up{0, 1, 0};
    const vec3 short_step{0.1f, 0, 0}, long_step{10, 0, 0}, straight_down{0, -2, 0};
    quat q, expected;

    // A step of 0.1 on a ball of radius 1 turns it by 0.1 / 1 rad, about 1043 units, here
    // backwards about Z.
    quat_from_roll(&q, &short_step, &up, 1.0f);
    vec3 z{0, 0, 1};
    quat_from_axis_angle(&expected, &z, static_cast<s16>(-1043)); // -0.1 rad in units
    expect_quat_near(q, expected, 0);
    EXPECT_EQ(mtx_lib.scratch.z, 1.0f);
    // The top of the ball moves the way the ball rolls.
    vec3 top;
    mtx_a_from_quat(&q);
    mtx_a_tf_vec_xyz(&top, 0, 1, 0);
    EXPECT_GT(top.x, 0.0f);

    // A step of 10 would be 10 rad, more than a full turn. The angle is held just below a half
    // turn, so w does not go negative.
    quat_from_roll(&q, &long_step, &up, 1.0f);
    EXPECT_GE(q.w, 0.0f);
    EXPECT_NEAR(q.z, -1.0f, 1e-6f);

    // A step along the surface normal has no part along the surface, so nothing turns.
    quat_from_roll(&q, &straight_down, &up, 1.0f);
    expect_quat_near(q, {0, 0, 0, 1}, 0);
}

TEST_F(QuatTest, FromMatrixGivesTheQuaternionBack) {
    // The first four have w, x, y and z as their largest component in turn; the last is an exact
    // half turn, with w = 0.
    const quat cases[] = {
        normalised({0.1f, 0.2f, 0.3f, 0.9f}),
        normalised({0.9f, 0.1f, 0.2f, 0.1f}),
        normalised({0.1f, 0.9f, -0.2f, 0.1f}),
        normalised({-0.1f, 0.2f, 0.9f, 0.1f}),
        {1, 0, 0, 0},
    };
    for (const quat& q : cases) {
        quat back;
        mtx_a_from_quat(&q);
        quat_from_mtx_a(&back);
        // q and -q build the same matrix, so the result may carry either sign; the dot product
        // tells which one came back.
        f32 sign = back.x * q.x + back.y * q.y + back.z * q.z + back.w * q.w < 0 ? -1.0f : 1.0f;
        expect_quat_near({back.x * sign, back.y * sign, back.z * sign, back.w * sign}, q, 2e-6f);
    }
}

TEST_F(QuatTest, PointVelocityAndConjugateProduct) {
    const quat quarter_z{0, 0, S45, S45};
    const vec3 x{1, 0, 0}, z{0, 0, 2};
    vec3 out;
    // The velocity is axis * angle * rate crossed with the point: pi/2 * 2 = pi about Z, and Z x X
    // = Y. A point on the axis does not move.
    quat_point_velocity(&quarter_z, &out, &x, 2.0f);
    expect_vec3_near(out, {0, 3.1415927f, 0}, 1e-6f);
    quat_point_velocity(&quarter_z, &out, &z, 2.0f);
    expect_vec3_near(out, {0, 0, 0}, 0);

    const quat identity{0, 0, 0, 1}, eighth_z{0, 0, 0.38268343f, 0.9238795f};
    quat q;
    quat_mul_conj_scaled(&q, &identity, &identity);
    expect_quat_near(q, identity, 0);
    quat_mul_conj_scaled(&q, &quarter_z, &quarter_z); // conjugate squared has w = 0
    expect_quat_near(q, identity, 0);
    // eighth_z turns by 45 degrees. The result, about {0, 0, -0.541, 1.307}, has length 1.414: it
    // is scaled by 1 / w, not normalised.
    quat_mul_conj_scaled(&q, &identity, &eighth_z);
    // conj (b) / w of conj (b)^2, which is cos 45 degrees.
    expect_quat_near(q, {0, 0, -0.38268343f / S45, 0.9238795f / S45}, 1e-6f);
}

} // namespace
