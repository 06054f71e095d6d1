/*
 * Pushes the ball out of simple solids, the goal and a surface given by a function. A solid's test
 * first drops a ball that is out of reach, then finds a contact point and outward normal, in the
 * solid's own frame where it can be turned, and hands both to a shared response. The goal is put
 * together from a rim, a plate and two cylinder posts, and a cylinder passes hits on its ends to
 * the disc test. The shape field samples a patch around the ball, builds triangles from it and
 * runs the face, edge and vertex tests. All parts work on one contact record, so later ones see
 * what earlier responses left there.
 */
#include "stage/coli_shapes.h"

#include "render/common_sets.h"
#include "render/qeload_format.h"
#include "stage/coli_geom.h"
#include "stage/stage_coli_impl.h"

#include <initializer_list>

using namespace coli_detail;

namespace {

void respond_local(ball_contact* rec, const mtx& frame, const vec3& point, const vec3& normal) {
    respond(*rec, from_local(frame, point), from_local_dir(frame, normal), 0);
}

// The bounding sphere of the goal model, when the common set holds it.
const gcmf_model* goal_model() {
    return common_model(GOAL_MODEL_ENTRY);
}

// The board and the rim: a still sphere of the tube's radius at m (ring
// frame) that the ball's sweep from lp to lq must reach.
void ring_contact(ball_contact* rec, const mtx& frame, const vec3& lq, const vec3& lp,
                  const f32 tube, vec3 m) {
    // The current position lq comes before the previous one lp in the parameters, but the sweep
    // runs from lp to lq.
    vec4 from = v4(lp), to = v4(lq), still = v4(m);
    if (!coli_sphere_sweep_test(&from, &to, &still, &still, rec->radius, tube)) return;
    // The normal points to where the ball began the tick, not to where it is now, so a ball that
    // crossed the tube within the tick is sent back to the side it came from.
    vec3 d = vec3_sub(lp, m);
    f32 s = len2(d);
    // A ball that began the tick on the ring's centre line has no side.
    if (s <= COLI_EPSILON) return;
    vec3 n = vec3_scale(d, 1.0f / std::sqrt(s));
    respond_local(rec, frame, vec3_add(m, vec3_scale(n, tube)), n);
}

} // namespace

void coli_ball_cone(ball_contact* rec, const stage_cone* cone) {
    f32 r = rec->radius;
    // No point of the cone is farther from the centre of its base than the larger of radius and
    // height, so this sphere cannot drop a real contact.
    f32 reach = std::fmax(cone->radius, cone->height) + r;
    if (len2(vec3_sub(rec->pos, v3(cone->pos))) > reach * reach) return;
    mtx frame;
    frame_zyx(frame, v3(cone->pos), cone->rot);
    vec3 l = to_local(frame, rec->pos);
    f32 outer = cone->radius + r;
    if (l.y < -r || l.y > cone->height + r || l.x * l.x + l.z * l.z > outer * outer) return;
    // The slant frame at the apex: x down the side towards the ball, y the
    // side's outward normal.
    mtx slant = frame;
    mtxop_translate(slant, 0.0f, cone->height, 0.0f);
    // The first turn points x at the ball's side, the second tips it down the slope. With radius 3
    // and height 4, x becomes (0.6, -0.8) and y, the outward normal, (0.8, 0.6), in the upright
    // plane through the axis and the ball.
    turn_y(slant, s16(-ang_atan2(l.z, l.x)));
    turn_z(slant, s16(-ang_atan2(cone->height, cone->radius)));
    vec3 u = to_local(slant, rec->pos);
    vec3 apex = from_local(frame, vec3{0.0f, cone->height, 0.0f});
    // Behind the apex along the slope the nearest point is the apex itself, so the normal runs
    // from it to the ball's centre. Otherwise the side acts as a plane through the apex, up to r
    // past the slant length, which is 5 for radius 3 and height 4.
    if (u.x < 0.0f) {
        f32 s = len2(u);
        if (s <= COLI_EPSILON) return;
        vec4 p = v4(apex), n = v4(from_local_dir(slant, vec3_scale(u, 1.0f / std::sqrt(s))));
        coli_ball_plane_response_p(rec, &p, &n, 0);
    } else if (u.x <= std::sqrt(cone->radius * cone->radius + cone->height * cone->height) + r) {
        vec4 p = v4(apex), n = v4(from_local_dir(slant, vec3{0.0f, 1.0f, 0.0f}));
        coli_ball_plane_response_p(rec, &p, &n, 0);
    }
}

