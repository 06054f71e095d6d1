// The NAME_ENTRY event of the ring floor: not built yet; it enters nothing.
#include "frontend/name_entry.h"

#include "ball/ball.h"

void name_entry_event_init() {}
void name_entry_event_main() {
    ball_nop();
}
void name_entry_exit(s32) {}
