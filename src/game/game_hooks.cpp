#include "game/game_hooks.h"

#include "background/background.h"
#include "ball/ape.h"
#include "ball/camera.h"
#include "core/disc/disc_sound.h"
#include "core/memory/alloc.h"
#include "frontend/mini_mode.h"
#include "render/bitmap.h"
#include "render/light.h"
#include "save/recplay.h"
#include "sound/sound.h"
#include "stage/stage_load.h"
#include "stage/world.h"

namespace {

// Everything that lives in the game heaps goes before the heaps do.
void release_game_heaps() {
    sound_effect_flag_clear();
    sound_effect_flag_clear();
    bitmap_free_all_groups();
    free_stage();
    ape_free_all();
    ape_assets_release_all();
    replay_free_all();
}

} // namespace

void game_hooks_install() {
    heap_layout_clients = {release_game_heaps, sound_resident_groups_unload,
                           sound_resident_groups_reload};
    disc_sound = {mxeUpdate, emxFlushRequests, stream_scripts_load};
    light_hooks_installed.bg_type = [] { return s32(bg_type); };
    // Cameras lean with their player's world; the stick tilts relative to
    // the camera's yaw; an idle ape narrows the play camera's dead zone.
    camera_world_tilt_source = [](s32 player, s16* tilt_x, s16* tilt_z) {
        *tilt_x = world_records[player].tilt_x;
        *tilt_z = world_records[player].tilt_z;
    };
    world_camera_yaw_hook = [](s32 player) -> s16 {
        return player >= 0 && player < CAMERA_COUNT ? camera_pool[player].yaw : 0;
    };
    camera_ape_suspended = [](const ape* a) { return a->rc.state == RC_SUSPEND; };
    bitmap_pass_clients.party_draw_2d = [] {
        if (mini_draw2d_hook) mini_draw2d_hook();
    };
}
