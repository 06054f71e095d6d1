// What the pad code needs of the slot pools, until they are built: the status
// bytes of a pool (pool 0: the four players, 2 = in play). Null while the pool
// has no status array, which is all the stand-in has until a test gives one.
#pragma once
#include "platform/types.h"

constexpr s32 POOL_PLAYERS = 0;

u8* pool_status_array(s32 pool);
void pool_stub_set_status_array(s32 pool, u8* status);
