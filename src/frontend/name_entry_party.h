// The name entry of a party game's ranking board: each player whose result
// placed enters a name in turn on the name-entry stage, the names go into the
// working rows and then into the category's stored records. It runs in the
// "RANK" board sprite's step; the party game's module draws the stage
// through name_entry_party_draw and waits on name_entry_party_busy.
#pragma once
#include "platform/types.h"

struct sprite;

// name_entry_party_init (from ranking_insert) is declared in frontend/ranking.h.
void ranking_board_main(u8* status, sprite* s);
void name_entry_party_frame();
// 0 once the board has shown for a second (the module may go on), else -1.
s32 name_entry_party_busy();
// The full board has stood four seconds in its last phase: it asks for A
// (its caption stands, outside the record pages) and stays up until the
// module that showed it takes the press.
bool name_entry_party_asks_press();
void name_entry_party_draw();
// A character's animated face: step A fading out over step B.
void ranking_face_draw(s32 character, s32 step_a, s32 step_b, f32 x, f32 y);
void name_entry_party_store_name();
void name_entry_party_next_player();
void name_entry_party_commit();
// The run ends while the entry is under way (its placed rows stand in the
// category's table without names until the commit): the entry is closed as
// one with nothing typed closes it. A name already confirmed stays; the
// player being served and those still to come take their character's
// default name; the rows are committed. Nothing when no entry is under way.
void name_entry_party_run_end();

// The entry's phase: the Japanese states 33-41 read as 13-21.
s8 name_entry_party_phase();
// Into a phase (13-21 become 33-41 in Japanese).
void name_entry_party_go(s8 phase);
