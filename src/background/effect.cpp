// The effects code fills these in; until then no effect runs.
#include "background/effect.h"

void effect_init() {}
void effect_main() {}
void effect_exit(s32) {}
