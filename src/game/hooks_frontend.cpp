#include "game/hooks_frontend.h"

#include "frontend/records.h"
#include "frontend/sel_mode.h"
#include "render/world_draw.h"
#include "render/bitmap.h"
#include "save/memcard.h"

void hooks_frontend_install() {
    world_draw_parts.sel_draw = sel_draw_hook;
    bitmap_pass_clients.memcard_draw = memcard_screen_draw;
}
