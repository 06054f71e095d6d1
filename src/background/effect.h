// Effects: the EFFECT event runs the effect pool.
#pragma once
#include "platform/types.h"

void effect_init();
void effect_main();
void effect_exit(s32 reason);
