// The per-frame world draw and its hooks.
#pragma once
#include "platform/types.h"

// The world draw's pass switches: 0x1 and 0x10 cleared every frame, 0x8
// while an extra-camera pass draws; 0x2, 0x4, 0x80 and 0x400 set by loadable
// code switch parts of the stage drawing off.
extern u32 draw_pass_flags;

void draw_init_hook();
void draw_req_reset();
void draw_frame();
void frame_end_hook();
void loading_work_clear();

// Draw-layer mask: each drawing part draws only while its bit is set (all
// set at start; loadable code changes it).
enum : u32 {
    DRAW_LAYER_STAGE = 0x1,
    DRAW_LAYER_BG = 0x2,
    DRAW_LAYER_ITEMS = 0x4,
    DRAW_LAYER_STOBJ = 0x8,
    DRAW_LAYER_EFFECTS = 0x10,
    DRAW_LAYER_BALLS = 0x20,
    DRAW_LAYER_APES = 0x40,
    DRAW_LAYER_REND_EFC = 0x80,
    DRAW_LAYER_MINIMAP = 0x200,
};
extern u32 draw_layer_mask;
// The index of the game view being drawn (0-3).
extern s32 draw_view_index;
