// Start-up: from the program's entry to the endless runs of the main-loop
// module, with the start-up picture between runs.
#pragma once
#include "core/module/module_reloc.h"
#include "core/os/frame_clock.h"
#include "core/os/language.h"
#include "render/common_sets.h"
#include "platform/types.h"

constexpr s32 APE_SELECT_FILES = 8;
extern const char ape_select_tpl_names[APE_SELECT_FILES][30];

// Rows of {prolog, epilog, unresolved}; row 0 is the main loop, row 1 empty.
extern const rel_module main_module_table[2];
extern s32 next_module_index;
extern rel_module current_module;

// The game's entry. Runs the main-loop module for ever unless the
// executable's per-frame check stops the program.
[[noreturn]] void game_main(int argc, char** argv);
void boot_init(int argc, char** argv);
// One run of the main-loop module with the arena at the given bounds, then
// the start-up picture.
void main_module_run(void* arena_lo, void* arena_hi);
void load_static_data();
void load_ape_select_tpl();
// "common%s.gma" / "common%s.tpl" for the language.
void static_data_names(s32 language, char gma[32], char tpl[32]);
// Shows the start-up picture for five frames.
void startup_picture_step();
