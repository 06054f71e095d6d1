#include "render/light.h"

// Nothing to do until the subsystem is built; boot and the main loop already
// call it in its place.
void light_init() {}

void light_reset(s32) {}
