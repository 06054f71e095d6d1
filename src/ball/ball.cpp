// The ball subsystem fills these in; until then no ball exists.
#include "ball/ball.h"
#include "ball/ball_record.h"

ball ball_pool[BALL_SLOTS];
ball* nowball = &ball_pool[0];
ball_module_fn ball_mode_module_hook;

void ball_init() {}
void ball_main() {}
void ball_dest(s32) {}
