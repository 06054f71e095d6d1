// The OBJ_COLLISION event: each ball in turn meets the stage objects and the
// items; what they do to its contact record is written back to the ball.
#pragma once
#include "platform/types.h"

struct ball;
struct ball_contact;

void obj_collision_init();
void obj_collision_main();
void obj_collision_dest(s32 reason);

// A ball's contact record for this tick (static world frame), and the
// record's position, velocity and touch flag written back to the ball.
void obj_collision_contact_from_ball(const ball* b, ball_contact* rec);
void obj_collision_contact_to_ball(const ball_contact* rec, ball* b);
