// Resident small textures: the VRAM area they share with the frame.
#pragma once
#include "platform/types.h"

// Resets the resident texture area for a frame of w x h pixels.
void GsResidentTexReset(u32 w, u32 h);
