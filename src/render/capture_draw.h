// Drawing the captured picture, and the screen capture's copy.
#pragma once
#include "platform/types.h"

void capture_draw();
void GsCopyToDisplay();

// The capture's release request (2: release after the captured picture was drawn).
extern u8 screen_capture_release;
