// Small plane-geometry helpers offered to the loadable modules: segments in
// the XZ plane against points and circles, 2-D point-to-segment distances,
// and the contact time of two moving spheres.
#pragma once
#include "core/math/math_types.h"

// Foot of the perpendicular from p onto segment a-b (XZ plane) into out's x
// and z; false for a segment shorter than 2^-23 on both axes or a foot
// outside it.
bool seg_xz_project(const vec3* p, const vec3* a, const vec3* b, vec3* out);
// Where segment a-b (XZ plane) crosses the circle: the crossing nearer to a
// when both lie on the segment, else the one that does; with neither, mode 0
// takes the far root, mode 1 the near one and other modes fail. out gets
// the point (y = 0), fraction how far along the segment it lies.
bool seg_xz_circle_cross(const vec3* a, const vec3* b, const vec3* centre, vec3* out, s32 mode,
                         f32* fraction, f32 radius);
f32 seg2d_point_dist_sq(f32 ax, f32 ay, f32 bx, f32 by, f32 px, f32 py);
f32 seg2d_point_dist(f32 ax, f32 ay, f32 bx, f32 by, f32 px, f32 py);
// Earliest time in 0..1 at which spheres moving from a0 to a1 and b0 to b1
// touch; time is 100.0 when they do not.
bool sphere_sweep_contact(const vec3* a0, const vec3* a1, const vec3* b0, const vec3* b1, f32* time,
                          f32 radius_a, f32 radius_b);
