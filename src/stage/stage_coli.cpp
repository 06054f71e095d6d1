// The pieces of the ball collision: the contact response, frame changes,
// group selection, the working copy and the single-triangle tests.
#include "stage/stage_coli.h"

#include "stage/stage_coli_impl.h"
#include "stage/stage_event.h"

using namespace coli_detail;

const coli_tri coli_debug_triangle = {
    {0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f},   -0x4000,     0, 0, 0, {10.0f, 0.0f},
    {0.0f, 10.0f},      {-0.7071f, -0.7071f}, {1.0f, 0.0f}};

coli_shape_surface_fn stage_shape_surface;

namespace {

// Marks set by the running driver. A query touches a few dozen triangles;
// should one ever touch more, the rest are simply not marked and get their
// edge and vertex tests, whose own plane tests reject them again.
constexpr s32 MARK_LOG_SIZE = 512;
// The log holds pointers into the triangle tables, so those triangles must outlive the scope that
// marked them.
coli_tri* mark_log[MARK_LOG_SIZE];
s32 mark_count;
s32 mark_depth;
bool mark_logging;

} // namespace

namespace coli_detail {

// With logging on, a mark is set only when it also fits in the log, because coli_marks_clear finds
// marks through the log alone. An unlogged mark would carry over into the next query and hide the
// triangle from it.
void mark_new(coli_tri* t) {
    if (mark_logging) {
        if (mark_count == MARK_LOG_SIZE) return;
        mark_log[mark_count++] = t;
    }
    t->surface |= COLI_TRI_MARK;
}

// Only the outermost scope clears the log, on entry and on exit, so a query nested in another does
// not wipe the marks the outer one still needs. The logging choice belongs to each scope and is
// put back when it ends.
mark_scope::mark_scope(bool log) : outer(mark_depth == 0), saved(mark_logging) {
    if (outer) coli_marks_clear();
    ++mark_depth;
    mark_logging = log;
}

mark_scope::~mark_scope() {
    mark_logging = saved;
    --mark_depth;
    if (outer) coli_marks_clear();
}

} // namespace coli_detail

void coli_marks_clear() {
    for (s32 i = 0; i < mark_count; ++i)
        mark_log[i]->surface &= u16(~COLI_TRI_MARK);
    mark_count = 0;
}

// Turns do not commute: the stored angles give the triangle's frame only when applied as y, then
// x, then z.
void coli_tri_plane_frame(const coli_tri* t, mtx* out) {
    frame_translate(*out, v3(t->v1));
    turn_y(*out, t->rot_y);
    turn_x(*out, t->rot_x);
    turn_z(*out, t->rot_z);
}

void coli_ball_plane_response(ball_contact* rec, vec4 point, vec4 normal, u16 surface) {
    respond(*rec, v3(point), v3(normal), surface);
}

void coli_ball_plane_response_p(ball_contact* rec, const vec4* point, const vec4* normal,
                                u16 surface) {
    respond(*rec, v3(*point), v3(*normal), surface);
}

void coli_sphere_plane_response_q(coli_ball_q* q, vec4 point, vec4 normal, u16 surface) {
    respond(*q, v3(point), v3(normal), surface);
}

void coli_ball_contact_response(ball_contact* rec, const coli_contact* contact) {
    respond(*rec, v3(contact->point), v3(contact->normal), contact->surface);
}

void stage_coli_change_frame(ball_contact* rec, s32 group) {
    change_frame(*rec, group);
}

void stage_coli_change_frame_q(coli_ball_q* q, s32 group) {
    change_frame(*q, group);
}

bool stage_coli_bounds_test(const coli_group_state* state, const coli_header* header, s32,
                            const coli_sphere* sphere) {
    if (stage_state.flags & STAGE_COLI_MASK_ON) {
        // Only indices 1 to 8 name a bit of the mask byte.
        u32 bit = u32(stage_state.coli_mask_index) - 1;
        // Index 3 tests bit 2. Index 0 wraps to the largest unsigned value, fails the range test
        // and masks nothing.
        if (bit < 8 && (header->coli_mask >> bit) & 1) return false;
    }
    // A group without reference points has no sphere to test against and is always let through.
    if (!header->ref_points.items) return true;
    vec3 d = vec3_sub(v3(state->ref_point), v3(sphere->centre));
    f32 reach = state->radius + sphere->radius;
    // Squares are compared to save the root, and touching counts: at distance 5 with radii 3 and 2
    // the difference is 0 and the group is kept.
    return len2(d) - reach * reach <= 0.0f;
}

namespace {

// Cuts toward zero to four decimals: 1.23456 becomes 12345 and then 1.2345. The scaled value must
// fit an s32, which limits x to about 214748 either way.
f32 grid(f32 x) {
    return f32(math_trunc_s32(x * 10000.0f)) * 0.0001f;
}

} // namespace

void coli_ball_rec_copy_q(coli_ball_q* out, ball_contact* in) {
    out->pos = vec4{grid(in->pos.x), grid(in->pos.y), grid(in->pos.z), 0.0f};
    out->prev_pos = v4(in->prev_pos);
    out->vel = v4(in->vel);
    out->radius = in->radius;
    out->flags = in->flags;
    out->frame_group = in->frame_group;
    // The copy reads and writes its missing scalars through this pointer, so in must stay alive
    // and in place as long as the copy is used.
    out->source = in;
    out->contact_point = v4(in->contact_point);
    out->contact_normal = v4(in->contact_normal);
}

// The mask leaves out bit 14, so marking a triangle does not change its index. For example, 0x8006
// gives 6 >> 1 = 3.
u16 coli_surface_index(u16 surface) {
    return (surface & COLI_SURFACE_INDEXED) ? u16((surface & 0x3ffe) >> 1) : 0;
}

void coli_tri_face(ball_contact* rec, coli_tri* tri) {
    tri_face(*rec, tri);
}
void coli_tri_face_q(coli_ball_q* q, coli_tri* tri) {
    tri_face(*q, tri);
}
void coli_tri_edges(ball_contact* rec, coli_tri* tri) {
    tri_edges(*rec, tri);
}
void coli_tri_edges_q(coli_ball_q* q, coli_tri* tri) {
    tri_edges(*q, tri);
}
s32 coli_tri_edge(ball_contact* rec, const mtx* plane, const vec3* lq, const vec3* lp,
                  const f32 a[2], const f32 b[2], const f32 m[2]) {
    return tri_edge(*rec, *plane, *lq, *lp, a, b, m);
}
s32 coli_tri_edge_q(coli_ball_q* q, const mtx* plane, const vec3* lq, const vec3* lp,
                    const f32 a[2], const f32 b[2], const f32 m[2]) {
    return tri_edge(*q, *plane, *lq, *lp, a, b, m);
}
void coli_tri_vertices(ball_contact* rec, coli_tri* tri) {
    tri_vertices(*rec, tri);
}
void coli_tri_vertices_q(coli_ball_q* q, coli_tri* tri) {
    tri_vertices(*q, tri);
}