void coli_ball_sphere(ball_contact* rec, const stage_sphere* sphere) {
    vec3 c = v3(sphere->centre);
    vec3 d = vec3_sub(rec->pos, c);
    f32 s = len2(d);
    f32 reach = sphere->radius + rec->radius;
    // Coinciding centres give no direction to push in, so such a ball is left alone.
    if (s <= reach * reach && s > COLI_EPSILON) {
        vec3 n = vec3_scale(d, 1.0f / std::sqrt(s));
        respond(*rec, vec3_add(c, vec3_scale(n, sphere->radius)), n, 0);
    }
}

void coli_ball_cylinder(ball_contact* rec, const stage_cylinder* cyl) {
    f32 r = rec->radius, half = cyl->height * 0.5f;
    vec3 c = v3(cyl->centre);
    // A plain sum is never less than the true distance to the cylinder's edge plus r, so it is a
    // cheap bound that drops no contact.
    f32 reach = r + cyl->radius + half;
    if (len2(vec3_sub(rec->pos, c)) > reach * reach) return;
    mtx frame;
    frame_zyx(frame, c, cyl->rot);
    vec3 lq = to_local(frame, rec->pos);
    vec3 lp = to_local(frame, rec->prev_pos);
    f32 rho2 = lq.x * lq.x + lq.z * lq.z;
    f32 outer = cyl->radius + r;
    if (rho2 > outer * outer) return;
    // Where the ball was last tick decides which surface it meets.
    if (lp.y < -half || lp.y > half) {
        vec3 axis = from_local_dir(frame, vec3{0.0f, 1.0f, 0.0f});
        coli_disc disc;
        put(disc.centre, vec3_add(c, vec3_scale(axis, lp.y < -half ? -half : half)));
        disc.radius = cyl->radius;
        // The disc pushes along its own +y. Half a turn about x, the innermost of the three turns,
        // makes that axis point out of the lower end; the cast wraps the angle back into s16.
        disc.rot[0] = lp.y < -half ? s16(cyl->rot[0] - 0x8000) : cyl->rot[0];
        disc.rot[1] = cyl->rot[1];
        disc.rot[2] = cyl->rot[2];
        coli_ball_disc(rec, &disc);
        return;
    }
    // A centre on the axis has no direction to be pushed in.
    if (rho2 <= COLI_EPSILON) return;
    // With lq = (3, 1, 4) the distance from the axis is 5 and n = (0.6, 0, 0.8). The contact point
    // keeps the ball's height along the axis.
    f32 k = 1.0f / std::sqrt(rho2);
    vec3 n = {lq.x * k, 0.0f, lq.z * k};
    respond_local(rec, frame, vec3{n.x * cyl->radius, lq.y, n.z * cyl->radius}, n);
}

void coli_ball_disc(ball_contact* rec, const coli_disc* disc) {
    f32 r = rec->radius;
    vec3 c = v3(disc->centre);
    f32 reach = r + disc->radius;
    if (len2(vec3_sub(rec->pos, c)) > reach * reach) return;
    mtx frame;
    frame_zyx(frame, c, disc->rot);
    vec3 l = to_local(frame, rec->pos);
    f32 rho2 = l.x * l.x + l.z * l.z;
    // Over the disc the push is along +y whichever side the ball is on, so the caller chooses the
    // side through rot, as the cylinder does for its ends.
    if (rho2 <= disc->radius * disc->radius) {
        respond(*rec, c, from_local_dir(frame, vec3{0.0f, 1.0f, 0.0f}), 0);
    } else if (rho2 < reach * reach) {
        // k shrinks the ball's place in the plane to the nearest rim point: with radius 2 and l =
        // (3, 0.5, 0) the rim point is (2, 0, 0) and the push runs along (1, 0.5, 0).
        f32 k = disc->radius / std::sqrt(rho2);
        vec3 rim = {l.x * k, 0.0f, l.z * k};
        vec3 d = vec3_sub(l, rim);
        f32 s = len2(d);
        // A centre on the rim itself has no direction to be pushed in.
        if (s <= COLI_EPSILON) return;
        respond_local(rec, frame, rim, vec3_scale(d, 1.0f / std::sqrt(s)));
    }
}

