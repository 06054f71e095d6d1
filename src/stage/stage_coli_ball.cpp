// The ball query: the ball's working copy is taken through every group's
// triangle faces, then their edges, then their vertices (each pass seeing
// the pushes of the ones before it), then the record meets the groups'
// shapes and goal frames, and last the shape field.
#include "core/debug/debug_mode.h"
#include "core/math/math_mtx.h"
#include "core/math/math_vec.h"
#include "stage/coli_frames.h"
#include "stage/coli_shapes.h"
#include "stage/stage_coli.h"
#include "stage/stage_coli_impl.h"
#include "stage/stage_event.h"
#include "stage/stage_tree.h"

#include <cstring>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

using namespace coli_detail;

namespace {

enum class pass { face, edges, vertices };

// The group's triangles listed for the copy's position, up to the first
// negative index.
template <class Fn> void each_listed(const coli_header& h, const vec4& pos, Fn fn) {
    const u16* list = stage_coli_cell_lookup(&h, pos.x, pos.y, pos.z);
    if (!list) return;
    for (; s16(*list) >= 0; ++list)
        fn(h.tris[*list]);
}

template <pass which>
void tri_list(coli_ball_q& q, coli_tri* tris, const u16* list, coli_tri_frames frames) {
    for (; s16(*list) >= 0; ++list) {
        u16 i = *list;
        coli_tri& t = tris[i];
        const mtx* frame = frames.plane ? &frames.plane[i] : nullptr;
        if constexpr (which == pass::face) {
            t.surface &= u16(~COLI_TRI_MARK);
            tri_face(q, &t, frame);
        } else if (!(t.surface & COLI_TRI_MARK)) {
            if constexpr (which == pass::edges)
                tri_edges(q, &t, frame, frames.edge_turn ? &frames.edge_turn[3 * i] : nullptr);
            else
                tri_vertices(q, &t, frame);
        }
    }
}

// Marks of the query stamped into the stage's table.
struct stamp_marker {
    u32* marks;
    const coli_tri* tris;
    u32 stamp;
    void operator()(coli_tri* t) const { marks[t - tris] = stamp; }
};

// The face test of four packed triangles against the ball as it stands, as
// lane masks (bit k for lane k): reject, the plane steps rule the triangle
// out; respond, the face pushes the ball; mark, the ball is far outside an
// edge. The arithmetic is the face test's own, step for step.
struct face_answers {
    u32 reject, respond, mark;
};

#if defined(__SSE__)
face_answers face_test4(const coli_face4& p, const coli_ball_q& q) {
    auto ld = [](const f32* a) { return _mm_load_ps(a); };
    auto dot3 = [](__m128 x, __m128 y, __m128 z, __m128 a, __m128 b, __m128 c) {
        return _mm_add_ps(_mm_add_ps(_mm_mul_ps(x, a), _mm_mul_ps(y, b)), _mm_mul_ps(z, c));
    };
    __m128 nx = ld(p.n[0]), ny = ld(p.n[1]), nz = ld(p.n[2]);
    __m128 px = _mm_sub_ps(_mm_set1_ps(q.prev_pos.x), ld(p.v1[0]));
    __m128 py = _mm_sub_ps(_mm_set1_ps(q.prev_pos.y), ld(p.v1[1]));
    __m128 pz = _mm_sub_ps(_mm_set1_ps(q.prev_pos.z), ld(p.v1[2]));
    __m128 cx = _mm_sub_ps(_mm_set1_ps(q.pos.x), ld(p.v1[0]));
    __m128 cy = _mm_sub_ps(_mm_set1_ps(q.pos.y), ld(p.v1[1]));
    __m128 cz = _mm_sub_ps(_mm_set1_ps(q.pos.z), ld(p.v1[2]));
    __m128 r = _mm_set1_ps(q.radius);
    __m128 behind = _mm_cmplt_ps(dot3(px, py, pz, nx, ny, nz), _mm_setzero_ps());
    __m128 beyond = _mm_cmpnle_ps(dot3(cx, cy, cz, nx, ny, nz), r);
    face_answers out;
    out.reject = u32(_mm_movemask_ps(_mm_or_ps(behind, beyond)));
    if (out.reject == 15) return {15, 0, 15};
    // Both points in the plane frame (x, y).
    __m128 r0x = ld(p.rot[0][0]), r0y = ld(p.rot[0][1]), r0z = ld(p.rot[0][2]);
    __m128 r1x = ld(p.rot[1][0]), r1y = ld(p.rot[1][1]), r1z = ld(p.rot[1][2]);
    __m128 lpx = dot3(px, py, pz, r0x, r0y, r0z), lpy = dot3(px, py, pz, r1x, r1y, r1z);
    __m128 lqx = dot3(cx, cy, cz, r0x, r0y, r0z), lqy = dot3(cx, cy, cz, r1x, r1y, r1z);
    __m128 v2x = ld(p.v2[0]), v2y = ld(p.v2[1]), v3x = ld(p.v3[0]), v3y = ld(p.v3[1]);
    __m128 m2x = ld(p.edge2_normal[0]), m2y = ld(p.edge2_normal[1]);
    __m128 m3x = ld(p.edge3_normal[0]), m3y = ld(p.edge3_normal[1]);
    auto edge = [](__m128 x, __m128 y, __m128 vx, __m128 vy, __m128 mx, __m128 my) {
        return _mm_add_ps(_mm_mul_ps(_mm_sub_ps(x, vx), mx), _mm_mul_ps(_mm_sub_ps(y, vy), my));
    };
    __m128 p0 = lpy, p1 = edge(lpx, lpy, v2x, v2y, m2x, m2y), p2 = edge(lpx, lpy, v3x, v3y, m3x, m3y);
    __m128 q0 = lqy, q1 = edge(lqx, lqy, v2x, v2y, m2x, m2y), q2 = edge(lqx, lqy, v3x, v3y, m3x, m3y);
    __m128 eps = _mm_set1_ps(-COLI_EPSILON), nr = _mm_set1_ps(-q.radius);
    __m128 out_p = _mm_or_ps(_mm_or_ps(_mm_cmplt_ps(p0, eps), _mm_cmplt_ps(p1, eps)),
                             _mm_cmplt_ps(p2, eps));
    __m128 o0 = _mm_cmplt_ps(q0, eps), o1 = _mm_cmplt_ps(q1, eps), o2 = _mm_cmplt_ps(q2, eps);
    // The first edge that the ball is now outside decides.
    __m128 first1 = _mm_andnot_ps(o0, o1);
    __m128 first2 = _mm_andnot_ps(_mm_or_ps(o0, o1), o2);
    auto far = [&](__m128 a, __m128 b) { return _mm_and_ps(_mm_cmplt_ps(a, nr), _mm_cmplt_ps(b, nr)); };
    __m128 far_out = _mm_or_ps(_mm_or_ps(_mm_and_ps(o0, far(p0, q0)), _mm_and_ps(first1, far(p1, q1))),
                               _mm_and_ps(first2, far(p2, q2)));
    __m128 out_q = _mm_or_ps(_mm_or_ps(o0, o1), o2);
    u32 outside_p = u32(_mm_movemask_ps(out_p));
    u32 outside_q = u32(_mm_movemask_ps(out_q));
    out.respond = ~out.reject & (~outside_p | ~outside_q) & 15;
    out.mark = out.reject | (~out.reject & outside_p & u32(_mm_movemask_ps(far_out)));
    return out;
}
#else
face_answers face_test4(const coli_face4& p, const coli_ball_q& q) {
    face_answers out = {0, 0, 0};
    for (s32 k = 0; k < 4; ++k) {
        coli_tri t = {};
        mtx m = {};
        for (s32 a = 0; a < 3; ++a) {
            t.v1[a] = m[3][a] = p.v1[a][k];
            t.normal[a] = p.n[a][k];
            for (s32 b = 0; b < 3; ++b)
                m[a][b] = p.rot[a][b][k];
        }
        for (s32 a = 0; a < 2; ++a) {
            t.v2[a] = p.v2[a][k];
            t.v3[a] = p.v3[a][k];
            t.edge2_normal[a] = p.edge2_normal[a][k];
            t.edge3_normal[a] = p.edge3_normal[a][k];
        }
        vec3 v1 = v3(t.v1), n = v3(t.normal);
        if (dot(sub(v3(q.prev_pos), v1), n) < 0.0f || !(dot(sub(v3(q.pos), v1), n) <= q.radius)) {
            out.reject |= 1u << k;
            out.mark |= 1u << k;
            continue;
        }
        vec3 lp = to_local(m, v3(q.prev_pos)), lq = to_local(m, v3(q.pos));
        bool inside = true;
        for (s32 e = 0; e < 3 && inside; ++e)
            inside = !(edge_value(t, e, lp) < -COLI_EPSILON);
        bool respond = true, far = false;
        if (!inside) {
            for (s32 e = 0; e < 3; ++e) {
                f32 now = edge_value(t, e, lq);
                if (now < -COLI_EPSILON) {
                    respond = false;
                    far = edge_value(t, e, lp) < -q.radius && now < -q.radius;
                    break;
                }
            }
        }
        if (respond) out.respond |= 1u << k;
        if (far) out.mark |= 1u << k;
    }
    return out;
}
#endif

// Lanes whose edge tests surely find nothing (settled), and of those the
// ones that the tests mark: the plane steps, an edge that the ball stays far
// outside, and each edge's own first check of its reach, as the edge tests
// work them out.
struct edge_answers {
    u32 settled, mark;
};

#if defined(__SSE__)
edge_answers edge_test4(const coli_face4& p, const coli_ball_q& q) {
    auto ld = [](const f32* a) { return _mm_load_ps(a); };
    auto dot3 = [](__m128 x, __m128 y, __m128 z, __m128 a, __m128 b, __m128 c) {
        return _mm_add_ps(_mm_add_ps(_mm_mul_ps(x, a), _mm_mul_ps(y, b)), _mm_mul_ps(z, c));
    };
    __m128 nx = ld(p.n[0]), ny = ld(p.n[1]), nz = ld(p.n[2]);
    __m128 px = _mm_sub_ps(_mm_set1_ps(q.prev_pos.x), ld(p.v1[0]));
    __m128 py = _mm_sub_ps(_mm_set1_ps(q.prev_pos.y), ld(p.v1[1]));
    __m128 pz = _mm_sub_ps(_mm_set1_ps(q.prev_pos.z), ld(p.v1[2]));
    __m128 cx = _mm_sub_ps(_mm_set1_ps(q.pos.x), ld(p.v1[0]));
    __m128 cy = _mm_sub_ps(_mm_set1_ps(q.pos.y), ld(p.v1[1]));
    __m128 cz = _mm_sub_ps(_mm_set1_ps(q.pos.z), ld(p.v1[2]));
    __m128 r = _mm_set1_ps(q.radius);
    __m128 behind = _mm_cmplt_ps(dot3(px, py, pz, nx, ny, nz), _mm_setzero_ps());
    __m128 beyond = _mm_cmpnle_ps(dot3(cx, cy, cz, nx, ny, nz), r);
    u32 reject = u32(_mm_movemask_ps(_mm_or_ps(behind, beyond)));
    if (reject == 15) return {15, 15};
    __m128 r0x = ld(p.rot[0][0]), r0y = ld(p.rot[0][1]), r0z = ld(p.rot[0][2]);
    __m128 r1x = ld(p.rot[1][0]), r1y = ld(p.rot[1][1]), r1z = ld(p.rot[1][2]);
    __m128 lpx = dot3(px, py, pz, r0x, r0y, r0z), lpy = dot3(px, py, pz, r1x, r1y, r1z);
    __m128 lqx = dot3(cx, cy, cz, r0x, r0y, r0z), lqy = dot3(cx, cy, cz, r1x, r1y, r1z);
    __m128 lqz = dot3(cx, cy, cz, ld(p.rot[2][0]), ld(p.rot[2][1]), ld(p.rot[2][2]));
    __m128 v2x = ld(p.v2[0]), v2y = ld(p.v2[1]), v3x = ld(p.v3[0]), v3y = ld(p.v3[1]);
    __m128 m2x = ld(p.edge2_normal[0]), m2y = ld(p.edge2_normal[1]);
    __m128 m3x = ld(p.edge3_normal[0]), m3y = ld(p.edge3_normal[1]);
    auto edge = [](__m128 x, __m128 y, __m128 vx, __m128 vy, __m128 mx, __m128 my) {
        return _mm_add_ps(_mm_mul_ps(_mm_sub_ps(x, vx), mx), _mm_mul_ps(_mm_sub_ps(y, vy), my));
    };
    __m128 nr = _mm_set1_ps(-q.radius);
    auto far = [&](__m128 a, __m128 b) { return _mm_and_ps(_mm_cmplt_ps(a, nr), _mm_cmplt_ps(b, nr)); };
    __m128 far_out =
        _mm_or_ps(_mm_or_ps(far(lpy, lqy), far(edge(lpx, lpy, v2x, v2y, m2x, m2y),
                                                 edge(lqx, lqy, v2x, v2y, m2x, m2y))),
                  far(edge(lpx, lpy, v3x, v3y, m3x, m3y), edge(lqx, lqy, v3x, v3y, m3x, m3y)));
    // An edge's reach: the ball must end within r of the edge line.
    const __m128 sign = _mm_set1_ps(-0.0f);
    __m128 rr = _mm_mul_ps(_mm_mul_ps(r, r), _mm_set1_ps(1.0001f));
    __m128 zz = _mm_mul_ps(lqz, lqz);
    auto out_of_reach = [&](__m128 ax, __m128 ay, __m128 mx, __m128 my) {
        __m128 dx = _mm_sub_ps(lqx, ax), dy = _mm_sub_ps(lqy, ay);
        __m128 across =
            _mm_andnot_ps(sign, _mm_add_ps(_mm_mul_ps(dx, mx), _mm_mul_ps(dy, my)));
        __m128 slack = _mm_add_ps(
            _mm_mul_ps(_mm_set1_ps(2e-4f),
                       _mm_add_ps(_mm_andnot_ps(sign, dx), _mm_andnot_ps(sign, dy))),
            _mm_set1_ps(1e-5f));
        __m128 low = _mm_sub_ps(across, slack);
        return _mm_and_ps(_mm_cmpgt_ps(across, slack),
                          _mm_cmpgt_ps(_mm_add_ps(_mm_mul_ps(low, low), zz), rr));
    };
    __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f);
    __m128 none = _mm_and_ps(_mm_and_ps(out_of_reach(zero, zero, zero, one),
                                        out_of_reach(v2x, v2y, m2x, m2y)),
                             out_of_reach(v3x, v3y, m3x, m3y));
    u32 far_mask = u32(_mm_movemask_ps(far_out));
    u32 mark = reject | (~reject & far_mask & 15);
    return {mark | u32(_mm_movemask_ps(none)), mark};
}
#else
edge_answers edge_test4(const coli_face4&, const coli_ball_q&) {
    return {0, 0}; // every lane goes through the edge tests themselves
}
#endif

