// The ape inside a ball: its per-tick controller keeps it upright while the
// ball rolls, turns it to the direction of travel, tips it when it falls
// fast, makes it peek over edges, picks its motion from the ball's state,
// places it at the ball's centre and turns its head to the most interesting
// point on offer. Stage objects, items, other balls and screens offer those
// points through ape_look_target_offer (world/look_target.h), which reaches
// the ape's facing through ape_calls.forward.
#pragma once
#include "core/math/math_types.h"
#include "platform/types.h"
#include "world/look_target.h"

struct ape;
struct ball;

// Ape flags this code keeps (the others are the ape runtime's).
constexpr u32 APE_FLAG_HEAD_HELD = 0x40; // the head keeps its look
constexpr u32 APE_FLAG_POSE_A = 0x100;   // special poses asked for by other code
constexpr u32 APE_FLAG_POSE_B = 0x800;
constexpr u32 APE_FLAG_POSE_C = 0x40000;
constexpr u32 APE_FLAG_GOAL_HANDSHAKE = 0x1000;
constexpr u32 APE_FLAG_SNAP_UPRIGHT = 0x20000;

// The per-frame callback ball_create installs.
void ape_control_in_ball(ape* a, s32 arg);

void ape_pose_follow_roll(ape* a);
void ape_pose_turn_to_travel(ape* a);
void ape_pose_edge_probe(ape* a);
void ape_pose_select_motion(ape* a);
s32 ape_goal_variant(ape* a, ball* b);
// The falling tip and the placement as separate steps.
void ape_pose_tip_up(ape* a);
void ape_place_in_ball(ape* a);

// The facing turned so that the ape looks along the horizontal part of dir.
void ape_face_direction(ape* a, const vec3* dir);

void ape_head_look_at(ape* a, const vec3* point);
// The pose work of the default controller for the ape's ball.
void ape_in_ball_pose(ape* a);
// Places the ape in its ball after the update.
void ape_in_ball_place(ape* a);

// The ball an ape rides in (its player slot), never past the table.
ball* ape_ball(const ape* a);
// The ape's forward direction (its facing applied to (0, 0, -1)).
vec3 ape_forward(const ape* a);
