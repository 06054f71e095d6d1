// What a caller of the ending does about its holds: the sequence waits at
// them for something outside it (the launch's spins of course B, the look
// about, the rest after course C's poses). A caller that plays a course to
// its end runs this after each tick of the ending: a hold that has stood a
// while is moved past, the rest left for the step after it.
#pragma once
#include "platform/types.h"

// The animation id of the ending stage's causeway: the walk the line-up
// crosses to the middle, which sinks out of the low shots after the rest.
inline constexpr s16 ENDING_WALKWAY_ANIM = 1;

// Forgets what the last ticks showed; at each start of the sequence.
void ending_holds_reset();
// After a tick of the sequence (ending_main returned true). Moving past the
// rest after course C's poses also plays the stage's causeway down: the
// cast has crossed it, and the shots after the rest film the posed cast
// from low in front, where it ran.
void ending_holds_move();
