// Cameras: the CAMERA event runs the camera modes.
#pragma once
#include "platform/types.h"

void camera_init();
void camera_main();
void camera_dest(s32 reason);
