/*
 * Casts a ray straight down from a point through the stage's collision groups and keeps the
 * highest surface it meets. For a group that is neither masked nor too far sideways, probe carries
 * the ray into the group's frame and runs the single-surface tests. Hits go to probe_search, which
 * turns them back to the stage frame and compares heights. The group of the winning hit then gives
 * the surface's motion, from its current and previous poses.
 */
#include "stage/stage_probe.h"

#include "stage/stage_coli_impl.h"
#include "stage/stage_event.h"
#include "stage/stage_tree.h"

using namespace coli_detail;

namespace {

// A hit inside the 0.01 border of a triangle's edges still counts.
constexpr f32 PROBE_EDGE_TOLERANCE = 0.01f;
// Groups are tried when the point lies in a square column around their
// bounding sphere, this much wider.
constexpr f32 PROBE_COLUMN_MARGIN = 0.5f;

// The mask index counts from 1: index 3 tests bit 2 of the group's mask. Index 0 wraps to a huge
// unsigned value, fails the bit < 8 test and so masks nothing.
bool group_masked(const coli_header& h) {
    if (!(stage_state.flags & STAGE_COLI_MASK_ON)) return false;
    u32 bit = u32(stage_state.coli_mask_index) - 1;
    return bit < 8 && ((h.coli_mask >> bit) & 1);
}

struct probe_search {
    stage_probe_result* out;
    s32 group = -1; // the group of the best hit

    // A hit in group g's frame (the stage frame for group 0, which the
    // collision never moves): kept when it is the first or the highest.
    void offer(s32 g, const coli_group_state& s, const vec3& hit, const vec3& normal, u32 flags) {
        vec3 p = hit, n = normal;
        if (g > 0) {
            p = from_local(s.current, hit);
            n = from_local_dir(s.current, normal);
        }
        // Heights compare only in the stage frame, hence the transform first. The test is strict,
        // so of two equal heights the first offered stays.
        if ((out->flags & 1) && !(p.y > out->point.y)) return;
        out->flags = flags | 1;
        out->point = p;
        out->normal = n;
        group = g;
    }
};

template <class Shape, class Probe>
void probe_shapes(probe_search& search, s32 g, const coli_group_state& s,
                  const stage_list<Shape>& list, const vec4& p, const vec4& d, Probe probe) {
    for (u32 i = 0; i < list.count; ++i) {
        const Shape& shape = list.items[i];
        vec4 hit, n;
        if (probe(&p, &d, &shape, &hit, &n)) search.offer(g, s, v3(hit), v3(n), shape.surface);
    }
}

bool probe(const vec3* point, stage_probe_result* out, vec3* motion, bool shapes) {
    // Bit 0 tells offer that a hit is already held; a stale one from the caller would hide lower
    // surfaces.
    out->flags = 0;
    // A stage whose collision groups have no run-time states yet has nothing
    // to hit.
    if (!stage_def || (stage_def->group_count && !coli_group_states)) return false;
    probe_search search{out};
    const vec3 down = {0.0f, -1.0f, 0.0f};
    for (u32 g = 0; g < stage_def->group_count; ++g) {
        coli_header& h = stage_def->groups[g];
        const coli_group_state& s = coli_group_states[g];
        if (group_masked(h)) continue;
        // The ray is vertical, so x and z decide: a radius of 4 gives a reach of 4.5. A group
        // without reference points is tried wherever the point is.
        if (h.ref_points.items) {
            f32 reach = s.radius + PROBE_COLUMN_MARGIN;
            if (!(std::fabs(point->x - s.ref_point[0]) <= reach &&
                  std::fabs(point->z - s.ref_point[2]) <= reach)) {
                continue;
            }
        }
        // One ray is moved instead of the group's triangles. In a tilted group its direction is no
        // longer straight down.
        vec3 lp = *point, ld = down;
        if (g > 0) {
            lp = to_local(s.current, *point);
            ld = to_local_dir(s.current, down);
        }
        vec4 p = v4(lp), d = v4(ld);
        if (const u16* list = stage_coli_cell_lookup(&h, lp.x, lp.y, lp.z)) {
            for (; s16(*list) >= 0; ++list) {
                const coli_tri& t = h.tris[*list];
                vec4 hit, n;
                if (coli_probe_tri(&p, &d, &t, &hit, &n)) {
                    search.offer(s32(g), s, v3(hit), v3(n), t.surface);
                }
            }
        }
        if (!shapes) continue;
        probe_shapes(search, s32(g), s, h.cones, p, d, coli_probe_cone);
        probe_shapes(search, s32(g), s, h.spheres, p, d, coli_probe_sphere);
        probe_shapes(search, s32(g), s, h.cylinders, p, d, coli_probe_cylinder);
    }
    // The field answers in stage coordinates, so its hit is offered as group 0: the empty state is
    // then not read, and the motion stays zero if this hit wins.
    if (shapes && stage_shape_surface) {
        f32 at[3] = {point->x, point->y, point->z};
        f32 surface[3] = {at[0], at[1], at[2]};
        f32 normal[3] = {0.0f, 1.0f, 0.0f};
        if (stage_shape_surface(at, surface, normal)) {
            coli_group_state none = {};
            search.offer(0, none, v3(surface), v3(normal), 1);
        }
    }
    if (motion) {
        *motion = vec3{0.0f, 0.0f, 0.0f};
        if ((out->flags & 1) && search.group > 0) {
            const coli_group_state& s = coli_group_states[search.group];
            // Takes the hit point into the group's frame and out again through the previous pose.
            // If the group rose from y 1 to 1.25 and the hit is at 3.25, the point was at 3.0 and
            // the motion is 0.25 up.
            vec3 before = from_local(s.previous, to_local(s.current, out->point));
            *motion = vec3_sub(out->point, before);
        }
    }
    return out->flags & 1;
}

} // namespace

