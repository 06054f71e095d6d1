// All 2-D text: one global text state that callers set with small setters
// and then hand a string to text_draw_string, the 146 font descriptions, and
// the measures shared by the sprite-font and the ARAM-font drawers.
#pragma once
#include "platform/types.h"

constexpr s32 FONT_COUNT = 146;

// Font ids used by the resident code (the index into font_descs).
enum : s32 {
    FONT_ASCII = 0,
    FONT_ASC_8x16 = 1,
    FONT_ASC_12x12 = 2,
    FONT_ASC_24x24 = 3,
    FONT_ASC_16x16P = 4,
    FONT_ASC_16x16 = 5,
    FONT_ASC_72x64 = 9,
    FONT_ASC_72x64J = 10,
    FONT_ICON_SD = 21,
    FONT_ICON_SD2 = 22,
    FONT_RNK_32x32 = 32,
    FONT_JAP_TAG = 141,
    FONT_JAP_DMY = 142,
    FONT_JAP_24x24_2 = 143,
    FONT_JAP_24x24_2P = 144,
    FONT_JAP_24x24_I = 145,
};

// One proportional entry of an ARAM font: the character (one byte, or two
// for Shift-JIS), its left offset + 1 and its width - 2; a width byte of 0
// ends the table.
struct font_prop_entry {
    const char* character;
    s8 offset_plus_1;
    s8 width_minus_2;
};

struct font_desc {
    s16 texture; // bitmap id (group << 8 | index), -1 for an ARAM font
    u8 cell_width;
    u8 cell_height;
    u32 first_code;
    u32 last_code;
    s8 columns;
    u8 rows;
    u16 pad;
    f32 u_step; // one cell in texture units
    f32 v_step;
    f32 texel_width; // 1 / texture width
    f32 texel_height;
    s8 trim_left; // texels cut from the cell edges
    s8 trim_right;
    s8 trim_top;
    s8 trim_bottom;
    const char* file_name; // ARAM fonts: "font/fnt_<name>.bin"
    u32 glyph_size;        // ARAM fonts: bytes of one glyph record
    const u16* codes;      // ARAM fonts: Shift-JIS codes, 0-terminated
    s16* slot_map;         // ARAM fonts: cache slot per code, -1 none
    f32 scale;
    const font_prop_entry* proportional; // ARAM fonts: the proportional table
};
extern font_desc font_descs[FONT_COUNT];
// The program's names of the fonts, in table order.
extern const char* const font_names[FONT_COUNT];

// Text flags beyond the quad flags (the quad flags ride along on every glyph).
constexpr u32 TEXT_PLACED = 0x800000;          // already placed: no alignment
constexpr u32 TEXT_MARK_SMALL = 0x8000000;     // letters carrying a mark drawn smaller
constexpr u32 TEXT_PICTURE_WHITE = 0x10000000; // picture codes keep their own colours
constexpr u32 TEXT_MARK_SAME_DEPTH = 0x4000000;
constexpr u32 TEXT_OUTLINE = 1u << 29;
constexpr u32 TEXT_SHADOW = 1u << 30;
constexpr u32 TEXT_PROPORTIONAL = 1u << 31;
constexpr u8 TEXT_ALIGN_JUSTIFY = 0x10;

struct text_state {
    f32 line_start_x;
    f32 x;
    f32 y;
    s16 font;
    u32 colour; // RGB
    u32 add_colour;
    s16 angle;
    f32 depth;
    f32 scale_x;
    f32 scale_y;
    f32 alpha;
    u32 flags;
    u8 align; // 3 x column + row; bit 4 justify to justify_width
    s16 justify_width;
    s16 shadow_dx;
    s16 shadow_dy;
    f32 shadow_alpha;
    u32 shadow_colour;
    f32 outline_alpha;
    f32 owner_value;
    u8 glyph_style;
    f32 char_spacing;
    f32 line_spacing;
    u16 char_limit;
    s8 outline_width; // tenths of a unit
    u8 extent_on;
    f32 extent[4]; // min x, max x, min y, max y
};
extern text_state text;