void coli_ball_goal_plate(ball_contact* rec, const coli_ring* ring) {
    f32 reach = rec->radius + ring->radius + ring->tube;
    if (len2(vec3_sub(rec->pos, v3(ring->centre))) > reach * reach) return;
    mtx frame;
    frame_zyx(frame, v3(ring->centre), ring->rot);
    vec3 lq = to_local(frame, rec->pos);
    vec3 lp = to_local(frame, rec->prev_pos);
    // One sphere stands in for the whole plate. It sits under the middle of the ball's step,
    // flattened onto the plate, kept from going below the cut and then pulled back inside the
    // radius.
    vec3 m = {(lq.x + lp.x) * 0.5f, std::fmax((lq.y + lp.y) * 0.5f, GOAL_BOARD_CUT), 0.0f};
    f32 s = len2(m);
    if (s > ring->radius * ring->radius) m = vec3_scale(m, ring->radius / std::sqrt(s));
    ring_contact(rec, frame, lq, lp, ring->tube, m);
}

void coli_ball_goal_rim(ball_contact* rec, const coli_ring* ring) {
    f32 r = rec->radius;
    f32 dist = std::sqrt(len2(vec3_sub(rec->pos, v3(ring->centre))));
    // Every point of the tube lies between radius - tube and radius + tube from the centre. With
    // radius 10, tube 1 and r = 0.5, only distances from 8.5 to 11.5 can touch, so a ball well
    // inside the hole is dropped too.
    if (dist > r + ring->radius + ring->tube || dist < (ring->radius - ring->tube) - r) return;
    mtx frame;
    frame_zyx(frame, v3(ring->centre), ring->rot);
    vec3 lq = to_local(frame, rec->pos);
    vec3 lp = to_local(frame, rec->prev_pos);
    // The sum of both positions is not halved, since only its direction counts: it is scaled to
    // the ring's radius to give a point on the tube's centre line.
    vec3 m = {lq.x + lp.x, lq.y + lp.y, 0.0f};
    f32 s = len2(m);
    if (s <= COLI_EPSILON) return;
    ring_contact(rec, frame, lq, lp, ring->tube, vec3_scale(m, ring->radius / std::sqrt(s)));
}

void coli_ball_goal(ball_contact* rec, const stage_goal* goal) {
    mtx frame;
    frame_zyx(frame, v3(goal->pos), goal->rot);
    // Without the goal model loaded every part still has its own reach test.
    if (const gcmf_model* model = goal_model()) {
        vec3 c = from_local(frame, v3(model->centre));
        if (!(std::sqrt(len2(vec3_sub(c, rec->pos))) <= model->radius)) return;
    }
    coli_ring ring;
    put(ring.centre, from_local(frame, vec3{0.0f, GOAL_BOARD_Y, 0.0f}));
    ring.radius = GOAL_BOARD_RADIUS;
    ring.tube = GOAL_BOARD_TUBE;
    for (s32 i = 0; i < 3; ++i)
        ring.rot[i] = goal->rot[i];
    vec3 down = from_local_dir(frame, vec3{0.0f, -1.0f, 0.0f});
    vec3 d = vec3_sub(rec->pos, v3(ring.centre));
    // The left side is the cosine between the goal's down direction and the ball's offset from the
    // ring centre. Above the limit the ball is in the sector below the centre, where the rim is
    // left open.
    if (vec3_dot(down, d) * math_rsqrt(len2(d)) <= GOAL_RIM_OPEN_COS) coli_ball_goal_rim(rec, &ring);
    coli_ball_goal_plate(rec, &ring);
    for (f32 x : {GOAL_POST_X, -GOAL_POST_X}) {
        stage_cylinder post = {};
        put(post.centre, from_local(frame, vec3{x, GOAL_POST_Y, 0.0f}));
        post.radius = GOAL_POST_RADIUS;
        post.height = GOAL_POST_HEIGHT;
        for (s32 i = 0; i < 3; ++i)
            post.rot[i] = goal->rot[i];
        coli_ball_cylinder(rec, &post);
    }
}

