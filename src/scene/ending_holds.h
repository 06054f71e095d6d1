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
// The animation id of the plinth on the causeway where the first character
// of course C lands: it lifts that character into the low shot under the
// falling prop and sinks under the walks once the character has stepped
// down, before the plaza's shots pass beside it and the line-up walks over.
inline constexpr s16 ENDING_PLINTH_ANIM = 2;

// Forgets what the last ticks showed; at each start of the sequence.
void ending_holds_reset();
// After a tick of the sequence (ending_main returned true). Moving past the
// rest after course C's poses also plays the stage's causeway down: the
// cast has crossed it, and the shots after the rest film the posed cast
// from low in front, where it ran. Course C's prop shot, once the cast has
// stepped down to its places, plays the plinth down, out of sight of the
// camera looking up at the sky.
void ending_holds_move();
