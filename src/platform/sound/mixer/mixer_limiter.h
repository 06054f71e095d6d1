// The last stage of the mix: the 32-bit sums into 16-bit frames without
// clipping. While the sums fit 16 bits the frames are the sums themselves,
// bit for bit. A frame that would not fit pulls the gain of both channels
// down at once so that its louder side stands at MIXER_LIMIT_PEAK (about
// -0.5 dB); while the gain is below unity every frame is held at that peak
// or under, and the gain comes back to unity within a sixth of a second.
// So voices meeting a loud tune duck the whole mix for a moment instead of
// flattening its waves.
#pragma once
#include "platform/types.h"

constexpr s32 MIXER_LIMIT_PEAK = 31000;
constexpr u32 MIXER_LIMIT_UNITY = 1u << 16;

// Turns frames stereo sums (left, right interleaved) into out.
void mixer_limit(const s32* sums, s16* out, u32 frames);
// The gain now, in 1/65536 (MIXER_LIMIT_UNITY when the limiter is idle).
u32 mixer_limit_gain();
// Back to unity gain.
void mixer_limit_reset();
