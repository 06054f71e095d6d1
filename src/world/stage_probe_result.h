// What a probe straight down onto the stage found. The stage's probe fills
// it in; the ball record keeps the last one under the ball.
#pragma once
#include "core/math/math_types.h"
#include "platform/types.h"

// Flags bit 0 set on a hit, the other bits the hit surface's flags; point and
// normal (stage frame) are written only on a hit.
struct stage_probe_result {
    u32 flags;
    vec3 point;
    vec3 normal;
};
