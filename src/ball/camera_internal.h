// What the camera files share among themselves.
#pragma once
#include "ball/camera.h"

// The lens kind of the camera, then its half-angle tangents.
void camera_lens_apply(camera* c, const ball* b);

// The screen's aspect for camera views: 16:9 with the widescreen flag in
// screen modes 0 to 2, 4:3 without the flag or in mode 3; false (leave the
// aspect alone) for any other screen mode.
bool camera_screen_base_aspect(f32* out);