// Setters (none of them draws).
void text_reset();
void text_set_pos(f32 x, f32 y);
void text_set_pos_cells(f32 column, f32 row);
void text_set_font(s32 font);
void text_set_color(u32 rgb);
void text_set_add_color(u32 rgb);
void text_set_angle(s16 angle);
void text_set_depth(f32 depth);
void text_set_scale(f32 sx, f32 sy);
void text_set_alpha(f32 alpha);
void text_set_flags(u32 flags);
void text_clear_flags(u32 flags);
void text_set_align(u8 align);
void text_set_shadow(s16 dx, s16 dy, f32 alpha);
void text_shadow_on();
void text_shadow_off();
void text_outline_on();
void text_outline_off();
void text_set_spacing2(f32 char_spacing, f32 line_spacing);
// The extra character spacing alone, under the name some screens use.
void text_set_char_spacing(f32 char_spacing);
// The anchor byte 0..8 (the same as text_set_align), as the memory-card and
// party screens set it.
void text_set_spacing(s32 align);
void text_set_param_c(f32 outline_alpha);
void text_set_param_a(u32 owner_value);
void text_set_param_b(u8 glyph_style);
void text_set_attr(u8 outline_width);
void text_set_max_chars(u16 limit);
// Told of every line drawn (null: nobody): its left, top and width in
// screen units as the text engine measures it (the extra spacing counted
// in) and its first byte. For the tests that keep a screen's words inside
// their panel.
extern void (*text_line_hook)(f32 left, f32 top, f32 width, const char* line);
// What stands at one character's place after the drawers laid it out.
enum : u8 {
    TEXT_GLYPH_DRAWN = 0,   // the font's glyph of the character
    TEXT_GLYPH_MISSING = 1, // the font has no glyph for it: a blank where a letter should be
    TEXT_GLYPH_FOREIGN = 2, // a byte of a two-byte code drawn with a one-byte font's cell
};
struct text_glyph_note {
    s32 font;
    u16 code;       // the character as the string holds it (Shift-JIS, or one byte)
    f32 x, y, w, h; // its cell: left, top, advance and line height in screen units
    u32 colour;     // RGB of the glyph's body, its add colour on it
    f32 alpha;
    u8 status;
};
// Told of every character but spaces that a drawer lays out (null: nobody),
// after text_line_hook told of its line: for --trace-text, which lets a
// test hold what a frame shows against the words it was meant to show.
extern void (*text_glyph_hook)(const text_glyph_note& note);
// Tells text_glyph_hook of one character a drawer laid out as the quad q:
// the colour its body shows is q's colour with q's add colour on it.
struct sprite_quad;
void text_glyph_tell(s32 font, u16 code, f32 x, f32 y, f32 w, f32 h, const sprite_quad& q,
                     u8 status);
void text_extent_begin();
void text_extent_end();
f32 text_get_extent(s32 index);
s16 font_texture_id(s32 font);

// Drawing.
void text_draw_string(const char* s);
void text_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void text_draw_fit(const char* s, f32 width);
void text_printf_fit(f32 width, const char* format, ...) __attribute__((format(printf, 2, 3)));
// text_draw_fit with the state's extra spacing between letters counted in:
// the plain fit measures the letters alone, so a spaced-out title would run
// past its room.
void text_draw_fit_spaced(const char* s, f32 width);
void text_draw_char(s8 code);

// The sprite-font code of a byte (font 9 maps its punctuation; bytes from
// 160 become their unaccented base letters).
s32 sprite_font_code(s32 font, u8 c);
// Advance in units of a sprite-font code, and the kerning factor of the pair
// (code, next character) as a multiplier of the cell width.
s32 sprite_font_advance(s32 font, s32 code);
f32 sprite_font_kerning(s32 font, s32 code, u8 next);

// The texel rectangle (left, top, right, bottom, inclusive) of an accent
// kind 1..13 in fonts 1, 4, 5 and 9; false for other fonts and empty kinds.
bool sprite_font_accent_rect(s32 font, s32 kind, s16 out[4]);

// Measures of the engine under the sprite library's names.
s32 text_line_count(const char* s);
s32 text_max_line_chars(const char* s);
f32 text_width(const char* s);
f32 text_width_scaled(const char* s);
f32 text_total_width(const char* s);
f32 text_total_width_scaled(const char* s);
// The same total widths under the names some screens call them by.
f32 text_height(const char* s);
f32 text_height_scaled(const char* s);
f32 text_width_font9(const char* s);
f32 text_block_height(const char* s);
f32 text_line_height(const char* s);
