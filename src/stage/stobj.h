// Stage objects: the STOBJ event runs bumpers, switches, goal tapes and the rest.
#pragma once
#include "platform/types.h"

void stobj_init();
void stobj_main();
void stobj_dest(s32 reason);
