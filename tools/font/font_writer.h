// ARAM font files: one 592-byte record per glyph, in the order of the font's
// code list: the 16-colour palette (64 bytes; white or the glyph's colour, alpha rising with the
// index, red in the lowest byte, 0x80 opaque; the grey button pictures: a
// white rim in indices 1-7, white blending into the grey in 8-15), the 32 x 32 image of 4-bit
// texels (rows top down, two texels a byte, the left one in the low half),
// then a 16-byte unit whose first word is the glyph's key.
#pragma once
#include "platform/types.h"
#include "tpl/tpl_writer.h"

#include <string>
#include <vector>

constexpr u32 FONT_FILE_RECORD = 592;
constexpr u32 FONT_FILE_PALETTE = 64;
constexpr u32 FONT_FILE_IMAGE_SIDE = 32;
constexpr u32 FONT_FILE_IMAGE = FONT_FILE_IMAGE_SIDE * FONT_FILE_IMAGE_SIDE / 2;

// The key of a glyph: distinct for every font and code.
constexpr u32 font_file_key(u32 font, u16 code) {
    return 0x464E0000u ^ (font << 16) ^ code;
}

// The colour of a glyph's palette (red in the lowest byte): white, but for
// the button pictures, which have their own.
u32 font_glyph_colour(u16 code);
// One record around an image: palette, pixels, key.
void font_record_write(u8* record, u32 font, u16 code, const u8 image[FONT_FILE_IMAGE]);

// A font file for a 0-terminated code list, each glyph drawn by
// font_glyph_draw (a pattern, for tests: no font needed).
std::vector<u8> font_file_build(const u16* codes, u32 font = 3);
// A simple picture for code: a frame, and the code's bits as a pattern of
// blocks, so that every glyph differs; texel values 0 (clear) to 15.
void font_glyph_draw(u16 code, u8 image[FONT_FILE_IMAGE]);

// The font file with real glyphs, rasterised by FreeType from the Debian
// fonts named in font_raster.cpp: every code gets a glyph (the codes this
// game gives its own meaning are mapped to the characters they stand for).
// Empty with *why set when no font file can be read.
std::vector<u8> font_file_render(const u16* codes, u32 font, std::string* why);

// The rasteriser under both: whether a font file could be read, and one
// character's coverage (0..255) centred in a w x h box at a pixel size with
// its baseline at the given row. False when no font has the character.
bool font_raster_available(std::string* why);
bool font_raster_char(u32 ch, u32 w, u32 h, u32 pixels, u32 baseline, std::vector<u8>* coverage);
// The character a Shift-JIS code of the ARAM fonts stands for (0 none).
u32 font_code_character(u16 code);

// The sheet of a sprite font (fonts with a bitmap texture) as a 4-bit TPL
// image of the font's texture size: its cells rasterised, the accent marks
// in their rectangles, the frame pieces of the message windows. Empty with
// *why set when no font file can be read or the font has no sheet.
tpl_image font_sheet_render(s32 font, std::string* why);
