// The course scripts and the floor and story tables.
#include "stage/course.h"

// clang-format off
#define F(id) {COURSE_DATA, COURSE_DATA_FLOOR, id}
#define FINISHED {COURSE_IF, COURSE_IF_FINISHED, 0}
// Written straight after FINISHED with no THEN between, so both conditions must hold.
#define KIND(k) {COURSE_IF, COURSE_IF_GOAL_KIND, k}
#define ADVANCE(n) {COURSE_THEN, COURSE_THEN_ADVANCE, n}
#define END_COURSE {COURSE_THEN, COURSE_THEN_END, 0}

// The ten-floor course.
const course_cmd course_script_7[] = {
    F(331), FINISHED, ADVANCE(1),
    F(332), FINISHED, KIND(0), ADVANCE(1), FINISHED, KIND(1), ADVANCE(2), FINISHED, KIND(2), ADVANCE(3),
    F(333), FINISHED, ADVANCE(1),
    F(334), FINISHED, KIND(0), ADVANCE(1), FINISHED, KIND(2), ADVANCE(3),
    F(335), FINISHED, ADVANCE(1),
    F(336), FINISHED, ADVANCE(1),
    F(337), FINISHED, KIND(0), ADVANCE(1), FINISHED, KIND(1), ADVANCE(2),
    F(338), FINISHED, ADVANCE(1),
    F(339), FINISHED, ADVANCE(1),
    F(978), FINISHED, END_COURSE,
    {COURSE_END, 0, 0},
};
// clang-format on

#undef F
#undef FINISHED
#undef KIND
#undef ADVANCE
#undef END_COURSE

#include "stage/data/course_scripts.inc"

// Starts zeroed, which reads as COURSE_IF commands with no COURSE_END, so course_custom_build must
// run before anything walks it.
course_cmd course_custom_script[COURSE_CUSTOM_MAX * 4 + 1];

// The positions are fixed by course_table_index: normal 0 to 2, extra 3 to 5, master 6, ten-floor
// 7, all-floors 9 to 11 and custom 13.
const course_cmd* const course_scripts[COURSE_SCRIPT_COUNT] = {
    course_script_0, course_script_1, course_script_2,  course_script_3,      course_script_4,
    course_script_5, course_script_6, course_script_7,  course_script_7,      course_script_9,
    course_script_9, course_script_9, course_script_12, course_custom_script,
};

// A row's position is its bit number in the saved seen bitmap, so reordering rows changes what old
// data means.
const course_stage_pair course_floor_table[COURSE_FLOOR_ROWS] = {
#include "stage/data/course_floor_table.inc"
};

const course_stage_pair course_story_table[COURSE_STORY_ROWS] = {
#include "stage/data/course_story_table.inc"
};
