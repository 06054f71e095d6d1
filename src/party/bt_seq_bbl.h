// What the baseball steps share between their files.
#pragma once
#include "party/bt_seq.h"

// Team labels by controller value 0-2 (large and small); -1 outside.
s32 bt_seq_bbl_label(s32 controller);
s32 bt_seq_bbl_small_label(s32 controller);
// The count board (slots 6-13) at (x, y); the lamps of a row beyond its
// count stand off the screen, one more lit in the highlighted row (-1 none).
void bt_seq_count_place(bt_seq_state_t& s, f32 x, f32 y, s32 highlight);
// Step 29's start: the line score at its place; and its placement.
void bt_seq_linescore_create(bt_seq_state_t& s);
void bt_seq_linescore_place(bt_seq_state_t& s, f32 x, f32 y);
// Sprites of the score rows the last line score made.
s32 bt_seq_linescore_cells();
