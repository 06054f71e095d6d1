// Helpers on 3-float vectors. Zero vectors stay zero where a length is
// divided out (the division saturates, and zero times it is zero).
#pragma once
#include "core/math/math_types.h"

#include <cmath>

inline f32 vec3_dot(const vec3& a, const vec3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline vec3 vec3_add(const vec3& a, const vec3& b) {
    return vec3{a.x + b.x, a.y + b.y, a.z + b.z};
}
inline vec3 vec3_sub(const vec3& a, const vec3& b) {
    return vec3{a.x - b.x, a.y - b.y, a.z - b.z};
}
inline vec3 vec3_scale(const vec3& a, f32 k) {
    return vec3{a.x * k, a.y * k, a.z * k};
}
inline f32 vec3_len(const vec3& a) {
    return std::sqrt(vec3_dot(a, a));
}
// a + (b - a) x t
inline vec3 vec3_lerp(const vec3& a, const vec3& b, f32 t) {
    return vec3{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
}
inline vec3 vec3_cross(const vec3& a, const vec3& b) {
    return vec3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// (a . b) / sqrt((a . a)(b . b)), with one reciprocal square root.
f32 vec_cos_between(const vec3* a, const vec3* b);
f32 vec_cos_between_xyz(f32 ax, f32 ay, f32 az, f32 bx, f32 by, f32 bz);
// A second entry to vec_cos_between, kept for the callers that use it.
f32 vec_cos_between_w(const vec3* a, const vec3* b);

// out = a + (b - a) * t
void vec_lerp(const vec3* a, const vec3* b, vec3* out, f32 t);
// out = v * len / |v|
void vec_set_len(const vec3* v, vec3* out, f32 len);
// v made unit length; returns the length it had.
f32 vec_normalize_len(vec3* v);

// The plain helpers of the model display code: out = a - b, a + b, v * s.
void vec_sub(const vec3* a, const vec3* b, vec3* out);
void vec_add(const vec3* a, const vec3* b, vec3* out);
void vec_scale(const vec3* v, vec3* out, f32 s);
