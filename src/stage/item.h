// Items: the ITEM event runs bananas and the other item kinds.
#pragma once
#include "platform/types.h"

void item_init();
void item_main();
void item_exit(s32 reason);