bool stage_coli_probe(const vec3* point, stage_probe_result* out, vec3* motion) {
    return probe(point, out, motion, true);
}

bool stage_coli_probe_tris(const vec3* point, stage_probe_result* out, vec3* motion) {
    return probe(point, out, motion, false);
}

u8 stage_coli_sphere(const vec3* point, stage_probe_result* result, vec3* surface_velocity) {
    return stage_coli_probe(point, result, surface_velocity) ? 1 : 0;
}

bool coli_probe_tri(const vec4* point, const vec4* dir, const coli_tri* tri, vec4* hit,
                    vec4* normal) {
    vec3 p = v3(*point), d = v3(*dir), v1 = v3(tri->v1), n = v3(tri->normal);
    *hit = *point;
    // Height over the plane; a point behind it misses. With a >= 0 and b < 0, t is zero or
    // negative, hence p - d * t below: 5 above a flat floor, a = 5, b = -1 and t = -5 give a point
    // 5 lower.
    f32 a = vec3_dot(vec3_sub(p, v1), n);
    if (a < 0.0f) return false;
    *normal = v4(n);
    f32 b = vec3_dot(d, n);
    if (b > 0.0f) return false;
    // A direction along the plane (b = 0) gives no finite t; the reach test
    // below turns that into a miss.
    f32 t = math_div(a, b);
    vec3 h = vec3_sub(p, vec3_scale(d, t));
    // Squared distance from v1 to the farther of the other two corners, in the plane frame. This
    // rejects distant hits before that frame is built, and the negated test below also turns a NaN
    // into a miss.
    f32 reach =
        std::fmax(tri->v2[0] * tri->v2[0], tri->v3[0] * tri->v3[0] + tri->v3[1] * tri->v3[1]);
    if (!(len2(vec3_sub(h, v1)) <= reach)) return false;
    mtx plane;
    coli_tri_plane_frame(tri, &plane);
    vec3 l = to_local(plane, h);
    for (s32 e = 0; e < 3; ++e)
        if (!(edge_value(*tri, e, l) >= -PROBE_EDGE_TOLERANCE)) return false;
    *hit = v4(h);
    return true;
}

bool coli_probe_sphere(const vec4* point, const vec4* dir, const stage_sphere* sphere, vec4* hit,
                       vec4* normal) {
    vec3 p = v3(*point), d = v3(*dir), c = v3(sphere->centre);
    f32 a = len2(d);
    if (a < COLI_EPSILON) return false;
    vec3 w = vec3_sub(p, c);
    f32 b = vec3_dot(w, d);
    if (b > 0.0f) return false;
    f32 cc = len2(w) - sphere->radius * sphere->radius;
    if (cc < 0.0f) return false;
    f32 disc = b * b - a * cc;
    if (disc < COLI_EPSILON) return false;
    // Picks the entry side. Radius 2 and a start 5 above the centre give b = -5, cc = 21, disc = 4
    // and t = -3, so the hit lies 3 lower, on the top.
    f32 t = (b + std::sqrt(disc)) / a;
    vec3 h = vec3_sub(p, vec3_scale(d, t));
    *hit = v4(h);
    *normal = v4(vec3_scale(vec3_sub(h, c), math_div(1.0f, sphere->radius)));
    return true;
}

