// The bitmap code of the rendering subsystem fills this in; until then no
// group is ever loaded, so there is nothing to release.
#include "render/bitmap.h"

void bitmap_free_all_groups() {}

void bitmap_init() {}

void bitmap_draw_all() {}
