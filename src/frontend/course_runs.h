// The runs a normal game can play: the three courses, their extra runs, the
// master run and the Ultimate course, each with its difficulty and its course
// bits (the mode record's flag word), named by the game's table of names
// (core/util/game_names.h). The selection menus offer them and the stage
// select lists their floors.
#pragma once
#include "platform/types.h"

enum course_run : s32 {
    COURSE_RUN_BEGINNER,
    COURSE_RUN_ADVANCED,
    COURSE_RUN_EXPERT,
    COURSE_RUN_BEGINNER_EXTRA,
    COURSE_RUN_ADVANCED_EXTRA,
    COURSE_RUN_EXPERT_EXTRA,
    COURSE_RUN_MASTER,
    COURSE_RUN_ULTIMATE,
    COURSE_RUNS
};

struct course_run_row {
    s32 difficulty;
    u32 flags;
};
extern const course_run_row course_runs[COURSE_RUNS];

// The run's name in a language (English outside 0-5; "" outside the runs).
const char* course_run_name(s32 run, s32 language);
// A player has reached the run: the three courses always, an extra or the
// master run once any of its floors was played (the played-floor bitmap).
// The Ultimate course is the selection's to offer (it is open or not).
bool course_run_reached(s32 run);
