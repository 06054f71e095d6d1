// The ending's prop (a base and a body that course C drops in, shakes,
// spins and lets drift) and course B's point-of-view overlay.
#pragma once
#include "platform/types.h"

void ending_prop_update();
void ending_prop_draw();
// Starts the prop in a state with a counter (state 1: the fall).
void ending_prop_start(s16 state, s16 counter);
