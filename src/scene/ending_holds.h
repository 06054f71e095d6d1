// What a caller of the ending does about its holds: the sequence waits at
// them for something outside it (the launch's spins of course B, the look
// about, the rest after course C's poses). A caller that plays a course to
// its end runs this after each tick of the ending: a hold that has stood a
// while is moved past, the rest left for the step after it.
#pragma once
#include "platform/types.h"

// Forgets what the last ticks showed; at each start of the sequence.
void ending_holds_reset();
// After a tick of the sequence (ending_main returned true).
void ending_holds_move();
