// The attract mode's "RANKING" board: one course's five best named results
// whose rows slide in from the right one after the other, slide out to the
// left, and swap in place to another course.
#pragma once
#include "platform/types.h"
#include "world/ranking_rows.h"

constexpr s32 RB_ROWS = 5;
constexpr f32 RANKING_BOARD_ROW_IN = 740.0f;
constexpr f32 RANKING_BOARD_ROW_OUT = -562.0f;

enum ranking_board_state_id : s32 {
    RB_IDLE = 0,
    RB_OPENING = 1,
    RB_FIRST_WAIT = 2,
    RB_START = 3,
    RB_ONE_TICK = 4,
    RB_ROWS_IN = 5,
    RB_OPEN = 7,
    RB_CLOSING = 8,
};

// Where the board reads a course's rows, filled in by the game's top: the
// rankings store's board and the name entry's course board (null, or an
// empty query: no rows).
struct ranking_board_source_hooks {
    const ranking_entry* (*ranking_get)(s32 board, ranking_entry* out) = nullptr;
    score_rank_entry* (*score_rank_block_get)(s32 course, score_rank_entry* out) = nullptr;
};
extern ranking_board_source_hooks ranking_board_sources;

struct ranking_board_line {
    f32 x, target_x;
    s32 delay;
    const ranking_entry* rank_row;
    const score_rank_entry* score_row;
    const ranking_entry* next_rank_row;
    const score_rank_entry* next_score_row;
};

struct ranking_board_piece {
    u16 picture;
    s16 angle, spin;
    f32 x, y, floor_y, fall_speed;
};

struct ranking_board_record {
    u8 shown;
    s32 state;
    s32 wait;
    f32 alpha, target_alpha;
    s32 width, target_width; // 0 closed .. 640 open
    u8 no_wait;              // opened in the options mode: rows at once, lower
    f32 colour[2][3], target_colour[2][3];
    char course_letter;
    ranking_board_line rows[RB_ROWS];
    ranking_board_piece pieces[7];
    u8 pieces_started;
    s32 frame_counter;
};
extern ranking_board_record ranking_board;

// Opens the board for a course (0-2), or swaps an open board to it.
void ranking_board_show(s32 course);
// Non-zero closes at once; zero starts the closing.
void ranking_board_hide(s32 now);
// Sends the rows out to the left without closing.
void ranking_board_slide_out();
void ranking_board_reset();
// One tick of the board (its sprite's step).
void ranking_board_step();
// The board's pictures over its bands: headings and rows.
void ranking_board_paint_rows();
// The board's frame: the band picture at the top and the bottom, the
// "COURSE" tab and word, and the label sheet's band `label` (0-4: the
// courses, then master and ultimate) on the top band.
void ranking_board_frame_draw(u32 band, s32 label, f32 alpha);
// The floor column of a score-list row at (x, y) (the name entry's line);
// phase shifts the master badge's shine.
void score_board_row_draw(s32 phase, f32 x, f32 y, const score_rank_entry* row);
// The board's width as the legal line reads it.
s32 ranking_board_width();
