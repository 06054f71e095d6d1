// The stage subsystem fills these in; until then there are no stage objects.
#include "stage/stobj.h"

void stobj_init() {}
void stobj_main() {}
void stobj_dest(s32) {}
