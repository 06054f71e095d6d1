// The screens subsystem fills these in; until then the cursor does nothing.
#include "screens/mouse.h"

void mouse_init() {}
void mouse_main() {}
