/*
 * Ties each run to its difficulty and course flags, and answers from that table what a run is
 * called and whether it has been reached.
 */
#include "frontend/course_runs.h"

#include "core/util/game_names.h"
#include "stage/course.h"

// The runs' names are the game's own names of them.
static_assert(s32(COURSE_RUN_BEGINNER) == s32(GAME_RUN_BEGINNER) &&
              s32(COURSE_RUN_MASTER) == s32(GAME_RUN_MASTER) &&
              s32(COURSE_RUN_ULTIMATE) == s32(GAME_RUN_ULTIMATE) &&
              s32(COURSE_RUNS) == s32(GAME_RUN_ULTIMATE) + 1);

// Indexed by course_run, so the rows must keep the order of the enum.
const course_run_row course_runs[COURSE_RUNS] = {
    {0, 0},
    {1, 0},
    {2, 0},
    {0, COURSE_FLAG_EXTRA},
    {1, COURSE_FLAG_EXTRA},
    {2, COURSE_FLAG_EXTRA},
    {2, COURSE_FLAG_MASTER},
    {0, COURSE_FLAG_ULTIMATE},
};

const char* course_run_name(s32 run, s32 language) {
    if (run < 0 || run >= COURSE_RUNS) return "";
    return game_run_caps(run, language);
}

bool course_run_reached(s32 run) {
    if (run < 0 || run >= COURSE_RUNS) return false;
    const course_run_row& row = course_runs[run];
    // Tested before the played floors, so Ultimate reports false even after it has been played.
    if (row.flags & COURSE_FLAG_ULTIMATE) return false;
    if (row.flags == 0) return true;
    // Floor 0: any floor of the run.
    return course_floor_played(row.difficulty, 0, row.flags);
}
