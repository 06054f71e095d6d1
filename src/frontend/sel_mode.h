// The selection mode's resident part: its main-mode and sub-mode handlers and
// the hooks through which the linked selection module runs.
#pragma once
#include "ball/ball.h"
#include "ball/camera.h"

typedef void (*sel_hook_fn)();

// Null while no selection module has set them.
extern sel_hook_fn sel_main_hook;
extern sel_hook_fn sel_draw_hook_fn;

// Called by the selection module: its per-tick and draw functions and the
// ball-mode and camera-mode hooks (nulls clear them).
void sel_set_hooks(sel_hook_fn main, sel_hook_fn draw, ball_module_fn ball_hook,
                   camera_module_fn camera_hook);

// Main-mode handler of MD_SEL.
void mode_sel();
// Sub-mode handlers: SMD_SEL_STAGE_INIT, SMD_SEL_NGC_INIT and SMD_SEL_NGC_REINIT;
// SMD_SEL_STAGE_MAIN and SMD_SEL_NGC_MAIN; SMD_SEL_NGC_DEST.
void sel_module_init();
void sel_module_main();
void sel_ngc_dest();