// The face pass over a leaf with the stage's tables, four triangles at a
// time from the leaf's packs. A response moves the ball, so the answers for
// the triangles after it are worked out again.
void face_list_packed(coli_ball_q& q, coli_tri* tris, const stage_tree* leaf,
                      const coli_tri_frames& f, u32 stamp) {
    const coli_face4* pack = f.leaves + leaf->slot;
    u32 packs = pack->packs;
    for (const coli_face4* end = pack + packs; pack != end; ++pack) {
        u32 lanes = pack->lanes;
        u32 from_lane = 0;
        while (from_lane < lanes) {
            face_answers a = face_test4(*pack, q);
            u32 k = from_lane;
            from_lane = lanes;
            for (; k < lanes; ++k) {
                u16 i = pack->tri[k];
                if (a.mark >> k & 1) {
                    f.marks[i] = stamp;
                } else if (a.respond >> k & 1) {
                    respond(q, v3(tris[i].v1), v3(tris[i].normal), tris[i].surface);
                    from_lane = k + 1;
                    break;
                }
            }
        }
    }
}

template <pass which>
void tri_list_marked(coli_ball_q& q, coli_tri* tris, const u16* list, const coli_tri_frames& f,
                     u32 stamp) {
    stamp_marker mk = {f.marks, tris, stamp};
    for (; s16(*list) >= 0; ++list) {
        u16 i = *list;
        if (f.marks[i] == stamp) continue;
        if constexpr (which == pass::edges)
            tri_edges(q, &tris[i], &f.plane[i], &f.edge_turn[3 * i], mk);
        else
            tri_vertices(q, &tris[i], &f.plane[i], mk);
    }
}

