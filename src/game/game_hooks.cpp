#include "game/game_hooks.h"

#include "ball/ape.h"
#include "core/disc/disc_sound.h"
#include "core/memory/alloc.h"
#include "frontend/mini_mode.h"
#include "render/bitmap.h"
#include "save/recplay.h"
#include "sound/sound.h"
#include "stage/stage_load.h"

namespace {

// Everything that lives in the game heaps goes before the heaps do.
void release_game_heaps() {
    sound_effect_flag_clear();
    sound_effect_flag_clear();
    bitmap_free_all_groups();
    free_stage();
    ape_free_all();
    replay_free_all();
}

} // namespace

void game_hooks_install() {
    heap_layout_clients = {release_game_heaps, sound_resident_groups_unload,
                           sound_resident_groups_reload};
    disc_sound = {mxeUpdate, emxFlushRequests, stream_scripts_load};
    bitmap_pass_clients.party_draw_2d = [] {
        if (mini_draw2d_hook) mini_draw2d_hook();
    };
}
