// The front end fills in the handlers; until then the selection mode only
// keeps the hooks its module hands in.
#include "frontend/sel_mode.h"

sel_hook_fn sel_main_hook;
sel_hook_fn sel_draw_hook_fn;

void sel_set_hooks(sel_hook_fn main, sel_hook_fn draw, ball_module_fn ball_hook,
                   camera_module_fn camera_hook) {
    sel_main_hook = main;
    sel_draw_hook_fn = draw;
    ball_mode_module_hook = ball_hook;
    camera_mode_module_hook = camera_hook;
}

void mode_sel() {}
void sel_module_init() {}
void sel_module_main() {}
void sel_ngc_dest() {}
