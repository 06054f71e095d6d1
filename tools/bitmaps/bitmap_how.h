// The demo disc's how-to pictures (group 13, "bmp_how.tpl" and its language
// files): the controller pictures (0, 1), the page-turn plate (4), the dot
// (7) and leader line (8) of the labels, and the screen frame (0x36), a
// quarter-size picture the screen draws four times as large.
#pragma once
#include "platform/types.h"

#include <vector>

// Entries of the group: up to the frame, 0x36.
constexpr u32 BITMAP_HOW_ENTRIES = 0x37;

std::vector<u8> bitmap_how_tpl(s32 column);
