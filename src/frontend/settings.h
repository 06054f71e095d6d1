// Game settings' blocks (the record in world/settings_record.h): where each
// of the fifteen lies in the system save image, their defaults, and the
// copies between the live blocks and the image.
#pragma once
#include "platform/types.h"
#include "world/settings_record.h"

// The stage last loaded or read ahead by the selection menus (-1 none); kept
// with the settings' working values.
extern s16 sel_stage_id;

// A block by letter index (0 = A .. 14 = O) and its size and save offset.
u8* settings_block(s32 index);
u32 settings_block_size(s32 index);
u32 settings_block_offset(s32 index);

void settings_init();
// Save image -> live blocks, after a load.
void settings_load_copy();
// Live blocks -> save image, before a save.
void settings_save_copy();
