// The mode machine's runner (the state and requests live in core/mode).
#pragma once
#include "core/mode/mode.h"

struct mode_module_row {
    char name[10]; // "" when the main mode is resident
};
// The loadable module of each main mode.
extern const mode_module_row mode_module_table[MD_COUNT];

void mode_main();
void mode_check_start_pause();
void mode_check_debug_keys();
// The debug start menu; true when it acted this tick.
bool mode_debug_keys_sub();
