// The state bytes of the 22 events. The event table with its init, main and
// dest functions takes these over when it is built; until then every event
// stays stopped unless someone writes its state.
#include "core/event.h"

namespace {
u8 event_states[EVENT_COUNT];
}

u8 event_get_state(s32 id) {
    return event_states[id];
}

void event_set_state(s32 id, u8 state) {
    event_states[id] = state;
}
