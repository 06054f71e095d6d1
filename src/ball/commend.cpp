// The ball subsystem fills these in; until then no line-up is shown.
#include "ball/commend.h"

void commend_init() {}
void commend_main() {}
void commend_dest(s32) {}

void commend_test_init() {}
void commend_test_main() {}
