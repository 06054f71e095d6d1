#include "scene/ending.h"

void ending_init() {}
s32 ending_main() {
    return 0;
}
void ending_draw() {}
