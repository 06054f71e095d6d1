// The debug menu: pages of debug windows opened with L + START while the
// debug switch is on, and the pages drawn by code.
#pragma once
#include "core/debug/debug_window.h"
#include "platform/types.h"

// Per frame before the 2-D pass: pad 0 drives the windows, which are drawn
// back to front; a pending replay-save request is carried out.
void debug_menu_main();
// The root page ("Main Menu").
extern const debug_window debug_menu_root;
// The replay-save page's chosen slot (0-17), its save request and the
// message of the last save.
extern s32 debug_replay_save_id;
extern s8 debug_replay_save_request;
extern char debug_replay_message[256];

// Where the debug replay save writes ("" saves nothing): a folder the
// command line names.
void debug_replay_set_folder(const char* folder);
void debug_memcard_data_page(const debug_window* w, s32 replay_slot);
void debug_ape_info_page(const debug_window* w);
// Saves a replay slot (0-17) to a file; message receives the result.
void debug_replay_save_menu(s32 slot, char* message);
// The same for the compact replay.
void debug_replay_save(char* message);