void coli_tri_build(coli_tri* out, const vec3* p1, const vec3* p2, const vec3* p3) {
    vec3 a = vec3_sub(*p2, *p1), b = vec3_sub(*p3, *p1);
    // The order of the points sets the facing: n is (p2 - p1) x (p3 - p1), and the two turns below
    // bring the frame's z axis onto it.
    vec3 n = {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    *out = coli_tri{};
    put(out->v1, *p1);
    out->rot_y = ang_atan2(n.x, n.z);
    out->rot_x = s16(-ang_atan2(n.y, std::sqrt(n.x * n.x + n.z * n.z)));
    mtx frame;
    frame_translate(frame, vec3{0.0f, 0.0f, 0.0f});
    turn_y(frame, out->rot_y);
    turn_x(frame, out->rot_x);
    // Measured after the y and x turns but before the z turn, which then lays the edge from p1 to
    // p2 along the x axis. The edge tests rely on this, taking local y alone as the first edge's
    // value.
    vec3 la = to_local_dir(frame, a);
    out->rot_z = ang_atan2(la.y, la.x);
    turn_z(frame, out->rot_z);
    // The normal comes from the turned frame, not from n, so it has unit length and agrees with
    // the s16 angles stored beside it.
    out->normal[0] = frame[2][0];
    out->normal[1] = frame[2][1];
    out->normal[2] = frame[2][2];
    vec3 v2 = to_local_dir(frame, a), v3_ = to_local_dir(frame, b);
    out->v2[0] = v2.x;
    out->v2[1] = v2.y;
    out->v3[0] = v3_.x;
    out->v3[1] = v3_.y;
    // Both edge normals point into the triangle. With v2 = (4, 0) and v3 = (0, 3), edge 2 gets
    // (-0.6, -0.8) and edge 3 gets (1, 0).
    f32 ex = v2.y - v3_.y, ey = v3_.x - v2.x;
    f32 k = math_rsqrt(ex * ex + ey * ey);
    out->edge2_normal[0] = ex * k;
    out->edge2_normal[1] = ey * k;
    k = math_rsqrt(v3_.y * v3_.y + v3_.x * v3_.x);
    out->edge3_normal[0] = v3_.y * k;
    out->edge3_normal[1] = -v3_.x * k;
}

void stage_coli_shape_field(ball_contact* rec, coli_shape_surface_fn surface) {
    auto corner = [](f32 v) {
        // Starts the patch one cell before the ball's own: 2.7 gives 1, so samples 1 to 4 put the
        // ball in the middle cell. Truncation goes towards zero, hence the extra step down for
        // negatives: 0.3 gives -1. A position of 0 gives -2, which leaves the ball on the middle
        // cell's far edge.
        f32 w = v - 1.0f;
        s32 i = math_trunc_s32(w);
        return w < 0.0f ? i - 1 : i;
    };
    s32 x0 = corner(rec->pos.x), z0 = corner(rec->pos.z);
    vec3 sample[4][4]; // [j][i], i along x
    bool on[4][4];
    for (s32 j = 0; j < 4; ++j) {
        for (s32 i = 0; i < 4; ++i) {
            f32 p[3] = {f32(x0 + i), 0.0f, f32(z0 + j)};
            // The output starts as the sample point itself, so coordinates that the callback does
            // not write keep the grid's values.
            f32 out[3] = {p[0], p[1], p[2]};
            on[j][i] = surface(p, out, nullptr) != 0;
            sample[j][i] = v3(out);
        }
    }
    coli_tri tris[18];
    s32 count = 0;
    for (s32 j = 0; j < 3; ++j) {
        for (s32 i = 0; i < 3; ++i) {
            const vec3 &p00 = sample[j][i], &p10 = sample[j][i + 1];
            const vec3 &p01 = sample[j + 1][i], &p11 = sample[j + 1][i + 1];
            bool b00 = on[j][i], b10 = on[j][i + 1], b01 = on[j + 1][i], b11 = on[j + 1][i + 1];
            coli_tri& a = tris[count++];
            coli_tri& b = tris[count++];
            // Marked unusable until built; coli_tri_build starts from a fresh coli_tri, which
            // clears the mark.
            a.surface = b.surface = COLI_TRI_UNUSABLE;
            // Both triangles share the diagonal from p00 to p11 and are wound to face up: on flat
            // ground p00, p01, p11 gives the normal (0, 1, 0). Losing p10 or p01 costs one
            // triangle, losing an end of the diagonal costs both.
            if (b00 && b01 && b11) coli_tri_build(&a, &p00, &p01, &p11);
            if (b00 && b11 && b10) coli_tri_build(&b, &p00, &p11, &p10);
        }
    }
    mark_scope marks(false);
    // All faces go first, then all edges, then all vertices. Doing each triangle completely would
    // let an edge shared by two triangles act before the neighbour's face had its turn.
    for (coli_tri& t : tris)
        if (t.surface != COLI_TRI_UNUSABLE) tri_face(*rec, &t);
    // Only triangles whose surface is still 0 go on to the edges and vertices. The array is local,
    // so nothing written into a triangle outlives the call.
    for (coli_tri& t : tris)
        if (t.surface == 0) tri_edges(*rec, &t);
    for (coli_tri& t : tris)
        if (t.surface == 0) tri_vertices(*rec, &t);
}
