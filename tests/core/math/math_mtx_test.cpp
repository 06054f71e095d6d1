/*
 * Exercises the matrix library, whose calls mostly work on one global matrix, mtx_a, with a push
 * and pop stack beside it. Points are row vectors: rows 0 to 2 hold the images of the axes and row
 * 3 the translation. The tests build mtx_a step by step, compare it with matrices worked out by
 * hand, and check that results survive aliasing, that inverses undo their input, and that the
 * stack keeps its bounds.
 */
#include "core/math/math_mtx.h"

#include "math_test_support.h"

#include <cfloat>
#include <cmath>

namespace {

// A quarter turn about Z followed by a move of (1, 0, 0): squaring it gives a
// half turn with translation (1, 1, 0).
const mtx quarter_z_moved = make_mtx({0, 1, 0}, {-1, 0, 0}, {0, 0, 1}, {1, 0, 0});
const mtx half_z_moved = make_mtx({-1, 0, 0}, {0, -1, 0}, {0, 0, 1}, {1, 1, 0});

class MtxTest : public testing::Test {
  protected:
    // The matrix and stack are globals, so each test starts them afresh.
    void SetUp() override { mtx_lib_init(); }
};

TEST_F(MtxTest, MultiplySquaresInPlaceWhateverAliases) {
    mtx m = quarter_z_moved;
    // Both inputs and the output are one matrix. Storing a result element before the inputs have
    // been fully read would spoil the rows that follow.
    mtx_mul(&m, &m, &m);
    EXPECT_TRUE(same_values(m, half_z_moved));

    mtx_a_from_mtx(&quarter_z_moved);
    // Here the operand is mtx_a itself, which is also where the result goes.
    mtx_a_mul_right(&mtx_a);
    EXPECT_TRUE(same_values(mtx_a, half_z_moved));

    mtx_a_from_mtx(&quarter_z_moved);
    mtx_a_mul_left(&mtx_a);
    EXPECT_TRUE(same_values(mtx_a, half_z_moved));
}

TEST_F(MtxTest, MultiplyAppliesSecondFirstAndOutMayBeEitherInput) {
    // The translation shows the order: the origin goes to (0, 0, 3) by this matrix and then to (1,
    // 0, 3) by the quarter turn, which is row 3 of the expected result.
    const mtx scale2 = make_mtx({2, 0, 0}, {0, 2, 0}, {0, 0, 2}, {0, 0, 3});
    // quarter o scale2: scale and move along z first, then the quarter turn.
    const mtx expected = make_mtx({0, 2, 0}, {-2, 0, 0}, {0, 0, 2}, {1, 0, 3});
    mtx out;
    mtx_mul(&quarter_z_moved, &scale2, &out);
    EXPECT_TRUE(same_values(out, expected));

    mtx m1 = quarter_z_moved, m2 = scale2;
    // Out replaces the first input here and the second one below; both must give the same product.
    mtx_mul(&m1, &m2, &m1);
    EXPECT_TRUE(same_values(m1, expected));
    m1 = quarter_z_moved;
    mtx_mul(&m1, &m2, &m2);
    EXPECT_TRUE(same_values(m2, expected));

    mtx_a_from_mtx(&quarter_z_moved);
    // mul_right puts its operand in the second place, so it acts before what A already holds.
    // mul_left puts it first, so it acts afterwards.
    mtx_a_mul_right(&scale2);
    EXPECT_TRUE(same_values(mtx_a, expected));
    mtx_a_from_mtx(&scale2);
    mtx_a_mul_left(&quarter_z_moved);
    EXPECT_TRUE(same_values(mtx_a, expected));
}

TEST_F(MtxTest, QuarterTurnsAreExact) {
    mtx_a_identity();
    mtx_a_rotate_y(0x4000);
    // The cosine of a quarter turn must be a true zero; a small remainder from rounding would fail
    // this comparison.
    EXPECT_TRUE(same_values(mtx_a, make_mtx({-0.0f, -0.0f, -1}, {0, 1, 0}, {1, 0, 0}, {0, 0, 0})));

    mtx_a_from_rot_x(0x4000);
    EXPECT_TRUE(same_values(mtx_a, make_mtx({1, 0, 0}, {0, -0.0f, 1}, {0, -1, -0.0f}, {0, 0, 0})));
}

TEST_F(MtxTest, TranslationActsInTheMatrixFrame) {
    mtx_a_from_rot_z(0x4000);
    mtx_a_translate(1, 0, 0);
    EXPECT_EQ(mtx_a[3][0], 0.0f);
    // The quarter turn has taken the x axis to y, so a step of 1 along the matrix's own x moves
    // the translation along y.
    EXPECT_EQ(mtx_a[3][1], 1.0f);
    EXPECT_EQ(mtx_a[3][2], 0.0f);
    EXPECT_EQ(mtx_a[3][3], 1.0f);

    vec3 v{0, 0, 2};
    mtx_a_translate_neg_v(&v);
    // The turn about Z leaves the z axis alone, so subtracting (0, 0, 2) shows up directly as -2.
    EXPECT_EQ(mtx_a[3][2], -2.0f);

    mtx_b = mtx_a;
    mtx_a_from_mtx_b_translate(1, 0, 0);
    // The step starts from B, whose translation already has y = 1, and adds another 1 along the
    // turned x axis.
    EXPECT_EQ(mtx_a[3][1], 2.0f);
}

TEST_F(MtxTest, TransformsOfPointsAndDirections) {
    mtx_a_from_translate(1, 2, 3);
    mtx_a_rotate_z(0x4000);
    vec3 out;
    mtx_a_tf_point_xyz(&out, 1, 0, 0);
    // The turn comes first and takes (1, 0, 0) to (0, 1, 0), and adding (1, 2, 3) gives (1, 3, 3).
    // The direction below gets the turn without the translation.
    expect_vec3_near(out, {1, 3, 3}, 0);
    mtx_a_tf_vec_xyz(&out, 1, 0, 0);
    expect_vec3_near(out, {0, 1, 0}, 0);
    mtx_a_rigid_inv_tf_point_xyz(&out, 1, 3, 3);
    expect_vec3_near(out, {1, 0, 0}, 0);
    mtx_a_rigid_inv_origin(&out);
    // The origin in A's frame is (-1, -2, -3) turned back by a quarter: x becomes -2 and y becomes
    // 1.
    expect_vec3_near(out, {-2, 1, -3}, 0);

    // The 7 in w must have no effect: the points are transformed as if w were 1, so the
    // translation counts once.
    vec4 p0{1, 0, 0, 7}, p1{0, 1, 0, 7}, p2{0, 0, 1, 7}, p3{0, 0, 0, 7};
    mtx_a_tf_points4(&p0, &p1, &p2, &p3);
    EXPECT_EQ(p0.y, 3.0f);
    EXPECT_EQ(p1.x, 0.0f);
    EXPECT_EQ(p2.z, 4.0f);
    EXPECT_EQ(p3.w, 1.0f); // w comes from row 3

    // The 16-byte direction form copies w and takes unaligned addresses.
    alignas(16) f32 buffer[6] = {0, 1, 0, 0, 0, 0};
    buffer[4] = 9;
    // Input and output overlap by three floats, so the four inputs must be read before the first
    // store. Neither address is on a 16-byte boundary.
    mtx_a_tf_vec_q(buffer + 1, buffer + 2); // (1, 0, 0, 9) -> row 0, w kept
    EXPECT_EQ(buffer[2], 0.0f);
    EXPECT_EQ(buffer[3], 1.0f);
    EXPECT_EQ(buffer[5], 9.0f);
}

TEST_F(MtxTest, RigidInverseUndoesARotationAndTranslation) {
    mtx_a_from_translate(1.5f, -2, 3);
    mtx_a_rotate_y(0x1234);
    mtx_a_rotate_x(-0x2345);
    mtx_a_rotate_z(0x0456);
    const mtx original = mtx_a;

    vec3 p{0.25f, -4, 7}, world, back;
    mtx_a_tf_point(&p, &world);
    mtx_a_rigid_inv_tf_point(&world, &back);
    expect_vec3_near(back, p, 2e-6f);

    // The rigid inverse holds for a rotation with a translation and no scale. Applied twice it
    // must return the original, and the general inverse must agree with it.
    mtx_a_rigid_invert();
    mtx inverse = mtx_a;
    mtx_a_rigid_invert();
    expect_mtx_near(mtx_a, original, 2e-6f);

    mtx_a_from_mtx(&original);
    mtx_a_invert();
    expect_mtx_near(mtx_a, inverse, 2e-6f);
}

TEST_F(MtxTest, GeneralInverseAndTheSingularCase) {
    mtx_a_from_translate(1, 2, 3);
    // The uneven scale rules out the rigid inverse and needs the general one.
    mtx_a_scale(2, 4, 0.5f);
    mtx_a_rotate_z(0x0800);
    const mtx original = mtx_a;
    mtx_a_invert();
    // This forms the original times its inverse, which must be the identity.
    mtx_a_mul_left(&original);
    mtx identity;
    mtx_identity(&identity);
    expect_mtx_near(mtx_a, identity, 1e-6f);

    // A flat matrix: the determinant is 0, the quotient saturates and the
    // zero cofactors stay zero instead of turning into NaNs.
    mtx_a_identity();
    mtx_a_scale(1, 0, 1);
    mtx_a_invert();
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++)
            EXPECT_TRUE(std::isfinite(mtx_a[i][j])) << i << "," << j;
    EXPECT_EQ(mtx_a[3][3], 1.0f);
}

