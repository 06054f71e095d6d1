/*
 * Solves for a fraction t along a segment or a motion to find where a point projects, where a
 * circle is crossed, how far a point lies away, or when two moving spheres touch. The functions
 * share no state, and the xz ones ignore height.
 */
#include "ball/plane_geom.h"

#include "core/math/math_float.h"

#include <cmath>

namespace {

bool tiny(f32 dx, f32 dz) {
    return std::fabs(dx) < MATH_EPSILON && std::fabs(dz) < MATH_EPSILON;
}

} // namespace

// Leaves out->y untouched, and writes nothing when the projection falls beyond either end.
bool seg_xz_project(const vec3* p, const vec3* a, const vec3* b, vec3* out) {
    f32 dx = b->x - a->x, dz = b->z - a->z;
    if (tiny(dx, dz)) return false;
    f32 t = ((p->x - a->x) * dx + (p->z - a->z) * dz) / (dx * dx + dz * dz);
    if (t < 0.0f || t > 1.0f) return false;
    out->x = a->x + t * dx;
    out->z = a->z + t * dz;
    return true;
}

bool seg_xz_circle_cross(const vec3* a, const vec3* b, const vec3* c, vec3* out, s32 mode,
                         f32* fraction, f32 radius) {
    f32 dx = b->x - a->x, dz = b->z - a->z;
    if (tiny(dx, dz)) return false;
    f32 ex = a->x - c->x, ez = a->z - c->z;
    f32 qa = dx * dx + dz * dz;
    f32 qb = dx * ex + dz * ez;
    f32 qc = ex * ex + ez * ez - radius * radius;
    // The quadratic is written with half its linear term, so no factors of 4 or 2 appear. From x 0
    // to 10 with radius 2 around x 5: qa 100, qb -50, qc 21, disc 400, giving t1 0.7 and t2 0.3.
    f32 disc = qb * qb - qa * qc;
    if (disc < 0.0f) return false;
    f32 root = std::sqrt(disc);
    f32 t1 = (-qb + root) / qa, t2 = (-qb - root) / qa;
    bool in1 = t1 >= 0.0f && t1 <= 1.0f, in2 = t2 >= 0.0f && t2 <= 1.0f;
    f32 t;
    if (in1 && in2) {
        t = t1 < t2 ? t1 : t2;
    } else if (in1 || in2) {
        // With neither crossing on the segment, mode 0 takes the nearer one on the extended line
        // and mode 1 the farther; any other mode fails.
        t = t1 > 0.0f && t1 <= 1.0f ? t1 : t2;
    } else if (mode == 0) {
        t = t2;
    } else if (mode == 1) {
        t = t1;
    } else {
        return false;
    }
    *out = vec3{a->x + t * dx, 0.0f, a->z + t * dz};
    *fraction = std::fabs(dx) <= std::fabs(dz) ? (out->z - a->z) / dz : (out->x - a->x) / dx;
    return true;
}

f32 seg2d_point_dist_sq(f32 ax, f32 ay, f32 bx, f32 by, f32 px, f32 py) {
    f32 dx = bx - ax, dy = by - ay;
    f32 len = dx * dx + dy * dy;
    // A zero-length segment gives the distance to a.
    f32 t = len > 0.0f ? ((px - ax) * dx + (py - ay) * dy) / len : 0.0f;
    t = t < 0.0f ? 0.0f : t > 1.0f ? 1.0f : t;
    f32 x = ax + t * dx - px, y = ay + t * dy - py;
    return x * x + y * y;
}

f32 seg2d_point_dist(f32 ax, f32 ay, f32 bx, f32 by, f32 px, f32 py) {
    return std::sqrt(seg2d_point_dist_sq(ax, ay, bx, by, px, py));
}

bool sphere_sweep_contact(const vec3* a0, const vec3* a1, const vec3* b0, const vec3* b1, f32* time,
                          f32 radius_a, f32 radius_b) {
    // Works in b's frame: d0 is the starting offset and v its change over the step.
    vec3 d0{a0->x - b0->x, a0->y - b0->y, a0->z - b0->z};
    vec3 v{a1->x - b1->x - d0.x, a1->y - b1->y - d0.y, a1->z - b1->z - d0.z};
    f32 r = radius_a + radius_b;
    *time = 100.0f;
    f32 vv = v.x * v.x + v.y * v.y + v.z * v.z;
    f32 dv = d0.x * v.x + d0.y * v.y + d0.z * v.z;
    f32 dd = d0.x * d0.x + d0.y * d0.y + d0.z * d0.z;
    if (vv < MATH_EPSILON) return false;
    f32 disc = dv * dv - vv * (dd - r * r);
    if (disc < 0.0f) return false;
    if (dd <= r * r) {
        *time = 0.0f;
        return true;
    }
    vec3 d1{d0.x + v.x, d0.y + v.y, d0.z + v.z};
    f32 closest = -dv / vv;
    // An end offset within r means contact happened during the step, wherever the closest approach
    // lies.
    if (d1.x * d1.x + d1.y * d1.y + d1.z * d1.z > r * r && (closest < 0.0f || closest > 1.0f)) {
        return false;
    }
    *time = -(dv + std::sqrt(disc)) / vv;
    return true;
}
