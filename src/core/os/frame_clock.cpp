/*
 * Defines the shared clock words, all zero until other code sets them.
 */
#include "core/os/frame_clock.h"

s32 tick_rate;
f32 tick_rate_f;
s32 display_50hz;
u32 frame_counter;
u32 game_tick_counter;
u32 run_tick;
u8 frame_parity;
