/*
 * Builds, combines and reads back rotations held as quaternions. The file-local helpers work on
 * values, and the public functions wrap them, adding tests for lengths too small to divide by,
 * most of which answer with the identity. Products and blends are computed whole before the result
 * is stored, so out may be one of the inputs. quat_from_mtx_a reads the shared matrix A, and
 * quat_from_roll also writes the maths library's scratch vector.
 */
#include "core/math/math_quat.h"

#include "core/math/math_angle.h"
#include "core/math/math_float.h"
#include "core/math/math_mtx.h"
#include "core/math/math_vec.h"

#include <cmath>

namespace {

constexpr f32 PI = 3.1415927f;
constexpr f32 HALF_PI = 1.5707964f;
constexpr quat IDENTITY{0.0f, 0.0f, 0.0f, 1.0f};

quat hamilton(const quat& p, const quat& q) {
    return quat{p.w * q.x + p.x * q.w + p.y * q.z - p.z * q.y,
                p.w * q.y - p.x * q.z + p.y * q.w + p.z * q.x,
                p.w * q.z + p.x * q.y - p.y * q.x + p.z * q.w,
                p.w * q.w - p.x * q.x - p.y * q.y - p.z * q.z};
}

f32 norm2(const quat& q) {
    return q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
}

quat scaled(const quat& q, f32 k) {
    return quat{q.x * k, q.y * k, q.z * k, q.w * k};
}

quat normalised(const quat& q) {
    return scaled(q, math_rsqrt(norm2(q)));
}

vec3 normalised3(const vec3& v) {
    f32 k = math_rsqrt(vec3_dot(v, v));
    return vec3{v.x * k, v.y * k, v.z * k};
}

// The rotation's own sine series: v is brought into [-pi/2, pi/2] by whole
// half turns n, and the result flips sign for odd n.
f32 series_sin(f32 v) {
    // Adding 0x4000 before the shift rounds to the nearest half turn (0x8000 units). For v = 3
    // that is 31291 units, so n = 1, x = -0.14159 and the series gives -0.14112; odd n flips it to
    // 0.14112.
    s32 n = (math_trunc_s32(v * ANG_UNITS_PER_RADIAN) + 0x4000) >> 15;
    f32 x = v - static_cast<f32>(n) * PI;
    f32 x2 = x * x;
    f32 x3 = x2 * x;
    f32 x5 = x3 * x2;
    f32 x7 = x5 * x2;
    f32 x9 = x7 * x2;
    f32 s = x - 0.16666657f * x3 + 0.0083330255f * x5 - 0.00019807414f * x7 + 0.0000026018870f * x9;
    return (n & 1) ? -s : s;
}

// acos of a w that rounding may have pushed just past 1.
f32 clamped_acos(f32 w) {
    // Outside -1 to 1 acos would return NaN.
    if (w > 1.0f) w = 1.0f;
    if (w < -1.0f) w = -1.0f;
    return static_cast<f32>(std::acos(static_cast<f64>(w)));
}

} // namespace

void quat_mul(quat* out, const quat* a, const quat* b) {
    *out = normalised(hamilton(*a, *b));
}

void quat_normalize(quat* q) {
    f32 n = norm2(*q);
    if (n == 0.0f) return;
    *q = scaled(*q, math_rsqrt(n));
}

void quat_normalize_fast(quat* q) {
    *q = normalised(*q);
}

void quat_inverse(quat* q) {
    f32 n = norm2(*q);
    if (n < MATH_EPSILON) {
        *q = IDENTITY;
        return;
    }
    *q = quat{math_div(-q->x, n), math_div(-q->y, n), math_div(-q->z, n), math_div(q->w, n)};
}

void quat_from_mtx_a(quat* out) {
    const mtx& m = mtx_a;
    f32 tr = m[0][0] + m[1][1] + m[2][2];
    // For a rotation the trace is 4ww - 1, so a positive one means |w| is above 0.5 and s = 2|w|
    // is a good divisor. Each difference below is 4w times a component, and f takes the 4w out.
    if (tr > 0.0f) {
        f32 s = std::sqrt(tr + 1.0f);
        f32 f = math_div(0.5f, s);
        *out = quat{(m[1][2] - m[2][1]) * f, (m[2][0] - m[0][2]) * f, (m[0][1] - m[1][0]) * f,
                    s / 2.0f};
        return;
    }
    // Here w may be near zero, so the largest diagonal element picks the largest of x, y and z to
    // divide by. k is four times its square: a half turn about y has diagonal (-1, 1, -1), giving
    // k = 4 and y = 1.
    int axis;
    if (m[0][0] < m[1][1])
        axis = m[1][1] < m[2][2] ? 2 : 1;
    else
        axis = m[0][0] < m[2][2] ? 2 : 0;
    f32 k;
    if (axis == 0)
        k = 1.0f + m[0][0] - m[1][1] - m[2][2];
    else if (axis == 1)
        k = 1.0f + m[1][1] - m[0][0] - m[2][2];
    else
        k = 1.0f + m[2][2] - m[0][0] - m[1][1];
    if (k == 0.0f) {
        *out = IDENTITY;
        return;
    }
    f32 s = std::sqrt(k);
    f32 f = math_div(0.5f, s);
    if (axis == 0)
        *out = quat{s / 2.0f, (m[0][1] + m[1][0]) * f, (m[0][2] + m[2][0]) * f,
                    (m[1][2] - m[2][1]) * f};
    else if (axis == 1)
        *out = quat{(m[1][0] + m[0][1]) * f, s / 2.0f, (m[1][2] + m[2][1]) * f,
                    (m[2][0] - m[0][2]) * f};
    else
        *out = quat{(m[2][0] + m[0][2]) * f, (m[2][1] + m[1][2]) * f, s / 2.0f,
                    (m[0][1] - m[1][0]) * f};
}

