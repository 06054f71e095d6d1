/*
 * Plain vector arithmetic through pointers, where each result is complete before it is stored, so
 * out may be an input.
 */
#include "core/math/math_vec.h"

#include "core/math/math_float.h"

f32 vec_cos_between(const vec3* a, const vec3* b) {
    // For (3, 4, 0) and (1, 0, 0) this is 3 / sqrt(25 * 1) = 0.6.
    return vec3_dot(*a, *b) * math_rsqrt(vec3_dot(*a, *a) * vec3_dot(*b, *b));
}

f32 vec_cos_between_xyz(f32 ax, f32 ay, f32 az, f32 bx, f32 by, f32 bz) {
    vec3 a{ax, ay, az}, b{bx, by, bz};
    return vec_cos_between(&a, &b);
}

f32 vec_cos_between_w(const vec3* a, const vec3* b) {
    return vec_cos_between(a, b);
}

void vec_lerp(const vec3* a, const vec3* b, vec3* out, f32 t) {
    *out = vec3{a->x + (b->x - a->x) * t, a->y + (b->y - a->y) * t, a->z + (b->z - a->z) * t};
}

void vec_set_len(const vec3* v, vec3* out, f32 len) {
    // (0, 3, 4) set to length 10 is scaled by 10 / 5 = 2; a negative len reverses the direction.
    vec_scale(v, out, math_div_sqrt(len, vec3_dot(*v, *v)));
}

f32 vec_normalize_len(vec3* v) {
    f32 len = std::sqrt(vec3_dot(*v, *v));
    vec_scale(v, v, math_div(1.0f, len));
    return len;
}

void vec_sub(const vec3* a, const vec3* b, vec3* out) {
    *out = vec3{a->x - b->x, a->y - b->y, a->z - b->z};
}

void vec_add(const vec3* a, const vec3* b, vec3* out) {
    *out = vec3{a->x + b->x, a->y + b->y, a->z + b->z};
}

void vec_scale(const vec3* v, vec3* out, f32 s) {
    *out = vec3{v->x * s, v->y * s, v->z * s};
}
