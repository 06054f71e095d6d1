#include "frontend/course_runs.h"

#include "core/util/game_text.h"
#include "stage/course.h"

const course_run_row course_runs[COURSE_RUNS] = {
    {0,
     0,
     {"BEGINNER", game_text<"ANFÄNGER">, game_text<"DÉBUTANT">, "PRINCIPIANTE", "PRINCIPIANTE",
      game_text<"ビギナー">}},
    {1,
     0,
     {"ADVANCED", "FORTGESCHRITTEN", game_text<"AVANCÉ">, "AVANZADO", "AVANZATO",
      game_text<"アドバンス">}},
    {2, 0, {"EXPERT", "EXPERTE", "EXPERT", "EXPERTO", "ESPERTO", game_text<"エキスパート">}},
    {0,
     COURSE_FLAG_EXTRA,
     {"BEGINNER EXTRA", game_text<"ANFÄNGER EXTRA">, game_text<"DÉBUTANT EXTRA">,
      "PRINCIPIANTE EXTRA", "PRINCIPIANTE EXTRA", game_text<"ビギナー　エクストラ">}},
    {1,
     COURSE_FLAG_EXTRA,
     {"ADVANCED EXTRA", "FORTGESCHRITTEN EXTRA", game_text<"AVANCÉ EXTRA">, "AVANZADO EXTRA",
      "AVANZATO EXTRA", game_text<"アドバンス　エクストラ">}},
    {2,
     COURSE_FLAG_EXTRA,
     {"EXPERT EXTRA", "EXPERTE EXTRA", "EXPERT EXTRA", "EXPERTO EXTRA", "ESPERTO EXTRA",
      game_text<"エキスパート　エクストラ">}},
    {2,
     COURSE_FLAG_MASTER,
     {"MASTER", "MEISTER", game_text<"MAÎTRE">, "MAESTRO", "MAESTRO", game_text<"マスター">}},
    {0,
     COURSE_FLAG_ULTIMATE,
     {"ULTIMATE", "ULTIMATIV", "ULTIME", "SUPREMO", "SUPREMO", game_text<"てつじん">}},
};

const char* course_run_name(s32 run, s32 language) {
    if (run < 0 || run >= COURSE_RUNS) return "";
    if (language < 0 || language > 5) language = 0;
    return course_runs[run].names[language];
}

bool course_run_reached(s32 run) {
    if (run < 0 || run >= COURSE_RUNS) return false;
    const course_run_row& row = course_runs[run];
    if (row.flags & COURSE_FLAG_ULTIMATE) return false;
    if (row.flags == 0) return true;
    // Floor 0: any floor of the run.
    return course_floor_played(row.difficulty, 0, row.flags);
}
