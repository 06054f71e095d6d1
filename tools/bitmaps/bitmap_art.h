// Drawing the demo disc's 2-D pictures: an RGBA canvas with flat and
// gradient fills, discs, framed boxes and text set in a free font from the
// build machine (through FreeType, at disc-build time only), turned into TPL
// images whose texture spans the picture.
#pragma once
#include "platform/types.h"
#include "tpl/tpl_writer.h"

#include <string>
#include <vector>

// Colours as 0xAARRGGBB with alpha 255 opaque.
struct art_canvas {
    u32 width = 0;
    u32 height = 0;
    std::vector<u32> pixels; // rows top down

    art_canvas(u32 w, u32 h, u32 fill = 0);
    void put(s32 x, s32 y, u32 argb);
    // Blends argb over the pixel with coverage 0..255.
    void blend(s32 x, s32 y, u32 argb, u32 coverage);
    void fill(s32 x, s32 y, s32 w, s32 h, u32 argb);
    // Top colour to bottom colour.
    void gradient(s32 x, s32 y, s32 w, s32 h, u32 top, u32 bottom);
    void disc(f32 cx, f32 cy, f32 radius, u32 argb);
    // A box with a border of `border` pixels.
    void frame(s32 x, s32 y, s32 w, s32 h, s32 border, u32 edge, u32 inside);
};

// The free fonts the disc builder sets text in.
enum art_face { ART_SANS_BOLD, ART_SANS, ART_MONO };

// Sets text with its baseline at (x, baseline) at a pixel height; returns
// the pen position after it. A character the face lacks (kana, kanji) is
// taken from the Japanese face. Throws std::runtime_error naming the font
// file when it cannot be read, and naming the character when no face holds
// it. The byte string form reads Latin-1, one character a byte.
s32 art_text(art_canvas& c, art_face face, u32 pixel_height, s32 x, s32 baseline,
             const std::u32string& text, u32 argb);
s32 art_text(art_canvas& c, art_face face, u32 pixel_height, s32 x, s32 baseline,
             const std::string& text, u32 argb);
// The advance width of text.
s32 art_text_width(art_face face, u32 pixel_height, const std::u32string& text);
s32 art_text_width(art_face face, u32 pixel_height, const std::string& text);
// The characters of UTF-8 text; throws std::runtime_error quoting the text
// when it is not UTF-8.
std::u32string art_utf8(const std::string& text);
// The characters of a text as the game's text engine reads it (Latin-1
// bytes and the two-byte codes of core/util/game_text.h); throws
// std::runtime_error quoting the text on a two-byte code no font draws.
std::u32string art_game_text(const char* text);
// One character (a Latin-1 or Unicode code point) centred in a cell.
void art_glyph_in_cell(art_canvas& c, art_face face, u32 pixel_height, s32 cell_x, s32 cell_y,
                       s32 cell_w, s32 cell_h, u32 code, u32 argb);

// A sheet of character cells, columns x rows of cell_w x cell_h from code
// `first` on, each code set in white and centred (space and codes below it
// stay empty): the fonts' sheets, drawn as coverage.
art_canvas art_code_sheet(u32 cell_w, u32 cell_h, u32 columns, u32 rows, u32 first, art_face face,
                          u32 pixel_height);

// A 32-bit TPL image of the canvas: the texture is the next power of two of
// each side (at least 8), resampled so that it spans the picture, whose
// size is the canvas's.
tpl_image art_to_tpl(const art_canvas& c);
// A 4-bit TPL image of the canvas's coverage (its alpha in 16 steps) in
// white: for font sheets, whose colour comes from the quad.
tpl_image art_to_tpl_coverage(const art_canvas& c);
// A character scaled to fit a rectangle (its inked part, aspect kept,
// centred): for the accent pieces of the sheets.
void art_glyph_fit(art_canvas& c, art_face face, u32 code, s32 left, s32 top, s32 w, s32 h,
                   u32 argb);
// A mark at the letters' own size, centred across a rectangle and sitting on
// its bottom edge: the accents that the text engine lays over a letter.
void art_mark_in_box(art_canvas& c, art_face face, u32 pixel_height, u32 code, s32 left, s32 top,
                     s32 w, s32 h, u32 argb);
