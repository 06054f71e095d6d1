// Small geometric tests around the stage collision: spheres moving during
// one step, a segment through a rectangle, rectangular panels (the sides of
// a jamabar), carrying a contact record into and out of matrix A's frame,
// and the NL mesh flag walkers.
#pragma once
#include "core/math/math_types.h"
#include "platform/types.h"
#include "stage/stage_coli.h"

// True when sphere 1 (radius r1, from p0 to p1) and sphere 2 (radius r2,
// from q0 to q1) touch at some moment of the step, its start and end
// included.
bool coli_moving_sphere_test(const vec3* p0, const vec3* p1, const vec3* q0, const vec3* q1, f32 r1,
                             f32 r2);
bool coli_sphere_sweep_test(const vec4* p0, const vec4* p1, const vec4* q0, const vec4* q1, f32 r1,
                            f32 r2);
// The same test; on true p1 and q1 are moved back to where the spheres first
// touch (to p0 and q0 when they touch at the start).
bool coli_moving_sphere_contact(const vec3* p0, vec3* p1, const vec3* q0, vec3* q1, f32 r1, f32 r2);
// A sphere of radius path_radius moving from start to end against a still
// one of radius point_radius at point.
bool coli_segment_test(const vec3* start, const vec3* end, const vec3* point, f32 path_radius,
                       f32 point_radius);
// Elastic exchange of the velocities w1 and w2 (masses m1, m2) along unit n.
void coli_pair_bounce(const vec3* n, vec3* w1, vec3* w2, f32 m1, f32 m2);

// A rectangle of width x height centred on the origin of its local x-y
// plane; the frame moves to centre and turns about z, y, x.
struct coli_rect {
    f32 centre[3];
    s16 rot[3];
    f32 width;
    f32 height;
};
// True when the segment from p to q crosses the rectangle.
bool stage_coli_ray_rect(const vec3* p, const vec3* q, const coli_rect* rect);

// Position, previous position and velocity of in, taken into (out of) the
// frame of matrix A, written to out; out's other fields are untouched.
void coli_rec_to_local(const ball_contact* in, ball_contact* out);
void coli_rec_to_world(const ball_contact* in, ball_contact* out);

// A one-sided rectangle facing along its unit normal, with its four edges.
struct coli_panel {
    f32 centre[3];
    u16 surface;
    f32 normal[3];
    f32 width;
    f32 height;
};
void coli_ball_panel(ball_contact* rec, const coli_panel* panel);

// The four sides of a jamabar in its own frame: a box 1.0 wide, 1.0 high
// and 3.5 long standing on its local floor.
extern const coli_panel jamabar_panels[4];
// A jamabar at position with rotation rot (x, then y, then z): the ball is
// pushed out of its sides, and three quarters of the push along the bar
// slides the bar (its offset and offset speed, z read and written) instead.
void coli_ball_jamabar(ball_contact* rec, const vec3* position, const s16 rot[3], vec3* offset,
                       vec3* offset_speed);

// Every mesh of an NL model object: word 0 (mesh flags), word 1 or word 2
// (texture flags) = (word AND and_mask) OR or_bits.
void model_mesh_flags_and_or(void* object, u32 and_mask, u32 or_bits);
void model_mesh_attr_and_or(void* object, u32 and_mask, u32 or_bits);
void model_mesh_texflags_and_or(void* object, u32 and_mask, u32 or_bits);
