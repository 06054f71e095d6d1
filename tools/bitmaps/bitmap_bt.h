// The demo disc's pictures of the tennis and baseball score boards and
// call-outs (groups 22 "bmp_tennis.tpl" and 23 "bmp_bbl.tpl" with their
// language files, Japanese's among them): digits set in a free font, name
// plates, titles and call-outs as text plates of our own words in each
// language, lamps, boards, markers and the field map. Every index the
// sequence steps show is a picture.
#pragma once
#include "bitmaps/bitmap_art.h"
#include "platform/types.h"

#include <vector>

constexpr u32 BITMAP_TENNIS_ENTRIES = 103;
constexpr u32 BITMAP_BBL_ENTRIES = 137;

// The pictures by index for a language column (0 English .. 4 Italian, 5
// Japanese); a 0 x 0 canvas where the group has no picture.
std::vector<art_canvas> bitmap_tennis_pictures(s32 column);
std::vector<art_canvas> bitmap_bbl_pictures(s32 column);
std::vector<u8> bitmap_tennis_tpl(s32 column);
std::vector<u8> bitmap_bbl_tpl(s32 column);