// The edge pass over a leaf with packs: the lanes that the packed checks
// settle are marked or passed over; the others take the edge tests, and when
// these move the ball the rest of the pack is checked again.
void edge_list_packed(coli_ball_q& q, coli_tri* tris, const stage_tree* leaf,
                      const coli_tri_frames& f, u32 stamp) {
    stamp_marker mk = {f.marks, tris, stamp};
    const coli_face4* pack = f.leaves + leaf->slot;
    for (const coli_face4* end = pack + pack->packs; pack != end; ++pack) {
        u32 lanes = pack->lanes;
        u32 todo = 0;
        for (u32 k = 0; k < lanes; ++k)
            if (f.marks[pack->tri[k]] != stamp) todo |= 1u << k;
        while (todo) {
            edge_answers a = edge_test4(*pack, q);
            bool moved = false;
            while (todo && !moved) {
                u32 k = u32(__builtin_ctz(todo));
                todo &= todo - 1;
                u16 i = pack->tri[k];
                if (a.settled >> k & 1) {
                    if (a.mark >> k & 1) f.marks[i] = stamp;
                    continue;
                }
                vec4 before = q.pos;
                tri_edges(q, &tris[i], &f.plane[i], &f.edge_turn[3 * i], mk);
                moved = std::memcmp(&before, &q.pos, 3 * sizeof(f32)) != 0;
            }
        }
    }
}

