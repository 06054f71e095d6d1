// Four-lane rows for the maths library's own code. Lane-wise IEEE arithmetic,
// so results are the same bits as the scalar formulas, only faster.
#pragma once
#include "core/math/math_types.h"

#include <cstring>

typedef f32 row4 __attribute__((vector_size(16)));

inline row4 row_load(const f32* p) {
    row4 r;
    std::memcpy(&r, p, sizeof r);
    return r;
}
inline void row_store(f32* p, row4 r) {
    std::memcpy(p, &r, sizeof r);
}
inline row4 row_splat(f32 v) {
    return row4{v, v, v, v};
}
inline row4 row_of(const vec4& v) {
    return row4{v.x, v.y, v.z, v.w};
}
inline vec4 vec4_of(row4 r) {
    return vec4{r[0], r[1], r[2], r[3]};
}

// One summation order everywhere, translation first, so that a transform
// reached by two roads (translate then apply, or multiply) gives the same bits.
inline row4 row_affine(row4 t, row4 r0, row4 r1, row4 r2, f32 x, f32 y, f32 z) {
    return t + row_splat(x) * r0 + row_splat(y) * r1 + row_splat(z) * r2;
}
inline row4 row_linear(row4 r0, row4 r1, row4 r2, f32 x, f32 y, f32 z) {
    return row_splat(x) * r0 + row_splat(y) * r1 + row_splat(z) * r2;
}
