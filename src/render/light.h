// Lights and light groups.
#pragma once
#include "platform/types.h"

void light_init();
// The lights of a stage.
void light_reset(s32 stage);
