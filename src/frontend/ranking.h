// The rankings store: the five challenge boards of the normal game, the
// story board, the record-flag word and the fifty party-game ranking
// categories. It starts from defaults, copies itself into and out of the
// system save image, keeps the display copies the boards draw from, and
// answers the loadable modules' three calls: would a result place
// (ranking_check), enter a batch (ranking_insert), show a board
// (ranking_show).
#pragma once
#include "frontend/name_entry_work.h"
#include "platform/types.h"
#include "world/ranking_rows.h"

struct story_rank_entry {
    char name[8];
    u8 reserved[8];
    u32 points;
    u32 stages;
    u32 play_time; // 1/60 s
};
static_assert(sizeof(story_rank_entry) == 28);

// The story board's display copy (and its defaults).
struct ranking_story_row {
    char name[8];
    u32 points;
    u32 stages;
    u32 play_time;
};

struct ranking_recent_entry {
    s32 score; // -1 none
    u32 floor_code;
    u8 course_kind;
    u8 zero[3];
};

constexpr s32 RANKING_BOARDS = 5;
constexpr s32 RANKING_ROWS = 5;
constexpr s32 RANKING_PLAYERS = 4;
constexpr s32 RANKING_CATEGORIES = 50;
constexpr s32 RANKING_BATCH_MAX = 4;
constexpr u32 RANKING_PARTY_BLOCK_SIZE = 3428;

// Regions of the system save image.
constexpr u32 RANKING_SAVE_STORY = 984;
constexpr u32 RANKING_SAVE_FLAGS = 1124;
constexpr u32 RANKING_SAVE_BOARDS = 1132;
constexpr u32 RANKING_SAVE_PARTY = 1832;

// Bits of record_flags the resident program sets or reads.
enum : u32 {
    RECORD_FLAG_MASTER_BOARD = 0x01, // a board entry was prepared in a master game
    RECORD_FLAG_STORY_ENTRY = 0x04,  // the next name entry works on the story board
    RECORD_FLAG_ALL_CLEAR = 0x08,
    RECORD_FLAG_ULTIMATE_BOARD = 0x10,
    RECORD_FLAG_ULTIMATE = 0x20,
};

// The mode flags the boards are chosen by.
enum : u32 {
    RANKING_MODE_EXTRA = 0x8,
    RANKING_MODE_MASTER = 0x10,
    RANKING_MODE_MASTER_EXTRA = 0x800000,
    RANKING_MODE_BOARD_3 = 0x2000000,
    RANKING_MODE_ULTIMATE = 0x20000000,
    // The run's last floor is already in the play statistics: the name
    // entry does not take it in again before the Ultimate results.
    RANKING_MODE_STATS_TAKEN = 0x100000,
};

extern ranking_entry ranking_boards[RANKING_BOARDS][RANKING_ROWS];
extern ranking_board_row ranking_board_copies[RANKING_BOARDS][RANKING_ROWS];
extern story_rank_entry ranking_story_board[RANKING_ROWS];
extern ranking_story_row ranking_story_rows[RANKING_ROWS];
extern u32 record_flags;
extern ranking_recent_entry ranking_recent_lists[RANKING_PLAYERS][RANKING_ROWS];

// The party-game records. Each begins with a six-character name, its
// terminator and the character.
struct race_rank_record {
    char name[7];
    u8 character;
    u8 minutes, seconds, hundredths;
    u8 mark;
};
struct boat_rank_record {
    char name[7];
    u8 character;
    u8 minutes, seconds, hundredths;
};
struct target_rank_record {
    char name[7];
    u8 character;
    s32 points;
    u8 extra;
    u8 zero[3];
};
typedef target_rank_record dogfight_rank_record;
struct shot_rank_record {
    char name[7];
    u8 character;
    s32 points;
};
struct bowling_rank_record {
    char name[7];
    u8 character;
    u16 score;
};
struct golf_rank_record {
    char name[7];
    u8 character;
    u16 first;
    u16 second;
};
static_assert(sizeof(race_rank_record) == 12 && sizeof(boat_rank_record) == 11 &&
              sizeof(target_rank_record) == 16 && sizeof(shot_rank_record) == 12 &&
              sizeof(bowling_rank_record) == 10 && sizeof(golf_rank_record) == 12);

