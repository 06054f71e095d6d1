// The inner loop of the mixer's passes, eight frames at a time on processors
// with AVX2: the same sums as the four-lane loop in mixer.cpp, bit for bit.
#pragma once
#include "platform/types.h"

// Frames [0, frames) of a pass whose frame i interpolates src[j] and
// src[j + 1] at phase p, with j and p the quotient and remainder of
// phase0 + i x rate by 48 000, scaled by gain (in 1/32768) and added to
// left (and right from right_src, unless null). Returns the frames done, a
// multiple of eight; the rest are the caller's.
u32 mixer_lanes_wide(const s16* left_src, const s16* right_src, u32 phase0, u32 rate, s32 gain,
                     s32* left, s32* right, u32 frames);

// Whether the processor runs mixer_lanes_wide.
bool mixer_lanes_wide_available();
