// Players taking turns: each player keeps a copy of the floor's game
// information and of the mode flags while the others play.
#pragma once
#include "platform/types.h"

// The stage the main game plays next, set when another player's turn starts.
extern s32 mode_next_stage;

// The stage number to play next, -1 for none.
s32 next_stage_id();

// Turn records of the games where players take turns: the game information
// and the flag word of each of the four players; a player's state is the
// status byte of the player pool (2 its turn, 4 waiting, 0 not playing).
constexpr u8 PLAYER_TURN = 2;
constexpr u8 PLAYER_WAITING = 4;
void player_info_save();
void player_info_init_all();
s32 next_active_player();
