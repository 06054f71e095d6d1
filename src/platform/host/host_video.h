// The PC window that shows the console's picture. Only the video part of SDL
// is started and stopped here, so other users of SDL (the pads) are left
// alone. The header carries nothing of SDL.
#pragma once
#include "platform/types.h"

// Opens a window of width x height (or full screen); false when there is no
// display to open one on.
bool host_video_open(const char* title, u32 width, u32 height, bool fullscreen);
// Shows an RGBA picture scaled into the window at a 4:3 aspect, letterboxed.
void host_video_show(const u8* rgba, u32 width, u32 height);
// True once the user asked the window to close.
bool host_video_close_requested();
void host_video_close();
