#include "scene/ending.h"

u32 ending_flag_word;

void ending_init() {}
s32 ending_main() {
    return 0;
}
void ending_draw() {}
