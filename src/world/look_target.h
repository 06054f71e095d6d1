// The look-target offers: stage objects, items, other balls and cameras offer
// a point of interest, and every ball keeps the best offer of the tick for
// its ape to turn its head to (look_kind, look_point, look_score).
#pragma once
#include "core/math/math_types.h"
#include "platform/types.h"

// kind 4 is a ball's own position: the current ball does not take it.
void ape_look_target_offer(s32 kind, const vec3* point, f32 strength);
