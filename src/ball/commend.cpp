// The ball subsystem fills these in; until then no line-up is shown.
#include "ball/commend.h"

void commend_init() {}
void commend_main() {}
void commend_dest(s32) {}

void commend_test_init() {}
void commend_test_main() {}

bool commend_active() {
    return false;
}
bool commend_passed() {
    return false;
}
u32 commend_passed_mask() {
    return 0;
}
