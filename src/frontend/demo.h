// The attract demo. Until it is built the demo is a stand-in that is ready
// at once, shows the attract movie and ends when the movie ends or on Start
// or A, so that the attract loop goes on from the movie to the title.
#pragma once
#include "platform/types.h"

// Starts reading the demo's stage ahead.
void demo_preload();
// True once the demo's stage is there.
bool demo_stage_ready();
void demo_init();
// One tick of the demo: non-zero when it has ended.
s32 demo_main();
// Releases the demo's resources (safe to call at any time).
void demo_exit();
