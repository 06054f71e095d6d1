// Name entry: the NAME_ENTRY event behind the name-entry screens.
#pragma once
#include "platform/types.h"

void name_entry_event_init();
void name_entry_event_main();
void name_entry_exit(s32 reason);
