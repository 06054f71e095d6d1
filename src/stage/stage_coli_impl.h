// Inside the stage collision: vector helpers, frames, and the triangle
// tests and contact response written once for both record forms (the
// caller's ball_contact and the aligned working copy coli_ball_q).
#pragma once
#include "core/math/math_angle.h"
#include "core/math/math_float.h"
#include "core/math/math_mtx_ops.h"
#include "core/math/math_vec.h"
#include "stage/coli_frames.h"
#include "stage/stage_coli.h"
#include "stage/stcoli.h"

#include <cmath>

namespace coli_detail {

inline vec3 v3(const f32* p) {
    return vec3{p[0], p[1], p[2]};
}
inline vec3 v3(const vec3& v) {
    return v;
}
inline vec3 v3(const vec4& v) {
    return vec3{v.x, v.y, v.z};
}
inline vec4 v4(const vec3& v) {
    return vec4{v.x, v.y, v.z, 0.0f};
}
inline void put(vec3& d, const vec3& s) {
    d = s;
}
inline void put(vec4& d, const vec3& s) {
    d.x = s.x;
    d.y = s.y;
    d.z = s.z;
}
inline void put(f32* d, const vec3& s) {
    d[0] = s.x;
    d[1] = s.y;
    d[2] = s.z;
}
inline f32 len2(const vec3& a) {
    return vec3_dot(a, a);
}

// Frames: a point into a rigid frame and back out; directions by rotation.
inline vec3 to_local(const mtx& m, const vec3& p) {
    return mtxop_rigid_inv_point(m, p.x, p.y, p.z);
}
inline vec3 to_local_dir(const mtx& m, const vec3& d) {
    return mtxop_rigid_inv_vec(m, d.x, d.y, d.z);
}
inline vec3 from_local(const mtx& m, const vec3& p) {
    row4 r = mtxop_tf_point(m, p.x, p.y, p.z);
    return vec3{r[0], r[1], r[2]};
}
inline vec3 from_local_dir(const mtx& m, const vec3& d) {
    row4 r = mtxop_tf_vec(m, d.x, d.y, d.z);
    return vec3{r[0], r[1], r[2]};
}

inline void frame_translate(mtx& m, const vec3& p) {
    mtxop_identity_rot(m);
    mtxop_set_translation(m, p.x, p.y, p.z);
}
// Turns of the frame about its own axes; a zero angle leaves it as it is.
inline void turn_x(mtx& m, s16 a) {
    if (!a) return;
    f32 s, c;
    ang_sin_cos(a, &s, &c);
    mtxop_rotate_x_sc(m, s, c);
}
inline void turn_y(mtx& m, s16 a) {
    if (!a) return;
    f32 s, c;
    ang_sin_cos(a, &s, &c);
    mtxop_rotate_y_sc(m, s, c);
}
inline void turn_z(mtx& m, s16 a) {
    if (!a) return;
    f32 s, c;
    ang_sin_cos(a, &s, &c);
    mtxop_rotate_z_sc(m, s, c);
}
// The frame of the shapes, goals and rectangles: move, then z, y, x.
inline void frame_zyx(mtx& m, const vec3& pos, const s16 rot[3]) {
    frame_translate(m, pos);
    turn_z(m, rot[2]);
    turn_y(m, rot[1]);
    turn_x(m, rot[0]);
}

// The two record forms.
inline ball_contact& params(ball_contact& r) {
    return r;
}
inline ball_contact& params(coli_ball_q& q) {
    return *q.source;
}

// Triangle marks of the running query, cleared when it ends so that no
// later query (another ball's) skips a triangle for a reason of this one.
void mark_new(coli_tri* t);
inline void mark(coli_tri* t) {
    if (!(t->surface & COLI_TRI_MARK)) mark_new(t);
}
// A driver's span of work: its marks on the stage's own triangles are
// logged (log true) and cleared when the outermost span ends; triangles
// built on the stack (shape field, debug triangle) are marked unlogged.
struct mark_scope {
    explicit mark_scope(bool log);
    ~mark_scope();
    mark_scope(const mark_scope&) = delete;
    mark_scope& operator=(const mark_scope&) = delete;
    bool outer;
    bool saved;
};

template <class R> void respond(R& q, const vec3& point, const vec3& n, u16 surface) {
    ball_contact& p = params(q);
    vec3 pos = v3(q.pos);
    f32 r = q.radius;
    f32 d = vec3_dot(vec3_sub(pos, point), n);
    if (!(d <= r)) return;
    if (surface & COLI_SURFACE_FLAG2) q.flags |= COLI_HIT_FLAG2;
    bool first = !(q.flags & COLI_HIT);
    bool record = first;
    put(q.pos, vec3_add(pos, vec3_scale(n, r - d)));
    vec3 vel = v3(q.vel);
    f32 vn = vec3_dot(vel, n);
    if (vn < -COLI_EPSILON && p.restitution > COLI_EPSILON) {
        if (vn < p.impact_speed) {
            p.impact_speed = vn;
            p.impact_group = q.frame_group;
            record = true;
        }
        if (first) vel = vec3_sub(vel, vec3_scale(vec3_sub(vel, vec3_scale(n, vn)), p.friction));
        f32 g5 = COLI_BOUNCE_G * p.gravity;
        if (vn < -g5) {
            vel = vec3_sub(vel, vec3_scale(n, (1.0f + p.restitution) * (vn + g5) - g5));
        } else {
            vel = vec3_sub(vel, vec3_scale(n, vn));
        }
        put(q.vel, vel);
    }
    if (record) {
        put(q.contact_point, point);
        put(q.contact_normal, n);
        p.surface = surface;
    }
    q.flags |= COLI_HIT;
}

// Carries pos, prev_pos and vel from the record's frame group into group g.
template <class R> void change_frame(R& q, s32 g) {
    vec3 p1 = v3(q.pos), q1 = v3(q.prev_pos), u1 = v3(q.vel);
    s32 c = q.frame_group;
    if (c > 0) {
        const coli_group_state& s = coli_group_states[c];
        vec3 pos = p1, prev = q1;
        p1 = from_local(s.current, pos);
        q1 = from_local(s.previous, prev);
        u1 = vec3_add(from_local_dir(s.current, u1),
                 vec3_sub(vec3_sub(p1, q1), from_local_dir(s.current, vec3_sub(pos, prev))));
    }
    if (g > 0) {
        const coli_group_state& s = coli_group_states[g];
        vec3 pos = to_local(s.current, p1);
        vec3 prev = to_local(s.previous, q1);
        u1 = vec3_add(to_local_dir(s.current, u1),
                 vec3_sub(vec3_sub(pos, prev), to_local_dir(s.current, vec3_sub(p1, q1))));
        p1 = pos;
        q1 = prev;
    }
    put(q.pos, p1);
    put(q.prev_pos, q1);
    put(q.vel, u1);
    q.frame_group = g;
}

// The three edge values of a plane-frame point: edge 1 (y), 2 and 3.
inline f32 edge_value(const coli_tri& t, s32 e, const vec3& l) {
    if (e == 0) return l.y;
    if (e == 1) {
        return (l.x - t.v2[0]) * t.edge2_normal[0] + (l.y - t.v2[1]) * t.edge2_normal[1];
    }
    return (l.x - t.v3[0]) * t.edge3_normal[0] + (l.y - t.v3[1]) * t.edge3_normal[1];
}

// How a test marks a triangle it rules out for the rest of the query: in
// the triangle itself, or (the ball query with the stage's tables) in the
// table's marks.
struct tri_marker {
    void operator()(coli_tri* t) const { mark(t); }
};

// Steps shared by the face, edge and vertex tests: the ball must have begun
// the tick on the open side and end it within its radius of the plane.
template <class R, class M> inline bool near_plane(R& q, coli_tri* t, M mk) {
    vec3 v1 = v3(t->v1), n = v3(t->normal);
    if (vec3_dot(vec3_sub(v3(q.prev_pos), v1), n) < 0.0f) {
        mk(t);
        return false;
    }
    if (!(vec3_dot(vec3_sub(v3(q.pos), v1), n) <= q.radius)) {
        mk(t);
        return false;
    }
    return true;
}

// The triangle's plane frame: the stage's cached one when there is one.
struct plane_frame {
    plane_frame(const coli_tri* t, const mtx* cached) : m(cached) {
        if (!m) {
            coli_tri_plane_frame(t, &own);
            m = &own;
        }
    }
    plane_frame(const plane_frame&) = delete;
    plane_frame& operator=(const plane_frame&) = delete;
    const mtx* m;
    mtx own;
};

// The face test once the ball is known to be near the plane.
enum class face_end { none, marked, responded };
template <class R> face_end face_in_plane(R& q, coli_tri* t, const mtx& plane) {
    vec3 lp = to_local(plane, v3(q.prev_pos));
    vec3 lq = to_local(plane, v3(q.pos));
    bool inside = true;
    for (s32 e = 0; e < 3 && inside; ++e)
        inside = !(edge_value(*t, e, lp) < -COLI_EPSILON);
    if (!inside) {
        for (s32 e = 0; e < 3; ++e) {
            f32 now = edge_value(*t, e, lq);
            if (now < -COLI_EPSILON) {
                bool far = edge_value(*t, e, lp) < -q.radius && now < -q.radius;
                return far ? face_end::marked : face_end::none;
            }
        }
    }
    respond(q, v3(t->v1), v3(t->normal), t->surface);
    return face_end::responded;
}

template <class R, class M = tri_marker>
void tri_face(R& q, coli_tri* t, const mtx* cached = nullptr, M mk = {}) {
    if (!near_plane(q, t, mk)) return;
    plane_frame frame(t, cached);
    if (face_in_plane(q, t, *frame.m) == face_end::marked) mk(t);
}

template <class R>
s32 tri_edge(R& q, const mtx& plane, const vec3& lq, const vec3& lp, const f32 a[2], const f32 b[2],
             const f32 m[2], const s16* cached_turn = nullptr) {
    f32 r = q.radius;
    // The sphere must end the tick within r of the edge line. Judged first
    // with the stored inward normal, with room for the edge frame's turn
    // being a whole number of angle units, so that only calls that cannot
    // touch are left out before the frames are built.
    {
        f32 dx = lq.x - a[0], dy = lq.y - a[1];
        f32 across = std::fabs(dx * m[0] + dy * m[1]);
        f32 slack = 2e-4f * (std::fabs(dx) + std::fabs(dy)) + 1e-5f;
        if (across > slack) {
            f32 low = across - slack;
            if (low * low + lq.z * lq.z > r * r * 1.0001f) return 0;
        }
    }
    // E1: at the edge start, x along the edge, y its inward normal.
    s16 along = cached_turn ? *cached_turn : coli_edge_turn(m);
    f32 s = 0.0f, c = 1.0f;
    if (along) ang_sin_cos(along, &s, &c);
    auto in_e1 = [&](const vec3& l) {
        f32 x = l.x - a[0], y = l.y - a[1];
        return vec3{x * c + y * s, -x * s + y * c, l.z};
    };
    f32 len = (b[0] - a[0]) * c + (b[1] - a[1]) * s;
    vec3 cur = in_e1(lq), prev = in_e1(lp);
    // The place along the edge where the ball meets it lies between the two
    // ends of the move (to within rounding, far inside the room given here):
    // a move wholly beyond one end of the edge is left to the vertices
    // before the second frame is built. NaN goes on to the full test. Only
    // the queries with the stage's tables take this way out, so that the
    // others show that it changes no answer.
    if (cached_turn) {
        f32 room = 1e-4f * (std::fabs(cur.x) + std::fabs(prev.x) + std::fabs(len)) + 1e-6f;
        if ((cur.x < -room && prev.x < -room) || (cur.x > len + room && prev.x > len + room))
            return 0;
    }
    vec3 d = vec3_sub(cur, prev);
    // E2: turned about x so that the move runs towards -z with no y part.
    s16 turn = s16(-ang_atan2(d.y, d.z) - 0x8000);
    f32 s2, c2;
    ang_sin_cos(turn, &s2, &c2);
    vec3 A = {cur.x, cur.y * c2 + cur.z * s2, -cur.y * s2 + cur.z * c2};
    vec3 B = {prev.x, prev.y * c2 + prev.z * s2, -prev.y * s2 + prev.z * c2};
    if (std::fabs(A.y) > r) return 0;
    f32 h = std::sqrt(std::fmax(r * r - A.y * A.y, 0.0f));
    if (std::fabs(A.z) > h) return 0;
    f32 hs = B.z < 0.0f ? -h : h;
    f32 x = A.x;
    if (B.z > hs && A.z < hs) x = B.x + (A.x - B.x) * (hs - B.z) / (A.z - B.z);
    if (x < 0.0f || x > len) return 0;
    f32 s_2 = A.y * A.y + hs * hs;
    if (s_2 <= COLI_EPSILON) return 0;
    mtx e2 = plane;
    mtxop_translate(e2, a[0], a[1], 0.0f);
    turn_z(e2, along);
    turn_x(e2, turn);
    f32 k = 1.0f / std::sqrt(s_2);
    vec3 n = from_local_dir(e2, vec3{0.0f, A.y * k, hs * k});
    vec3 p = from_local(plane, vec3{a[0], a[1], 0.0f});
    respond(q, p, n, 0);
    return 1;
}

template <class R, class M = tri_marker>
void tri_edges(R& q, coli_tri* t, const mtx* cached = nullptr, const s16* turns = nullptr,
               M mk = {}) {
    if (!near_plane(q, t, mk)) return;
    plane_frame frame(t, cached);
    const mtx& plane = *frame.m;
    vec3 lp = to_local(plane, v3(q.prev_pos));
    vec3 lq = to_local(plane, v3(q.pos));
    for (s32 e = 0; e < 3; ++e) {
        if (edge_value(*t, e, lp) < -q.radius && edge_value(*t, e, lq) < -q.radius) {
            mk(t);
            return;
        }
    }
    static const f32 origin[2] = {0.0f, 0.0f};
    static const f32 up[2] = {0.0f, 1.0f};
    tri_edge(q, plane, lq, lp, origin, t->v2, up, turns);
    tri_edge(q, plane, lq, lp, t->v2, t->v3, t->edge2_normal, turns ? turns + 1 : nullptr);
    tri_edge(q, plane, lq, lp, t->v3, origin, t->edge3_normal, turns ? turns + 2 : nullptr);
}

template <class R, class M = tri_marker>
void tri_vertices(R& q, coli_tri* t, const mtx* cached = nullptr, M mk = {}) {
    if (!near_plane(q, t, mk)) return;
    plane_frame frame(t, cached);
    const mtx& plane = *frame.m;
    vec3 lq = to_local(plane, v3(q.pos));
    const vec3 corners[3] = {
        {0.0f, 0.0f, 0.0f}, {t->v2[0], t->v2[1], 0.0f}, {t->v3[0], t->v3[1], 0.0f}};
    f32 r2 = q.radius * q.radius;
    for (const vec3& v : corners) {
        vec3 d = vec3_sub(lq, v);
        f32 s = len2(d);
        if (s <= r2 && s > COLI_EPSILON) {
            respond(q, from_local(plane, v), from_local_dir(plane, vec3_scale(d, 1.0f / std::sqrt(s))), 0);
        }
    }
}

} // namespace coli_detail
