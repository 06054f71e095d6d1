// The options' screens read the pads alike: a button pressed this tick on
// any pad, and one step of the cross key or the stick.
#pragma once
#include "platform/types.h"

bool option_pressed(u16 buttons);
// -1 up, 1 down, 0 neither.
s32 option_moved();
// -1 left, 1 right, 0 neither.
s32 option_sideways();
