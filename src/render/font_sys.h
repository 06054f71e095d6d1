// The font engine's ARAM fonts: glyphs kept as 32 x 32 4-bit images in
// emulated ARAM, read from "font/fnt_<name>.bin" at start-up, and a cache of
// 540 glyph slots that screens fill and release per font.
#pragma once
#include "platform/types.h"

constexpr s32 FONT_COUNT = 146;
constexpr s32 FONT_ASCII_24 = 3;       // the resident ARAM font
constexpr u32 FONT_GLYPH_RECORD = 592; // one glyph in the font file
constexpr u32 FONT_GLYPH_IMAGE = 512;  // its 32 x 32 image of 4-bit texels
constexpr s32 FONT_CACHE_SLOTS = 540;
constexpr s32 FONT_ASCII_24_CODES = 331;

// An ARAM font: its file name, glyph record size and code list (u16
// Shift-JIS codes, 0-terminated); fonts without a glyph size have no file.
struct aram_font_desc {
    const char* file_name;
    u32 glyph_size;
    const u16* codes;
    u8 cell_width;
};
extern const aram_font_desc aram_fonts[FONT_COUNT];

// The ARAM offset where each font's glyphs start, and the next free offset.
extern u32 aram_font_base[FONT_COUNT];
extern u32 aram_font_next_offset;

// The glyph cache: ARAM address per slot (0 free), metrics per slot, and per
// font the slot of each code (-1 not loaded).
extern u32 font_slot_address[FONT_CACHE_SLOTS];
extern u16 font_slot_metrics[FONT_CACHE_SLOTS];
extern s32 font_code_count[FONT_COUNT];

// Reads font 3's file whole into ARAM; a missing file or a full ARAM stops
// the program.
void ARAMFont_DVDRead();
// Frees every slot, forgets every loaded glyph, then loads all of font 3.
void font_cache_reset();
void font_load_all_glyphs(s32 font);
// 1 loaded, 0 already loaded or no free slot.
s32 font_glyph_load(s16 index, s32 font, const aram_font_desc* fd, u16 code);
// The index of code in the font's list, or -1.
s32 glyph_find(s32 font, u16 code, const u16* codes);
// The slot of code i of font, -1 when not loaded.
s16 font_slot_of(s32 font, s32 index);
// Resets the DVD file records the font loaders use.
void font_files_close();
