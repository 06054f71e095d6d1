// What the sprite layer asks of the text engine: resetting the text state,
// drawing and measuring a text sprite, the glyph quads of ARAM fonts, the
// message windows, and the sheet of a sprite font for the text buffer. The
// text engine gives these their bodies (sprite_text.cpp); until it does,
// text draws nothing and measures by the 8 x 8 sheet of font 0.
#pragma once
#include "platform/types.h"
#include "render/sprite_quad.h"

struct sprite;

// text_reset.
void sprite_text_reset();
// The pen to (0, 0): the SPRITE event's start.
void sprite_text_home();
// Loads the text state from a text sprite whose rectangle is computed, and
// draws its text (the fit-to-width rule included): the sprite pass's
// sprite_draw_text.
void sprite_draw_text(sprite* s);
// The size of a text sprite's text before its scales (the rectangle's
// measure by font: mark-up fonts from 142, the font engine for 3 and 9,
// cell widths, advances and kerning for the others).
void sprite_text_size(const sprite* s, s32* width, s32* height);

// The font engine's glyph drawer for quads with SPRQ_ARAM_GLYPH.
void sprite_glyph_put_quad(const sprite_quad* q);
void sprite_glyph_batch_begin(const sprite_quad* q);
void sprite_glyph_batch_put(const sprite_quad* q);
void sprite_glyph_batch_end(const sprite_quad* q);

// The message windows.
void sprite_msgwin_update();
void sprite_msgwin_draw_all();
void sprite_msgwin_reset();
void sprite_msgwin_clear_states();

// A sprite font's sheet as the text buffer draws it.
struct sprite_sheet_font {
    u32 bitmap_id; // the sheet: a picture of a bitmap group
    u8 cell_width;
    u8 cell_height;
    u32 first_code;
    s8 columns; // -1: one column, codes counted backwards from the first
};
// 0 when font is no sprite font.
s32 sprite_sheet_font_of(s32 font, sprite_sheet_font* out);
