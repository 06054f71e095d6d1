// The party-game launcher: the main-mode and sub-mode handlers of MD_MINI,
// its "MINI MODE" debug menu, the module table, the link and unlink of a
// party game and the hooks through which the linked module runs.
#pragma once
#include "ball/ball.h"
#include "ball/camera.h"
#include "core/module/module_reloc.h"

typedef void (*mini_hook_fn)();

// Null while no party-game module has set them.
extern mini_hook_fn mini_main_hook;
extern mini_hook_fn mini_draw_hook;
extern mini_hook_fn mini_draw2d_hook;

// The games that play inside their prolog run their frames through this: one
// displayed frame with tick in place of the mode machine's step; false when
// the program is to stop. The main loop sets it while it runs; null
// elsewhere, where such a game has no frames to play.
typedef bool (*mini_frame_fn)(mini_hook_fn tick);
extern mini_frame_fn mini_frame_runner;

// A party game's module: its INIT sub-mode (the MAIN is the next), the heap
// layout it runs in and its file name. The entry points are those the
// module registered under that name; a row without any cannot be linked.
struct mini_rel_entry {
    u16 sub_mode; // 0 ends the table
    u16 heap_layout;
    u8 has_entry;
    char name[32];
};
extern const mini_rel_entry mini_rel_table[];

// A row of the "MINI MODE" menu. Column and line of 0 or less are relative
// to the previous row's (the previous value minus this one).
struct mini_menu_row {
    s8 kind; // 0 heading, 1 selectable
    s8 column;
    s8 line;
    const char* label;
    const char* label_jp; // not shown
    u16 sub_mode;
    s8 game_kind; // -1 none
};
constexpr s32 MINI_MENU_ROWS = 19;
extern const mini_menu_row mini_menu_rows[MINI_MENU_ROWS];

extern s16 mini_menu_cursor;
// Set by the selection menu when it starts a party game: the game's end goes
// back to that menu instead of the "MINI MODE" debug menu.
extern u8 mini_from_selection;
// The request at a party game's end: the menu it was started from.
void mini_back_to_menu();
extern u8 mini_linked;
extern rel_module mini_module_slot;

// The ending's viewer reaches the ending through these (the game's top fills
// them in; empty ones are skipped, and an empty tick counts as finished).
struct mini_ending_client {
    void (*init)() = nullptr;
    s32 (*main)() = nullptr;
    void (*draw)() = nullptr;
};
extern mini_ending_client mini_ending_hooks;

// Called by a party-game module (nulls clear the hooks).
void mini_rel_set_hooks(mini_hook_fn main, mini_hook_fn draw, mini_hook_fn draw2d,
                        ball_module_fn ball_hook, camera_module_fn camera_hook);
// The same without a 2-D draw: that hook is cleared.
void mini_rel_set_hooks_no2d(mini_hook_fn main, mini_hook_fn draw, ball_module_fn ball_hook,
                             camera_module_fn camera_hook);

// Main-mode handler of MD_MINI.
void sub_mode_mini();
// Sub-mode handlers: the debug menu, every party game's INIT and MAIN, the
// ending viewer and the name-entry test.
void mini_select_init();
void mini_select_main();
void mini_rel_init();
void mini_rel_main();
void mini_rel_dest(const char* new_name, s32 new_sub_mode);
void mini_ending_init();
void mini_ending_main();
void mini_nameentry_init();
void mini_nameentry_main();
// The draws of MD_MINI: the whole mode draw, and its parts.
void mini_mode_draw();
void mini_rel_draw();
void mini_rel_draw2d();
void mini_ending_draw();
void mini_nameentry_draw();
// The row of the module table for an INIT sub-mode, null when none.
const mini_rel_entry* mini_rel_find(s32 init_sub_mode);
// The menu's next and previous selectable rows from a row.
s32 mini_menu_next(s32 row);
s32 mini_menu_prev(s32 row);
