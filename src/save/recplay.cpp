// The replay code of the saves subsystem fills this in; until then no replay
// is ever held.
#include "save/recplay.h"

void replay_free_all() {}
