// The replay code of the saves subsystem fills this in; until then no replay
// is ever held or recorded.
#include "save/recplay.h"

void recplay_init() {}
void recplay_main() {}
void recplay_dest(s32) {}

void replay_free_all() {}

void replay_module_init() {}

void replay_free(s32) {}
