// The replay showings and ranking boards are not built yet: with no replay
// to show, the game-ready step goes on to the logos.
#include "frontend/adv_replay.h"

#include "core/mode/mode.h"

void adv_ranking_init() {}
void adv_ranking_main() {}
void adv_game_ready_init() {
    sub_mode_request = SMD_ADV_LOGO_INIT;
}
void adv_game_ready_main() {}
void adv_game_play_init() {}
void adv_game_play_main() {}
