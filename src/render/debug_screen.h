// Drawing the debug text screen: the three character layers laid over the
// picture with the 12 x 12 debug font, once per frame in the 2-D pass.
#pragma once
#include "platform/types.h"

// The debug font: picture 3 of bitmap group 0, 16 x 8 cells of 12 x 12 on a
// 192 x 96 sheet; code c sits at column c & 15, row c >> 4.
constexpr u32 DEBUG_FONT_PICTURE = 3;
constexpr s32 DEBUG_FONT_CELL = 12;

// Characters drawn in the current frame, counted up to 500.
constexpr s32 DEBUG_FONT_COUNT_LIMIT = 500;
extern s32 debug_font_chars_drawn;

// Draws layers 0 and 1 (a non-space layer-1 character hides layer 0's for
// the frame), then layer 2 with the current debug window's glide offset,
// then clears layers 1 and 2.
void debug_window_draw();
// One cell at x pixels, y in 448-line units, coloured by an attribute byte.
void debug_font_put_char(s32 x, s32 y, s8 code, u8 attribute);
