#include "render/capture_draw.h"

// Nothing to do until the subsystem is built; boot and the main loop already
// call it in its place.
void capture_draw() {}
