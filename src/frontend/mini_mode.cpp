// The front end fills in the handlers; until then the launcher only keeps the
// hooks its modules hand in.
#include "frontend/mini_mode.h"

mini_hook_fn mini_main_hook;
mini_hook_fn mini_draw_hook;
mini_hook_fn mini_draw2d_hook;

void mini_rel_set_hooks(mini_hook_fn main, mini_hook_fn draw, mini_hook_fn draw2d,
                        ball_module_fn ball_hook, camera_module_fn camera_hook) {
    mini_main_hook = main;
    mini_draw_hook = draw;
    mini_draw2d_hook = draw2d;
    ball_mode_module_hook = ball_hook;
    camera_mode_module_hook = camera_hook;
}

void mini_rel_set_hooks_no2d(mini_hook_fn main, mini_hook_fn draw, ball_module_fn ball_hook,
                             camera_module_fn camera_hook) {
    mini_rel_set_hooks(main, draw, nullptr, ball_hook, camera_hook);
}

void sub_mode_mini() {}
void mini_select_init() {}
void mini_select_main() {}
void mini_rel_init() {}
void mini_rel_main() {}
void mini_ending_init() {}
void mini_ending_main() {}
void mini_nameentry_init() {}
void mini_nameentry_main() {}
