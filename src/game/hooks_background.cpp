/*
 * Installs the background's functions in the hooks of the world draw, items, menus and stage
 * objects, and points the background's scene status hooks at the scene player. The lambdas read
 * the layer mask, flags and models when called, not at install.
 */
#include "game/hooks_background.h"

#include "background/background.h"
#include "background/bg_skin.h"
#include "frontend/sel_mode.h"
#include "render/qeload.h"
#include "render/qeload_format.h"
#include "render/world_draw.h"
#include "scene/scn_curve.h"
#include "stage/item.h"
#include "stage/stobj.h"

void hooks_background_install() {
    bg_effect_kinds_install();
    world_draw_parts.bg_draw = [] {
        if (draw_layer_mask & DRAW_LAYER_BG) bg_draw();
    };
    world_draw_parts.bg_view_hook = bg_draw_hook;
    world_draw_parts.bg_clear_color = bg_clear_color_rgba;
    world_draw_parts.bg_loading_draw = bg_loading_draw;
    world_draw_parts.lens_flare_on = [] { return s32(bg_state.flags & BG_FLAG_LENS_FLARE); };
    item_bg_notify_hook = bg_banana_notify;
    bg_scene_status_bg_hook = scnplay_status_bg;
    bg_scene_status_progress_hook = scnplay_status_progress;
    bg_scene_status_event_hook = scnplay_status_event;
    sel_bg_seed_hook = [](s32 stage) { bg_set_option(u32(stage)); };
    stobj_bg_model_hook = [](s32 n) -> gcmf_model* {
        // The sign is tested before the cast, which would turn -1 into 4294967295.
        return n < 0 ? nullptr : qeModelAt(bg_gma, u32(n));
    };
}
