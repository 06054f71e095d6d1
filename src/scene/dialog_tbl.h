// Dialog tables: the lines the characters of the cut scenes speak, one file
// per scene group and language in the disc directory "dlg". A table maps a
// key (the name a scene file gives a line) to a record: the text and how
// its speech balloon is placed and animated.
#pragma once
#include "platform/ee/ptr32.h"
#include "platform/types.h"

enum : s32 {
    DIA_CTGR_SCN_ALL,
    DIA_CTGR_SCN1_A,
    DIA_CTGR_SCN1_B,
    DIA_CTGR_SCN2,
    DIA_CTGR_SCN3,
    DIA_CTGR_SCN4,
    DIA_CTGR_SCN5,
    DIA_CTGR_SCN6,
    DIA_CTGR_SCN7,
    DIA_CTGR_SCN8,
    DIA_CTGR_SCN9,
    DIA_CTGR_SCN10,
    DIA_CTGR_SCN_LAST,
    DIA_CTGR_SCN_END1,
    DIA_CTGR_SCN_END2,
    DIA_CTGR_SCN_END3,
    DIA_CTGR_SCN_END4,
    DIA_CTGR_SCN_ENDU1,
    DIA_CTGR_SCN_ENDU2,
    DIA_CTGR_SCN_ENDU3,
    DIA_CTGR_SCN_ENDU4,
    DIA_CTGR_SCN_ENDU5,
    DIA_CTGR_SCN_ENDU6,
    DIALOG_CATEGORIES
};
constexpr s32 DIALOG_LANGUAGES = 6;

extern const char* const dialog_base_table[DIALOG_CATEGORIES];
// By language index; Japanese (5) has none.
extern const char* const dialog_language_suffix[DIALOG_LANGUAGES];

// One record as the file holds it (48 bytes; the key and text words become
// addresses when the table is loaded).
struct dialog_record {
    ptr32<const char> key;
    u16 unused4;
    u16 frame;         // non-zero: the frame and its tail are drawn
    u16 position_mode; // 0 a fixed place, 1 follows the speaker
    s16 x;             // the centre (mode 0) or the offset from the speaker (mode 1)
    s16 y;
    s16 depth_step; // depth 0.1 + 0.01 x step
    u16 tail;
    u16 unused18;
    f32 tail_reach;
    u16 size_mode;  // 0 full size at once, 1 grows in
    u16 close_mode; // 0 vanishes at once, else shrinks away
    u16 swing;
    u16 width; // 0: the widest line of the text
    u16 lines; // 0 keeps 3
    u16 unused34;
    f32 scale_x;
    f32 scale_y;
    ptr32<const char> text;
};
static_assert(sizeof(dialog_record) == 48);

// The loaded table: count, the record-offset table's address and the file
// after them. 32 bytes before it lies the head cell naming its heap.
struct dialog_table {
    u32 count;
    ptr32<ptr32<dialog_record>> records;
};

// The category's table in the current language (the English file when the
// language's is missing); a damaged or missing table gives an empty one
// after a message naming the file. Out-of-range categories get the empty
// table too.
dialog_table* dialog_tbl_load(s32 category);
// The same for bytes already read: name is "<base><suffix>.bin" for
// messages.
dialog_table* dialog_tbl_load_image(const char* name, const void* bytes, u32 size);
// Checks a file image and relocates it in place; false (why filled) when an
// offset, count, record or string lies outside it or records overlap.
bool dialog_tbl_relocate(void* image, u32 size, char* why, u32 why_size);
const dialog_record* dialog_tbl_find(const dialog_table* table, const char* key);
// A line a scene asks of a table a file gave that the table lacks (a key
// damaged, or the count zeroed): a warning naming the file and the key, once
// for the table; the scene would otherwise play without that balloon and
// without a word.
void dialog_tbl_tell_missing(const dialog_table* table, const char* key);
const dialog_record* dialog_tbl_get(const dialog_table* table, s32 index);
void dialog_tbl_free(dialog_table* table);
