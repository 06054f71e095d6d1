#include "frontend/demo.h"

void demo_preload() {}

bool demo_stage_ready() {
    return true;
}

void demo_init() {}

s32 demo_main() {
    return 1;
}

void demo_exit() {}
