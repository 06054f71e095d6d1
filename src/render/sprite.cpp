// The sprite code fills these in; until then no sprite runs.
#include "render/sprite.h"

void sprite_init() {}
void sprite_main() {}
void sprite_dest(s32) {}

void nlSprReset() {}
