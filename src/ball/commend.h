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

// True while the line-up is shown; whether the camera has passed it, and the
// mask of the players it has passed.
bool commend_active();
bool commend_passed();
u32 commend_passed_mask();
