// What the tennis steps share between their files.
#pragma once
#include "party/bt_seq.h"

// The name plate of player p by the plate rule: a pad plate for a pad, the
// computer's plate otherwise (the second set when the module's plate query
// answers 7); -1 for a controller value outside the table.
s32 bt_seq_tennis_plate(const bt_seq_state_t& s, s32 p);
// Step 13's start: the game-count board below the screen, on its way in.
void bt_seq_gameboard_create(bt_seq_state_t& s);
