// The demo disc's how-to pictures (group 13, "bmp_how.tpl" and its language
// files): the controller pictures (0, 1), the page-turn plate (4), the dot
// (7) and leader line (8) of the labels, and the screen frame (0x36), a
// quarter-size picture the screen draws four times as large; for the party
// games' windows the rules block bar (5) and picture frame (6), a picture per
// rules block (baseball 0x10-0x1e, tennis 0x20-0x25), the call-outs' label
// boxes (0x40-0x44) and the wheel's shift symbols (0x53-0x59).
#pragma once
#include "platform/types.h"

#include <vector>

constexpr u32 BITMAP_HOW_BLOCK = 0x05;
constexpr u32 BITMAP_HOW_PICTURE_FRAME = 0x06;
constexpr u32 BITMAP_HOW_BASEBALL_PICTURES = 0x10;
constexpr u32 BITMAP_HOW_BASEBALL_RULES = 15;
constexpr u32 BITMAP_HOW_TENNIS_PICTURES = 0x20;
constexpr u32 BITMAP_HOW_TENNIS_RULES = 6;
constexpr u32 BITMAP_HOW_LABEL_BOX = 0x40;
constexpr u32 BITMAP_HOW_LABEL_BOXES = 5;
constexpr u32 BITMAP_HOW_SHIFT_SYMBOLS = 0x53;
// Entries of the group: up to the last shift symbol, 0x59.
constexpr u32 BITMAP_HOW_ENTRIES = 0x5a;

std::vector<u8> bitmap_how_tpl(s32 column);
