// The play statistics of a run: what the Ultimate course's record keeps
// (section reached, stages cleared, play time, points, bananas) and what it
// lacks, kept here beside it. The game module fills them as the run goes.
#pragma once
#include "platform/types.h"

struct play_stats_record {
    u16 continues;        // continues used
    u32 lost_balls;
    u32 longest_run;      // consecutive cleared floors
    u32 current_run;
    u32 pending_bananas;  // of the current floor, not yet counted
    u32 pending_points;   // of the current floor, not yet counted
};
extern play_stats_record play_stats;

// The section the course reached: 0, 1, 2, 4 .. 64, and 128 after the last.
constexpr u32 PLAY_STATS_COURSE_DONE = 128;

void play_stats_reset();
// A cleared floor lengthens the run; a lost ball ends it.
void play_stats_floor_cleared();
void play_stats_ball_lost();
// The floor's pending bananas and points go into the totals, once.
void play_stats_count_pending();
