// The steps the scenery worlds share: parking render-effect slot 0 and
// telling which list an offered object belongs to.
#include "background/bg_themes.h"
#include "background/bg_worlds.h"
#include "render/rend_efc.h"
#include "stage/stcoli_format.h"

void bg_theme_park_slot0(const rend_efc_kind* ops) {
    rend_efc_slot record = {};
    record.view_mask = 0xffff;
    record.kind_row = ops;
    rend_efc_set(0, 0, &record);
}

bool bg_theme_in_fg_list(const bg_object* o) {
    const bg_object* fg = bg_world_fg_list();
    return fg && o >= fg && o < fg + bg_world_fg_count();
}
