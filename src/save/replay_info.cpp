// Until the replay records are built every slot is empty, but for the
// heads tests hand in.
#include "save/replay_info.h"

#include "save/replay_demo.h"

#include <cstring>

void replay_get_info(s32 slot, replay_info* out) {
    if (replay_fed_slots && slot >= 0 && slot < replay_fed_count) {
        *out = replay_fed_slots[slot].head;
        return;
    }
    memset(out, 0, sizeof *out);
    out->flags = REPLAY_INFO_EMPTY;
}

u32 replay_export_size(s32) {
    return 0;
}

void replay_export(s32, void*) {}
