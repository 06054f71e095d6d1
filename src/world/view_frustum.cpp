// The view frustum: four side planes through the eye, kept in view space
// for the tests that take their centre through matrix A and in world space
// for the others.
#include "world/view_frustum.h"

#include "core/math/math_angle.h"
#include "core/math/math_mtx.h"

view_frustum_record view_frustum;

namespace {

// A full turn is 65536 angle units, so one degree is 65536 / 360.
constexpr f32 ANGLE_PER_DEGREE = 182.04445f;
constexpr f32 SIMPLE_ASPECT = 1.4285715f;

// Turns each edge angle by a quarter turn to get that plane's inward normal. A right angle of 30
// degrees gives (0.866, 0, -0.5), on which the point straight ahead, (0, 0, -1), scores 0.5 and so
// lies inside. Matrix A must already hold the camera's frame, since the world normals are made
// through it.
void set_planes(s16 left, s16 right, s16 bottom, s16 top) {
    const s16 angles[4] = {s16(right - 0x4000), s16(left + 0x4000), s16(bottom + 0x4000),
                           s16(top - 0x4000)};
    for (int i = 0; i < 4; ++i) {
        f32 s, c;
        ang_sin_cos(angles[i], &s, &c);
        vec4& n = view_frustum.view_planes[i];
        n = i < 2 ? vec4{-s, 0.0f, -c, 1.0f} : vec4{0.0f, -s, -c, 1.0f};
        mtx_a_tf_vec_xyz(&view_frustum.world_planes[i], n.x, n.y, n.z);
    }
}

// p in view space.
bool view_sphere_inside(const vec3& p, f32 r) {
    if (p.z > r) return false; // wholly behind the eye
    for (const vec4& n : view_frustum.view_planes) {
        // A sphere is dropped only when its centre lies more than r outside one plane, so one that
        // merely touches the edge is kept.
        if (p.x * n.x + p.y * n.y + p.z * n.z < -r) return false;
    }
    return true;
}

// Matrix A must take the centre's frame to view space. It does not affect r, so callers pass a
// radius that already includes any scale.
bool sphere_inside(const vec3* centre, f32 r, vec3* p) {
    mtx_a_tf_point(centre, p);
    return view_sphere_inside(*p, r);
}

bool box_inside(const view_box* box, f32 scale) {
    vec3 corners[8];
    for (int i = 0; i < 8; ++i) {
        // Bits 0, 1 and 2 of i pick max or min for x, y and z: i = 5 gives max x, min y, max z.
        vec3 c{(i & 1 ? box->max : box->min)[0] * scale, (i & 2 ? box->max : box->min)[1] * scale,
               (i & 4 ? box->max : box->min)[2] * scale};
        mtx_a_tf_point(&c, &corners[i]);
    }
    // The box is rejected only if all eight corners are on or outside the same plane. Corners
    // outside different planes prove nothing, as the box may still cross the view.
    for (const vec4& n : view_frustum.view_planes) {
        bool all_out = true;
        for (const vec3& p : corners) {
            if (p.x * n.x + p.y * n.y + p.z * n.z > 0.0f) all_out = false;
        }
        if (all_out) return false;
    }
    return true;
}

} // namespace

void view_frustum_set(const vec3* eye, const s16 angles[3], f32 fov, f32 aspect, f32 shift_x,
                      f32 shift_y) {
    view_frustum.origin = *eye;
    const s16 h = s16(ANGLE_PER_DEGREE * 0.5f * fov);
    const f32 tan_h = ang_tan(u16(h));
    s16 bottom, top;
    // A lens shift makes the two halves unequal, so each edge needs its own arctangent: a shift of
    // 0.5 gives 0.5 and 1.5 times the half-height tangent.
    if (shift_y != 0.0f) {
        bottom = s16(-ang_atan(tan_h * (1.0f - shift_y)));
        top = ang_atan(tan_h * (1.0f + shift_y));
    } else {
        const s16 f = s16(ANGLE_PER_DEGREE * fov);
        bottom = s16(-f / 2);
        top = s16(f / 2);
    }
    s16 left, right;
    if (shift_x == 0.0f) {
        // The aspect widens the tangent, not the angle: 60 degrees at 4:3 gives atan(1.333 *
        // 0.577), about 37.6 degrees each side.
        const s16 g = s16(2 * ang_atan(aspect * tan_h));
        right = s16(g / 2);
        left = s16(-g / 2);
    } else {
        const f32 u = aspect * tan_h;
        right = ang_atan(u * (1.0f + shift_x));
        left = s16(-ang_atan(u * (1.0f - shift_x)));
    }
    // The frame must be complete before set_planes, which turns the normals through it.
    mtx_a_from_translate_v(eye);
    mtx_a_rotate_y(angles[1]);
    mtx_a_rotate_x(angles[0]);
    mtx_a_rotate_z(angles[2]);
    set_planes(left, right, bottom, top);
}

// Unlike view_frustum_set, this leaves matrix A alone and takes the world normals from whatever
// frame the caller put there.
void view_frustum_set_simple(const vec3* eye, f32 fov) {
    view_frustum.origin = *eye;
    s16 h = s16(ANGLE_PER_DEGREE * 0.5f * fov);
    s16 g = s16(2 * ang_atan(SIMPLE_ASPECT * ang_tan(u16(h))));
    s16 f = s16(ANGLE_PER_DEGREE * fov);
    set_planes(s16(-g / 2), s16(g / 2), s16(-f / 2), s16(f / 2));
}

// The sphere goes first because it needs one transform where the box needs eight.
s32 view_sphere_visible(const vec3* centre, const view_box* box, f32 radius, f32 scale) {
    vec3 p;
    if (!sphere_inside(centre, radius * scale, &p)) return 0;
    return box_inside(box, scale) ? 1 : 0;
}

// Here the radius and box are used at the size given; any scale must already be in them or in
// matrix A.
s32 view_sphere_visible_scaled(const vec3* centre, const view_box* box, f32 radius) {
    vec3 p;
    if (!sphere_inside(centre, radius, &p)) return 0;
    return box_inside(box, 1.0f) ? 1 : 0;
}

s32 view_point_visible(const vec3* centre, f32 radius, f32 scale) {
    vec3 p;
    return sphere_inside(centre, radius * scale, &p) ? 1 : 0;
}

s32 view_point_visible_b(const vec3* centre, f32 radius) {
    vec3 p;
    return sphere_inside(centre, radius, &p) ? 1 : 0;
}

s32 view_point_visible_vs(const vec3* centre, f32 radius) {
    return view_sphere_inside(*centre, radius) ? 1 : 0;
}

// The world planes pass through the eye, so the centre is first made relative to the stored
// origin. It relies on the last frustum set, not on the current matrix A.
s32 view_sphere_visible_world(const vec3* centre, f32 radius) {
    const vec3 d{centre->x - view_frustum.origin.x, centre->y - view_frustum.origin.y,
                 centre->z - view_frustum.origin.z};
    for (const vec3& n : view_frustum.world_planes) {
        if (d.x * n.x + d.y * n.y + d.z * n.z < -radius) return 0;
    }
    return 1;
}
