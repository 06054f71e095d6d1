// What is in memory: the stage whose models and collision are loaded and
// the background type around it. The stage and background loaders write
// them; the sound, the effects and the ball code below those read them.
#pragma once
#include "platform/types.h"

// The stage whose models and collision data are in memory; -1 none.
extern s32 stage_loaded_id;
// The loaded background type: 0 none, -1 after bg_free.
extern s16 bg_type;
