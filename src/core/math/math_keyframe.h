// Curves kept as key-frame rows: the fog, the sound layers and the demo's
// tilts read them.
#pragma once
#include "platform/types.h"

// Rows {i32 frame, f32 value, f32 in-slope, f32 out-slope} in rising frame
// order, ended by frame 65535; the cubic Hermite value at frame f.
struct keyframe_row {
    s32 frame;
    f32 value;
    f32 in_slope;
    f32 out_slope;
};
constexpr s32 KEYFRAME_END = 65535;
f32 keyframe_lookup(const keyframe_row* table, f32 f);
