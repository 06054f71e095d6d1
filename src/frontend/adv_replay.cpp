// The front end fills these in; until then no replay is shown.
#include "frontend/adv_replay.h"

void adv_ranking_init() {}
void adv_ranking_main() {}
void adv_game_ready_init() {}
void adv_game_ready_main() {}
void adv_game_play_init() {}
void adv_game_play_main() {}
