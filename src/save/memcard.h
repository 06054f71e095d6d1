// The memory card: set-up at every main-loop start and its per-tick step.
#pragma once
#include "platform/types.h"

void memcard_init();
void memcard_update();
