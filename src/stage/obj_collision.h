// The OBJ_COLLISION event: each ball touches the stage objects and items.
#pragma once
#include "platform/types.h"

void obj_collision_init();
void obj_collision_main();
void obj_collision_dest(s32 reason);
