// Slot pools: tables of status bytes that hand out indices into the fixed
// arrays of players, items, stage objects, sprites, effects and cameras. The
// owner keeps its records in its own array of the same length, takes a slot
// with a status code of its own and frees it by writing 0.
#pragma once
#include "platform/types.h"

enum pool_id : s32 {
    POOL_PLAYER,  //   4, no owner event
    POOL_ITEM,    // 256, swept with ITEM
    POOL_STOBJ,   // 144, swept with STOBJ
    POOL_SPRITE,  //  80, swept with SPRITE
    POOL_EFFECT,  // 512, swept with EFFECT
    POOL_SPARE_5, //  16, no resident user
    POOL_SPARE_6, //  16, no resident user
    POOL_CAMERA,  //   5, swept with CAMERA
    POOL_COUNT
};

struct pool_info {
    s32 count;
    s32 free_hint;  // where the next search starts
    s32 high_water; // one past the highest slot in use, as last computed
    u8* status;     // 0 = free, else the owner's state code
};

extern pool_info pool_table[POOL_COUNT];

void pool_init_all();
void pool_clear(s32 pool);
// The first free slot from the hint on, then from 0; -1 when the pool is full.
s32 pool_alloc_slot(s32 pool, u8 status);
// Recomputes hint and high-water; while the owner event (-1 = none) is
// stopped, the pool starts over from slot 0 instead.
void pool_sweep(s32 pool, s32 event);
// Once per tick, before the events run.
void pool_sweep_all();
