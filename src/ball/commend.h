// The commend line-up: the COMMEND event, and its test screen of the
// party-game mode.
#pragma once
#include "platform/types.h"

void commend_init();
void commend_main();
void commend_dest(s32 reason);

// Handlers of SMD_MINI_COMMEND_INIT and SMD_MINI_COMMEND_MAIN.
void commend_test_init();
void commend_test_main();
