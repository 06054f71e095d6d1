// The font engine: fonts whose glyphs are 32 x 32 4-bit images kept in
// emulated ARAM, read from "font/fnt_<name>.bin" at start-up, a cache of 540
// glyph slots that screens fill and release per font, the string parser
// (two-byte Shift-JIS, full-width conversion, colour and code escapes, named
// entities) and the measures and alignment rules that every font uses.
#pragma once
#include "platform/types.h"
#include "render/gs_texture.h"
#include "render/text.h"

struct sprite_quad;

constexpr s32 FONT_ASCII_24 = FONT_ASC_24x24; // the resident ARAM font
constexpr u32 FONT_GLYPH_RECORD = 592;        // palette, 32 x 32 pixels, key
constexpr u32 FONT_GLYPH_PALETTE = 64;
constexpr u32 FONT_GLYPH_IMAGE = 512;
constexpr s32 FONT_CACHE_SLOTS = 540;
constexpr s32 FONT_ASCII_24_CODES = 334;

// The ARAM offset where each font's glyphs start, and the next free offset.
extern u32 aram_font_base[FONT_COUNT];
extern u32 aram_font_next_offset;

// The glyph cache: ARAM address per slot (0 free), its texture and metrics;
// the code count of every ARAM font.
extern u32 font_slot_address[FONT_CACHE_SLOTS];
extern texture_object font_slot_texture[FONT_CACHE_SLOTS];
extern u16 font_slot_metrics[FONT_CACHE_SLOTS];
extern s32 font_code_count[FONT_COUNT];

// Reads font 3's file whole into ARAM; a missing file or a full ARAM stops
// the program.
void ARAMFont_DVDRead();
// Records that a font's glyph records lie in ARAM from offset on (for fonts
// brought in by other means than the start-up read); until then its glyphs
// are refused.
void font_aram_place(s32 font, u32 offset);
// Frees every slot, forgets every loaded glyph, then loads all of font 3.
void font_cache_reset();
void font_load_all_glyphs(s32 font);
void font_cache_preload(s32 font, const char* s);
void font_cache_release(s32 font);
// 1 loaded, 0 already loaded or no free slot.
s32 font_glyph_load(s16 index, s32 font, const font_desc* fd, u16 code);
// The index of code in the font's list, or -1.
s32 glyph_find(s32 font, u16 code, const u16* codes);
// The slot of code i of font, -1 when not loaded.
s16 font_slot_of(s32 font, s32 index);
// Metrics of a code with the current text flags: low byte the advance
// width, high byte (when not 0) a left offset.
u16 font_glyph_metrics(s32 font, u16 code);
// Resets the DVD file records the font loaders use.
void font_files_close();

// ARAM glyph key of a glyph quad: slot, font, glyph style.
constexpr u32 font_glyph_key(u32 slot, u32 font, u32 style) {
    return (slot & 0xFFFF) | (font & 0xFF) << 16 | (style & 0xFF) << 24;
}

// The escapes of the parser. Each returns the bytes it consumed (0: none).
// Colour escapes: "c/0xRRGGBB/", "/bcRRGGBB/" (body colour) and
// "/ocRRGGBB/" (add colour); *add tells which.
s32 text_color_escape(const char* s, u32* colour, bool* add);
// "/cdXXXX/" and the button pictures "p/LEVER/", "p/BUTTON_A/", "p/BUTTON_B/".
s32 text_code_escape(const char* s, u16* code);
// "&name;." from the entity table: base code and mark (0 none).
s32 text_entity(const char* s, u16* code, u16* mark);
// One byte to its full-width code (and a mark for bytes 136-255).
u16 text_to_fullwidth(u8 c, u16* mark);

// One character of a string as the engine reads it.
struct text_char {
    u16 code; // Shift-JIS, or a single byte that stays (space, newline)
    u16 mark; // a second code drawn over it, 0 none; a code of 0x8200 is the mark alone
    bool colour_escape;
    bool add; // the escape sets the add colour
    u32 colour;
};
// Reads the character at s (not at its end); bytes 0x80..lead_max start a
// two-byte code. Returns the bytes it used.
s32 text_next_char(const char* s, u8 lead_max, text_char* out);

// The engine's measure of a string.
struct text_measure_out {
    f32 width;
    f32 total;
    s32 max_chars;
    s32 lines;
    s32 unused[2];
};
constexpr u8 TEXT_ENGINE_WIDTH = 1;
constexpr u8 TEXT_ENGINE_MAX_CHARS = 2;
constexpr u8 TEXT_ENGINE_LINES = 8;
constexpr u8 TEXT_ENGINE_TOTAL = 16;
void text_engine(text_measure_out* out, const char* s, u8 first_line_only, u8 flags, u8 scaled);

f32 font_width(const char* s);
f32 font_width_scaled(const char* s);
f32 font_total_width(const char* s);
f32 font_total_width_scaled(const char* s);
s32 font_line_count(const char* s);
s32 font_max_line_chars(const char* s);

f32 text_block_y(const text_state* ts, const font_desc* fd, s16 lines, bool line_option);
f32 text_line_x(const text_state* ts, s16 chars, f32 width, f32 extra);

// The ARAM-font drawer that text_draw_string hands over to.
void aram_text_draw(const char* s);
// Glyph quads (flag 0x400000) of the quad layer.
void aram_batch_begin(const sprite_quad* q);
void aram_batch_put(const sprite_quad* q);
void aram_batch_end(const sprite_quad* q);
void aram_glyph_quad(const sprite_quad* q);
