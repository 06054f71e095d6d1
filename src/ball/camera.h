// Cameras: the CAMERA event runs the camera modes.
#pragma once
#include "platform/types.h"

struct ball;
struct camera;

void camera_init();
void camera_main();
void camera_dest(s32 reason);

// The camera modes that a linked module runs itself forward the camera and
// its ball to this hook (null: nothing runs).
typedef void (*camera_module_fn)(camera* c, ball* b);
extern camera_module_fn camera_mode_module_hook;
void camera_init_all();
