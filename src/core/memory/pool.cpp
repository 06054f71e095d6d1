/*
 * Lays out one byte block as consecutive status arrays and searches them for free slots.
 * pool_init_all must run first, as it sets the counts and pointers the rest use. Owners free slots
 * by writing the bytes directly, so hint and high-water mark can be out of date until pool_sweep
 * recomputes them.
 */
#include "core/memory/pool.h"

#include "core/mode/event.h"

namespace {

constexpr s32 pool_counts[POOL_COUNT] = {4, 256, 144, 80, 512, 16, 16, 5};

// Adds up to 1033, so status_block holds all the pools with no gap.
constexpr s32 status_bytes() {
    s32 n = 0;
    for (s32 c : pool_counts)
        n += c;
    return n;
}

u8 status_block[status_bytes()];

struct swept_pool {
    s32 pool;
    s32 event;
};
constexpr swept_pool swept_pools[] = {
    {POOL_PLAYER, -1},           {POOL_ITEM, EVENT_ITEM},     {POOL_STOBJ, EVENT_STOBJ},
    {POOL_SPRITE, EVENT_SPRITE}, {POOL_EFFECT, EVENT_EFFECT}, {POOL_CAMERA, EVENT_CAMERA},
};

} // namespace

pool_info pool_table[POOL_COUNT];

void pool_init_all() {
    u8* status = status_block;
    for (s32 i = 0; i < POOL_COUNT; ++i) {
        pool_table[i].count = pool_counts[i];
        pool_table[i].status = status;
        status += pool_counts[i];
        pool_clear(i);
    }
}

void pool_clear(s32 pool) {
    pool_info& p = pool_table[pool];
    for (s32 i = 0; i < p.count; ++i)
        p.status[i] = 0;
    p.free_hint = 0;
    p.high_water = 0;
}

s32 pool_alloc_slot(s32 pool, u8 status) {
    pool_info& p = pool_table[pool];
    for (s32 i = p.free_hint; i < p.count; ++i) {
        if (p.status[i] == 0) {
            p.status[i] = status;
            p.free_hint = i + 1;
            if (p.high_water < i + 1) p.high_water = i + 1;
            return i;
        }
    }
    // Wraps round to slots freed below the hint. These already lie under high_water, so it needs
    // no update.
    for (s32 i = 0; i < p.free_hint; ++i) {
        if (p.status[i] == 0) {
            p.status[i] = status;
            p.free_hint = i + 1;
            return i;
        }
    }
    return -1;
}

void pool_sweep(s32 pool, s32 event) {
    pool_info& p = pool_table[pool];
    // The status bytes are not cleared here, so a slot still marked as used is not handed out.
    if (event != -1 && event_get_state(event) == STAT_NULL) {
        p.free_hint = 0;
        p.high_water = 0;
        return;
    }
    s32 first_free = -1;
    s32 last_used = -1;
    for (s32 i = 0; i < p.count; ++i) {
        if (p.status[i] != 0) {
            last_used = i;
        } else if (first_free < 0) {
            first_free = i;
        }
    }
    // With slots 0 and 2 used out of four, high_water becomes 3 and the hint 1.
    p.high_water = last_used + 1;
    p.free_hint = first_free < 0 ? 0 : first_free;
}

void pool_sweep_all() {
    for (const swept_pool& s : swept_pools)
        pool_sweep(s.pool, s.event);
}
