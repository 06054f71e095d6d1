#include "core/mode/event.h"

void event_none() {}
void event_none_dest(s32) {}

namespace {

// The performance timer of the event pass is not read in this build.
u32 event_timer_read() {
    return 0;
}

} // namespace

void event_init(s32 id) {
    event_info& e = event_table[id];
    if (e.state != STAT_NULL) {
        e.dest(0);
        e.state = STAT_NULL;
    }
    e.init();
    e.state = STAT_NORMAL;
}

void event_dest(s32 id) {
    event_info& e = event_table[id];
    if (e.state != STAT_NULL) {
        e.dest(0);
        e.state = STAT_NULL;
    }
}

void event_freeze(s32 id) {
    event_table[id].state = STAT_FREEZE;
}

void event_resume(s32 id) {
    if (event_table[id].state == STAT_FREEZE) event_table[id].state = STAT_NORMAL;
}

void event_dest_all() {
    for (s32 id = 0; id < EVENT_COUNT; ++id)
        event_dest(id);
}

void event_clear_all() {
    for (event_info& e : event_table)
        e.state = STAT_NULL;
}

void event_main() {
    for (event_info& e : event_table) {
        // The state is read once: what this row's functions do to rows later
        // in the table shows in this pass, to earlier rows in the next.
        switch (e.state) {
        case STAT_INIT:
            e.dest(EVENT_DEST_BY_PASS);
            e.state = STAT_NULL;
            e.init();
            e.state = STAT_NORMAL;
            e.main();
            break;
        case STAT_NORMAL:
            e.main();
            break;
        case STAT_DEST:
            e.dest(EVENT_DEST_BY_PASS);
            e.state = STAT_NULL;
            break;
        default:
            break;
        }
        e.time = event_timer_read();
    }
}

u8 event_get_state(s32 id) {
    return event_table[id].state;
}

void event_set_state(s32 id, u8 state) {
    event_table[id].state = state;
}

void event_view_set(event_fn init, event_fn main, event_dest_fn dest) {
    event_info& e = event_table[EVENT_VIEW];
    e.init = init ? init : event_none;
    e.main = main ? main : event_none;
    e.dest = dest ? dest : event_none_dest;
}
