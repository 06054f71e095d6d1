/*
 * Projects points through matrix A onto the screen and turns directions or A's rows into 16-bit
 * pitch, yaw and roll. Each projection goes through to_view first and stops there when view z is
 * too small. The functions that read angles out of A push it, build a partial rotation in A itself
 * and pop it at the end, so the rows they need are copied out before A is overwritten. The two
 * look functions leave their result in A.
 */
#include "core/math/math_proj.h"

#include "core/math/math_angle.h"
#include "core/math/math_float.h"
#include "core/math/math_mtx.h"

#include <cmath>

namespace {

constexpr f32 SCREEN_CENTRE_X = 320.0f;
constexpr f32 SCREEN_CENTRE_Y = 224.0f;
constexpr f32 SCREEN_WIDTH = 640.0f;
constexpr f32 SCREEN_HEIGHT = 448.0f;

// Into view space; false (with the far marker written) when z is too close to
// 0 to divide by.
bool to_view(const vec3* in, vec3* out) {
    mtx_a_tf_point(in, out);
    if (std::fabs(out->z) <= MATH_EPSILON) {
        out->x = PROJECT_FAR_MARKER;
        out->y = PROJECT_FAR_MARKER;
        return false;
    }
    return true;
}

void to_pixels(vec3* v, f32 f, f32 aspect) {
    // View z is negative in front of the viewer, so k is too, and x needs the extra minus: with f
    // 1 and aspect 1.3333334, the view point (10, 10, -100) gives k -2.24 and lands near (342.4,
    // 201.6), right of and above the centre.
    f32 k = math_div(224.0f, v->z * f);
    f32 x = SCREEN_CENTRE_X + math_div(1.3333334f * (-v->x * k), aspect);
    v->y = SCREEN_CENTRE_Y + v->y * k;
    v->x = x;
}

f32 horizontal(f32 x, f32 z) {
    return std::sqrt(x * x + z * z);
}

s16 pitch_of(const vec3& d) {
    return ang_atan2(d.y, horizontal(d.x, d.z));
}

} // namespace

void project_to_screen(const vec3* in, vec3* out, f32 f, f32 aspect) {
    if (!to_view(in, out)) return;
    f32 q = math_div(-1.0f, out->z * f);
    out->x = out->x * math_div(1.0f, aspect) * q;
    out->y = out->y * q;
}

void project_to_screen_px(const vec3* in, vec3* out, f32 f, f32 aspect) {
    if (to_view(in, out)) to_pixels(out, f, aspect);
}

void project_to_screen_clip(const vec3* in, vec3* out, f32 f, f32 aspect) {
    if (!to_view(in, out)) return;
    to_pixels(out, f, aspect);
    // The comparisons are strict, so x of exactly 0 or 640 gets the marker; out->z keeps the view
    // z either way.
    bool inside = out->x > 0.0f && out->x < SCREEN_WIDTH && out->y > 0.0f && out->y < SCREEN_HEIGHT;
    if (!inside) {
        out->x = PROJECT_FAR_MARKER;
        out->y = PROJECT_FAR_MARKER;
    }
}

void project_to_screen_persp(const vec3* in, vec3* out, f32 f) {
    if (!to_view(in, out)) return;
    f32 q = math_div(-1.0f, out->z * f);
    out->x = out->x * q * (SCREEN_HEIGHT / SCREEN_WIDTH);
    out->y = out->y * q;
}

void project_to_screen_px_sq(const vec3* in, vec3* out, f32 f) {
    if (!to_view(in, out)) return;
    f32 k = math_div(224.0f, out->z * f);
    out->x = SCREEN_CENTRE_X - out->x * k;
    out->y = SCREEN_CENTRE_Y + out->y * k;
}

void dir_to_angles_xy(const vec3* from, const vec3* to, s16* pitch, s16* yaw) {
    // Subtracted as from - to because yaw 0 faces along -z: seen from the origin, (0, 0, -5) gives
    // yaw 0 and (5, 0, 0) gives yaw -0x4000.
    f32 ex = from->x - to->x, ez = from->z - to->z;
    *pitch = ang_atan2(to->y - from->y, horizontal(ex, ez));
    *yaw = ang_atan2(ex, ez);
}

void dir_to_angles_xyz(const vec3* from, const vec3* to, s16 out[3]) {
    dir_to_angles_xy(from, to, &out[0], &out[1]);
    out[2] = 0;
}

void dir_to_view_angles(const vec3* d, s16* pitch, s16* yaw) {
    *pitch = pitch_of(*d);
    *yaw = ang_atan2(-d->x, -d->z);
}

