/*
 * Answers small geometric questions for the stage collision and edits flag words inside model
 * data. The sphere tests all come down to one quadratic in the offset between the two spheres,
 * solved by moving_spheres; the callers differ in argument form and in whether they use the time
 * of contact. A jamabar loads its placement into matrix A, carries the contact record into that
 * frame, runs its four panels on the record in turn and carries it back, so matrix A is
 * overwritten. The mesh functions share one walker and change the object in place.
 */
#include "stage/coli_geom.h"

#include "core/math/math_mtx.h"
#include "stage/stage_coli_impl.h"

#include <cstring>

using namespace coli_detail;

namespace {

// The shared truth table of the moving-sphere tests. d0 is the offset of
// sphere 1 from sphere 2 at the start, dd how that offset changes over the
// step. On contact *t is the fraction of the step at first touch.
bool moving_spheres(const vec3& d0, const vec3& dd, f32 r1, f32 r2, f32* t) {
    // The squared gap at time t is a*t*t + 2*b*t + c, with b half the usual middle term, so the
    // discriminant needs no factor 4. With d0.x = 5, dd.x = -10 and radii summing to 1: a = 100, b
    // = -50, c = 24, disc = 100 and t = (50 - 10) / 100 = 0.4, where the offset is 1.
    f32 a = vec3_dot(dd, dd), b = vec3_dot(d0, dd), c = vec3_dot(d0, d0) - (r1 + r2) * (r1 + r2);
    *t = 0.0f;
    // Without relative motion the spheres touch throughout or not at all.
    if (a == 0.0f) return c <= 0.0f;
    f32 disc = b * b - a * c;
    if (disc < 0.0f) return false;
    if (c <= 0.0f) return true;
    // The sum is the gap's value at t = 1. Apart at both ends, the spheres can only have touched
    // between if the closest approach, at t = -b / a, lies strictly inside the step.
    if (c + 2.0f * b + a > 0.0f && (b >= 0.0f || -b >= a)) return false;
    *t = -(b + std::sqrt(std::fmax(disc, 0.0f))) / a;
    return true;
}

vec3 offset_change(const vec3& p0, const vec3& p1, const vec3& q0, const vec3& q1) {
    return vec3_sub(vec3_sub(p1, q1), vec3_sub(p0, q0));
}

} // namespace

bool coli_moving_sphere_test(const vec3* p0, const vec3* p1, const vec3* q0, const vec3* q1, f32 r1,
                             f32 r2) {
    f32 t;
    return moving_spheres(vec3_sub(*p0, *q0), offset_change(*p0, *p1, *q0, *q1), r1, r2, &t);
}

bool coli_sphere_sweep_test(const vec4* p0, const vec4* p1, const vec4* q0, const vec4* q1, f32 r1,
                            f32 r2) {
    f32 t;
    vec3 a0 = v3(*p0), a1 = v3(*p1), b0 = v3(*q0), b1 = v3(*q1);
    return moving_spheres(vec3_sub(a0, b0), offset_change(a0, a1, b0, b1), r1, r2, &t);
}

bool coli_moving_sphere_contact(const vec3* p0, vec3* p1, const vec3* q0, vec3* q1, f32 r1,
                                f32 r2) {
    f32 t;
    // On a miss p1 and q1 keep their full step.
    if (!moving_spheres(vec3_sub(*p0, *q0), offset_change(*p0, *p1, *q0, *q1), r1, r2, &t)) {
        return false;
    }
    *p1 = vec3_add(*p0, vec3_scale(vec3_sub(*p1, *p0), t));
    *q1 = vec3_add(*q0, vec3_scale(vec3_sub(*q1, *q0), t));
    return true;
}

bool coli_segment_test(const vec3* start, const vec3* end, const vec3* point, f32 path_radius,
                       f32 point_radius) {
    // Passing point as both start and end gives the second sphere no motion of its own.
    return coli_moving_sphere_test(start, end, point, point, path_radius, point_radius);
}

