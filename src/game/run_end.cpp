#include "game/run_end.h"

#include "frontend/otakara.h"
#include "modules/maingame/maingame.h"

void game_run_end_settle() {
    // The won floor's points join the last game's first, then go on with them.
    maingame_goal_run_end();
    otakara_keep_last_points();
}
