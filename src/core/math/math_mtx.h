// The matrix library: the current matrix A, a second matrix B, and a stack of
// 32 matrices, all in one aligned block (the scratchpad on the console).
// Every move, scale and rotation of A acts in A's own frame (A = A o X);
// `mtx_mul` (m1, m2, out) gives out = m1 o m2, m2 acting first. Outputs may
// alias inputs of the same kind.
#pragma once
#include "core/math/math_types.h"

constexpr int MTX_STACK_ENTRIES = 32;

struct mtx_lib_block {
    mtx a;
    mtx b;
    vec4 scratch;    // quat_from_roll keeps its rolling axis here
    mtx* stack_base; // lowest entry
    mtx* stack_end;  // one past the highest entry
    mtx* stack_ptr;  // current top; stack_end when empty (the stack grows down)
    mtx mtx_stack[MTX_STACK_ENTRIES];
};

extern mtx_lib_block mtx_lib;
inline constexpr mtx& mtx_a = mtx_lib.a;
inline constexpr mtx& mtx_b = mtx_lib.b;

// A = identity, B = A, the stack empty over the block's own 32 entries.
void mtx_lib_init();
// The same with a stack of `entries` matrices at `base` (16-byte aligned),
// for a display set-up that takes the stack from the arena.
void mtx_lib_init_stack(mtx* base, int entries);

void mtx_a_identity();
void mtx_identity(mtx* m);
void mtx_a_identity_rot();
void mtx_a_from_translate(f32 x, f32 y, f32 z);
void mtx_a_from_translate_v(const vec3* v);
void mtx_a_from_rot_x_sc(f32 s, f32 c);
void mtx_a_from_rot_y_sc(f32 s, f32 c);
void mtx_a_from_rot_z_sc(f32 s, f32 c);
void mtx_a_from_rot_x(s16 angle);
void mtx_a_from_rot_y(s16 angle);
void mtx_a_from_rot_z(s16 angle);
void mtx_a_from_mtx_b_translate(f32 x, f32 y, f32 z);
void mtx_a_from_mtx_b_translate_v(const vec3* v);
void mtx_a_normalize_rows();

void mtx_a_push();
void mtx_a_pop();
void mtx_a_peek();

void mtx_a_to_mtx(mtx* m);
void mtx_a_from_mtx(const mtx* m);
void mtx_a_rot_to_mtx(mtx* m);
void mtx_a_rot_from_mtx(const mtx* m);
void mtx_a_from_mtx_b();
void mtx_a_to_mtx_b();
void mtx_copy(const mtx* src, mtx* dst);

void mtx_a_invert();
void mtx_a_rigid_invert();
void mtx_mul(const mtx* m1, const mtx* m2, mtx* out);
void mtx_a_mul_right(const mtx* m);
void mtx_a_mul_left(const mtx* m);

void mtx_a_translate(f32 x, f32 y, f32 z);
void mtx_a_translate_v(const vec3* v);
void mtx_a_translate_neg(f32 x, f32 y, f32 z);
void mtx_a_translate_neg_v(const vec3* v);
void mtx_a_scale(f32 x, f32 y, f32 z);
void mtx_a_scale_v(const vec3* v);
void mtx_a_scale_uniform(f32 s);
void mtx_a_rotate_x_sc(f32 s, f32 c);
void mtx_a_rotate_y_sc(f32 s, f32 c);
void mtx_a_rotate_z_sc(f32 s, f32 c);
void mtx_a_rotate_x(s16 angle);
void mtx_a_rotate_y(s16 angle);
void mtx_a_rotate_z(s16 angle);

void mtx_a_tf_point_xyz(vec3* out, f32 x, f32 y, f32 z);
void mtx_a_tf_vec_xyz(vec3* out, f32 x, f32 y, f32 z);
void mtx_a_tf_point(const vec3* in, vec3* out);
void mtx_a_tf_vec(const vec3* in, vec3* out);
// Each point replaced in place; input w ignored, output w = row3.w.
void mtx_a_tf_points4(vec4* p0, vec4* p1, vec4* p2, vec4* p3);
void mtx_a_tf_point_q(const vec4* in, vec4* out);
// x, y, z rotated, w copied; either address may be unaligned.
void mtx_a_tf_vec_q(const f32* in, f32* out);

// The inverse transforms of a rigid A (orthonormal rows 0-2): a world point
// or direction expressed in A's frame.
void mtx_a_rigid_inv_tf_point(const vec3* p, vec3* out);
void mtx_a_rigid_inv_tf_point_xyz(vec3* out, f32 x, f32 y, f32 z);
void mtx_a_rigid_inv_origin(vec3* out);
void mtx_a_rigid_inv_tf_vec(const vec3* v, vec3* out);
void mtx_a_rigid_inv_tf_vec_xyz(vec3* out, f32 x, f32 y, f32 z);
void mtx_a_rigid_inv_tf_vec_q(const vec4* in, vec4* out);

// Rows 0-2 = the rotation of q (aligned or not), row 3 = (0, 0, 0, 1).
void mtx_a_from_quat(const quat* q);
// A = A x the rotation of q: turns the current frame by q.
void mtx_a_mul_quat(const quat* q);
