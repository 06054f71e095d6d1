// Small services on matrix A: projecting a point onto the screen, turning
// directions and A's orientation into angles, and building view matrices.
// A maps world to view space; the view looks along -z. Pitch turns about X,
// yaw about Y, roll about Z, all in 16-bit angle units.
#pragma once
#include "core/math/math_types.h"

// Written to both screen coordinates when a point cannot be projected.
constexpr f32 PROJECT_FAR_MARKER = 10000.0f;

// All projections write (screen x, screen y, view z). f is the tangent of half
// the field of view, aspect the width over the height. A point at view z 0
// gets the far marker; points behind the viewer project mirrored.
// Normalised coordinates.
void project_to_screen(const vec3* in, vec3* out, f32 f, f32 aspect);
// Pixels of the 640 x 448 picture.
void project_to_screen_px(const vec3* in, vec3* out, f32 f, f32 aspect);
// Pixels, with the far marker for anything on or beyond the picture's edges.
void project_to_screen_clip(const vec3* in, vec3* out, f32 f, f32 aspect);
// Normalised, with the picture's own aspect.
void project_to_screen_persp(const vec3* in, vec3* out, f32 f);
// Pixels without aspect correction.
void project_to_screen_px_sq(const vec3* in, vec3* out, f32 f);

// The direction from -> to.
void dir_to_angles_xy(const vec3* from, const vec3* to, s16* pitch, s16* yaw);
void dir_to_angles_xyz(const vec3* from, const vec3* to, s16 out[3]); // {pitch, yaw, 0}
// Angles that aim a view's -z axis along d.
void dir_to_view_angles(const vec3* d, s16* pitch, s16* yaw);
void dir_to_view_angles_xy(const vec3* d, s16 out[3]); // {pitch, yaw, 0}

// Pitch, yaw and roll of a view matrix A; A is kept (through the stack).
void mtx_a_to_view_angles(s16 out[3]); // {pitch, yaw, roll}
void mtx_a_to_view_angles3(s16* yaw, s16* pitch, s16* roll);
// A = rot_z (z) o rot_y (y) o rot_x (x) gives these back; A is kept.
void mtx_to_angles_zyx(s16* z, s16* y, s16* x);
// A = rot_y (y) o rot_x (x) o rot_z (z) gives these back; A is kept. x and y
// are the two angles of A's z axis.
void mtx_a_to_angles_yxz(s16 out[3]); // {x, y, z}

// A = the view matrix from eye toward target, rolled so that up points up.
void mtx_a_look_up(const vec3* eye, const vec3* up, const vec3* target);
// The same without roll.
void mtx_a_look_dir(const vec3* eye, const vec3* target);

// The names the rest of the game calls these by.
// dir_to_view_angles
inline void mtx_to_angles(const vec3* d, s16* pitch, s16* yaw) {
    dir_to_view_angles(d, pitch, yaw);
}
// dir_to_view_angles_xy
inline void mtx_to_angles_xy(const vec3* d, s16 out[3]) {
    dir_to_view_angles_xy(d, out);
}
// mtx_a_to_view_angles3
inline void vec_to_angles(s16* yaw, s16* pitch, s16* roll) {
    mtx_a_to_view_angles3(yaw, pitch, roll);
}
// mtx_a_to_angles_yxz: the x, y, z triple that drawing with rotate Y, X, Z
// turns back into A's rotation.
inline void vec_to_angles_yx(s16 out[3]) {
    mtx_a_to_angles_yxz(out);
}
