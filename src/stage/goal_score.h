// The goal score: time left at the goal, the goal's kind and the floors
// advanced turned into points for the right ball; and the BALL event's
// countdown block for the modes.
#pragma once
#include "platform/types.h"

constexpr s32 SCORE_MAX = 999999999;

// Bits of the goal score's flags.
enum : s32 {
    GOAL_SCORE_TIME_BONUS = 0x1, // more than half the time left: doubled
    GOAL_SCORE_JUMP = 0x2,       // advanced more than one floor
    GOAL_SCORE_GREEN = 0x4,
    GOAL_SCORE_RED = 0x8,
};

// Score kinds of goal_score_add (0 and 1 are the bananas').
enum : s32 { SCORE_KIND_GOAL = 2, SCORE_KIND_GOAL_SHOW = 3 };

s32 goal_score_calc(s32* flags, s32* base);
void goal_score_add(s32 kind, s32 value);
// a + b, stopping at SCORE_MAX.
s32 score_saturating_add(s32 a, s32 b);

// The bonus counter sprite of the floor screens (null: nothing shown).
extern void (*screen_bonus_counter_hook)(s32 base, s32 score, s32 flags);

// The countdown block (the ball's shared two-word counter: countdown, flag):
// the modes set it; BALL clears it at init and dest and counts it down.
void ball_counter_clear();
void ball_counter_clear2();
void ball_counter_tick();
