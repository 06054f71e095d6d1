// The view frustum of the current camera and the visibility tests every
// drawer runs before drawing: four side planes through the eye, and the
// side behind the eye.
#pragma once
#include "core/math/math_types.h"
#include "platform/types.h"

// A bounding box: two corners {min x, y, z, -} and {max x, y, z, -}.
struct view_box {
    f32 min[4];
    f32 max[4];
};

struct view_frustum_record {
    vec3 origin;
    vec3 world_planes[4];
    vec4 view_planes[4]; // inner normals in view space; w = 1.0
};
extern view_frustum_record view_frustum;

// The frustum of a camera: its eye, its angles {pitch, yaw, roll}, its
// vertical field of view in degrees, its aspect and its lens shift (in
// half-screens). Leaves matrix A as the camera's frame.
void view_frustum_set(const vec3* eye, const s16 angles[3], f32 fov, f32 aspect, f32 shift_x,
                      f32 shift_y);

// The frustum of an eye looking down -z of matrix A's frame with a field
// of view in degrees and the fixed aspect of 1.4285715.
void view_frustum_set_simple(const vec3* eye, f32 fov);

// Non-zero when the sphere (centre through matrix A, radius x scale) and
// then the box (its corners x scale through A) may be visible.
s32 view_sphere_visible(const vec3* centre, const view_box* box, f32 radius, f32 scale);
s32 view_sphere_visible_scaled(const vec3* centre, const view_box* box, f32 radius);
s32 view_point_visible(const vec3* centre, f32 radius, f32 scale);
s32 view_point_visible_b(const vec3* centre, f32 radius);
// The sphere test for a centre already in view space (no matrix).
s32 view_point_visible_vs(const vec3* centre, f32 radius);
// The side planes alone, for a centre in world space (no matrix).
s32 view_sphere_visible_world(const vec3* centre, f32 radius);
