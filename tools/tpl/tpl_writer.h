// Writes TPL files, the texture tables that models and bitmap groups use: a
// u32 entry count, 20-byte entries, then each image from a 32-byte boundary
// as the texture objects take it: the palette (16 or 256 colours; a
// 256-colour palette in the order the GS reads a 16 x 16 palette image),
// the levels one after another from 16-byte boundaries, then a 16-byte unit
// whose first word is the image's key. Equal images get equal keys, others
// keys of their own.
#pragma once
#include "platform/types.h"

#include <vector>

struct tpl_image {
    bool empty = false; // a slot without an image
    u32 format = 0;     // 30 (4-bit, 16 colours), 31 (8-bit, 256 colours), 6 (32-bit colour)
    u16 width = 0;
    u16 height = 0;
    u16 picture_width = 0; // 0: the width
    u16 picture_height = 0;
    // Colours as the GS stores them: red in the lowest byte, alpha 0x80 is
    // opaque. Fewer than the format's count are padded with 0.
    std::vector<u32> palette = {};
    // Texels of level 0 and of each mipmap level after it, rows top down:
    // palette indices, or colours for format 6.
    std::vector<std::vector<u32>> levels = {};
};

// Throws std::invalid_argument naming the entry for a description the game
// could not load (format, sizes, level sizes, indices past the palette, a
// 32-bit texture larger than the video memory textures have).
std::vector<u8> tpl_build(const std::vector<tpl_image>& images);

// A small checkerboard, gradient and colour set for the demo disc's common
// textures: a 4-bit image with two mipmap levels, an 8-bit image, an empty
// slot and a 32-bit image.
std::vector<u8> tpl_make_demo_common();

// The demo disc's own common textures: those above, then a soft white spot
// (entry TPL_DEMO_SPOT) bright in the middle and black from its rim out,
// which the floor light takes so that a draw's colour tints it.
constexpr u32 TPL_DEMO_SPOT = 4;
constexpr u32 TPL_DEMO_SPOT_SIDE = 32;
// Brightness of the spot at the distance r from its middle, in units of
// its radius (half the side): 1 in the middle, 0 from 1 out.
f32 tpl_demo_spot_level(f32 r);
std::vector<u8> tpl_make_demo_disc_common();
