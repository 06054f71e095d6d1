// Backgrounds: the BACKGROUND event runs the current background type.
#pragma once
#include "platform/types.h"

void background_init();
void background_main();
void background_exit(s32 reason);
