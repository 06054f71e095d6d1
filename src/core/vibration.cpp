// The pad code fills these in; until then no pad rumbles.
#include "core/vibration.h"

void vibration_init() {}
void vibration_main() {}
void vibration_dest() {}