TEST_F(MtxTest, ScaleAndNormaliseTouchOnlyTheBasis) {
    mtx_a_from_translate(5, 6, 7);
    mtx_a_scale(2, 3, 4);
    EXPECT_TRUE(same_values(mtx_a, make_mtx({2, 0, 0}, {0, 3, 0}, {0, 0, 4}, {5, 6, 7})));

    // Row 0 has length 5 and becomes (0.6, 0.8, 0). The zero row has no direction and must stay
    // zero instead of dividing by 0, and the last row keeps its sign.
    const mtx rows = make_mtx({3, 4, 0}, {0, 0, 0}, {0, 0, -2}, {5, 6, 7});
    mtx_a_from_mtx(&rows);
    mtx_a_normalize_rows();
    EXPECT_TRUE(same_values(mtx_a, make_mtx({0.6f, 0.8f, 0}, {0, 0, 0}, {0, 0, -1}, {5, 6, 7})));
}

TEST_F(MtxTest, RotationPartCopies) {
    mtx_a_from_translate(5, 6, 7);
    mtx_a_rotate_x(0x1000);
    mtx m;
    mtx_a_rot_to_mtx(&m);
    // Copying the rotation out writes a complete matrix with no translation. Copying one into A,
    // further down, leaves A's own translation of 1 in place.
    EXPECT_EQ(m[3][0], 0.0f);
    EXPECT_EQ(m[3][1], 0.0f);
    EXPECT_EQ(m[3][2], 0.0f);
    EXPECT_EQ(m[3][3], 1.0f);
    EXPECT_EQ(m[1][1], mtx_a[1][1]);

    mtx_a_from_translate(1, 1, 1);
    mtx_a_rot_from_mtx(&m);
    EXPECT_EQ(mtx_a[1][2], m[1][2]);
    EXPECT_EQ(mtx_a[3][0], 1.0f);
}

