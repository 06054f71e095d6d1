// The ending sequence as the party-game launcher's viewer reaches it. Until
// the ending is built it shows nothing and finishes at once, so the viewer
// starts it again every tick.
#pragma once
#include "platform/types.h"

void ending_init();
// 0 or less once the ending has finished.
s32 ending_main();
void ending_draw();

// The ending state's flag word; bit value 8 holds the tumbling bodies still.
extern u32 ending_flag_word;
