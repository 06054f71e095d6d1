// The screen capture: at the end of a frame the drawn picture is copied,
// scaled, into a 256 x 256 texture that stays in VRAM, which the main loop
// then shows in place of the world until it asks for it to be released.
#pragma once
#include "platform/types.h"
#include "render/gs_texture.h"

enum : u8 {
    CAPTURE_IDLE = 0,
    CAPTURE_REQUESTED = 1, // capture at the end of this frame
    CAPTURE_DONE = 2,      // the captured picture is shown in place of the world
};
constexpr u32 CAPTURE_SIZE = 256;

// Set by the mode machine, read by the main loop as its draw selector.
extern u8 screen_capture_request;
// 2: release the capture texture at the next frame end with no request.
extern u8 screen_capture_release;
// Set: the capture texture is kept when released.
extern u8 screen_capture_hold;
// The captured picture (cache id 0xffffffff while there is none).
extern texture_object screen_capture_tex;

// The capture step, once per frame after the 2-D pass.
void GsCopyToDisplay();

// The three packet pieces of the copy: draw into the entry's VRAM; one
// sprite of w x h sampling the bound texture over the whole frame; back to
// the frame's drawing environment.
void GsCaptureSetTarget(u32 id);
void GsCaptureCopy(u32 w, u32 h);
void GsCaptureFinish();
