// The debug text screen fills these in; until then nothing is shown.
#include "core/debug/debug_text.h"

void window_set_cursor(s32, s32) {}
void window_set_color(u8) {}
void window_print(const char*) {}
