// The screens subsystem fills these in; until then no minimap is kept.
#include "screens/minimap.h"

void minimap_init() {}
void minimap_main() {}
void minimap_dest(s32) {}

void minimap_origin_update() {}
