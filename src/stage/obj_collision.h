// The OBJ_COLLISION event: each ball in turn meets the stage objects and the
// items; what they do to its contact record is written back to the ball.
#pragma once
#include "platform/types.h"

void obj_collision_init();
void obj_collision_main();
void obj_collision_dest(s32 reason);
