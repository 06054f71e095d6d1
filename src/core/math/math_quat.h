// Rotations as unit quaternions, Hamilton product: p (x) q applies q first and
// then p, like the matrix composition (the matrix of quat_mul (a, b) is the
// matrix of a o the matrix of b). The identity is (0, 0, 0, 1).
#pragma once
#include "core/math/math_types.h"

// out = normalised (a (x) b)
void quat_mul(quat* out, const quat* a, const quat* b);
// q / |q|; left as it is when its squared length is exactly zero.
void quat_normalize(quat* q);
// q / |q| without the test (a zero quaternion still stays zero).
void quat_normalize_fast(quat* q);
// Conjugate over the squared length; the identity below 2^-23.
void quat_inverse(quat* q);

// The rotation of matrix A's rows 0-2.
void quat_from_mtx_a(quat* out);
// Rotation about the axis (any length; near zero gives the identity).
void quat_from_axis_angle(quat* out, const vec3* axis, s16 angle);
void quat_from_axis_rad(quat* out, const vec3* axis, f32 radians);
// Writes the unit axis, returns the angle in radians.
f32 quat_to_axis_angle(const quat* q, vec3* axis);
// Shortest rotation taking unit a onto unit b (a half turn when opposite).
void quat_from_two_dirs(quat* out, const vec3* a, const vec3* b);
// Normalised blend by t along the shorter way.
void quat_nlerp(quat* out, const quat* a, const quat* b, f32 t);
// A ball of radius r rolled by displacement d over a surface of normal n;
// never half a turn or more in one step.
void quat_from_roll(quat* out, const vec3* d, const vec3* n, f32 r);
// out = (unit axis of q x r) * angle of q * s; zero when the axis is along r.
void quat_point_velocity(const quat* q, vec3* out, const vec3* r, f32 s);
// out = normalised (a (x) b*) / w of normalised (b* (x) b*).
void quat_mul_conj_scaled(quat* out, const quat* a, const quat* b);
