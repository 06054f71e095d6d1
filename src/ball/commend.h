// The commend line-up: the COMMEND event.
#pragma once
#include "platform/types.h"

void commend_init();
void commend_main();
void commend_dest(s32 reason);
