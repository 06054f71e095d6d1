// The debug menu and debug windows.
#pragma once
#include "platform/types.h"

void debug_window_init();
void debug_menu_main();
