// Until the replay records are built every slot is empty.
#include "save/replay_info.h"

#include <cstring>

void replay_get_info(s32, replay_info* out) {
    memset(out, 0, sizeof *out);
    out->flags = REPLAY_INFO_EMPTY;
}

u32 replay_export_size(s32) {
    return 0;
}

void replay_export(s32, void*) {}
