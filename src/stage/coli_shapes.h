// Collision shapes: a ball's contact record against the cones, spheres,
// cylinders and goal frames of a collision group, and against the run-time
// triangles of the deformable floor (the shape field). The record is in the
// frame of the group being tested, where the shapes are stored. Every test
// ends in the contact response; none changes the velocity directly.
#pragma once
#include "core/math/math_types.h"
#include "platform/types.h"
#include "stage/stage_coli.h"
#include "stage/stcoli_format.h"

// A flat disc facing its local +y.
struct coli_disc {
    f32 centre[3];
    f32 radius;
    s16 rot[3];
};

// A ring of radius `radius` and tube radius `tube` in its local x-y plane.
struct coli_ring {
    f32 centre[3];
    f32 radius;
    f32 tube;
    s16 rot[3];
};

// The goal frame, in the goal's frame: two posts, and a round board cut
// off below its centre whose rim is open in a sector under the centre.
constexpr f32 GOAL_POST_X = 1.1f;
constexpr f32 GOAL_POST_Y = 0.75f;
constexpr f32 GOAL_POST_RADIUS = 0.2f;
constexpr f32 GOAL_POST_HEIGHT = 1.5f;
constexpr f32 GOAL_BOARD_Y = 3.2f;
constexpr f32 GOAL_BOARD_RADIUS = 2.25f;
constexpr f32 GOAL_BOARD_TUBE = 0.1f;
constexpr f32 GOAL_BOARD_CUT = -0.5f;          // the board's lowest local y
constexpr f32 GOAL_RIM_OPEN_COS = 0.77324045f; // about 39 degrees from straight down
// The common model whose bounding sphere bounds a goal frame.
constexpr u32 GOAL_MODEL_ENTRY = 48;

void coli_ball_cone(ball_contact* rec, const stage_cone* cone);
void coli_ball_sphere(ball_contact* rec, const stage_sphere* sphere);
void coli_ball_cylinder(ball_contact* rec, const stage_cylinder* cylinder);
void coli_ball_disc(ball_contact* rec, const coli_disc* disc);
void coli_ball_goal(ball_contact* rec, const stage_goal* goal);
void coli_ball_goal_plate(ball_contact* rec, const coli_ring* ring);
void coli_ball_goal_rim(ball_contact* rec, const coli_ring* ring);

// A triangle through three group-frame points (counter-clockwise seen from
// the open side), surface flags 0.
void coli_tri_build(coli_tri* out, const vec3* p1, const vec3* p2, const vec3* p3);

// The 18 triangles of the 3 x 3 grid cells around the ball, their corners
// sampled from the surface; cells with a corner off the field are left out.
void stage_coli_shape_field(ball_contact* rec, coli_shape_surface_fn surface);
constexpr u16 COLI_TRI_UNUSABLE = 0xffff;
