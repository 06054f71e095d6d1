// Ball-versus-stage collision: one ball's contact record resolved against
// every collision group's triangles, shapes and goal frames once per tick.
// Each contact pushes the sphere out of the surface and bends its velocity
// (friction on the first contact of a query, then bounce or slide); the
// strongest contact is reported back in the record.
//
// The record is expressed in one group's frame at a time: moving groups look
// still inside their own frame, and their motion comes back as velocity when
// the record leaves it. The queries use the matrix library's matrix A as
// scratch: callers must not expect it to survive a call.
#pragma once
#include "core/math/math_types.h"
#include "platform/types.h"
#include "stage/stcoli_format.h"

struct ball;
struct stagedef;
struct coli_group_state;
struct coli_header;

// The contact record of one ball for one physics step.
struct ball_contact {
    u32 flags; // COLI_HIT, COLI_HIT_FLAG2
    vec3 pos;
    vec3 prev_pos; // where this tick's move began
    vec3 vel;      // per tick
    f32 radius;
    f32 gravity;      // magnitude per tick
    f32 restitution;  // bounce factor
    f32 impact_speed; // the most negative normal speed of the query (starts at 0)
    vec3 contact_point;
    vec3 contact_normal; // unit, out of the surface
    u16 surface;         // surface flags of the recorded contact
    s32 impact_group;    // group of the strongest impact
    f32 friction;        // tangential loss of the first contact of a query
    s32 frame_group;     // the group whose frame pos, prev_pos and vel are in (0: stage)
};

// Record flags.
constexpr u32 COLI_HIT = 0x1;       // a contact happened in this query
constexpr u32 COLI_HIT_FLAG2 = 0x2; // a contacted surface had surface flag 2

// The record of a ball for one step: its position, previous position,
// velocity, radius, gravity and restitution, the friction of the tick rate;
// then the query's position and velocity written back (touching on a hit).
void ball_contact_init(ball* b, ball_contact* c);
void ball_contact_apply(ball* b, const ball_contact* c);

// Surface flags: bit 1 passes on to the record; bit 14 marks a triangle
// that the face pass of the running query ruled out; bit 15 says that bits
// 1-13 hold a surface index.
constexpr u16 COLI_SURFACE_FLAG2 = 0x2;
constexpr u16 COLI_TRI_MARK = 0x4000;
constexpr u16 COLI_SURFACE_INDEXED = 0x8000;

constexpr f32 COLI_EPSILON = 1.1920929e-7f; // 2^-23
// Normal speeds below -COLI_BOUNCE_G x gravity bounce; slower ones stop.
constexpr f32 COLI_BOUNCE_G = 5.0f;

// The working copy of a record that the triangle passes run on: every
// vector a full aligned quad word. The scalars it does not hold (gravity,
// restitution, impact speed and group, friction, surface) are read and
// written in the source record.
struct alignas(16) coli_ball_q {
    vec4 pos;
    vec4 prev_pos;
    vec4 vel;
    f32 radius;
    u32 flags;
    s32 frame_group;
    ball_contact* source;
    vec4 contact_point;
    vec4 contact_normal;
};

// A query sphere in the stage frame.
struct coli_sphere {
    f32 centre[3];
    f32 radius;
};

// One contact for coli_ball_contact_response.
struct coli_contact {
    f32 point[3];
    f32 normal[3];
    u16 surface;
};

// The drivers.

// Resolves rec (in the stage frame, its position cut to the 0.0001 grid)
// against every group's triangles, shapes and goal frames, and the shape
// field; rec ends in the stage frame.
void stage_coli_ball(ball_contact* rec, stagedef* stage);
// The same without cutting the position to the grid.
void stage_coli_ball_unrounded(ball_contact* rec, stagedef* stage);
// Triangle faces of every group, and their edges with options bit 0.
void stage_coli_ball_faces(ball_contact* rec, stagedef* stage, u32 options);
// Lets each group handler (seesaw) feel a copy of rec touching its group;
// rec itself is not changed.
void stage_coli_handler_groups(u16 source_kind, u16 source_number, const ball_contact* rec);

// One triangle.
void coli_tri_face(ball_contact* rec, coli_tri* tri);
void coli_tri_face_q(coli_ball_q* q, coli_tri* tri);
void coli_tri_edges(ball_contact* rec, coli_tri* tri);
void coli_tri_edges_q(coli_ball_q* q, coli_tri* tri);
// One edge from a to b (plane frame) with inward normal m; lq and lp the
// current and previous position in the plane frame, `plane` the plane frame.
// 1 on contact.
s32 coli_tri_edge(ball_contact* rec, const mtx* plane, const vec3* lq, const vec3* lp,
                  const f32 a[2], const f32 b[2], const f32 m[2]);
s32 coli_tri_edge_q(coli_ball_q* q, const mtx* plane, const vec3* lq, const vec3* lp,
                    const f32 a[2], const f32 b[2], const f32 m[2]);
void coli_tri_vertices(ball_contact* rec, coli_tri* tri);
void coli_tri_vertices_q(coli_ball_q* q, coli_tri* tri);

// The contact response: push rec out of the surface through point with unit
// normal n, bend its velocity and record the contact.
void coli_ball_plane_response(ball_contact* rec, vec4 point, vec4 normal, u16 surface);
void coli_ball_plane_response_p(ball_contact* rec, const vec4* point, const vec4* normal,
                                u16 surface);
void coli_sphere_plane_response_q(coli_ball_q* q, vec4 point, vec4 normal, u16 surface);
void coli_ball_contact_response(ball_contact* rec, const coli_contact* contact);

// Re-expresses pos, prev_pos and vel in group's frame (0: the stage).
void stage_coli_change_frame(ball_contact* rec, s32 group);
void stage_coli_change_frame_q(coli_ball_q* q, s32 group);
// False when the group is masked out or sphere misses its bounding sphere.
bool stage_coli_bounds_test(const coli_group_state* state, const coli_header* header, s32 group,
                            const coli_sphere* sphere);
// The working copy of in, its position cut to the 0.0001 grid.
void coli_ball_rec_copy_q(coli_ball_q* out, ball_contact* in);
// (flags & 0x3ffe) >> 1 when bit 15 is set, else 0.
u16 coli_surface_index(u16 surface);

// The plane frame of a triangle: vertex 1 at the origin, edge 1 along +x,
// the normal along +z.
void coli_tri_plane_frame(const coli_tri* tri, mtx* out);

// The 10 x 10 triangle at the origin that replaces the stage under the
// debug switch DIP_TRIANGLE.
extern const coli_tri coli_debug_triangle;

// The deformable floor of stage 892: for a point (stage frame) the surface
// point below it (its height in y) and, when normal is not null, its normal;
// 0 off the field. Set by the stage loader while stage 892 is loaded, null
// on every other stage.
typedef s32 (*coli_shape_surface_fn)(const f32 point[3], f32 out[3], f32* normal);
extern coli_shape_surface_fn stage_shape_surface;

// Clears the triangle marks left by coli_tri_face and coli_tri_edges calls
// made outside the drivers (the drivers clear their own).
void coli_marks_clear();