void coli_pair_bounce(const vec3* n, vec3* w1, vec3* w2, f32 m1, f32 m2) {
    // The mass factor equals m2 / (m1 + m2). With m1 = 1, m2 = 3 and speeds 4 and 0 along n, j =
    // -6: w1 ends at -2 and w2 at 2, so momentum stays 4. Motion across n is untouched.
    f32 j = 2.0f * (vec3_dot(*n, *w2) - vec3_dot(*n, *w1)) * math_div(m1 * m2, m1 * m2 + m1 * m1);
    *w1 = vec3_add(*w1, vec3_scale(*n, j));
    *w2 = vec3_sub(*w2, vec3_scale(*n, math_div(m1, m2) * j));
}

bool stage_coli_ray_rect(const vec3* p, const vec3* q, const coli_rect* rect) {
    mtx frame;
    frame_zyx(frame, v3(rect->centre), rect->rot);
    vec3 lp = to_local(frame, *p), lq = to_local(frame, *q);
    if ((lp.z < 0.0f && lq.z < 0.0f) || (lp.z > 0.0f && lq.z > 0.0f)) return false;
    f32 x = lq.x, y = lq.y;
    if (lp.z - lq.z > COLI_EPSILON) {
        // k is the fraction of the way back from q to p at which the segment meets the plane:
        // local z of 3 and -1 give k = 0.25.
        f32 k = -lq.z / (lp.z - lq.z);
        x = lq.x + (lp.x - lq.x) * k;
        y = lq.y + (lp.y - lq.y) * k;
    }
    f32 hw = rect->width * 0.5f, hh = rect->height * 0.5f;
    return -hw <= x && x <= hw && -hh <= y && y <= hh;
}

void coli_rec_to_local(const ball_contact* in, ball_contact* out) {
    // The inputs are copied first because in and out may be the same record, as in
    // coli_ball_jamabar. Velocity is turned but not shifted, being a direction.
    vec3 pos = in->pos, prev = in->prev_pos, vel = in->vel;
    mtx_a_rigid_inv_tf_point(&pos, &out->pos);
    mtx_a_rigid_inv_tf_point(&prev, &out->prev_pos);
    mtx_a_rigid_inv_tf_vec(&vel, &out->vel);
}

void coli_rec_to_world(const ball_contact* in, ball_contact* out) {
    vec3 pos = in->pos, prev = in->prev_pos, vel = in->vel;
    mtx_a_tf_point(&pos, &out->pos);
    mtx_a_tf_point(&prev, &out->prev_pos);
    mtx_a_tf_vec(&vel, &out->vel);
}

void coli_ball_panel(ball_contact* rec, const coli_panel* panel) {
    f32 r = rec->radius;
    vec3 c = v3(panel->centre), n = v3(panel->normal);
    // One-sided: a ball whose centre was behind the plane last tick is ignored, while one that has
    // since passed through is still handled.
    if (vec3_dot(vec3_sub(rec->prev_pos, c), n) < 0.0f) return;
    if (vec3_dot(vec3_sub(rec->pos, c), n) > r) return;
    mtx frame;
    // Turning about y and then x brings the frame's z axis onto the normal, which leaves width
    // along x and height along y.
    frame_translate(frame, c);
    turn_y(frame, ang_atan2(n.x, n.z));
    turn_x(frame, s16(-ang_atan2(n.y, std::sqrt(n.x * n.x + n.z * n.z))));
    vec3 l = to_local(frame, rec->pos);
    f32 hw = panel->width * 0.5f, hh = panel->height * 0.5f;
    if (l.x < -hw - r || l.x > hw + r || l.y < -hh - r || l.y > hh + r) return;
    // Beyond a side: the edge line there, pushing away from it.
    auto edge = [&](const vec3& d, const vec3& degenerate, const vec3& at) {
        f32 s = len2(d);
        if (s > r * r) return;
        vec3 dir = s <= COLI_EPSILON ? degenerate : vec3_scale(d, 1.0f / std::sqrt(s));
        coli_contact k = {};
        // The point is the middle of the side, not the spot nearest the ball. The normal has no
        // part along the side, so both points give the same contact plane.
        put(k.point, from_local(frame, at));
        put(k.normal, from_local_dir(frame, dir));
        coli_ball_contact_response(rec, &k);
    };
    // The x sides are asked first, so a ball beyond a corner meets only the x side's line.
    if (l.x < -hw) {
        edge(vec3{l.x + hw, 0.0f, l.z}, vec3{-1.0f, 0.0f, 0.0f}, vec3{-hw, 0.0f, 0.0f});
    } else if (l.x > hw) {
        edge(vec3{l.x - hw, 0.0f, l.z}, vec3{1.0f, 0.0f, 0.0f}, vec3{hw, 0.0f, 0.0f});
    } else if (l.y < -hh) {
        edge(vec3{0.0f, l.y + hh, l.z}, vec3{0.0f, -1.0f, 0.0f}, vec3{0.0f, -hh, 0.0f});
    } else if (l.y > hh) {
        edge(vec3{0.0f, l.y - hh, l.z}, vec3{0.0f, 1.0f, 0.0f}, vec3{0.0f, hh, 0.0f});
    } else {
        coli_contact k = {};
        put(k.point, c);
        put(k.normal, n);
        k.surface = panel->surface;
        coli_ball_contact_response(rec, &k);
    }
}

