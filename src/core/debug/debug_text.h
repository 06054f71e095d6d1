// The debug text screen: a character grid laid over the picture, written by
// print calls from anywhere and drawn once per frame.
#pragma once
#include "platform/types.h"

// Cursor and line start to cell (x, y).
void window_set_cursor(s32 x, s32 y);
// The colour attribute written with the following characters.
void window_set_color(u8 colour);
// Writes text at the cursor on the per-frame layer.
void window_print(const char* text);
