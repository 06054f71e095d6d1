#include "stage/stage_fog.h"

// Nothing to do until the subsystem is built; boot and the main loop already
// call it in its place.
void stage_fog_select() {}
