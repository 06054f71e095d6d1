// The stage subsystem fills these in; until then no world tilts.
#include "stage/world.h"

void world_init() {}
void world_main() {}
void world_dest(s32) {}
