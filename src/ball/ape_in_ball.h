// What the ape runtime needs of the ball-ape code (the ape inside the ball):
// look targets, the head turn and the pose and placement steps of the
// default controller. Stand-ins until the ball-ape code lands: offers keep
// each ball's strongest point, the steps do nothing.
#pragma once
#include "core/math/math_types.h"
#include "platform/types.h"

struct ape;

void ape_look_target_offer(s32 kind, const vec3* point, f32 strength);
void ape_head_look_at(ape* a, const vec3* point);
// The pose work of the default controller for the ape's ball.
void ape_in_ball_pose(ape* a);
// Places the ape in its ball after the update.
void ape_in_ball_place(ape* a);