void quat_from_axis_angle(quat* out, const vec3* axis, s16 angle) {
    f32 len2 = vec3_dot(*axis, *axis);
    if (len2 < MATH_EPSILON) {
        *out = IDENTITY;
        return;
    }
    f32 s, c;
    // A quaternion holds the half angle. Dividing the sine by the axis length spares a separate
    // normalise: angle 0x4000 about (0, 2, 0) gives s = 0.7071, k = 0.35355 and y = 0.7071.
    ang_sin_cos(static_cast<s16>(angle >> 1), &s, &c);
    f32 k = math_div_sqrt(s, len2);
    *out = quat{axis->x * k, axis->y * k, axis->z * k, c};
}

void quat_from_axis_rad(quat* out, const vec3* axis, f32 radians) {
    f32 len2 = vec3_dot(*axis, *axis);
    f32 h = radians * 0.5f;
    // Positive zero takes this exit; -0.0 goes on through the series.
    if (len2 < MATH_EPSILON || (h == 0.0f && !std::signbit(h))) {
        *out = IDENTITY;
        return;
    }
    f32 k = math_div_sqrt(series_sin(h), len2);
    *out = quat{axis->x * k, axis->y * k, axis->z * k, series_sin(h + HALF_PI)};
}

f32 quat_to_axis_angle(const quat* q, vec3* axis) {
    *axis = normalised3(vec3{q->x, q->y, q->z});
    // The result runs from 0 to two pi and is not reduced to the shorter way: w = -0.5 gives about
    // 4.19.
    return 2.0f * clamped_acos(q->w);
}

void quat_from_two_dirs(quat* out, const vec3* a, const vec3* b) {
    f32 d = vec3_dot(*a, *b);
    // Near parallel or opposite, the cross product is too short to give a reliable axis.
    if (std::fabs(d) >= 0.99999f) {
        if (d > 0.0f) {
            *out = IDENTITY;
            return;
        }
        vec3 perp{0.0f, a->z, -a->y}; // a x (1, 0, 0)
        // The first choice vanishes when a lies along x, so another axis is crossed instead.
        if (std::sqrt(vec3_dot(perp, perp)) < 0.000001f)
            perp = vec3{-a->z, 0.0f, a->x}; // a x (0, 1, 0)
        vec3 u = normalised3(perp);
        *out = quat{u.x, u.y, u.z, 0.0f};
        return;
    }
    vec3 u = normalised3(vec3_cross(*a, *b));
    // Half-angle formulas on the cosine d; the test above keeps both roots real for unit inputs.
    // At d = 0, s and w are both 0.7071, a quarter turn.
    f32 s = std::sqrt(0.5f - 0.5f * d);
    *out = quat{u.x * s, u.y * s, u.z * s, std::sqrt(0.5f + 0.5f * d)};
}

void quat_nlerp(quat* out, const quat* a, const quat* b, f32 t) {
    quat p = *a, q = *b;
    f32 d = p.x * q.x + p.y * q.y + p.z * q.z + p.w * q.w;
    // q and -q are the same rotation; flipping the sign keeps the blend on the shorter way.
    if (!(d > 0.0f)) q = quat{-q.x, -q.y, -q.z, -q.w};
    quat r{p.x + (q.x - p.x) * t, p.y + (q.y - p.y) * t, p.z + (q.z - p.z) * t,
           p.w + (q.w - p.w) * t};
    f32 n = norm2(r);
    *out = n == 0.0f ? r : scaled(r, math_rsqrt(n));
}

void quat_from_roll(quat* out, const vec3* d, const vec3* n, f32 r) {
    vec3 axis = normalised3(vec3_cross(*d, *n));
    mtx_lib.scratch = vec4{axis.x, axis.y, axis.z, 0.0f};
    f32 len = std::sqrt(vec3_dot(*d, *d));
    // Holding the distance just under half the circumference keeps the angle below half a turn, so
    // it fits s16. With r = 2 and a distance of 1 the angle is -5215 units, half a radian; the
    // minus makes the ball roll forward about d x n.
    f32 limit = PI * r - MATH_EPSILON;
    f32 m = len < limit ? len : limit;
    s16 angle = static_cast<s16>(math_trunc_s32(math_div(-ANG_UNITS_PER_RADIAN * m, r)));
    quat_from_axis_angle(out, &axis, angle);
}

void quat_point_velocity(const quat* q, vec3* out, const vec3* r, f32 s) {
    vec3 u = normalised3(vec3{q->x, q->y, q->z});
    if (std::fabs(vec3_dot(u, *r)) >= 0.99999988f) {
        *out = vec3{0.0f, 0.0f, 0.0f};
        return;
    }
    vec3 c = vec3_cross(u, *r);
    f32 k = 2.0f * clamped_acos(q->w);
    *out = vec3{c.x * k * s, c.y * k * s, c.z * k * s};
}

void quat_mul_conj_scaled(quat* out, const quat* a, const quat* b) {
    quat c{-b->x, -b->y, -b->z, b->w};
    quat v = normalised(hamilton(c, c));
    // For unit b, v.w is the cosine of b's full turn, so a quarter turn would divide by zero.
    // Otherwise the result is generally not unit length: a 60 degree b doubles it.
    if (std::fabs(v.w) < MATH_EPSILON) {
        *out = IDENTITY;
        return;
    }
    *out = scaled(normalised(hamilton(*a, c)), math_div(1.0f, v.w));
}
