// Debug windows: pages of items drawn on the debug text screen's window
// layer and driven by the first pad, each item showing or editing a program
// variable. The pages themselves are constant tables; opening a window copies
// a template into one of 16 window records.
#pragma once
#include "platform/types.h"

#include <cstdint>

// Item kinds (the low byte of an item's kind word).
enum : u32 {
    DBG_GOTO = 0,     // A: the window becomes a copy of the template target
    DBG_U32 = 1,      // A / B: add / subtract the step, clamped
    DBG_U32_ALT = 2,  // the same
    DBG_U16 = 3,      //
    DBG_S16 = 4,      //
    DBG_U8 = 5,       //
    DBG_S8 = 6,       //
    DBG_F32 = 7,      // clamped, then rounded to the step's decimals
    DBG_BIT = 8,      // " ON" / "OFF" of value & mask; A or B flips it
    DBG_TABLE = 9,    // the window's item table becomes target
    DBG_ELEMENT = 10, // the window's element index within the limits
    DBG_OPEN = 11,    // A: open the template target in front
    DBG_HEADING = 13, // not selectable, as every kind from here on
    DBG_SHOW_U32 = 14,
    DBG_SHOW_U32_ALT = 15,
    DBG_SHOW_U16 = 16,
    DBG_SHOW_S16 = 17,
    DBG_SHOW_U8 = 18,
    DBG_SHOW_S8 = 19,
    DBG_SHOW_F32 = 20,
    DBG_LABEL = 21,
    DBG_STRING = 22,        // the string target points to, with the format
    DBG_SHOW_BIT = 23,      // u32 value & mask
    DBG_SHOW_BIT16 = 24,    // u16 value & mask
    DBG_NAME = 25,          // entry (u8 value) of the name table extra
    DBG_CURSOR_STRING = 26, // entry (cursor - 1) of the string array target
    DBG_SHOW_ELEMENT = 27,
    DBG_HEAP = 30,          // the heap page
    DBG_MODE_NAME = 31,     // main-mode name by a signed byte
    DBG_SUB_MODE_NAME = 32, // sub-mode name by a signed byte
    DBG_APE_PAGE = 33,
    DBG_MEMCARD_PAGE = 34,
    DBG_END = 36, // '$': ends a table
};
// With this bit the element index is ignored for the item's value address.
constexpr u32 DBG_NO_ELEMENT = 0x200;

// Limits of the numeric kinds; flags bit 0 no lower clamp, bit 1 no upper.
constexpr u32 DBG_NO_LOWER = 0x1;
constexpr u32 DBG_NO_UPPER = 0x2;
struct debug_limits {
    u32 flags;
    s32 min, max, step;
};
struct debug_limits_f {
    u32 flags;
    f32 min, max, step;
};

struct debug_item {
    u32 kind;
    s32 column;
    s32 row;
    const char* label; // or the value's format
    void* target;      // a variable, a template, an item table
    const void* extra; // limits, a bit mask, a name table
};
// A bit mask carried in an item's extra word.
inline const void* debug_mask(u32 mask) {
    return reinterpret_cast<const void*>(uintptr_t(mask));
}

struct debug_window {
    s32 x, y; // top-left text cell
    s32 w, h; // cells, at least 4 when resized
    const debug_item* items;
    s32 stride; // bytes between elements
    s32 element;
    s32 cursor; // item number
    s32 active;
    s32 offset_x, offset_y; // glide offset in pixels, halved every tick
};

constexpr s32 DEBUG_WINDOW_COUNT = 16;
constexpr s32 DEBUG_WINDOW_MIN_SIZE = 4;
extern debug_window debug_window_pool[DEBUG_WINDOW_COUNT];
// Front to back; entry 0 is the front.
extern debug_window* debug_window_list[DEBUG_WINDOW_COUNT];
extern s32 debug_window_list_count;
extern u32 debug_menu_active;
extern s32 debug_menu_current;

// The pages drawn by code: the game's top fills these in.
struct debug_page_client {
    void (*ape_info)(const debug_window* w) = nullptr;
    void (*memcard_data)(const debug_window* w, s32 replay_slot) = nullptr;
    s32* replay_save_id = nullptr; // the replay chosen on the replay-save page
};
extern debug_page_client debug_pages;

// One frame of the first pad as the windows read it.
struct debug_window_input_state {
    bool up, down;                               // cursor (repeat, or held with R)
    bool move_up, move_down, move_left, move_right; // stick: moves the window
    bool size_up, size_down, size_left, size_right; // second stick: resizes it
    bool increase, decrease;                     // A and B
};

// Every window record inactive, the menu inactive with current 0, the three
// text layers cleared; the window list stays as it was.
void debug_window_init();
void debug_window_open(const debug_window* tmpl);
void debug_window_cycle();
void debug_window_prev();
// Closes the current window; the nearest remaining one (searching backwards,
// wrapping) becomes current, or the menu goes inactive.
void debug_window_close_current();
void debug_window_input(debug_window* w, const debug_window_input_state& in);
void debug_menu_window_draw(debug_window* w, s32 is_current);
void debug_window_frame(const debug_window* w);
// The window at the list position debug_menu_current, or null.
debug_window* debug_window_current();
// The element index of the first active window whose first item's label is
// name; -1 when none.
s32 window_find_by_name(const char* name);
// Whether the cursor can rest on an item of this kind.
bool debug_item_selectable(u32 kind);
// The value text of an item as the window draws it.
void debug_item_text(const debug_window* w, const debug_item* item, char* out, s32 size);
