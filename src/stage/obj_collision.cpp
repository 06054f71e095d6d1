// The stage subsystem fills these in; until then nothing is touched.
#include "stage/obj_collision.h"

void obj_collision_init() {}
void obj_collision_main() {}
void obj_collision_dest(s32) {}