// The record families, in the order their insertions are listed.
enum ranking_family : u8 {
    RANKING_FAMILY_RACE,
    RANKING_FAMILY_TARGET,
    RANKING_FAMILY_BOWLING,
    RANKING_FAMILY_GOLF,
    RANKING_FAMILY_BOAT,
    RANKING_FAMILY_SHOT,
    RANKING_FAMILY_DOGFIGHT,
    RANKING_FAMILIES
};

typedef s32 (*rank_board_creator_fn)(s32 category, u32 flags);
// The board creator of each family (the party boards).
extern const rank_board_creator_fn ranking_board_creators[RANKING_FAMILIES];
struct rank_category_row {
    rank_board_creator_fn creator;
    u8* table;
    u32 record_size;
};
extern rank_category_row rank_category[RANKING_CATEGORIES];
// Every party table in one block, saved whole.
extern u8 ranking_party_block[RANKING_PARTY_BLOCK_SIZE];
// The extra rows: race categories 0-11, then boat 41-43.
extern u8* ranking_extra_rows[15];

// The bookkeeping of the last batch.
extern u8 ranking_entry_pending;
extern s8 ranking_batch_count;
extern s8 ranking_batch_marks[RANKING_BATCH_MAX];
extern u8 ranking_new_count;
extern u32 ranking_board_flags; // 2: extra row beaten by a placed record, 4: by one that did not
// The batch record (its player) that beat the extra row, -1 none: in a batch
// of several players only that player's name goes into the extra row.
extern s8 ranking_extra_holder;
// The served player beat only the extra row (took no main-table place).
bool ranking_served_extra_only();
extern s8 ranking_batch_single;
extern s8 name_entry_player;
extern s8 ranking_board_category;

void ranking_init();
void ranking_init_default();
// The party block's contents at power-on.
void ranking_party_defaults();
// The four saved regions out of and into the global system save image.
void ranking_load();
void ranking_save();
// The same on any image of at least RANKING_SAVE_PARTY + 3428 bytes.
void ranking_load_from(const u8* image);
void ranking_save_to(u8* image);
void ranking_copies_rebuild();
const ranking_entry* ranking_get(s32 board, ranking_entry* out);

ranking_family ranking_family_of(s32 category);
// Categories 12-23 act on 0-11; the others are themselves.
s32 ranking_category_fold(s32 category);
// The extra row of a race or boat category (0-11, 41-43), else null.
u8* ranking_extra_row_of(s32 category);
// A record's name, character and the family's values into a working row.
void ranking_row_from_record(ranking_family f, ranking_board_row* row, const u8* rec);
// The key a record is ranked by (a time in hundredths, golf's sum, a score).
s32 ranking_record_key(ranking_family f, const u8* rec);
s32 ranking_check(s32 category, const void* record);
u32 ranking_insert(s32 category, void* records, s32 count);
s32 ranking_show(s32 category, u32 flags);
s32 ranking_insert_race(s32 category, void* record, s32 index, s32 check_only);
s32 ranking_insert_target(s32 category, void* record, s32 index, s32 check_only);
s32 ranking_insert_bowling(s32 category, void* record, s32 index, s32 check_only);
s32 ranking_insert_golf(s32 category, void* record, s32 index, s32 check_only);
s32 ranking_insert_boat(s32 category, void* record, s32 index, s32 check_only);
s32 ranking_insert_shot(s32 category, void* record, s32 index, s32 check_only);
s32 ranking_insert_dogfight(s32 category, void* record, s32 index, s32 check_only);
s32 ranking_insert_race_extra(s32 category, void* records, s32 count, s32 check_only);
s32 ranking_insert_boat_extra(s32 category, void* records, s32 count, s32 check_only);
// The party name entry's set-up for a batch (frontend/name_entry_party.h).
void name_entry_party_init(s32 category, void* records, s32 count);

void ranking_board_prepare();
void ranking_recent_add();
// The floor code of the current floor, with the Ultimate section's adder.
u16 ranking_floor_code();

// The board sprites (id 101) of a challenge board and of the story board.
void ranking_board_sprite(s32 board);
void ranking_story_board_sprite();
void ranking_challenge_rows_draw();
void ranking_story_board_draw();
constexpr s8 RANKING_SPRITE_ID = 101;
// A board sprite ("RANK", id 101, depth 1) with its step and draw; null when
// the pool is full.
struct sprite;
sprite* ranking_board_sprite_alloc(void (*main)(u8*, sprite*), void (*draw)(sprite*));
