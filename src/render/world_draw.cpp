#include "render/world_draw.h"

// Nothing to do until the subsystem is built; boot and the main loop already
// call it in its place.
u32 draw_pass_flags;

void draw_init_hook() {}
void draw_req_reset() {}
void draw_frame() {}
void frame_end_hook() {}
void loading_work_clear() {}

u32 draw_layer_mask = 0xffffffff;
s32 draw_view_index = 0;
