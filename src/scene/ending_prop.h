// The ending's prop (a base and a body that course C drops in, shakes,
// spins and lets drift) and course B's point-of-view overlay.
#pragma once
#include "platform/types.h"

void ending_prop_update();
void ending_prop_draw();
// Starts the prop in a state with a counter (state 1: the fall).
void ending_prop_start(s16 state, s16 counter);
// Last in the ending's draw while ending flag 32 is set: the picture so far
// laid with the overlay's alpha over the characters seen from actor 0's
// head; nothing with alpha 0 or without actor 0's character.
void ending_draw_pov_overlay();
// The overlay's picture leaves VRAM (the ending's clean-up).
void ending_pov_release();
