#include "render/ot.h"

// Nothing to do until the subsystem is built; boot and the main loop already
// call it in its place.
void ot_pool_init(void*, u32) {}
void ot_set_range(s32, f32, f32) {}
void ot_reset() {}
