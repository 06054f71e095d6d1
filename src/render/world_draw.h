// The per-frame world draw and its hooks.
#pragma once
#include "platform/types.h"

void draw_init_hook();
void draw_req_reset();
void draw_frame();
void frame_end_hook();
void loading_work_clear();
