#include "game/game_hooks.h"
#include "game/hooks_ball.h"
#include "game/hooks_stage_objects.h"
#include "game/hooks_frontend.h"
#include "game/hooks_scene.h"
#include "game/hooks_background.h"
#include "game/hooks_screens.h"

#include "background/background.h"
#include "ball/ape.h"
#include "ball/ape_in_ball.h"
#include "ball/camera.h"
#include "core/disc/disc_sound.h"
#include "core/memory/alloc.h"
#include "core/memory/timer_list.h"
#include "core/mode/mode.h"
#include "frontend/mini_mode.h"
#include "game/hooks_info.h"
#include "game/hooks_replay.h"
#include "game/hooks_music.h"
#include "game/hooks_camera.h"
#include "platform/pad/pad_host.h"
#include "render/bitmap.h"
#include "render/debug_screen.h"
#include "render/light.h"
#include "render/world_draw.h"
#include "screens/minimap.h"
#include "screens/pause.h"
#include "save/recplay.h"
#include "sound/sound.h"
#include "stage/stage_draw.h"
#include "stage/stage_fog.h"
#include "stage/stage_load.h"
#include "stage/world.h"

namespace {

// Everything that lives in the game heaps goes before the heaps do.
void release_game_heaps() {
    sound_effect_flag_clear();
    sound_effect_flag_clear();
    bitmap_free_all_groups();
    free_stage();
    // The effect models stay loaded from a floor on; a layout change that
    // kept them would leave them pointing into the new heaps.
    efcmdl_free();
    minigame_model_free();
    ape_free_all();
    ape_assets_release_all();
    replay_free_all();
}

} // namespace

void game_hooks_install() {
    heap_layout_clients = {release_game_heaps, sound_resident_groups_unload,
                           sound_resident_groups_reload};
    disc_sound = {mxeUpdate, emxFlushRequests, stream_scripts_load};
    stage_load_calls = {bg_load, bg_free, bg_preload, replay_free, minimap_origin_update};
    light_hooks_installed.bg_type = [] { return s32(bg_type); };
    pause_turned_away_hook = pad_host_take_focus_lost;
    // Cameras lean with their player's world; the stick tilts relative to
    // the camera's yaw; an idle ape narrows the play camera's dead zone.
    camera_world_tilt_source = [](s32 player, s16* tilt_x, s16* tilt_z) {
        *tilt_x = world_records[player].tilt_x;
        *tilt_z = world_records[player].tilt_z;
    };
    // The attract screens' tilt indicator leans with world 0.
    world_draw_parts.world_tilt = [](s32 player, s16* tilt_x, s16* tilt_z) {
        *tilt_x = world_records[player & 3].tilt_x;
        *tilt_z = world_records[player & 3].tilt_z;
    };
    world_camera_yaw_hook = [](s32 player) -> s16 {
        return player >= 0 && player < CAMERA_COUNT ? camera_pool[player].yaw : 0;
    };
    camera_ape_suspended = [](const ape* a) { return a->rc.state == RC_SUSPEND; };
    // The stage reaches the ape in a ball only through these.
    ape_calls.kind = [](const ape* a) { return a->kind; };
    ape_calls.lose = [](ape* a, s32 param) { ape_rc_set_param(a, RC_LOSE, param); };
    ape_calls.forward = ape_forward;
    // The world draw's parts that live above rendering; the stage objects,
    // items, balls and background join in their own hooks_*.cpp.
    world_draw_parts.fog_apply = fog_apply;
    world_draw_parts.fog_off = [] { fog_enable(0); };
    world_draw_parts.fog_color = [](u32* rgba) -> s32 {
        if (!fog_state.on) return 0;
        *rgba =
            u32(fog_state.red) << 24 | u32(fog_state.green) << 16 | u32(fog_state.blue) << 8 | 0xff;
        return 1;
    };
    world_draw_parts.stage_display = stage_display;
    world_draw_parts.stage_special = stage_special_28;
    world_draw_parts.players_in_play = [] { return mode.players_in_play; };
    world_draw_parts.callback_list_7 = [] { timer_list_run(0xffff7f); };
    bitmap_pass_clients.debug_screen_draw = [](const tpl_set*) { debug_window_draw(); };
    hooks_info_install();
    hooks_music_install();
    bitmap_pass_clients.party_draw_2d = mini_rel_draw2d;
    hooks_ball_install();
    hooks_camera_install();
    hooks_replay_install();
    hooks_stage_objects_install();
    hooks_frontend_install();
    hooks_scene_install();
    hooks_screens_install();
    hooks_background_install();
}
