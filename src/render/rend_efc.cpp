// The render-effect code fills these in; until then no render effect runs.
#include "render/rend_efc.h"

void rend_efc_init() {}
void rend_efc_main() {}
void rend_efc_exit(s32) {}
