#include "game/run_end.h"

#include "frontend/otakara.h"
#include "modules/maingame/maingame.h"

void game_run_end_settle() {
    // A story floor's points join the last game's first, and go on with them
    // to the play points.
    maingame_goal_run_end();
    otakara_keep_last_points();
}
