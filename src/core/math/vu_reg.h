// The register matrix R: a second working matrix beside A for the collision
// fast paths and the skeleton code, which transform many points by one matrix
// in a row. Same conventions as A (rows 0-2 the basis, row 3 the translation,
// moves and turns in R's own frame) but independent of A and B: load it
// before use. Values travel as vec4 by value.
#pragma once
#include "core/math/math_types.h"

extern mtx vu_mtx;

void vu_mtx_a_load(); // R = A
void vu_mtx_b_load(); // R = B
void vu_mtx_load(const mtx* m);
void vu_mtx_a_store(); // A = R
void vu_mtx_store(mtx* m);

void vu_set_translation(vec4 v);
vec4 vu_get_translation();
vec4 vu_get_row1();
vec4 vu_get_row2();
void vu_store_row1(vec4* out);

// x * row0 + y * row1 + z * row2 (+ row3 for points); w passes through.
vec4 vu_tf_point(vec4 p);
void vu_tf_point_to_vec3(vec4 p, vec3* out);
void vu_tf_point_to_qw(vec4 p, vec4* out);
vec4 vu_tf_vec(vec4 v);
void vu_tf_vec_to_vec3(vec4 v, vec3* out);
void vu_tf_vec_to_qw(vec4 v, vec4* out);

// World to R's frame for a rigid R: d = p - row3, (d . row0, d . row1, d . row2).
vec4 vu_rigid_inv_tf_point_r(vec4 p);
void vu_rigid_inv_tf_point(vec4 p, vec3* out);
vec4 vu_rigid_inv_tf_vec(vec4 v);
void vu_rigid_inv_tf_vec_to_vec3(vec4 v, vec3* out);
f32 vu_local_x_of_point(vec4 p); // (p - row3) . row0

void vu_mtx_identity_rot();
void vu_mtx_from_translate(vec4 t);
void vu_mtx_from_translate_v(const vec3* t);
void vu_mtx_translate_q(vec4 v);
void vu_mtx_translate(f32 x, f32 y, f32 z);
void vu_mtx_translate_v(const vec3* v);
void vu_mtx_translate_neg_q(vec4 v);
void vu_mtx_move_along_y(f32 d);
void vu_mtx_move_along_z(f32 d);
void vu_mtx_add_translation(vec4 v); // in world axes, not R's
void vu_mtx_scale(f32 x, f32 y, f32 z);
void vu_mtx_scale_uniform(f32 s);

// Packed forms take the sine in lane x and the cosine in lane y. The from_
// forms set rows 0-2 and keep row 3; init_rot_y also resets row 3.
void vu_mtx_from_rot_y_sc(vec4 sc);
void vu_mtx_from_rot_y(s16 angle);
void vu_mtx_from_rot_z_sc(vec4 sc);
void vu_mtx_from_rot_z(s16 angle);
void vu_mtx_init_rot_y(s16 angle);
void vu_mtx_rotate_x_sc(vec4 sc);
void vu_mtx_rotate_x(s16 angle);
void vu_mtx_rotate_y_sc(vec4 sc);
void vu_mtx_rotate_y(s16 angle);
void vu_mtx_rotate_z_sc(vec4 sc);
void vu_mtx_rotate_z(s16 angle);
void vu_mtx_mul_right(const mtx* m);  // R = R o m
void vu_mtx_from_quat(const quat* q); // row 3 = (0, 0, 0, 1)


// Whether a collision group must be tested against the sphere {x, y, z; r}:
// always when the group has no reference points (ref_points null), else when
// |C - S|^2 - (R + r)^2 <= 0 for the group's reference point C and bounding
// radius R. The stage code passes its group header's list and group state.
bool vu_sphere_overlap(const void* ref_points, const vec3* ref_point, f32 bound_radius,
                       const vec4* sphere);
