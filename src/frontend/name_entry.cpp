// The front end fills these in; until then no name is entered.
#include "frontend/name_entry.h"

#include "ball/ball.h"

void name_entry_event_init() {}
void name_entry_event_main() {
    ball_nop();
}
void name_entry_exit(s32) {}
void name_entry_init() {}
void name_entry_main() {}
void name_entry_scene_draw() {}
