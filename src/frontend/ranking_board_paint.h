// The painters of the main game's five-row boards: the challenge boards
// (title, rows, the name entry's entry view, the floor column, the faces)
// and the story board. They paint name_entry_work's working rows.
#pragma once
#include "platform/types.h"

// A challenge board's title (board 0-4: the three courses, the master run,
// the Ultimate course), named as the menus name the run.
const char* ranking_challenge_title(s32 board, s32 language);
void ranking_challenge_title_draw();
// ranking_challenge_rows_draw and ranking_story_board_draw: frontend/ranking.h.
void ranking_challenge_entry_draw();
void ranking_story_entry_draw();
// Row -1: the entry being made.
void ranking_floor_draw(u16 code, s32 row, f32 x, f32 y);
void ranking_face_sprites(s32 row, s32 character, s32 step, s32 next, f32 x, f32 y);
// Kills the face sprites of every row: they stay in the pool from frame to
// frame, so whoever closes a board takes them away with it.
void ranking_face_sprites_kill();

// What the floor column shows for a course kind and floor code: a label
// picture (group << 8 | index, 0 none), the letter "E", the number, and
// whether the label sits at (x, y+1) instead of (x-10, y+1).
struct ranking_floor_label {
    u32 picture;
    bool letter_e;
    bool number;
    bool dashes;
    bool label_at_x;
};
ranking_floor_label ranking_floor_label_of(u8 course_kind, u16 code);

// A story play time (1/60 s) as minutes, seconds and frames.
struct ranking_story_time {
    s32 minutes, seconds, frames;
};
ranking_story_time ranking_story_time_of(s32 sixtieths);
// The face picture lists: six steps per character (group 0 pictures).
extern const u8 ranking_face_pictures[4][6];
