// The debug cursor: with debug mode on, a cursor driven by the first pad
// moves over the 640 x 480 screen; A on a sprite picks it up and the cursor
// then drags its whole family (through its topmost parent), so that screen
// positions can be tried out while the game stands paused. The MOUSE event,
// and its draw in the 2-D pass.
#pragma once
#include "platform/types.h"

struct mouse_record {
    s16 x, y;
    s16 previous_x, previous_y;
    s16 step_x, step_y;
    s16 picked; // sprite slot, -1 none
    // What the picked slot held when it was picked: a slot whose sprite ended
    // or was replaced is let go.
    s8 picked_id;
    const void* picked_main;
};
extern mouse_record mouse;

// The family walk gives up after this many parent links (a loop of links).
constexpr s32 MOUSE_PARENT_LINKS_MAX = 80;

void mouse_init();
void mouse_main();
void mouse_draw();
