// Render effects: the REND_EFC event runs the render-effect slots.
#pragma once
#include "platform/types.h"

void rend_efc_init();
void rend_efc_main();
void rend_efc_exit(s32 reason);
