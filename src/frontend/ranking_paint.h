// The painters every ranking board shares: the pulses that mark new rows,
// the entry view's slide, the row band, rank, name and time, the column
// headings and the help band. All draw from the 2-D pass in 640 x 480 units.
#pragma once
#include "platform/types.h"

// Fonts of the boards.
enum : s32 {
    FONT_RNK_NUM = 33,
    FONT_MINI_RNK = 34,
    FONT_SCORE_NUM = 35,
};

// The additive colours (0xRRGGBB) of the two pulses at a tick count; both
// 0 in the selection mode.
u32 ranking_white_pulse(u32 tick);
u32 ranking_yellow_pulse(u32 tick);
// Whether working row `row` pulses on the board being shown.
bool ranking_row_pulses(s32 row);
extern s8 ranking_extra_pulse;

s32 ranking_board_slide_x();
void ranking_row_band(s32 row, f32 x, f32 y);
void ranking_rank_draw(s32 row, f32 x, f32 y);
void ranking_name_draw(const char* name, s32 row, f32 x, f32 y);
void ranking_time_draw(f32 x, f32 y, s32 row);
void ranking_headings(f32 x1, f32 x2, f32 x3, f32 y);
void ranking_headings_golf(f32 x1, f32 x2, f32 x3, f32 y);
// One heading cell of the sort-label sheet: left (L0-L5) or right (R0-R3).
void ranking_heading_cell(bool right, s32 cell, f32 x, f32 y);
void ranking_help_band();
// The band's caption at its height: the plain text in black under the
// orange one whose button pictures show white (outside the squeeze).
void ranking_help_text();

// A time as the time painter shows it: minutes, seconds, hundredths
// clamped to 0-99, 0-59, 0-99.
struct ranking_time_digits {
    u8 minutes, seconds, hundredths;
};
ranking_time_digits ranking_time_clamp(s32 minutes, s32 seconds, s32 hundredths);
// The x offsets of the three two-digit groups and of the two separators,
// and the separator characters, by language.
struct ranking_time_layout {
    s32 group[3];
    s32 separator[2];
    char separator_char[2];
    bool text_font; // the separators in the text font (German), else the digit font
};
ranking_time_layout ranking_time_layout_of(s32 language);

// Shared by the board painters: "%s" in a font at (x, y), white at one
// depth over a black copy offset by (d, d) at another.
void ranking_text_shadowed(s32 font, f32 x, f32 y, f32 d, f32 depth_white, f32 depth_black,
                           u32 add_colour, const char* text);