// The leaf a pass found last; the next pass that looks from a point of the
// same group's tree in the same leaf takes it again.
struct last_lookup {
    const coli_header* group = nullptr;
    stage_tree_cell cell = {};
    f32 x = 0, y = 0, z = 0;
    const stage_tree* leaf = nullptr;
    const u16* list = nullptr;
};

void cell_list(last_lookup& last, const coli_header& h, const vec4& pos, const coli_tri_frames& f) {
    if (last.group == &h) {
        bool same = coli_frames_enabled ? stage_tree_cell_holds(last.cell, pos.x, pos.y, pos.z)
                                        : last.x == pos.x && last.y == pos.y && last.z == pos.z;
        if (same) return;
    }
    last.group = &h;
    last.x = pos.x, last.y = pos.y, last.z = pos.z;
    if (f.memo) {
        last.leaf = coli_frames_leaf(f, h.tree.get(), pos.x, pos.y, pos.z, &last.cell);
        last.list = last.leaf ? last.leaf->list : nullptr;
    } else if (coli_frames_enabled) {
        last.leaf = stage_tree_find_cell(h.tree.get(), pos.x, pos.y, pos.z, &last.cell);
        last.list = last.leaf ? last.leaf->list : nullptr;
    } else {
        last.leaf = nullptr;
        last.list = stage_coli_cell_lookup(&h, pos.x, pos.y, pos.z);
    }
}

