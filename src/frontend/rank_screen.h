// The party games' rank screens: one page per best-record table, a set of
// sprites (id 101) over a full-screen background picture, whose "RANK"
// sprite paints the table and lets the players name the rows their last
// batch took, three letters each.
#pragma once
#include "platform/types.h"

struct sprite;

constexpr s32 RANK_ALPHABET_SIZE = 45;
// Index 0 '\' is back, 1 ']' is end, 44 '[' enters a space.
extern const char rank_alphabet[RANK_ALPHABET_SIZE + 1];
constexpr s32 RANK_FORBIDDEN_NAMES = 6;
extern const char* const rank_forbidden_names[RANK_FORBIDDEN_NAMES];

typedef void (*rank_page_fn)(s32 kind, s32 entry_on);
typedef void (*rank_table_draw_fn)(sprite* s);
struct ranking_page_row {
    rank_page_fn opener;
    u8* table;
    u32 record_size;
    const char* picture_file;
};
extern ranking_page_row rank_screen_pages[26];

void ranking_screen_init(s32 kind, s32 entry_on);
void ranking_screen_open(s32 kind, s32 entry_on);
void ranking_screen_close();
void ranking_marks_clear();
void ranking_bg_create();
void ranking_arrow_create();
void ranking_arrow_create_left();
void ranking_page_race(s32 kind, s32 entry_on);
void ranking_page_target(s32 kind, s32 entry_on);
void ranking_page_bowling(s32 kind, s32 entry_on);
void ranking_page_golf(s32 kind, s32 entry_on);
void ranking_page_boat(s32 kind, s32 entry_on);
void ranking_screen_state_init(s32 kind, s32 entry_on);
void ranking_next_new_record();
void ranking_screen_dest(const char* new_name, s32 new_sub_mode);

// The "RANK" sprite's tick: the panel's slide and the name entry.
void ranking_name_entry(u8* status, sprite* s);
// The table draws of the pages.
void ranking_table_draw(sprite* s);
void ranking_table_draw_boat(sprite* s);
void ranking_table_draw_golf(sprite* s);
void ranking_table_draw_bowling(sprite* s);
void ranking_table_draw_target(sprite* s);
void ranking_label_draw(sprite* s);

// The faces' animation: a list of RANK_FACE_FRAMES frames walked forward
// and back, one step every RANK_FACE_STEP ticks; the frame shown at a tick
// and the one before it (which fades out over it).
constexpr s32 RANK_FACE_FRAMES = 4;
constexpr u32 RANK_FACE_STEP = 8;
void rank_screen_face_frames(u32 tick, s32* now, s32* previous);
// The page frame's quads (left-top corners of its picture, a corner bracket
// of this size): four, or six on the golf page.
constexpr s32 RANK_FRAME_QUADS_MAX = 6;
constexpr f32 RANK_FRAME_WIDTH = 24;
constexpr f32 RANK_FRAME_HEIGHT = 8;
s32 rank_screen_frame_quads(s32 kind, f32 out[RANK_FRAME_QUADS_MAX][2]);
// Where the bowling challenge's unit picture stands beside its score.
constexpr f32 RANK_BOWLING_UNIT_X = 410;

// The page's background picture: opened by ranking_screen_open when the
// picture file changes, closed with the screen.
void ranking_background_open(const char* file);
void ranking_background_close();
