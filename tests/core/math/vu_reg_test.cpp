/*
 * Checks the operations on the global matrix vu_mtx: building it, moving and rotating it, and
 * transforming points with it. The calls in a test work on whatever the previous one left there,
 * so their order matters. One test runs the same steps on mtx_a and demands identical bits; the
 * sphere overlap test uses no matrix set up here.
 */
#include "core/math/vu_reg.h"

#include "core/math/math_mtx.h"
#include "math_test_support.h"

#include <cstring>

namespace {

class VuRegTest : public testing::Test {
  protected:
    void SetUp() override { mtx_lib_init(); }
};

TEST_F(VuRegTest, TranslateThenTransformKeepsW) {
    vu_mtx_from_translate(vec4{10, 20, 30, 99});
    // The point's w is carried through but does not scale the translation: x is 1 + 10 = 11, not 1
    // + 7 * 10. The 99 given as the translation's w is dropped for 1.
    vec4 p = vu_tf_point(vec4{1, 2, 3, 7});
    EXPECT_EQ(p.x, 11.0f);
    EXPECT_EQ(p.y, 22.0f);
    EXPECT_EQ(p.z, 33.0f);
    EXPECT_EQ(p.w, 7.0f);
    EXPECT_EQ(vu_get_translation().w, 1.0f);

    vec3 local;
    vu_rigid_inv_tf_point(vec4{11, 22, 33, 0}, &local);
    expect_vec3_near(local, {1, 2, 3}, 0);
    EXPECT_EQ(vu_local_x_of_point(vec4{11, 0, 0, 0}), 1.0f);
}

TEST_F(VuRegTest, ZeroRotationLeavesTheMatrixExactly) {
    vu_mtx_from_translate(vec4{1, -2, 3, 0});
    vu_mtx_rotate_y(-0x1357);
    vu_mtx_rotate_z(0x2468);
    mtx before = vu_mtx;
    vu_mtx_rotate_x(0);
    // memcmp is stricter than comparing values: even a zero that changed sign would fail.
    EXPECT_EQ(std::memcmp(&before, &vu_mtx, sizeof before), 0);
}

TEST_F(VuRegTest, TranslationInOwnAxesAndInWorldAxes) {
    // A quarter turn about Y takes the matrix's own X axis to world -Z, so a move of 1 along own X
    // ends at z = -1.
    vu_mtx_init_rot_y(0x4000);
    vu_mtx_translate(1, 0, 0);
    vec4 own = vu_get_translation();
    EXPECT_EQ(own.x, 0.0f);
    EXPECT_EQ(own.z, -1.0f);

    vu_mtx_init_rot_y(0x4000);
    // Added in world axes, the same step stays on X. Its w of 5 must not reach the matrix, where w
    // stays 1.
    vu_mtx_add_translation(vec4{1, 0, 0, 5});
    vec4 world = vu_get_translation();
    EXPECT_EQ(world.x, 1.0f);
    EXPECT_EQ(world.z, 0.0f);
    EXPECT_EQ(world.w, 1.0f);

    // This moves along the matrix's own Z, which the quarter turn took to world X: 1 + 2 = 3.
    vu_mtx_move_along_z(2);
    EXPECT_EQ(vu_get_translation().x, 3.0f);
}

TEST_F(VuRegTest, SameFormulasAsMatrixA) {
    // R and A built the same way give the same bits, so collision code may
    // use either.
    const mtx m = make_mtx({0.5f, 0.25f, 0}, {0, 2, 0.125f}, {0.75f, 0, 1}, {4, 5, 6});
    // A unit quaternion: 0.01 + 0.09 + 0.25 + 0.65 = 1.
    const quat q{0.1f, -0.3f, 0.5f, 0.80622577f};
    mtx_a_from_quat(&q);
    mtx_a_translate(1, 2, 3);
    mtx_a_rotate_z(0x1111);
    mtx_a_scale(1, 2, 3);
    mtx_a_mul_right(&m);
    vu_mtx_from_quat(&q);
    vu_mtx_translate(1, 2, 3);
    vu_mtx_rotate_z(0x1111);
    vu_mtx_scale(1, 2, 3);
    vu_mtx_mul_right(&m);
    EXPECT_EQ(std::memcmp(&mtx_a, &vu_mtx, sizeof vu_mtx), 0);

    vec3 via_a, via_r;
    const vec3 p{0.3f, -7, 2};
    mtx_a_tf_point(&p, &via_a);
    vu_tf_point_to_vec3(vec4{p.x, p.y, p.z, 0}, &via_r);
    expect_vec3_near(via_r, via_a, 0);
}

TEST_F(VuRegTest, SphereOverlap) {
    const int ref_points = 0; // only its presence matters
    const vec3 centre{1, 2, 3};
    struct row {
        vec4 sphere;
        bool with_bounds;
    };
    // w is the sphere's radius; with_bounds is the answer expected when reference points are
    // given.
    const row rows[] = {
        {{4, 2, 3, 2}, true},     // touching: distance 3 = 1 + 2
        {{1, 2, 3, 0}, true},     // inside
        {{4.5f, 2, 3, 2}, false}, // apart
        {{1000, 0, 0, 1}, false},
    };
    for (const row& r : rows) {
        EXPECT_EQ(vu_sphere_overlap(&ref_points, &centre, 1.0f, &r.sphere), r.with_bounds)
            << r.sphere.x;
        // Without reference points the answer is true for any of these spheres, even the one far
        // away.
        EXPECT_TRUE(vu_sphere_overlap(nullptr, &centre, 1.0f, &r.sphere)) << r.sphere.x;
    }
}

} // namespace
