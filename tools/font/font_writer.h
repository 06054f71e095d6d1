// ARAM font files: one 592-byte record per glyph, in the order of the font's
// code list; the first 512 bytes are a 32 x 32 image of 4-bit texels (rows
// top down, two texels a byte, the left one in the low half), the rest is
// zero.
#pragma once
#include "platform/types.h"

#include <vector>

constexpr u32 FONT_FILE_RECORD = 592;
constexpr u32 FONT_FILE_IMAGE_SIDE = 32;

// A font file for a 0-terminated code list, each glyph drawn by
// font_glyph_draw.
std::vector<u8> font_file_build(const u16* codes);
// A simple picture for code: a frame, and the code's bits as a pattern of
// blocks, so that every glyph differs; texel values 0 (clear) to 15.
void font_glyph_draw(u16 code, u8 image[FONT_FILE_IMAGE_SIDE * FONT_FILE_IMAGE_SIDE / 2]);
