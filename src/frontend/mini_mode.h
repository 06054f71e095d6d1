// The party-game launcher: the main-mode and sub-mode handlers of MD_MINI and
// the hooks through which the linked party-game module runs.
#pragma once
#include "ball/ball.h"
#include "ball/camera.h"

typedef void (*mini_hook_fn)();

// Null while no party-game module has set them.
extern mini_hook_fn mini_main_hook;
extern mini_hook_fn mini_draw_hook;
extern mini_hook_fn mini_draw2d_hook;

// Called by a party-game module (nulls clear the hooks).
void mini_rel_set_hooks(mini_hook_fn main, mini_hook_fn draw, mini_hook_fn draw2d,
                        ball_module_fn ball_hook, camera_module_fn camera_hook);
// The same without a 2-D draw: that hook is cleared.
void mini_rel_set_hooks_no2d(mini_hook_fn main, mini_hook_fn draw, ball_module_fn ball_hook,
                             camera_module_fn camera_hook);

// Main-mode handler of MD_MINI.
void sub_mode_mini();
// Sub-mode handlers: the debug menu, every party game's INIT and MAIN, the
// ending viewer and the name-entry test.
void mini_select_init();
void mini_select_main();
void mini_rel_init();
void mini_rel_main();
void mini_ending_init();
void mini_ending_main();
void mini_nameentry_init();
void mini_nameentry_main();
