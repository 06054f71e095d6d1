// The name entry's one shared record: the scene's state, the name being
// entered and the working board that the ranking steps fill and the board
// painters read. Also the ranking steps that run around the scene: the
// board's preparation, ranking a result into the working rows, the name's
// write into them and the commit back into the rankings store.
#pragma once
#include "platform/types.h"

// A row of a board as the name entry and the painters use it.
struct ranking_board_row {
    char name[16];   // six characters and a terminator used
    s32 score;       // score, points or value
    s32 time;        // 359999 in the display copies; the play time on the story board
    u16 floor_code;
    u8 course_kind;
    s8 mark;         // the player number, -1 (0xff) none
    s32 character;   // 0-3
    s32 second_value; // stages cleared on the story board
    s32 spare;
    s32 batch_place; // party boards
    u8 minutes, seconds, hundredths;
    u16 value_a, value_b;
    u8 record_byte;
};

constexpr s32 RANKING_BOARD_ROWS = 5;
constexpr s32 RANKING_EXTRA_ROW = 5;        // the party boards' extra row
constexpr s32 RANKING_PLAYER_ROW_FIRST = 6; // the four players' own rows follow
constexpr s32 RANKING_WORK_ROWS = 10;
constexpr s32 RANKING_TIME_WORD_DISPLAY = 359999;

enum : u8 {
    NAME_ENTRY_MODE_CHALLENGE = 0,
    NAME_ENTRY_MODE_PARTY = 1,
    NAME_ENTRY_MODE_STORY = 2,
};

struct name_entry_work_record {
    u8 name_entry_mode;
    s8 name_entry_state;
    s8 cursor;
    s8 name_entry_new_rank; // 1-based row of the new entry, 0 none
    s32 name_entry_timer;
    s32 score;
    u16 floor_code;
    u8 course_kind;
    s16 stages;
    s32 play_time;
    char name_entry_name[7];
    s32 letters[6];
    s16 slot_timer;
    u8 confirm_pending;
    u8 cool_down;
    u8 finished;
    // The party board's result fields.
    u8 minutes, seconds, hundredths;
    u16 value_a, value_b;
    u8 record_byte;
    s8 category;
    u32 category_flags;
    s32 character;
    ranking_board_row ranking_board_rows[RANKING_WORK_ROWS];
    ranking_board_row template_row;
    s32 template_place; // 1-based place the template reached, 0 none
    u8 new_record;      // the last ranking placed its template
    u8 no_entry;        // no working row carries the current player's mark
    u8 no_place;        // the prepared result took no row
    u8 board_prepared;  // the board needs no preparation at the scene's init
};
extern name_entry_work_record name_entry_work;

// The face animation of the boards: two steps advancing together, 0-6.
extern s32 ranking_face_step_a;
extern s32 ranking_face_step_b;

// Ranks the template into the five working rows; the 1-based row or 0.
s32 name_entry_rank_by_score(ranking_board_row* tmpl);
s32 name_entry_rank_by_score_time(ranking_board_row* tmpl);
// The scene's board preparation at its init (skipped once prepared).
void name_entry_board_prepare();
// The write of the confirmed name into the working rows (the scene's state 4).
void name_entry_name_write();
// The working rows back into the store, as the scene fades out.
void name_entry_commit();
// Called by the game module at a new game: marks, recent results, working
// marks and display copies back to their rest state.
void name_entry_rankings_reset();
// Whether one of the player's recent results beats the last row of the
// board the mode flags choose (equal scores stay below).
bool name_entry_player_places(s32 player);
// The challenge board the mode flags choose, with its record-flag bits set.
s32 name_entry_board_choose();
// The course kind of the mode flags (never 4).
u8 name_entry_course_kind();
// The default name of a character kind (an all-space name takes it).
const char* name_entry_default_name(s32 character);

// The main-game module's answers for the story board (null: none given).
struct name_entry_story_queries {
    s32 (*points)() = nullptr;
    s32 (*stages)() = nullptr;
    s32 (*play_time)() = nullptr; // 1/60 s
};
extern name_entry_story_queries name_entry_story;

// The --trace-records line for every committed name (null: no trace).
extern void (*ranking_trace_hook)(const char* where, s32 index, s32 row, const char* name,
                                  s32 value);
