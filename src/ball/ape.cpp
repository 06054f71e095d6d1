// The character code of the ball subsystem fills this in; until then no
// character is ever registered.
#include "ball/ape.h"

void ape_init() {}
void ape_main() {}
void ape_dest(s32) {}

void ape_free_all() {}