bool coli_probe_cylinder(const vec4* point, const vec4* dir, const stage_cylinder* cyl, vec4* hit,
                         vec4* normal) {
    mtx frame;
    frame_zyx(frame, v3(cyl->centre), cyl->rot);
    vec3 p = to_local(frame, v3(*point)), d = to_local_dir(frame, v3(*dir));
    f32 half = cyl->height * 0.5f, r2 = cyl->radius * cyl->radius;
    f32 a = d.x * d.x + d.z * d.z;
    // A ray nearly parallel to the axis has no usable wall crossing and would divide by almost
    // zero, so it goes straight to the ends.
    if (a >= COLI_EPSILON) {
        f32 b = d.x * p.x + d.z * p.z;
        if (b > 0.0f) return false;
        f32 c = p.x * p.x + p.z * p.z - r2;
        if (c >= 0.0f) {
            f32 disc = b * b - a * c;
            if (disc < COLI_EPSILON) return false;
            f32 t = (b + std::sqrt(disc)) / a;
            vec3 h = vec3_sub(p, vec3_scale(d, t));
            // A crossing beyond the half height is not on the wall, but the ray may still come
            // down on an end, so it falls through.
            if (std::fabs(h.y) <= half) {
                f32 k = math_div(1.0f, cyl->radius);
                *hit = v4(from_local(frame, h));
                *normal = v4(from_local_dir(frame, vec3{h.x * k, 0.0f, h.z * k}));
                return true;
            }
        }
    }
    // The ends: the top seen from above, the bottom from below.
    f32 end;
    vec3 axis;
    if (d.y < COLI_EPSILON) {
        if (!(p.y >= half)) return false;
        end = half;
        axis = {0.0f, 1.0f, 0.0f};
    } else if (d.y > COLI_EPSILON) {
        if (!(p.y <= -half)) return false;
        end = -half;
        axis = {0.0f, -1.0f, 0.0f};
    } else {
        return false;
    }
    vec3 h = vec3_add(p, vec3_scale(d, math_div(end - p.y, d.y)));
    if (!(h.x * h.x + h.z * h.z <= r2)) return false;
    *hit = v4(from_local(frame, h));
    *normal = v4(from_local_dir(frame, axis));
    return true;
}

bool coli_probe_cone(const vec4* point, const vec4* dir, const stage_cone* cone, vec4* hit,
                     vec4* normal) {
    mtx frame;
    frame_zyx(frame, v3(cone->pos), cone->rot);
    mtxop_translate(frame, 0.0f, cone->height, 0.0f); // at the apex
    vec3 p = to_local(frame, v3(*point)), d = to_local_dir(frame, v3(*dir));
    f32 slope = math_div(cone->radius, cone->height);
    f32 k = slope * slope;
    f32 a = d.x * d.x + d.z * d.z - k * d.y * d.y;
    if (!(std::fabs(a) >= COLI_EPSILON)) return false;
    f32 b = d.x * p.x + d.z * p.z - k * d.y * p.y;
    f32 c = p.x * p.x + p.z * p.z - k * p.y * p.y;
    f32 disc = b * b - a * c;
    if (!(disc >= COLI_EPSILON)) return false;
    // Radius 2 and height 4 give k = 0.25. From (1, 3, 0) straight down, a = -0.25, b = 0.75, disc
    // = 0.25 and t = 5: the hit is at y = -2, where the cone's radius is 1.
    f32 t = -(b + std::sqrt(disc)) / a;
    vec3 h = vec3_add(p, vec3_scale(d, t));
    // The equation also describes a mirrored cone above the apex and runs on below the base; this
    // cuts off both.
    if (!(-cone->height <= h.y && h.y <= 0.0f)) return false;
    *hit = v4(from_local(frame, h));
    f32 rho2 = h.x * h.x + h.z * h.z;
    vec3 n = {0.0f, 1.0f, 0.0f};
    // At the apex there is no sideways direction to normalise, so the axis serves as the normal.
    if (rho2 > COLI_EPSILON) {
        n = vec3{h.x, std::sqrt(rho2) * slope, h.z};
        n = vec3_scale(n, math_rsqrt(len2(n)));
    }
    *normal = v4(from_local_dir(frame, n));
    return true;
}