const coli_panel jamabar_panels[4] = {
    {{0.0f, 0.5f, 1.75f}, 0, {0.0f, 0.0f, 1.0f}, 1.0f, 1.0f},
    {{-0.5f, 0.5f, 0.0f}, 0, {-1.0f, 0.0f, 0.0f}, 3.5f, 1.0f},
    {{0.0f, 0.5f, -1.75f}, 0, {0.0f, 0.0f, -1.0f}, 1.0f, 1.0f},
    {{0.5f, 0.5f, 0.0f}, 0, {1.0f, 0.0f, 0.0f}, 3.5f, 1.0f},
};

void coli_ball_jamabar(ball_contact* rec, const vec3* position, const s16 rot[3], vec3* offset,
                       vec3* offset_speed) {
    mtx_a_from_translate_v(position);
    mtx_a_rotate_x(rot[0]);
    mtx_a_rotate_y(rot[1]);
    mtx_a_rotate_z(rot[2]);
    mtx bar;
    // A copy of the placement, so that the way back uses the same matrix whatever the panel
    // responses leave in A.
    mtx_a_to_mtx(&bar);
    coli_rec_to_local(rec, rec);
    f32 z0 = rec->pos.z;
    for (const coli_panel& p : jamabar_panels)
        coli_ball_panel(rec, &p);
    f32 push = 0.75f * (rec->pos.z - z0);
    offset->z -= push;
    rec->pos.z += push;
    f32 s = offset_speed->z;
    // Only a bar moving the way the ball was pushed, towards the ball, hands over speed: at s =
    // 0.2 it keeps 0.1 and the ball gains 0.25.
    if (s * push > 0.0f) {
        f32 half = s / 2.0f;
        offset_speed->z = half;
        rec->vel.z += 2.5f * (s - half);
    }
    mtx_a_from_mtx(&bar);
    coli_rec_to_world(rec, rec);
}

namespace {

// NL meshes follow the object's 24-byte head: an 80-byte header (word 0
// the mesh flags, 1 the attributes, 2 the texture flags, +76 the size of
// the data behind it) and the data; a mesh whose word 0 is 0 ends them.
void mesh_walk(void* object, u32 word, u32 and_mask, u32 or_bits) {
    u8* mesh = static_cast<u8*>(object) + 24;
    for (;;) {
        u32 head, value, size;
        std::memcpy(&head, mesh, 4);
        // The end test reads word 0 before the edit. Masks that clear word 0 entirely would make
        // later walks stop at that mesh.
        if (head == 0) return;
        std::memcpy(&value, mesh + 4 * word, 4);
        value = (value & and_mask) | or_bits;
        std::memcpy(mesh + 4 * word, &value, 4);
        std::memcpy(&size, mesh + 76, 4);
        mesh += 80 + size;
    }
}

} // namespace

void model_mesh_flags_and_or(void* object, u32 and_mask, u32 or_bits) {
    mesh_walk(object, 0, and_mask, or_bits);
}
void model_mesh_attr_and_or(void* object, u32 and_mask, u32 or_bits) {
    mesh_walk(object, 1, and_mask, or_bits);
}
void model_mesh_texflags_and_or(void* object, u32 and_mask, u32 or_bits) {
    mesh_walk(object, 2, and_mask, or_bits);
}
