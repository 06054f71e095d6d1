#include "game/run_end.h"

#include "frontend/name_entry.h"
#include "frontend/name_entry_party.h"
#include "frontend/otakara.h"
#include "modules/maingame/maingame.h"

void game_run_end_settle() {
    // A floor whose goal was crossed counts first: a story floor's points
    // join the last game's and go on with them to the play points; a normal
    // game's score holds its goal's.
    maingame_goal_run_end();
    maingame_run_end_earned();
    otakara_keep_last_points();
    // A name entry under way is closed as one with nothing typed closes it:
    // a record its board has shown keeps its row, under the default name of
    // the player's character, never nameless; the players of several still
    // to come the same.
    name_entry_run_end();
    maingame_name_entry_run_end();
    name_entry_party_run_end();
}
