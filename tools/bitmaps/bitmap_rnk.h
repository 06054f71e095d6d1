// The ranking group of the demo disc (group 4, "bmp_rnk.tpl" and its
// language files): the board bands and labels, the rank screens' row bands,
// panel, faces, markers, arrow and cursor, and plates for the pictures no
// built screen draws yet.
#pragma once
#include "tpl/tpl_writer.h"

#include <vector>

enum : u32 {
    BMP_RNK_BAND_FIRST = 2, // 2-6: the board bands (boards 1, 0, 2, 3, 4)
    BMP_RNK_ARROW = 7,
    BMP_RNK_SINGLE_BAND = 8,
    BMP_RNK_ROW_BAND = 9,
    BMP_RNK_PLAYER_BANDS = 10, // 10-13
    BMP_RNK_MARKER_TIME = 14,
    BMP_RNK_PANEL = 15,
    BMP_RNK_MARKER_A = 16,
    BMP_RNK_MARKER_B = 17,
    BMP_RNK_FACES = 18, // 18-21, characters 0-3
    BMP_RNK_EXTRA_LABEL = 22,
    BMP_RNK_CURSOR = 23,
    BMP_RNK_BOARD_LABELS = 30, // five labels stacked
    BMP_RNK_BACKGROUND = 33,
    BMP_RNK_PICTURES = 37,
};

std::vector<u8> bitmap_rnk_group(s32 column);
