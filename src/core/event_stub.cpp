/*
 * Keeps one state byte per event row; ids out of range read as STAT_NULL and writes to them are
 * dropped.
 */
#include "core/event_stub.h"

namespace {
u8 stub_states[EVENT_COUNT];
} // namespace

u8 event_state(s32 id) { return id >= 0 && id < EVENT_COUNT ? stub_states[id] : STAT_NULL; }

void event_stub_set_state(s32 id, u8 state) {
    if (id >= 0 && id < EVENT_COUNT) stub_states[id] = state;
}
