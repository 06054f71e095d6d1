// Key-frame curves: arrays of keys in rising time order, each key opening a
// span that holds its value (mode 0), runs straight to the next key (mode
// 1) or follows a cubic Hermite curve with the two keys' tangents.
#pragma once
#include "platform/types.h"
#include "stage/stcoli_format.h"

// The value at time t: before the first key its value, after the last the
// last value. One key gives its value; no keys give 0.
f32 keyframe_curve_eval(s32 count, const keyframe_key* keys, f32 t);
