// The ball drawing and line-up parts of the world draw, and the characters'
// voices and praise stars.
#pragma once
#include "platform/types.h"

void hooks_ball_install();

// A character's voice line as a sound request (what ape_voice_hook becomes).
void hooks_ball_ape_voice(u32 label, s32 variant, s32 player);
