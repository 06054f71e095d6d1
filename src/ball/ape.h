// The characters (apes).
#pragma once
#include "platform/types.h"

// The APE event.
void ape_init();
void ape_main();
void ape_dest(s32 reason);

// Frees every registered character (64 slots).
void ape_free_all();
