/*
 * Fills the pointers through which the world draw, stage objects, bitmap pass and pause menu reach
 * the screens and the front end.
 */
#include "game/hooks_screens.h"

#include "frontend/otakara.h"
#include "frontend/sel_mode.h"
#include "render/bitmap.h"
#include "render/world_draw.h"
#include "screens/face_icon.h"
#include "screens/howto.h"
#include "screens/minimap.h"
#include "screens/mouse.h"
#include "screens/pause.h"
#include "screens/screen_bonus.h"
#include "screens/title_sprites.h"
#include "stage/goal_score.h"
#include "stage/stobj.h"

void hooks_screens_install() {
    world_draw_parts.minimap_draw = minimap_draw;
    stobj_minimap_scale_hook = minimap_get_scale;
    face_icon_caption_width_hook = screen_controls_caption_width;
    screen_bonus_counter_hook = screen_bonus_counter;
    bitmap_pass_clients.mouse_draw = mouse_draw;
    pause_howto.create = howto_create;
    pause_howto.step = howto_main;
    // Filled by position, so the order must match the fields of pause_front_calls. The last entry
    // reads otakara_news at each call, so pause gets its current value, not one copied at install.
    pause_front_calls = {sel_exit,
                         sel_load_stage,
                         otakara_add_points,
                         otakara_msg_open,
                         otakara_msg_active,
                         otakara_clear_last_points,
                         [] { return otakara_news; }};
}
