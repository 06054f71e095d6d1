// What the effects ask of the rooms above them: the stage's surface under a
// point, and the commend line-up's floor and frame. The game's top fills
// these in at boot; an empty one finds no surface and leaves the line-up's
// frame the identity.
#pragma once
#include "core/math/math_types.h"
#include "platform/types.h"
#include "world/stage_probe_result.h"

struct effect_call_hooks {
    // The stage's collision under a point: bit 0 set on a hit.
    u32 (*stage_probe)(const vec3* point, stage_probe_result* out, vec3* motion) = nullptr;
    // The line-up's floor under a point, the same way.
    u32 (*lineup_floor)(const vec3* point, stage_probe_result* out, vec3* motion) = nullptr;
    // The line-up's frame (its pieces are drawn in it).
    void (*lineup_matrix)(mtx* out) = nullptr;
};
extern effect_call_hooks effect_calls;
