// The score lists of the stage-played name entry: each player's five best
// results of the current run, and each course's board of five named results
// that the attract ranking board shows.
#pragma once
#include "platform/types.h"
#include "world/ranking_rows.h"

#include <cstddef>

constexpr s32 SCORE_RANK_PLAYERS = 4;
constexpr s32 SCORE_RANK_ROWS = 5;
constexpr s32 SCORE_RANK_COURSES = 3;

struct score_rank_block_record {
    u32 size;
    score_rank_entry boards[SCORE_RANK_COURSES][SCORE_RANK_ROWS];
};
static_assert(sizeof(score_rank_block_record) == 244);

extern score_rank_entry score_rank_lists[SCORE_RANK_PLAYERS][SCORE_RANK_ROWS];
extern score_rank_block_record score_rank_block;

// The course boards as a fresh program has them.
void score_rank_defaults();
// Empties the four player lists.
void score_rank_clear();
// The current player's result of the game; null for a null argument.
score_rank_entry* score_rank_entry_make(score_rank_entry* e);
// Enters the current player's result into that player's list.
void score_rank_insert();
// The row (0-4) of the course board the entry would take, -1 for none or a
// course outside 0-2.
s32 score_rank_place(s32 course, const score_rank_entry* e);
// With out null the course board itself, else a copy of it into out; null for
// a course outside 0-2.
score_rank_entry* score_rank_block_get(s32 course, score_rank_entry* out);
// Every course row loses its owner.
void score_rank_mark();
// Merges a player's list into a course board, each inserted row owned by the
// player.
void score_rank_merge(s32 course, s32 player);
// Writes a name into every course row the player owns and frees them.
void score_rank_name(s32 player, const char* name);
// The default holder an empty name entry stores.
const char* score_rank_default_name();
// The name entry's ring letters: every cell's floating letter ends, and all
// of them (only_delete 0) or only the delete cell's (1) start afresh.
void score_rank_draw_entry(s32 only_delete);
// The name entry's line: place, name, score row and face (the frame draw's
// ranking part, while the entry shows it).
void score_rank_draw();
// The request under the entry line ("PLEASE ENTER YOUR NAME") in the run's
// language.
const char* score_rank_request_text();
// Called by INFO every tick outside the party games; nothing to do.
void score_rank_info_hook();
