/*
 * Builds a connected pad at rest, with sticks centred at 128.
 */
#include "platform/host/pad_source.h"

pad_source_state pad_source_idle(u8 model) {
    pad_source_state s{};
    s.connected = true;
    s.model = model;
    for (u8& axis : s.stick)
        axis = 128;
    return s;
}
