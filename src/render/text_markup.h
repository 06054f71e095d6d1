// The romanised mark-up of the Japanese sprite sheet (fonts 143 and 144, and
// the button pictures of font 145): Latin letters spell kana, short codes
// switch modes, colours, blinking and the sheet, and names between slashes
// pick symbols, buttons and kanji.
#pragma once
#include "platform/types.h"

enum : u32 {
    MARKUP_ALPHABET = 0,
    MARKUP_HIRAGANA = 1,
    MARKUP_KATAKANA = 2,
    MARKUP_PICTURE = 3,
};
constexpr u32 MARKUP_MODE_MASK = 0xFFFF;
constexpr u32 MARKUP_BLINK = 1u << 16;
constexpr u32 MARKUP_BUTTON = 1u << 17;

// The alphabet's capitals with two dots (Latin-1 bytes 0xC4, 0xD6, 0xDC),
// in the cells after Z.
constexpr s32 MARKUP_GLYPH_A_DOTS = 226;
constexpr s32 MARKUP_GLYPH_O_DOTS = 227;
constexpr s32 MARKUP_GLYPH_U_DOTS = 228;

// Returned by text_parse_code besides glyph numbers.
constexpr s32 MARKUP_NO_GLYPH = -1; // the pen moves
constexpr s32 MARKUP_CONSUMED = -2; // a code was read; nothing drawn

// The parser's state, reset at the start of every string.
struct markup_state {
    u32 mode;      // low 16 bits the mode; MARKUP_BLINK, MARKUP_BUTTON
    s32 pending;   // second glyph of a two-glyph word, -1 none
    s32 extra;     // bytes read beyond the first by the last glyph
    u8 small_next; // the next vowel or y-syllable is drawn small
};
void markup_reset(markup_state* st);

// One position of a mark-up string: a glyph number, MARKUP_NO_GLYPH or
// MARKUP_CONSUMED. The caller moves on by 1 + *bytes_used, plus st->extra
// when a glyph was returned. *font_type becomes 1 after "ft/", 2 after "fp/".
s32 text_parse_code(markup_state* st, const char* s, u32* colour, s32* bytes_used, s32* font_type);

// Width (mode != 0) or glyph count (mode 0) of a mark-up string.
f32 text_width_marked(s32 font, const char* s, s32 mode);
s32 text_width_int(s32 font, const char* s);
// The glyph count with font 0 as the starting font (the typewriter count).
s32 text_measure(const char* s);

// One line of a mark-up string as the sprite-font drawer lays it out, up to
// the newline or the end: its width in cells and pen steps (unscaled) and the
// characters that advance. Codes take no room, a kana spelt in two or three
// letters is one character, a button picture is one cell and a glyph of the
// proportional sheet its own width. The parser state and the font are those
// where the line starts and are left as they are where it ends; the return
// is where it ends.
const char* markup_line_measure(markup_state* st, s32* font, const char* s, f32* width,
                                s32* chars);

// Width in units of a glyph of font 144 (glyphs from 200), at most 24.
s32 markup_glyph_width(s32 glyph);

struct markup_name {
    const char* name;
    s32 glyph;
};
struct markup_word {
    const char* name;
    s32 first;
    s32 second;
};
extern const markup_name* const markup_kanji_table;
extern const markup_word* const markup_word_table;
extern const u8* const markup_glyph_widths; // 140 entries, glyphs 200..339
extern const u8* const font4_width_table;   // 72 entries, codes 32..103

// As text_set_font, except that the mark-up sheets 143 and 144 stay
// themselves (as a sprite's font byte keeps them) instead of meaning the
// ARAM font: for screens that draw mark-up texts outside a text sprite.
void text_set_markup_font(s32 font);
