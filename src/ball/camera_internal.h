// What the camera files share among themselves.
#pragma once
#include "ball/camera.h"

// The lens kind of the camera, then its half-angle tangents.
void camera_lens_apply(camera* c, const ball* b);
