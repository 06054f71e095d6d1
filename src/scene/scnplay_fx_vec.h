// Small vector steps the cut-scene effect handlers share.
#pragma once
#include "core/math/math_types.h"

#include <cmath>

inline vec3 fxv_add(const vec3& a, const vec3& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline vec3 fxv_sub(const vec3& a, const vec3& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline vec3 fxv_scale(const vec3& a, f32 k) {
    return {a.x * k, a.y * k, a.z * k};
}
inline f32 fxv_dot(const vec3& a, const vec3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline f32 fxv_len(const vec3& a) {
    return std::sqrt(fxv_dot(a, a));
}
// a x (1 - t) + b x t
inline vec3 fxv_lerp(const vec3& a, const vec3& b, f32 t) {
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
}
// A scale an emitter may divide by: finite and not zero.
inline bool fxv_usable_scale(f32 s) {
    return std::isfinite(s) && s != 0.0f;
}
