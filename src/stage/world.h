// World tilt: the WORLD event turns each player's stick into tilt and gravity.
#pragma once
#include "platform/types.h"

void world_init();
void world_main();
void world_dest(s32 reason);
