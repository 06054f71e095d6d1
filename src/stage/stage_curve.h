// The value of a stage key-frame curve at a time: step, straight or cubic
// Hermite spans, each governed by the mode of the key that opens it.
#pragma once
#include "platform/types.h"
#include "stage/stcoli_format.h"

// Before the first key its value, after the last key the last value; a
// curve with no keys reads 0.
f32 stage_curve_value(const keyframe_curve& curve, f32 t);
f32 stage_curve_keys_value(s32 n, const keyframe_key* k, f32 t);
inline bool stage_curve_has_keys(const keyframe_curve& curve) {
    return curve.count > 0 && curve.keys.get() != nullptr;
}
