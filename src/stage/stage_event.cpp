// The stage subsystem fills these in; until then the stage clock stands still.
#include "stage/stage_event.h"

void stage_init() {}
void stage_main() {}
void stage_dest(s32) {}
