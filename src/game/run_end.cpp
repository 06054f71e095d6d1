#include "game/run_end.h"

#include "frontend/otakara.h"
#include "modules/maingame/maingame.h"

void game_run_end_settle() {
    // A floor whose goal was crossed counts first: a story floor's points
    // join the last game's and go on with them to the play points; a normal
    // game's score holds its goal's.
    maingame_goal_run_end();
    maingame_run_end_earned();
    otakara_keep_last_points();
}
