// Writes ".gct" preview-picture files: pictures of one size one after
// another, each a 16-colour table (colours as the GS stores them: red in the
// lowest byte, alpha 0x80 opaque), the 4-bit texels row by row (the left
// texel of a pair in the low nibble) and a 16-byte trailer whose first word
// names the image (equal images get equal words). The size is not stored:
// the reader is told it.
#pragma once
#include "platform/types.h"

#include <vector>

struct gct_picture {
    std::vector<u32> palette; // at most 16 colours; fewer are padded with 0
    std::vector<u8> texels;   // width x height colour indices 0-15
};

// Throws std::invalid_argument naming the picture for a description the
// reader could not take (sides of 0 or above 1024, an odd texel count, a
// texel count other than width x height, a colour index above 15).
std::vector<u8> gct_build(u32 width, u32 height, const std::vector<gct_picture>& pictures);

// count pictures of width x height: picture i is split in four quarters of
// colours 4i % 16 .. 4i % 16 + 3 (top left, top right, bottom left, bottom
// right), colour c being gct_demo_colour(c).
std::vector<u8> gct_make_demo(u32 width, u32 height, u32 count);
u32 gct_demo_colour(u32 c);
