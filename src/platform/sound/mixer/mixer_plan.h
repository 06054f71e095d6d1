// The steps of a mixing pass: for each output frame of a pass the source
// frame it starts from and its weight towards the next. They hang on the
// voice's rate and the phase the pass starts at only, and voices play at few
// rates and start on retraces, so the same few plans serve every voice: each
// is worked out once and kept in a small pool, the oldest made over when a
// new one is wanted.
#pragma once
#include "platform/types.h"

constexpr u32 MIXER_PASS_FRAMES = 240;
constexpr u32 MIXER_PLANS = 32;

struct mixer_plan {
    u32 rate;   // source frames a second, up to four times the output's
    u32 phase0; // 0 to 47 999: where the pass starts
    bool made;
    // Frame i interpolates source frames from[i] and from[i] + 1 by
    // weight[i] / 65536 (from[i] and the phase behind weight[i] the quotient
    // and remainder of phase0 + i x rate by 48 000); spread[i] is from[i]
    // less the from of the first frame of its eight.
    alignas(32) s32 from[MIXER_PASS_FRAMES];
    alignas(32) s32 weight[MIXER_PASS_FRAMES];
    alignas(32) s32 spread[MIXER_PASS_FRAMES];
};

// The weight towards next of a phase (0 to 47 999): phase x 65536 / 48 000,
// by the reciprocal 1431656 / 2^20 = 1 + 8 x 47885 / 2^20, kept in 32 bits.
inline s32 mixer_weight(u32 phase) {
    return s32(phase + ((phase * 47885u) >> 17));
}

// The plan of a rate and a starting phase; it stays as it is until the pool
// is asked for MIXER_PLANS other ones.
const mixer_plan& mixer_plan_for(u32 rate, u32 phase0);

// Tests: plans worked out since the pool was emptied, and emptying it.
u64 mixer_plans_made();
void mixer_plans_reset();
