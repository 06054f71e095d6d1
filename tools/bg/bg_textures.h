// The pictures of the background sets, one TPL per set with the same
// entries: a lattice over the backdrop, stripes for the scrolling objects,
// soft clouds over the sky balls, the digits of the night set's numbered
// squares, white cloud puffs in clear air (their alpha is the cover) and
// the ripples of water. The first four's texels are at most 0x80 (the
// colour the vertices give) and the pattern darkens it, so a textured part
// keeps its colour where the pattern leaves it alone and is never
// brighter. The puffs and the ripples reach 0xff, twice the vertex colour:
// a textured mesh gives half its material colour, and white clouds and
// bright crests need it whole.
#pragma once
#include "gma/gma_writer.h"
#include "tpl/tpl_writer.h"

#include <array>
#include <string>
#include <vector>

enum : u16 {
    BG_TEX_LATTICE = 0,
    BG_TEX_STRIPES = 1,
    BG_TEX_CLOUDS = 2,
    BG_TEX_DIGITS = 3,
    BG_TEX_PUFFS = 4,
    BG_TEX_RIPPLES = 5,
};
// The darkest shade a pattern gives the lattice and the clouds (of 1).
constexpr f32 BG_PATTERN_SHADE_MIN = 0.84f;
// The shade of the stripes and the digits' strokes (of 1).
constexpr f32 BG_STRIPE_SHADE = 0.5f;
constexpr f32 BG_DIGIT_SHADE = 0.19f;
// The ripples' troughs and crests run from this shade to 2 (of the vertex
// colour, 0x80).
constexpr f32 BG_RIPPLE_SHADE_MIN = 1.1f;

// The pictures every background set's TPL holds, by the entries above.
std::vector<tpl_image> bg_texture_images();
std::vector<u8> bg_textures_tpl();

// An inward ball seen from inside, pre-lit, top colour at +y blending to the
// bottom colour at -y, under a repeating picture (the lattice or the
// clouds) wrapped around it.
gma_model bg_textured_ball(const std::string& name, f32 radius, std::array<u8, 3> top,
                           std::array<u8, 3> bottom, u16 picture);
// A flat pre-lit square facing +z of side 2 x half, in one colour under the
// stripes.
gma_model bg_striped_square(const std::string& name, f32 half, std::array<u8, 3> rgb);
// A flat pre-lit square facing +z of side 2 x half, in one colour under the
// lattice once across.
gma_model bg_lattice_square(const std::string& name, f32 half, std::array<u8, 3> rgb);
// Texture coordinates from the vertices' places: the picture lies flat over
// the two axes along which the strips reach farthest, once every `tile`
// units, so that a shape of any size shows it at the same scale.
void bg_planar_uv(std::vector<std::vector<gma_vertex>>& strips, f32 tile);
// No picture: the shape keeps its plain colours.
constexpr u16 BG_TEX_NONE = 0xffff;
// A flat pre-lit square facing +z of side 2 x half in one colour, its number
// (0-999, three digits) dark across its upper part; its middle and lower
// part are the plain colour.
gma_model bg_numbered_square(const std::string& name, f32 half, std::array<u8, 3> rgb, u32 number);
// Where the digits' band of a numbered square starts, as a fraction of half
// above its middle.
constexpr f32 BG_DIGIT_BAND_FROM = 0.2f;
