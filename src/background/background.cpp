// The background subsystem fills these in; until then no background runs:
// loading one only records its type.
#include "background/background.h"

s16 bg_type = -1;
u32 bg_flags;

void background_init() {}
void background_main() {}
void background_exit(s32) {}

void bg_load(s32 type) {
    bg_type = s16(type);
}
void bg_free() {
    bg_type = -1;
    bg_flags = 0;
}
void bg_preload(s32) {}
