// The party games' ranking boards ("RANK", sprite 101): one family per record
// format, each with its creator, its board draw and its entry-row painter.
// A creator prepares the working rows and the name entry, then puts up the
// sprite whose per-tick step runs the party name entry and whose draw paints
// the board in the phase that entry has reached.
#pragma once
#include "frontend/ranking.h"

struct sprite;

s32 ranking_board_create_race(s32 category, u32 flag);
s32 ranking_board_create_target(s32 category, u32 flag);
s32 ranking_board_create_bowling(s32 category, u32 flag);
s32 ranking_board_create_golf(s32 category, u32 flag);
s32 ranking_board_create_boat(s32 category, u32 flag);
s32 ranking_board_create_shot(s32 category, u32 flag);
s32 ranking_board_create_dogfight(s32 category, u32 flag);
void ranking_board_load(s32 category, u32 flag);
// The category's stored records (12-23 read as 0-11) into the board's five
// rows and its extra row, none of them new.
void ranking_board_rows_load(s32 category);

void ranking_board_draw_race(sprite* s);
void ranking_board_draw_target(sprite* s);
void ranking_board_draw_bowling(sprite* s);
void ranking_board_draw_golf(sprite* s);
void ranking_board_draw_boat(sprite* s);
void ranking_board_draw_shot(sprite* s);
void ranking_board_draw_dogfight(sprite* s);

void ranking_entry_row_race();
void ranking_entry_row_target();
void ranking_entry_row_bowling();
void ranking_entry_row_golf();
void ranking_entry_row_boat();
void ranking_entry_row_shot();
void ranking_entry_row_dogfight();

// The title of a category in a language (race 12-23 take those of 0-11),
// its place in its family's table and the scale it is drawn at.
const char* ranking_party_title(s32 category, s32 language);
s32 ranking_party_place(s32 category);
struct ranking_title_scale {
    f32 x, y;
};
ranking_title_scale ranking_party_title_scale(s32 category, s32 language);

// The full board's rows: their pitch and whether the extra row shows.
f32 ranking_party_row_pitch(s32 category);
bool ranking_party_shows_extra_row(s32 category);
// Whether the full board pulses row i's value (digits and unit picture).
bool ranking_party_value_pulses(s32 row);
