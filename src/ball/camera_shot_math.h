// Small vector and random helpers the goal, replay, overview and scripted
// cameras share.
#pragma once
#include "core/math/math_mtx.h"
#include "core/math/math_types.h"
#include "core/math/math_vec.h"
#include "core/os/game_rand.h"

#include <cmath>

namespace camshot {

// A random number in [0, 1).
inline f32 rnd() {
    return f32(game_rand()) / 2147483648.0f;
}

inline f32 smoothstep(f32 x) {
    return (3.0f - 2.0f * x) * x * x;
}

inline f32 dist(const vec3& a, const vec3& b) {
    return vec3_len(vec3_sub(a, b));
}
// v at length l; a zero vector stays zero.
inline vec3 with_len(const vec3& v, f32 l) {
    const f32 n = vec3_len(v);
    return n > 0.0f ? vec3_scale(v, l / n) : vec3{0.0f, 0.0f, 0.0f};
}
// a + (b - a) x k.
inline vec3 toward(const vec3& a, const vec3& b, f32 k) {
    return {a.x + (b.x - a.x) * k, a.y + (b.y - a.y) * k, a.z + (b.z - a.z) * k};
}

inline vec3 through(const mtx& m, const vec3& p) {
    mtx_a_from_mtx(&m);
    vec3 out;
    mtx_a_tf_point(&p, &out);
    return out;
}

} // namespace camshot
