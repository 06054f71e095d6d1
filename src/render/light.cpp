#include "render/light.h"

namespace {

s32 current_group = -1;

} // namespace

// Until the light groups are built these only keep the current group's id,
// which queued model draws carry and restore.
void light_init() {
    current_group = -1;
}

void light_group_set(s32 group) {
    current_group = group;
}

s32 light_group_current() {
    return current_group;
}

void light_reset(s32) {}
