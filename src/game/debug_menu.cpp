#include "game/debug_menu.h"

// Nothing to do until the subsystem is built; boot and the main loop already
// call it in its place.
void debug_window_init() {}
void debug_menu_main() {}
