// The STAGE event: the stage clock and the collision-group animation.
#pragma once
#include "platform/types.h"

void stage_init();
void stage_main();
void stage_dest(s32 reason);
