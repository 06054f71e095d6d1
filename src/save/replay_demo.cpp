#include "save/replay_demo.h"

#include <cstring>

const replay_fed_slot* replay_fed_slots;
s32 replay_fed_count;
char replay_name[4];

bool replay_demo_update() {
    return replay_fed_slots != nullptr && replay_fed_count > 0;
}

void replay_apply_setup(s32) {}

void replay_priority_halve(s32 slot) {
    // The fed heads are the tests' own and stay as given.
    (void)slot;
}

void replay_set_name(const char* name) {
    std::memset(replay_name, 0, sizeof replay_name);
    for (size_t i = 0; name && i + 1 < sizeof replay_name && name[i]; ++i)
        replay_name[i] = name[i];
}
