/*
 * Checks the step from world to screen and the conversions between matrices and angles. Points
 * pass through the global matrix mtx_a into a view that looks along -z, and are then divided by
 * their depth; in pixels the centre is (320, 224). The angle tests build mtx_a from known turns,
 * read the angles back and require that the matrix is left as it was. The last test checks that
 * look matrices place their target on the -z axis.
 */
#include "core/math/math_proj.h"

#include "core/math/math_mtx.h"
#include "math_test_support.h"

#include <cmath>
#include <cstdlib>

namespace {

class ProjTest : public testing::Test {
  protected:
    // The first projections set no matrix of their own and rely on A passing points through
    // unchanged after this call.
    void SetUp() override { mtx_lib_init(); }
};

TEST_F(ProjTest, ViewDepthZeroGivesTheFarMarkerEverywhere) {
    // Depth 0 would mean a division by zero. x and y are nonzero here, so the marker cannot be
    // mistaken for a projected value.
    const vec3 on_eye_plane{3, 4, 0};
    vec3 out;
    project_to_screen(&on_eye_plane, &out, 1, 1);
    expect_vec3_near(out, {10000, 10000, 0}, 0);
    project_to_screen_px(&on_eye_plane, &out, 1, 1);
    expect_vec3_near(out, {10000, 10000, 0}, 0);
    project_to_screen_clip(&on_eye_plane, &out, 1, 1);
    expect_vec3_near(out, {10000, 10000, 0}, 0);
    project_to_screen_persp(&on_eye_plane, &out, 1);
    expect_vec3_near(out, {10000, 10000, 0}, 0);
    project_to_screen_px_sq(&on_eye_plane, &out, 1);
    expect_vec3_near(out, {10000, 10000, 0}, 0);
}

TEST_F(ProjTest, PointsInFrontOfTheView) {
    const vec3 ahead{0, 0, -1}, right{1, 0, -1}, corner{1, 1, -2};
    vec3 out;
    project_to_screen_px(&ahead, &out, 1, 1);
    expect_vec3_near(out, {320, 224, -1}, 0);
    project_to_screen(&ahead, &out, 1, 1);
    expect_vec3_near(out, {0, 0, -1}, 0);
    project_to_screen_px(&right, &out, 1, 1);
    // x / depth is 1, so the point lies 4/3 * 224 pixels right of the centre, at about 618.7. The
    // square form below leaves out the 4/3 and gives 320 + 224 = 544.
    expect_vec3_near(out, {320 + 1.3333334f * 224, 224, -1}, 0);
    project_to_screen_px_sq(&right, &out, 1);
    expect_vec3_near(out, {544, 224, -1}, 0);
    project_to_screen_persp(&right, &out, 1);
    expect_vec3_near(out, {0.7f, 0, -1}, 1e-7f);
    project_to_screen(&corner, &out, 1, 2);
    // Both coordinates are 1 at depth 2, which gives 0.5. With 2 as the last argument, x comes out
    // half as large as y.
    expect_vec3_near(out, {0.25f, 0.5f, -2}, 0);

    // A moves the world into view space first.
    mtx_a_from_translate(0, 0, -5);
    const vec3 origin{0, 0, 0};
    project_to_screen_px(&origin, &out, 0.5f, 1);
    // The third value returned is the depth in view space, here -5, and not the world z of 0.
    expect_vec3_near(out, {320, 224, -5}, 0);
}

TEST_F(ProjTest, ClipMarksPixelsOnOrBeyondTheEdges) {
    struct row {
        vec3 point;
        bool kept;
    };
    // On these axes y' = 224 - 224 * y, so 1 and -1 hit the edges 0 and 448 exactly and 0.99 gives
    // 2.24. For x, 1.1 gives about 648.5, beyond 640.
    const row rows[] = {
        {{0, 1, -1}, false},                                                 // y' = 0 exactly
        {{0, -1, -1}, false},                                                // y' = 448 exactly
        {{0, 0.99f, -1}, true},  {{1, 0, -1}, true}, {{1.1f, 0, -1}, false}, // past x' = 640
        {{-1.1f, 0, -1}, false},
    };
    for (const row& r : rows) {
        vec3 px, clipped;
        // The pixel projection does no edge test and so supplies the expected value for the points
        // that are kept.
        project_to_screen_px(&r.point, &px, 1, 1);
        project_to_screen_clip(&r.point, &clipped, 1, 1);
        if (r.kept) {
            expect_vec3_near(clipped, px, 0);
        } else {
            // Only x and y become markers; the depth of -1 is still reported.
            expect_vec3_near(clipped, {10000, 10000, -1}, 0);
        }
    }
}

TEST_F(ProjTest, DirectionAngles) {
    const vec3 origin{0, 0, 0}, ahead{0, 0, -1}, right{1, 0, 0}, up{0, 3, 0};
    // The array starts as 9 so that a 0 in the third angle must have been written.
    s16 pitch, yaw, xyz[3] = {9, 9, 9};
    dir_to_angles_xy(&origin, &ahead, &pitch, &yaw);
    EXPECT_EQ(pitch, 0);
    EXPECT_EQ(yaw, 0);
    dir_to_angles_xy(&origin, &right, &pitch, &yaw);
    // A positive turn about Y carries the view axis -z towards -x, so looking along +x takes a
    // negative quarter turn.
    EXPECT_EQ(yaw, -0x4000);
    dir_to_angles_xyz(&origin, &up, xyz);
    EXPECT_EQ(xyz[0], 0x4000);
    EXPECT_EQ(xyz[2], 0);

    // A view turned about X by the pitch, then about Y by the yaw, looks along d.
    const s16 cases[][2] = {{0, 0}, {0x1000, 0x2000}, {-0x0800, -0x5000}, {0x3000, 0x7000}};
    for (const auto& c : cases) {
        mtx_a_from_rot_y(c[1]);
        mtx_a_rotate_x(c[0]);
        vec3 d;
        // The view axis goes through the turn about X first and the one about Y second, since the
        // call made last acts first.
        mtx_a_tf_vec_xyz(&d, 0, 0, -1);
        s16 angles[3];
        dir_to_view_angles_xy(&d, angles);
        // The angles are whole units, so one unit of rounding is allowed.
        EXPECT_LE(std::abs(angles[0] - c[0]), 1) << c[0] << " " << c[1];
        EXPECT_LE(std::abs(static_cast<s16>(angles[1] - c[1])), 1) << c[0] << " " << c[1];
        // A direction says nothing about roll, so the third angle is 0.
        EXPECT_EQ(angles[2], 0);
    }
}

// Builds A from three angles in a given order, reads them back with an
// extraction, and checks A and the stack are as they were.
struct extraction_case {
    s16 x, y, z;
};
// x stays inside a quarter turn, up to 0x3800, because beyond it the same rotation reads back as a
// different set of angles. y and z may go nearly to the half turn.
const extraction_case extraction_cases[] = {
    {0, 0, 0},
    {0x1000, 0x2000, 0x0400},
    {-0x2000, 0x6000, -0x1800},
    {0x3800, -0x7000, 0x7f00},
};

// The difference is cut to 16 bits so that neighbours across the half turn count as close: -32768
// - 32767 is -65535, which becomes 1.
void expect_angle_near(s16 actual, s16 expected) {
    EXPECT_LE(std::abs(static_cast<s16>(actual - expected)), 1) << actual << " vs " << expected;
}

TEST_F(ProjTest, ViewAnglesOfMatrixA) {
    for (const auto& c : extraction_cases) {
        mtx_a_from_rot_y(c.y);
        mtx_a_rotate_x(c.x);
        mtx_a_rotate_z(c.z);
        // The extraction must take its angles from the rotation rows and not be disturbed by a
        // translation.
        mtx_a_translate(1, 2, 3);
        const mtx before = mtx_a;
        mtx* stack = mtx_lib.stack_ptr;
        s16 yaw, pitch, roll, out[3];
        // This form takes yaw first, while the array form below stores pitch, yaw, roll. The two
        // must agree exactly, not just within a unit.
        mtx_a_to_view_angles3(&yaw, &pitch, &roll);
        mtx_a_to_view_angles(out);
        expect_angle_near(pitch, c.x);
        expect_angle_near(yaw, c.y);
        expect_angle_near(roll, c.z);
        EXPECT_EQ(out[0], pitch);
        EXPECT_EQ(out[1], yaw);
        EXPECT_EQ(out[2], roll);
        // The matrix and the stack pointer must both be back as they were, whatever the extraction
        // used in between.
        EXPECT_TRUE(same_values(mtx_a, before));
        EXPECT_EQ(mtx_lib.stack_ptr, stack);
    }
}

TEST_F(ProjTest, ZYXAndYXZAnglesOfMatrixA) {
    for (const auto& c : extraction_cases) {
        mtx_a_from_rot_z(c.z);
        mtx_a_rotate_y(c.x); // keep |y| below a quarter turn
        mtx_a_rotate_x(c.y);
        const mtx zyx = mtx_a;
        s16 z, y, x;
        // The outputs come in the order z, y, x. The middle angle was built from c.x, so it is
        // compared with that.
        mtx_to_angles_zyx(&z, &y, &x);
        expect_angle_near(z, c.z);
        expect_angle_near(y, c.x);
        expect_angle_near(x, c.y);
        EXPECT_TRUE(same_values(mtx_a, zyx));

        mtx_a_from_rot_y(c.y);
        mtx_a_rotate_x(c.x);
        mtx_a_rotate_z(c.z);
        const mtx yxz = mtx_a;
        s16 out[3];
        // Takes no input argument: it reads mtx_a and stores the angles about x, y and z in that
        // order.
        vec_to_angles_yx(out);
        expect_angle_near(out[0], c.x);
        expect_angle_near(out[1], c.y);
        expect_angle_near(out[2], c.z);
        EXPECT_TRUE(same_values(mtx_a, yxz));
    }
}

TEST_F(ProjTest, LookMatricesPutTheTargetStraightAhead) {
    const vec3 eye{0, 0, 5}, origin{0, 0, 0}, up{0, 1, 0};
    vec3 out;
    mtx_a_look_dir(&eye, &origin);
    mtx_a_tf_point(&origin, &out);
    // The eye is 5 units from the target, so the target must appear 5 units down the -z axis.
    expect_vec3_near(out, {0, 0, -5}, 0);
    // The up vector comes between eye and target in this call.
    mtx_a_look_up(&eye, &up, &origin);
    mtx_a_tf_point(&origin, &out);
    expect_vec3_near(out, {0, 0, -5}, 0);

    const vec3 far_eye{3, 4, -2}, target{1, 1, 1}, tilted_up{1, 1, 0};
    mtx_a_look_up(&far_eye, &tilted_up, &target);
    mtx_a_tf_point(&target, &out);
    // Eye to target is (-2, -3, 3), and 4 + 9 + 9 = 22 gives the distance.
    expect_vec3_near(out, {0, 0, -std::sqrt(22.0f)}, 2e-3f);
    // The up vector comes out pointing up the screen.
    mtx_a_tf_vec(&tilted_up, &out);
    // The up vector is not at right angles to the view, so it may keep a part along z. It must
    // have no sideways part and must point upwards.
    EXPECT_NEAR(out.x, 0.0f, 2e-3f);
    EXPECT_GT(out.y, 0.0f);

    mtx_a_look_dir(&far_eye, &target);
    mtx_a_tf_point(&target, &out);
    expect_vec3_near(out, {0, 0, -std::sqrt(22.0f)}, 2e-3f);
}

} // namespace