template <pass which>
void tri_pass(coli_ball_q& q, const stagedef* stage, const coli_sphere& query, last_lookup& last,
              u32 stamp) {
    for (u32 g = 0; g < stage->group_count; ++g) {
        const coli_header& h = stage->groups[g];
        if (!stage_coli_bounds_test(&coli_group_states[g], &h, s32(g), &query)) continue;
        if (q.frame_group != s32(g)) change_frame(q, s32(g));
        coli_tri_frames f = coli_frames_of(stage, g);
        cell_list(last, h, q.pos, f);
        if (!last.list) continue;
        coli_tri* tris = h.tris.get();
        if (!f.marks) {
            tri_list<which>(q, tris, last.list, f);
        } else if constexpr (which == pass::face) {
            if (last.leaf && last.leaf->slot != STAGE_TREE_NO_SLOT) {
                face_list_packed(q, tris, last.leaf, f, stamp);
            } else {
                stamp_marker mk = {f.marks, tris, stamp};
                for (const u16* e = last.list; s16(*e) >= 0; ++e) {
                    if (f.marks[*e] == stamp) f.marks[*e] = 0;
                    tri_face(q, &tris[*e], &f.plane[*e], mk);
                }
            }
        } else if (which == pass::edges && last.leaf && last.leaf->slot != STAGE_TREE_NO_SLOT) {
            edge_list_packed(q, tris, last.leaf, f, stamp);
        } else {
            tri_list_marked<which>(q, tris, last.list, f, stamp);
        }
    }
}

bool has_shapes(const coli_header& h) {
    return h.goals.count || h.cones.count || h.spheres.count || h.cylinders.count;
}

// Cones, spheres, cylinders and goals of one group, in that order; the
// record is in the group's frame.
void group_shapes(ball_contact* rec, const coli_header& h) {
    for (u32 i = 0; i < h.cones.count; ++i)
        coli_ball_cone(rec, &h.cones.items[i]);
    for (u32 i = 0; i < h.spheres.count; ++i)
        coli_ball_sphere(rec, &h.spheres.items[i]);
    for (u32 i = 0; i < h.cylinders.count; ++i)
        coli_ball_cylinder(rec, &h.cylinders.items[i]);
    for (u32 i = 0; i < h.goals.count; ++i)
        coli_ball_goal(rec, &h.goals.items[i]);
}

