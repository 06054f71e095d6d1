// The attract mode's replay showings and ranking boards.
#pragma once

void adv_ranking_init();
void adv_ranking_main();
void adv_game_ready_init();
void adv_game_ready_main();
void adv_game_play_init();
void adv_game_play_main();
