// The screen capture: a frame captured at its end and shown still afterwards.
#pragma once
#include "platform/types.h"

enum : u8 {
    CAPTURE_IDLE = 0,
    CAPTURE_REQUESTED = 1, // capture at the end of this frame
    CAPTURE_DONE = 2,      // the captured picture is shown in place of the world
};

extern u8 screen_capture_request;
