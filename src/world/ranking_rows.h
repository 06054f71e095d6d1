// The rows the rankings keep and the attract ranking board shows: a row of a
// challenge board, and a row of the stage-played name entry's score lists
// and course boards.
#pragma once
#include "platform/types.h"

// A row of a challenge board, in memory and in the save image.
struct ranking_entry {
    char name[8]; // six characters used, terminated
    u32 score;
    u32 character;  // 0-3
    u16 floor_code; // 0xffff in defaults
    u8 zero0[2];
    u32 time;       // 359999 in defaults, 0 once a name entry rebuilt the boards
    u8 course_kind; // 0-4
    u8 mark;        // 255 none
    u8 zero1[2];
};
static_assert(sizeof(ranking_entry) == 28);

struct score_rank_entry {
    char name[4]; // three characters; "---" while unnamed
    s32 score;    // -1: an empty row of a player's list
    u32 time;     // the game's elapsed ticks
    u16 floor;    // 0xFFFF: none
    u8 course_kind;
    u8 owner; // on a course board: the player whose unnamed result it holds, 255 none
};
static_assert(sizeof(score_rank_entry) == 16);
constexpr u8 SCORE_RANK_NO_OWNER = 255;
constexpr u16 SCORE_RANK_NO_FLOOR = 0xFFFF;
