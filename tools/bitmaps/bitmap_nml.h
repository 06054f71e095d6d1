// The pictures of play on the demo disc: group 6 (the heads-up display, the
// GOAL word, the finish places, the result plate and the digit sheets of the
// display's fonts) and the pictures of play kept in group 0 (the faces of
// the four characters, the banana, the divider and the question panel).
#pragma once
#include "tpl/tpl_writer.h"

#include <vector>

// Pictures of group 6.
enum : u32 {
    BMP_NML_BANANA = 1,
    BMP_NML_GOAL = 2, // the word of the language column
    BMP_NML_BANANA_FRAME = 3,
    BMP_NML_LIVES_FRAME = 4,
    BMP_NML_SCORE_FRAME = 5,
    BMP_NML_FLOOR_FRAME = 6,
    BMP_NML_PLAYER_LABELS = 7, // 28 x 16 cells: column player, row colour
    BMP_NML_PLACES = 8,
    BMP_NML_RESULT = 9,
    BMP_NML_SCORE_CAPTION = 11,
    BMP_NML_WORLD_ICON = 14,
    BMP_NML_TIME_CAPTION = 15,
    BMP_NML_TIME_BALL = 16,
    BMP_NML_TIME_FRAME = 19,
    BMP_NML_LEVEL_ICONS = 21, // 21-24
    BMP_NML_SPEED_CAPTION = 25, // the unit of the file's language: mph in English
    BMP_NML_DIGITS = 26,        // 26-30: the sheets of fonts 94-98
    BMP_NML_SPEED_CAPTION_KMH = 31, // km/h in every file, for Japanese
    BMP_NML_ENTRIES = 32,
};

// Group 0 pictures of play.
enum : u32 {
    BMP_COM_BANANA = 11,
    BMP_COM_DIVIDER = 14,
    BMP_COM_FACES = 16, // 16-91
    BMP_COM_FACES_END = 92,
    BMP_COM_PANEL = 92, // 92-94: the menu panels for 3, 5 and 6 items
    BMP_COM_PANEL_WIDTH = 384,
};

// Group 6 for a language column (0 English .. 4 Italian).
std::vector<u8> bitmap_nml_group(s32 column);
// Puts the pictures of play into group 0's images.
void bitmap_com_add_play_pictures(std::vector<tpl_image>& images);