TEST_F(MtxTest, StackPushPopPeek) {
    mtx* empty = mtx_lib.stack_ptr;
    mtx_a_from_translate(1, 2, 3);
    const mtx pushed = mtx_a;
    mtx_a_push();
    mtx_a_rotate_y(0x2000);
    mtx_a_push();
    mtx_a_identity();
    // Takes off the rotated copy, which leaves the first pushed matrix on top.
    mtx_a_pop();
    mtx_a_identity();
    // A peek loads the top but does not remove it, so the pop further down still finds the same
    // matrix.
    mtx_a_peek();
    EXPECT_TRUE(same_values(mtx_a, pushed));
    mtx_a_identity();
    mtx_a_pop();
    EXPECT_TRUE(same_values(mtx_a, pushed));
    EXPECT_EQ(mtx_lib.stack_ptr, empty);

    // Exactly MTX_STACK_ENTRIES matrices fit.
    for (int i = 0; i < MTX_STACK_ENTRIES; i++)
        mtx_a_push();
    for (int i = 0; i < MTX_STACK_ENTRIES; i++)
        mtx_a_pop();
    EXPECT_EQ(mtx_lib.stack_ptr, empty);
}

TEST_F(MtxTest, StackMisuseStopsTheProgram) {
    // The loop pushes one more than fits. It runs in a child process, so the stack here is still
    // empty for the pop and peek that follow.
    EXPECT_EXIT(
        {
            for (int i = 0; i <= MTX_STACK_ENTRIES; i++)
                mtx_a_push();
        },
        testing::ExitedWithCode(1), "matrix stack overflow");
    EXPECT_EXIT(mtx_a_pop(), testing::ExitedWithCode(1), "matrix stack underflow");
    EXPECT_EXIT(mtx_a_peek(), testing::ExitedWithCode(1), "matrix stack underflow");
}

} // namespace
