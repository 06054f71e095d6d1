#include "save/memcard.h"

// Nothing to do until the subsystem is built; boot and the main loop already
// call it in its place.
void memcard_init() {}
void memcard_update() {}
