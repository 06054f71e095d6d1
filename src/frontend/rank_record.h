// The party games' best records shown by the rank screens: 26 tables of five
// rows (race and boat with a sixth, extra row) with three-letter holders.
// They live in memory only. A batch of up to four results enters one table
// and leaves marks telling the rank screen which rows are new.
#pragma once
#include "platform/types.h"

// One best record: three letters (no terminator), the character, then the
// kind's values. Bowling records end after byte 5.
struct rank_record {
    char name[3];
    u8 character;
    u8 value[4]; // time: minutes, seconds, hundredths, flag; target: u16 score, flag byte
                 // at 6; bowling: u16 score; golf: u16 first, u16 second
};

constexpr s32 RANK_RECORD_KINDS = 26;
constexpr s32 RANK_RECORD_ROWS = 5;
constexpr s32 RANK_RECORD_EXTRA = 5;
constexpr s32 RANK_RECORD_BATCH_MAX = 4;

enum : s32 {
    RANK_KIND_RACE_FIRST = 0,
    RANK_KIND_RACE_LAST = 11,
    RANK_KIND_TARGET_FIRST = 12,
    RANK_KIND_TARGET_LAST = 17,
    RANK_KIND_BOWLING = 18, // normal mode; 19, 20 the challenge modes
    RANK_KIND_BOWLING_LAST = 20,
    RANK_KIND_GOLF_FIRST = 21,
    RANK_KIND_GOLF_LAST = 22,
    RANK_KIND_BOAT_FIRST = 23,
    RANK_KIND_BOAT_LAST = 25,
};

enum rank_record_family : u8 {
    RANK_FAMILY_RACE,
    RANK_FAMILY_TARGET,
    RANK_FAMILY_BOWLING,
    RANK_FAMILY_GOLF,
    RANK_FAMILY_BOAT,
};

// Bits of rank_screen_state.flags.
enum : u32 {
    RANK_SCREEN_ENTRY_ON = 0x1,
    RANK_SCREEN_EXTRA_WITH_ROW = 0x2, // the extra row was beaten by a record that took a row
    RANK_SCREEN_EXTRA_ONLY = 0x4,     // ... by one that took no row
};

struct preview_pic;

// The one state record of the best records' batch and the rank screens.
struct rank_screen_state_record {
    u32 flags;
    s8 extra_index;     // batch index of the record that beat the extra row, -1 none
    s8 count;           // records in the batch
    s8 marks[RANK_RECORD_BATCH_MAX]; // row 0-4, 5 extra row only, -1 none
    u32 rank_bits;      // bit r: row r new; bit 5: extra row new
    s8 kind;            // the page's table
    s8 slide_step;      // 0-8
    s8 input_delay;     // 0-8
    s8 current;         // the batch index being named
    s8 letter_pos;      // 0-2 letters, 3 the closing choice
    s8 cursor;          // alphabet index, or 0 back / 1 end at the closing choice
    s8 saved_cursors[3];
    u32 grey;           // 0xRRGGBB
    f32 panel_x, first_row_y, spacing5, spacing6;
    preview_pic* background;     // the page's background picture, null none
    s32 background_kind = -1;    // the kind whose picture file is open, -1 none
};
extern rank_screen_state_record rank_screen_state;

// The tables in one block, and the extra rows of race kinds 0-11 and boat
// kinds 23-25.
extern u8 rank_record_tables[];
extern u8* rank_record_extra_rows[15];

rank_record_family rank_record_family_of(s32 kind);
u32 rank_record_size(s32 kind);
// A record's sort key in its table: the time in hundredths, golf's sum, or the score.
s32 rank_record_key(s32 kind, const u8* record);
u8* rank_record_table(s32 kind);
u8* rank_record_extra_row(s32 kind); // null for kinds without one
void rank_record_defaults();

u32 rank_record_insert(s32 kind, void* records, s32 count);
s32 rank_record_insert_race(s32 kind, void* record, s32 index, s32 check_only);
s32 rank_record_insert_target(s32 kind, void* record, s32 index, s32 check_only);
s32 rank_record_insert_bowling(s32 kind, void* record, s32 index, s32 check_only);
s32 rank_record_insert_golf(s32 kind, void* record, s32 index, s32 check_only);
s32 rank_record_insert_boat(s32 kind, void* record, s32 index, s32 check_only);
s32 rank_record_insert_race_extra(s32 kind, void* records, s32 count, s32 check_only);
s32 rank_record_insert_boat_extra(s32 kind, void* records, s32 count, s32 check_only);
