// The game's clock as every subsystem reads it: the tick rate the boot chose,
// and the counters the main loop keeps.
#pragma once
#include "platform/types.h"

// The tick rate (50 a second), as an integer and a float, and the 50-hertz
// display flag that screens scaling by the display rate read.
extern s32 tick_rate;
extern f32 tick_rate_f;
extern s32 display_50hz;

extern u32 frame_counter;
// The game's own tick count, which stands still while play is held (a pause
// menu, the story's world select, the party games): what its animations and
// pulses run by.
extern u32 game_tick_counter;
// The logic tick under way, counted from the program's first (0) through
// every hold: the clock input scripts are timed by, and the tick every trace
// line names, so that a trace says where the run is.
extern u32 run_tick;
// Flips every displayed frame: double-buffered per-frame data uses it.
extern u8 frame_parity;
