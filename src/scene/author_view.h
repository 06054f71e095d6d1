// The author mode's scene draw: the running cut scene's objects once for
// every camera that shows something.
#pragma once
#include "platform/types.h"

void author_view_draw();
// A camera with a positive viewport that runs (without the extra-pass flag),
// or any camera forced to draw.
bool author_view_camera_shown(s32 id);
