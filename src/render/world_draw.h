// The per-frame world draw and its hooks.
#pragma once
#include "platform/types.h"

// The world draw's pass switches: 0x1 and 0x10 cleared every frame, 0x8
// while an extra-camera pass draws; 0x2, 0x4, 0x80 and 0x400 set by loadable
// code switch parts of the stage drawing off.
extern u32 draw_pass_flags;
// Each drawing part draws only while its bit is set: 0x1 stage, 0x2
// background, 0x4 items, 0x8 stage objects, 0x10 effects, 0x20 balls, 0x40
// apes, 0x80 render effects, 0x200 minimap. All set at start.
extern u32 draw_layer_mask;

void draw_init_hook();
void draw_req_reset();
void draw_frame();
void frame_end_hook();
void loading_work_clear();
