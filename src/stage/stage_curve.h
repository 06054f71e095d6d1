// A stage curve record's value at a time (key-frame curves, with the
// curve record's own "no keys" meaning no curve).
#pragma once
#include "platform/types.h"
#include "stage/keyframe_curve.h"
#include "stage/stcoli_format.h"

inline bool stage_curve_has_keys(const keyframe_curve& curve) {
    return curve.count > 0 && curve.keys.get() != nullptr;
}
// 0 for a curve without keys.
inline f32 stage_curve_value(const keyframe_curve& curve, f32 t) {
    if (!stage_curve_has_keys(curve)) return 0.0f;
    return keyframe_curve_eval(s32(curve.count), curve.keys.get(), t);
}
