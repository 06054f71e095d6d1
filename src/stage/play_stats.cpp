/*
 * Cleared floors and lost balls drive the streak counters. The current floor's pending bananas and
 * points move into the Ultimate record and are zeroed, so they must be filled in before
 * play_stats_count_pending runs.
 */
#include "stage/play_stats.h"

#include "stage/course.h"

play_stats_record play_stats;

void play_stats_reset() {
    play_stats = {};
}

void play_stats_floor_cleared() {
    ++play_stats.current_run;
    if (play_stats.current_run > play_stats.longest_run)
        play_stats.longest_run = play_stats.current_run;
}

void play_stats_ball_lost() {
    ++play_stats.lost_balls;
    play_stats.current_run = 0;
}

void play_stats_count_pending() {
    ultimate_record.bananas += play_stats.pending_bananas;
    ultimate_record.score += play_stats.pending_points;
    // Counted once: a second panel of the same run adds nothing more.
    play_stats.pending_bananas = 0;
    play_stats.pending_points = 0;
}
