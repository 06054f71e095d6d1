// Small checks the cut-scene effect handlers share.
#pragma once
#include "core/math/math_types.h"
#include "core/math/math_vec.h"

#include <cmath>

// A scale an emitter may divide by: finite and not zero.
inline bool fxv_usable_scale(f32 s) {
    return std::isfinite(s) && s != 0.0f;
}
