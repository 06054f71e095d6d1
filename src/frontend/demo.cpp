// The front end fills this in; until then there is no demo to end.
#include "frontend/demo.h"

void demo_exit() {}
