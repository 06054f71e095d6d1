// The background subsystem fills these in; until then no background runs.
#include "background/background.h"

void background_init() {}
void background_main() {}
void background_exit(s32) {}
