// Reading the effect pool in tests: a fresh pool, and the live effects in
// slot order (the order of creation after a fresh start).
#pragma once
#include "background/effect.h"
#include "core/memory/pool.h"

#include <vector>

// Sets up the slot pools when nothing has, and starts the effect pool over.
inline void effect_walk_reset() {
    if (!pool_table[POOL_EFFECT].status) pool_init_all();
    effect_init();
}

// The live and ending effects of a kind (-1: all), in slot order.
inline std::vector<const effect_entry*> effect_walk(s32 kind = -1) {
    std::vector<const effect_entry*> out;
    const pool_info& p = pool_table[POOL_EFFECT];
    for (s32 i = 0; i < p.high_water; ++i)
        if (p.status[i] != 0 && (kind < 0 || effect_pool[i].kind == kind))
            out.push_back(&effect_pool[i]);
    return out;
}

inline s32 effect_walk_count(s32 kind = -1) {
    return s32(effect_walk(kind).size());
}
