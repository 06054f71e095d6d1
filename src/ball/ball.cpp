// The ball subsystem fills these in; until then no ball exists.
#include "ball/ball.h"

ball_module_fn ball_mode_module_hook;

void ball_init() {}
void ball_main() {}
void ball_dest(s32) {}
