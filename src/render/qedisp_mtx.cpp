// Projection and view matrices, element [row][column]: the projections are
// the graphics library's (column vectors), the view matrix maps rows.
#include "core/math/math_float.h"
#include "core/math/math_vec.h"
#include "render/qedisp.h"

#include <cmath>
#include <cstring>

namespace {

constexpr f32 HALF_DEGREE = 0.008726646f; // radians in half a degree

// The projections write only their non-zero elements, so each calls this first.
void clear(mtx* m) {
    std::memset(m, 0, sizeof *m);
}

// A zero vector comes back unchanged, avoiding a division by zero.
vec3 normalized(vec3 v) {
    f32 len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (len == 0.0f) return v;
    return {v.x / len, v.y / len, v.z / len};
}

} // namespace

void mtx_perspective(mtx* m, f32 fovy, f32 aspect, f32 n, f32 f) {
    f32 angle = fovy * HALF_DEGREE;
    // Cotangent of half the field of view: a fovy of 90 gives an angle of about 0.785 and c of
    // about 1.
    f32 c = std::cos(angle) / std::sin(angle);
    clear(m);
    (*m)[0][0] = c / aspect;
    (*m)[1][1] = c;
    (*m)[2][2] = f / (f - n);
    (*m)[2][3] = -n * f / (f - n);
    (*m)[3][2] = 1.0f;
}

void mtx_frustum(mtx* m, f32 t, f32 b, f32 l, f32 r, f32 n, f32 f) {
    clear(m);
    (*m)[0][0] = 2.0f * n / (r - l);
    (*m)[0][2] = -(r + l) / (r - l);
    (*m)[1][1] = 2.0f * n / (t - b);
    (*m)[1][2] = -(t + b) / (t - b);
    (*m)[2][2] = (f + n) / (f - n);
    (*m)[2][3] = -2.0f * f * n / (f - n);
    (*m)[3][2] = -1.0f;
}

// The bottom row ends as 0, 0, 0, 1, so w stays 1 and size does not change with distance.
void mtx_ortho(mtx* m, f32 t, f32 b, f32 l, f32 r, f32 n, f32 f) {
    clear(m);
    (*m)[0][0] = 2.0f / (r - l);
    (*m)[0][3] = -(r + l) / (r - l);
    (*m)[1][1] = 2.0f / (t - b);
    (*m)[1][3] = (t + b) / (t - b);
    (*m)[2][2] = 1.0f / (f - n);
    (*m)[2][3] = -n / (f - n);
    (*m)[3][3] = 1.0f;
}

void mtx_look_at(mtx* m, const vec3* eye, const vec3* up, const vec3* target) {
    vec3 z = normalized({eye->x - target->x, eye->y - target->y, eye->z - target->z});
    vec3 x = normalized(vec3_cross(*up, z));
    // Already of unit length, as z and x are unit and perpendicular. An up parallel to z would
    // leave x and y without a direction.
    vec3 y = vec3_cross(z, x);
    const vec3 rows[3] = {x, y, z};
    // The last column moves the eye to the origin: each row's product with it cancels.
    for (int r = 0; r < 3; ++r) {
        (*m)[r][0] = rows[r].x;
        (*m)[r][1] = rows[r].y;
        (*m)[r][2] = rows[r].z;
        (*m)[r][3] = -vec3_dot(rows[r], *eye);
    }
    (*m)[3][0] = (*m)[3][1] = (*m)[3][2] = 0.0f;
    (*m)[3][3] = 1.0f;
}

void mtx_from_quat(mtx* m, const quat* q) {
    f32 x = q->x, y = q->y, z = q->z, w = q->w;
    // Dividing by the squared length allows a q of any length but zero: (0, 0, 1, 1) gives s = 1,
    // [0][0] = 0, [0][1] = -1 and [1][0] = 1, a quarter turn about z.
    f32 s = 2.0f / (x * x + y * y + z * z + w * w);
    (*m)[0][0] = 1.0f - s * (y * y + z * z);
    (*m)[0][1] = s * (x * y - w * z);
    (*m)[0][2] = s * (x * z + w * y);
    (*m)[1][0] = s * (x * y + w * z);
    (*m)[1][1] = 1.0f - s * (x * x + z * z);
    (*m)[1][2] = s * (y * z - w * x);
    (*m)[2][0] = s * (x * z - w * y);
    (*m)[2][1] = s * (y * z + w * x);
    (*m)[2][2] = 1.0f - s * (x * x + y * y);
    (*m)[0][3] = (*m)[1][3] = (*m)[2][3] = 0.0f;
}

// The two must not overlap, as memcpy requires.
u8* rgba_copy(u8* dst, const u8* src) {
    std::memcpy(dst, src, 4);
    return dst;
}
