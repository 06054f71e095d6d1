// The attract mode's replay showings and ranking boards: a stored replay
// played with READY and GO, then the three course boards over further
// replays, then back to the logos.
#pragma once
#include "platform/types.h"

// The slot shown by the last showing, and the one picked ahead for the next
// showing behind the boards; both survive attract loops.
extern s32 adv_replay_shown;
extern s32 adv_replay_next;
extern u8 adv_replay_pick_pending;

void adv_ranking_init();
void adv_ranking_main();
void adv_game_ready_init();
void adv_game_ready_main();
void adv_game_play_init();
void adv_game_play_main();
// The showings' sub-mode destructor.
void adv_game_dest(const char* new_name, s32 new_sub_mode);
// The next whole replay that ended in a goal, after the last one shown.
s32 adv_ready_pick_replay();
// The next replay of 300 ticks or more that ended, after the one picked last.
s32 adv_demo_pick_replay();
