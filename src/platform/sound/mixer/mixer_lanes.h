// The inner loop of the mixer's passes, eight frames at a time on processors
// with AVX2: the same sums as the four-lane loop in mixer.cpp, bit for bit.
#pragma once
#include "platform/sound/mixer/mixer_plan.h"

// Frames [0, frames) of a pass by its plan, interpolated from src, scaled by
// gain (in 1/32768) and added to left (and right from right_src, unless
// null). Returns the frames done, a multiple of eight; the rest are the
// caller's.
u32 mixer_lanes_wide(const s16* left_src, const s16* right_src, const mixer_plan& plan, s32 gain,
                     s32* left, s32* right, u32 frames);

// Whether the processor runs mixer_lanes_wide.
bool mixer_lanes_wide_available();
