// Lights and light groups.
#pragma once
#include "platform/types.h"

void light_init();
// The lights of a stage.
void light_reset(s32 stage);
// Makes a group current again (the light objects of its last load).
void light_group_set(s32 group);
// The current group, -1 for none.
s32 light_group_current();
