// The effect pool in tests: a fresh pool, the live effects in slot order
// (the order of creation after a fresh start), and the picture tests' view.
#pragma once
#include "effect/effect.h"
#include "core/memory/pool.h"
#include "core/math/math_mtx.h"
#include "world/camera_record.h"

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

// The picture tests' view: every camera cleared, camera 0 at the origin
// looking down -z through a lens of the given half-angle tangent, current.
inline void effect_view_camera(f32 tan_half_fov) {
    for (camera& c : camera_pool)
        c = camera{};
    camera& c = camera_pool[0];
    mtx_identity(&c.view);
    mtx_identity(&c.previous_view);
    c.tan_half_fov = tan_half_fov;
    c.cot_half_fov = 1.0f / tan_half_fov;
    c.viewport_h = 1.0f;
    camera_current = &c;
    camera_current_id = 0;
}
