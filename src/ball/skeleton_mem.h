// Blocks of skeleton instances: from the current heap, sizes rounded up to
// 32 bytes and cleared; an allocation failure stops the program.
#pragma once
#include "platform/types.h"

void* skel_alloc(u32 size, int line);
void skel_release(void* p);
