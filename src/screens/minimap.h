// The minimap: the MINIMAP event.
#pragma once
#include "platform/types.h"

void minimap_init();
void minimap_main();
void minimap_dest(s32 reason);
// The minimap's reference point from the loaded stage.
void minimap_origin_update();
