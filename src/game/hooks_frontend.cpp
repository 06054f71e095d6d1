#include "game/hooks_frontend.h"

#include "frontend/records.h"
#include "frontend/sel_mode.h"
#include "render/world_draw.h"
#include "render/bitmap.h"
#include "save/memcard.h"
#include "save/sysdata.h"

void hooks_frontend_install() {
    sysdata_clients.apply = [] {
        settings_load_copy();
        otakara_load_copy();
        story_progress_load();
        ranking_load();
    };
    sysdata_clients.gather = [] {
        settings_save_copy();
        otakara_save_copy();
        story_progress_save();
        ranking_save();
    };
    world_draw_parts.sel_draw = sel_draw_hook;
    bitmap_pass_clients.memcard_draw = memcard_screen_draw;
}