void dir_to_view_angles_xy(const vec3* d, s16 out[3]) {
    dir_to_view_angles(d, &out[0], &out[1]);
    out[2] = 0;
}

void mtx_a_to_view_angles3(s16* yaw, s16* pitch, s16* roll) {
    mtx_a_push();
    vec3 d{-mtx_a[2][0], -mtx_a[2][1], -mtx_a[2][2]};
    vec3 up;
    mtx_a_tf_vec_xyz(&up, 0.0f, 1.0f, 0.0f);
    s16 p = pitch_of(d);
    // Taking off half a turn has the effect of negating both arguments, as dir_to_view_angles
    // does.
    s16 y = static_cast<s16>(ang_atan2(d.x, d.z) - 0x8000);
    mtx_a_from_rot_y(y);
    mtx_a_rotate_x(p);
    vec3 u;
    // In the frame without roll, up is (-sin roll, cos roll, 0), hence the minus below.
    mtx_a_rigid_inv_tf_vec(&up, &u);
    *roll = static_cast<s16>(-ang_atan2(u.x, u.y));
    *pitch = p;
    *yaw = y;
    mtx_a_pop();
}

void mtx_a_to_view_angles(s16 out[3]) {
    mtx_a_to_view_angles3(&out[1], &out[0], &out[2]);
}

void mtx_to_angles_zyx(s16* z, s16* y, s16* x) {
    mtx_a_push();
    vec3 ax{mtx_a[0][0], mtx_a[0][1], mtx_a[0][2]};
    vec3 ay{mtx_a[1][0], mtx_a[1][1], mtx_a[1][2]};
    s16 az = ang_atan2(ax.y, ax.x);
    s16 ayaw = static_cast<s16>(-ang_atan2(ax.z, std::sqrt(ax.x * ax.x + ax.y * ax.y)));
    mtx_a_from_rot_z(az);
    mtx_a_rotate_y(ayaw);
    vec3 local_y;
    // With the z and y turns undone, A's y axis is (0, cos x, sin x).
    mtx_a_rigid_inv_tf_vec(&ay, &local_y);
    *x = ang_atan2(local_y.z, local_y.y);
    *y = ayaw;
    *z = az;
    mtx_a_pop();
}

void mtx_a_to_angles_yxz(s16 out[3]) {
    mtx_a_push();
    vec3 ax{mtx_a[0][0], mtx_a[0][1], mtx_a[0][2]};
    vec3 az{mtx_a[2][0], mtx_a[2][1], mtx_a[2][2]};
    // The z axis is (cos x sin y, -sin x, cos x cos y); the horizontal length stands for cos x, so
    // x stays within a quarter turn either way.
    s16 x = ang_atan2(-az.y, horizontal(az.x, az.z));
    s16 y = ang_atan2(az.x, az.z);
    mtx_a_from_rot_y(y);
    mtx_a_rotate_x(x);
    vec3 local_x;
    mtx_a_rigid_inv_tf_vec(&ax, &local_x);
    out[0] = x;
    out[1] = y;
    out[2] = ang_atan2(local_x.y, local_x.x);
    mtx_a_pop();
}

void mtx_a_look_dir(const vec3* eye, const vec3* target) {
    s16 pitch, yaw;
    dir_to_angles_xy(eye, target, &pitch, &yaw);
    // A view matrix undoes the camera's placement: opposite turns in reverse order, with the eye
    // subtracted before either acts.
    mtx_a_from_rot_x(static_cast<s16>(-pitch));
    mtx_a_rotate_y(static_cast<s16>(-yaw));
    mtx_a_translate_neg_v(eye);
}

void mtx_a_look_up(const vec3* eye, const vec3* up, const vec3* target) {
    s16 pitch, yaw;
    dir_to_angles_xy(eye, target, &pitch, &yaw);
    f32 sp, cp, sy, cy;
    ang_sin_cos(pitch, &sp, &cp);
    ang_sin_cos(yaw, &sy, &cy);
    // The camera's own orientation first, to find the up vector's roll in it.
    mtx_a_from_rot_y_sc(sy, cy);
    mtx_a_rotate_x_sc(sp, cp);
    vec3 local_up;
    mtx_a_rigid_inv_tf_vec(up, &local_up);
    s16 roll = ang_atan2(local_up.x, local_up.y);
    // This replaces the orientation built above; the roll turns local_up until its x is 0 and its
    // y positive.
    mtx_a_from_rot_z(roll);
    mtx_a_rotate_x_sc(-sp, cp);
    mtx_a_rotate_y_sc(-sy, cy);
    mtx_a_translate_neg_v(eye);
}
