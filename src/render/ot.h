// The ordering table: its pool, key range and reset.
#pragma once
#include "platform/types.h"

void ot_pool_init(void* area, u32 size);
void ot_set_range(s32 keys, f32 near, f32 far);
void ot_reset();
