// The normal game's runs. The three courses are always there; a course's
// extra run is offered once a player has reached it (its first floor is
// marked played when the course is cleared without a continue), the master
// run once the Expert extra run has been cleared so, and the Ultimate
// course, one player's climb through every run, once the three courses are
// cleared.
#include "frontend/course_runs.h"
#include "frontend/otakara.h"
#include "frontend/sel_mode.h"
#include "modules/sel_ngc/sel_ngc.h"
#include "stage/course.h"

bool sel_ngc_course_offered(s32 run) {
    if (run == COURSE_RUN_ULTIMATE)
        // The Ultimate run keeps one player's record.
        return otakara_iron_open() && sel_ngc.players <= 1;
    return course_run_reached(run);
}

s32 sel_ngc_course_chosen() {
    const s32 run = s32(sel_module_words[SEL_NGC_WORD_COURSE]) - 1;
    return sel_ngc_course_offered(run) ? run : COURSE_RUN_BEGINNER;
}

bool sel_ngc_course_step(s32 d) {
    const s32 from = sel_ngc_course_chosen();
    s32 run = from;
    for (s32 i = 0; i < COURSE_RUNS; ++i) {
        run = (run + d + COURSE_RUNS) % COURSE_RUNS;
        if (sel_ngc_course_offered(run)) break;
    }
    sel_module_words[SEL_NGC_WORD_COURSE] = u32(run + 1);
    return run != from;
}
