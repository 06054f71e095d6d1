// The character code of the ball subsystem fills this in; until then no
// character is ever registered.
#include "ball/ape.h"

void ape_free_all() {}
