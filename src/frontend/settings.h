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

// The options the player sets, kept in block K (bytes 4-6): the sound output
// (0 stereo, 1 mono), autosave (0 on, 1 off: the end-of-game save asks
// first) and the effects' volume in steps of 10% below full (0-9). Zero is
// every default, so a save made before the options existed reads as them.
constexpr u32 SETTINGS_K_MONO = 4;
constexpr u32 SETTINGS_K_AUTOSAVE_OFF = 5;
constexpr u32 SETTINGS_K_EFFECTS_QUIETER = 6;
constexpr s32 SETTINGS_EFFECTS_STEPS = 10;
bool settings_mono();
void settings_set_mono(bool mono);
bool settings_autosave();
void settings_set_autosave(bool on);
// 0 (silent) to 9 (full).
s32 settings_effects_volume();
void settings_set_effects_volume(s32 level);
// Puts the options above in force (the sound output, the effects' volume,
// the end-of-game save's question); settings_load_copy calls it.
void settings_apply();
