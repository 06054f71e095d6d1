// What each stage id names of its scenery: the background type it is
// played over and its sky level. The stage's loader and the backgrounds
// both read them.
#pragma once
#include "platform/types.h"

// The background type of each stage id.
constexpr s32 BG_STAGE_COUNT = 1000;
extern const u8 bg_stage_type_table[BG_STAGE_COUNT];

// The sky level of a stage (0 to 4; 0: never a sky sphere).
u8 bg_sky_sphere_level(s32 stage);
