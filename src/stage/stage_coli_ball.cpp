// The ball query: the ball's working copy is taken through every group's
// triangle faces, then their edges, then their vertices (each pass seeing
// the pushes of the ones before it), then the record meets the groups'
// shapes and goal frames, and last the shape field.
#include "core/debug/debug_mode.h"
#include "core/math/math_mtx.h"
#include "core/math/math_vec.h"
#include "stage/coli_frames.h"
#include "stage/coli_lanes.h"
#include "stage/coli_shapes.h"
#include "stage/stage_coli.h"
#include "stage/stage_coli_impl.h"
#include "stage/stage_event.h"
#include "stage/stage_tree.h"

#include <cstring>

using namespace coli_detail;

namespace {

enum class pass { face, edges, vertices };

// The group's triangles listed for the copy's position, up to the first
// negative index.
template <class Fn> void each_listed(const coli_header& h, const vec4& pos, Fn fn) {
    // The list is chosen once from the position passed in; pushes made by fn do not change which
    // triangles are visited. Indices are read as signed to find the end, so a usable index is at
    // most 32767.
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
            // The face test judges the triangle afresh, so an older mark is taken off first. The
            // edge and vertex passes then skip whatever is still marked.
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
    // Marking by number needs no clean-up: an entry counts only while it equals the running
    // query's stamp, so older entries simply fail to match. The triangle must be an element of
    // tris, as its index comes from the pointer difference.
    u32* marks;
    const coli_tri* tris;
    u32 stamp;
    void operator()(coli_tri* t) const { marks[t - tris] = stamp; }
};

#if COLI_LANES
// The face pass over a leaf with the stage's tables, four triangles at a
// time from the leaf's packs. A response moves the ball, so the answers for
// the triangles after it are worked out again.
void face_list_packed(coli_ball_q& q, coli_tri* tris, const stage_tree* leaf,
                      const coli_tri_frames& f, u32 stamp) {
    const coli_face4* pack = f.leaves + leaf->slot;
    u32 packs = pack->packs;
    for (const coli_face4* end = pack + packs; pack != end; ++pack) {
        u32 lanes = pack->lanes;
        // from_lane is preset to the end, so the loop stops unless a lane responds. If lane 1 of 4
        // responds, the ball has moved, and lanes 2 and 3 are worked out again from the new
        // position; lanes already handled are not visited twice.
        u32 from_lane = 0;
        while (from_lane < lanes) {
            coli_face_answers a = coli_face_lanes(*pack, q);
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
#endif

// Unlike tri_list, this reads the plane and edge_turn tables without a null test, so it may run
// only when the stage has them along with its marks. Marks made by the edge pass under the same
// stamp also spare a triangle the vertex pass.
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

#if COLI_LANES
// The edge pass over a leaf with packs: the lanes that the packed checks
// settle are marked or passed over; the others take the edge tests, and when
// these move the ball the rest of the pack is checked again.
void edge_list_packed(coli_ball_q& q, coli_tri* tris, const stage_tree* leaf,
                      const coli_tri_frames& f, u32 stamp) {
    stamp_marker mk = {f.marks, tris, stamp};
    const coli_face4* pack = f.leaves + leaf->slot;
    for (const coli_face4* end = pack + pack->packs; pack != end; ++pack) {
        u32 lanes = pack->lanes;
        // One bit for each lane still to be handled. Lanes the face pass marked never enter, and a
        // bit is dropped as soon as its lane is taken, so checking the pack again after a move
        // covers only the remaining lanes.
        u32 todo = 0;
        for (u32 k = 0; k < lanes; ++k)
            if (f.marks[pack->tri[k]] != stamp) todo |= 1u << k;
        while (todo) {
            coli_edge_answers a = coli_edge_lanes(*pack, q);
            bool moved = false;
            while (todo && !moved) {
                u32 k = u32(__builtin_ctz(todo));
                // Clears the lowest set bit, the one just taken: 1010 in binary picks lane 1 and
                // leaves 1000.
                todo &= todo - 1;
                u16 i = pack->tri[k];
                if (a.settled >> k & 1) {
                    if (a.mark >> k & 1) f.marks[i] = stamp;
                    continue;
                }
                // The packed answers hold only for the position they were computed from. Comparing
                // the three coordinates shows whether the edge test pushed the ball; if it did
                // not, the answers stay good for the other lanes.
                vec4 before = q.pos;
                tri_edges(q, &tris[i], &f.plane[i], &f.edge_turn[3 * i], mk);
                moved = std::memcmp(&before, &q.pos, 3 * sizeof(f32)) != 0;
            }
        }
    }
}
#endif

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
        // With the frames enabled, any point in the remembered cell gives the same leaf. Without
        // them no cell is known, so only an exactly equal position may reuse the list. A lookup
        // that found nothing is reused in the same way.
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
        // Without a leaf the caller cannot use the packs and walks the plain list.
        last.leaf = nullptr;
        last.list = stage_coli_cell_lookup(&h, pos.x, pos.y, pos.z);
    }
}

template <pass which>
void tri_pass(coli_ball_q& q, const stagedef* stage, const coli_sphere& query, last_lookup& last,
              u32 stamp) {
    for (u32 g = 0; g < stage->group_count; ++g) {
        const coli_header& h = stage->groups[g];
        // The test uses the sphere from the start of the query, not the pushed ball, so every pass
        // visits the same groups.
        if (!stage_coli_bounds_test(&coli_group_states[g], &h, s32(g), &query)) continue;
        // The frame must change before the lookup, because a group's tree and triangles are in its
        // own frame. The copy is left in the last group's frame, and the next pass goes on from
        // there.
        if (q.frame_group != s32(g)) change_frame(q, s32(g));
        coli_tri_frames f = coli_frames_of(stage, g);
        cell_list(last, h, q.pos, f);
        if (!last.list) continue;
        coli_tri* tris = h.tris.get();
        bool packed = last.leaf && last.leaf->slot != STAGE_TREE_NO_SLOT;
        // Without a marks table the marks are kept as bits in the triangles themselves, which is
        // what the mark scope around the passes cleans up.
        if (!f.marks) {
            tri_list<which>(q, tris, last.list, f);
            continue;
        }
#if COLI_LANES
        if (packed && which != pass::vertices) {
            if constexpr (which == pass::face)
                face_list_packed(q, tris, last.leaf, f, stamp);
            else
                edge_list_packed(q, tris, last.leaf, f, stamp);
            continue;
        }
#else
        (void)packed;
#endif
        if constexpr (which == pass::face) {
            stamp_marker mk = {f.marks, tris, stamp};
            for (const u16* e = last.list; s16(*e) >= 0; ++e) {
                // The ball may have been pushed since the first visit, so the latest verdict has
                // to count. Zero stands for unmarked here, so a stamp must not be 0.
                if (f.marks[*e] == stamp) f.marks[*e] = 0; // listed twice
                tri_face(q, &tris[*e], &f.plane[*e], mk);
            }
        } else {
            tri_list_marked<which>(q, tris, last.list, f, stamp);
        }
    }
}

// Lets the caller pass over a group without shapes before paying for the bounds test and a change
// of frame.
bool has_shapes(const coli_header& h) {
    return h.goals.count || h.cones.count || h.spheres.count || h.cylinders.count;
}

// Cones, spheres, cylinders and goals of one group, in that order; the
// record is in the group's frame.
void group_shapes(ball_contact* rec, const coli_header& h) {
    // Each shape works on the record as the ones before it left it, so changing this order can
    // change where the ball ends up.
    for (u32 i = 0; i < h.cones.count; ++i)
        coli_ball_cone(rec, &h.cones.items[i]);
    for (u32 i = 0; i < h.spheres.count; ++i)
        coli_ball_sphere(rec, &h.spheres.items[i]);
    for (u32 i = 0; i < h.cylinders.count; ++i)
        coli_ball_cylinder(rec, &h.cylinders.items[i]);
    for (u32 i = 0; i < h.goals.count; ++i)
        coli_ball_goal(rec, &h.goals.items[i]);
}

// Gravity, impact speed, friction and the other scalars are not written here, since the passes
// already changed them in the record through the copy's source pointer. The frame number must go
// back with the vectors, which are expressed in that frame.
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
    // Logging is off because t is a local declared after the scope and so is destroyed before it.
    // A logged pointer would be dead by the time the scope clears its marks.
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
    // The copy routine always cuts the position to the grid, so the exact one is put back here.
    if (!rounded) q.pos = v4(rec->pos);
    {
        // One stamp and one lookup serve all three passes: the later passes must recognise the
        // marks of the face pass, and a ball that stays in its cell needs no new search.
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
    // The shape field works in the stage frame, and callers expect the record back in it, so the
    // last group's frame is left first.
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
    // The copy returns to the stage frame before it is written back, so rec gets stage vectors and
    // a matching frame number.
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
        // Each group gets a fresh copy, so a push by one does not affect the next. The copy also
        // takes over rec's flags: a COLI_HIT already set there would count as a touch of every
        // group with a handler, so rec should come in without it.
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
        // The shapes are tried even when the bounding sphere test kept the triangles out.
        group_shapes(&copy, h);
        if (!(copy.flags & COLI_HIT)) continue;
        // Loaded only now, because the collision tests use matrix A as scratch. The handler is
        // called with the group's matrix in place and gets its position and impact in that group's
        // frame.
        mtx_a_from_mtx(&coli_group_states[g].current);
        coli_handler_hit hit = {};
        hit.source_number = source_number;
        hit.source_kind = source_kind;
        put(hit.pos, copy.pos);
        vec3 impact;
        // The impact speed is zero or negative, so the scaled normal points into the surface: a
        // speed of -0.3 gives a vector of length 0.3 against the normal.
        vec_set_len(&copy.contact_normal, &impact, copy.impact_speed);
        put(hit.impact, impact);
        if (handler->hit) handler->hit(handler, &hit);
    }
}
