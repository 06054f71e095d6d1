// The ranking group of the demo disc (group 4, "bmp_rnk.tpl" and its
// language files): the pictures the boards, the score ranking and the rank
// screens name by number, then our own pictures after them (the rank
// screens' player bands and faces with their frames, the sheets of the ranking fonts 33-35).
#pragma once
#include "tpl/tpl_writer.h"

#include <vector>

enum : u32 {
    BMP_RNK_TITLE_STRIP = 1, // also the score ranking's three-piece bar
    BMP_RNK_BAND_FIRST = 2,  // 2-6: the board bands (boards 1, 0, 2, 3, 4)
    BMP_RNK_ARROW = 7,
    BMP_RNK_FONT_32 = 8, // the 32 x 32 letter sheet of font 32
    BMP_RNK_ROW_BAND = 9,
    BMP_RNK_HEADER_BAND = 11,
    BMP_RNK_MARKER_TIME = 14,
    BMP_RNK_PANEL = 15,
    BMP_RNK_MARKER_A = 16,
    BMP_RNK_MARKER_B = 17,
    BMP_RNK_DIGITS = 18,       // digit d at column d mod 6, row d div 6
    BMP_RNK_MARKER_SHEET = 19, // player marks in a 4 x 4 grid
    BMP_RNK_UNIT_PINS = 20,
    BMP_RNK_UNIT_POINTS = 21,
    BMP_RNK_CURSOR_SHEET = 22, // thirds: back, dash, end
    BMP_RNK_CURSOR = 23,
    BMP_RNK_SINGLE_BAND = 24,
    BMP_RNK_COURSE_ICONS = 25, // 25-27: course kinds 1-3
    BMP_RNK_CLOSING_SIGNS = 28,
    BMP_RNK_COURSE_HEADER = 29,
    BMP_RNK_BOARD_LABELS = 30, // five labels stacked
    BMP_RNK_BADGE_HIGH = 31,
    BMP_RNK_BADGE = 32,
    BMP_RNK_BACKGROUND = 33,
    BMP_RNK_PAGE_FRAME = 34,
    BMP_RNK_EXTRA_LABEL = 35,
    BMP_RNK_HEADINGS = 36, // the sort-label sheet: two columns of cells
    BMP_RNK_FONT_33 = 37,
    BMP_RNK_FONT_34 = 38,
    BMP_RNK_FONT_35 = 39,
    BMP_RNK_PLAYER_BANDS = 40, // 40-43
    BMP_RNK_FACES = 44,        // 44-47, characters 0-3
    BMP_RNK_FACE_FRAMES = 48,  // 48-59: frames 1-3 of character c at 48 + 3c
    BMP_RNK_LANES = 60,        // the bowling challenge's unit beside its score
    BMP_RNK_PICTURES = 61,
};

// The group's language columns: English, German, French, Spanish, Italian
// and Japanese, as the game's group table names the files.
constexpr s32 BMP_RNK_COLUMNS = 6;

std::vector<u8> bitmap_rnk_group(s32 column);
// A challenge board's name on the labels sheet (board 0-4: the three
// courses, the master run, the Ultimate course) in a column: the run's name
// from the names table, in capitals.
const char* bitmap_rnk_board_label(s32 board, s32 column);
// One picture of the group as drawn, before it becomes a TPL image (the
// sheets of letters and digits excepted).
struct art_canvas;
art_canvas bitmap_rnk_picture(u32 index, s32 column);