void copy_back(ball_contact* rec, const coli_ball_q& q) {
    put(rec->pos, v3(q.pos));
    put(rec->prev_pos, v3(q.prev_pos));
    put(rec->vel, v3(q.vel));
    put(rec->contact_point, v3(q.contact_point));
    put(rec->contact_normal, v3(q.contact_normal));
    rec->flags = q.flags;
    rec->frame_group = q.frame_group;
}

void debug_triangle(ball_contact* rec) {
    mark_scope marks(false);
    coli_tri t = coli_debug_triangle;
    rec->frame_group = 0;
    tri_face(*rec, &t);
    tri_edges(*rec, &t);
    tri_vertices(*rec, &t);
}

void ball_query(ball_contact* rec, stagedef* stage, bool rounded) {
    if (dip_switch & DIP_TRIANGLE) {
        debug_triangle(rec);
        return;
    }
    if (!stage || !coli_group_states) return;
    coli_sphere query = {{rec->pos.x, rec->pos.y, rec->pos.z}, rec->radius};
    coli_ball_q q;
    coli_ball_rec_copy_q(&q, rec);
    if (!rounded) q.pos = v4(rec->pos);
    {
        mark_scope marks(true);
        last_lookup last;
        u32 stamp = coli_frames_new_stamp();
        tri_pass<pass::face>(q, stage, query, last, stamp);
        tri_pass<pass::edges>(q, stage, query, last, stamp);
        tri_pass<pass::vertices>(q, stage, query, last, stamp);
    }
    copy_back(rec, q);
    for (u32 g = 0; g < stage->group_count; ++g) {
        const coli_header& h = stage->groups[g];
        if (!has_shapes(h)) continue;
        if (!stage_coli_bounds_test(&coli_group_states[g], &h, s32(g), &query)) continue;
        if (rec->frame_group != s32(g)) change_frame(*rec, s32(g));
        group_shapes(rec, h);
    }
    if (rec->frame_group != 0) change_frame(*rec, 0);
    if (stage_shape_surface) stage_coli_shape_field(rec, stage_shape_surface);
}

} // namespace

void stage_coli_ball(ball_contact* rec, stagedef* stage) {
    ball_query(rec, stage, true);
}

void stage_coli_ball_unrounded(ball_contact* rec, stagedef* stage) {
    ball_query(rec, stage, false);
}

void stage_coli_ball_faces(ball_contact* rec, stagedef* stage, u32 options) {
    if (!stage || !coli_group_states) return;
    coli_sphere query = {{rec->pos.x, rec->pos.y, rec->pos.z}, rec->radius};
    coli_ball_q q;
    coli_ball_rec_copy_q(&q, rec);
    {
        mark_scope marks(true);
        last_lookup last;
        u32 stamp = coli_frames_new_stamp();
        tri_pass<pass::face>(q, stage, query, last, stamp);
        if (options & 1) tri_pass<pass::edges>(q, stage, query, last, stamp);
    }
    change_frame(q, 0);
    copy_back(rec, q);
}

void stage_coli_handler_groups(u16 source_kind, u16 source_number, const ball_contact* rec) {
    if (!stage_def || !coli_group_states) return;
    coli_sphere query = {{rec->pos.x, rec->pos.y, rec->pos.z}, rec->radius};
    mark_scope marks(true);
    for (u32 g = 0; g < stage_def->group_count; ++g) {
        stage_group_handler* handler = coli_group_states[g].handler;
        if (!handler) continue;
        const coli_header& h = stage_def->groups[g];
        ball_contact copy = *rec;
        change_frame(copy, s32(g));
        if (stage_coli_bounds_test(&coli_group_states[g], &h, s32(g), &query)) {
            vec4 at = v4(copy.pos);
            each_listed(h, at, [&](coli_tri& t) {
                tri_face(copy, &t);
                tri_edges(copy, &t);
                tri_vertices(copy, &t);
            });
        }
        group_shapes(&copy, h);
        if (!(copy.flags & COLI_HIT)) continue;
        mtx_a_from_mtx(&coli_group_states[g].current);
        coli_handler_hit hit = {};
        hit.source_number = source_number;
        hit.source_kind = source_kind;
        put(hit.pos, copy.pos);
        vec3 impact;
        vec_set_len(&copy.contact_normal, &impact, copy.impact_speed);
        put(hit.impact, impact);
        if (handler->hit) handler->hit(handler, &hit);
    }
}
