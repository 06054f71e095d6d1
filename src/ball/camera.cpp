// The camera code fills these in; until then the cameras stand still.
#include "ball/camera.h"

camera_module_fn camera_mode_module_hook;

void camera_init() {}
void camera_main() {}
void camera_dest(s32) {}

void camera_init_all() {}
