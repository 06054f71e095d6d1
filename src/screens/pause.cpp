// The screens subsystem fills this in; until then the game never pauses.
#include "screens/pause.h"

void pause_main() {}
