// The stage-object entries of a test common set: the ball set plus the
// models the stage objects and bananas fall back on (button 34, halo 36,
// glow 38, clock digits 59-68 and 88-97, bumpers 69-70, jamabar 71, bag
// 72-74, bananas 75-80, confetti 82). The clock digits are seven-segment
// glyphs in the plane z = 0 facing +z, so a picture shows which digit was
// drawn; each banana level of detail has its own colour.
#pragma once
#include "gma/gma_writer.h"

#include <array>

// Seven-segment layout shared with the tests that read the digits back:
// segments a (top), b (top right), c (bottom right), d (bottom), e (bottom
// left), f (top left), g (middle) of a glyph centred on x = centre_x with
// its foot at y = foot_y.
struct gma_digit_glyph {
    f32 centre_x;
    f32 foot_y;
    f32 width;
    f32 height;
    f32 thickness;
};
constexpr gma_digit_glyph GMA_LARGE_DIGIT = {0.0f, 1.3f, 0.44f, 0.6f, 0.08f};
constexpr gma_digit_glyph GMA_SMALL_DIGIT = {0.85f, 1.3f, 0.26f, 0.36f, 0.06f};
// The lit segments of each digit, bit 0 = a .. bit 6 = g.
constexpr std::array<u8, 10> GMA_DIGIT_SEGMENTS = {0x3f, 0x06, 0x5b, 0x4f, 0x66,
                                                   0x6d, 0x7d, 0x07, 0x7f, 0x6f};
// The centre of segment s (0 = a .. 6 = g) of a glyph.
std::array<f32, 2> gma_digit_segment_centre(const gma_digit_glyph& g, u32 s);

// Colours of the entries the tests look for.
constexpr std::array<u8, 3> GMA_LARGE_DIGIT_RGB = {255, 255, 255};
constexpr std::array<u8, 3> GMA_SMALL_DIGIT_RGB = {255, 200, 0};
constexpr std::array<u8, 3> GMA_HALO_RGB = {96, 96, 96};
// Single banana levels 75-78 and bunch levels 79-80.
constexpr std::array<std::array<u8, 3>, 6> GMA_BANANA_RGB = {
    {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}, {255, 0, 255}, {0, 255, 255}}};

std::vector<gma_model> gma_demo_common_models_with_stage_objects();
std::vector<u8> gma_make_demo_common_with_stage_objects();
// The demo disc's common set: the same entries, with bananas shaped and
// coloured as bananas in place of the tests' one colour per level, soft
// additive lights for the halo and the glow, and two entries of ours: the
// cut scenes' floor light (entry 87 stays the shadow every shadow draws),
// textured by the spot of tpl_make_demo_disc_common so that it takes the
// colour of each draw, and the storm's smoke puff (entry 77 stays the
// banana); the stages' effect model (41), a ball of light that each draw
// colours; and the lens flare's wash over the view and its elements, soft
// additive rings and discs of a few tints strung along the line through the
// light.
constexpr u32 GMA_COMMON_HALO = 36;
constexpr u32 GMA_COMMON_GLOW = 38;
constexpr u32 GMA_COMMON_LIGHT_DISC = 98;
constexpr u32 GMA_COMMON_PUFF = 99;
constexpr u32 GMA_COMMON_EFFECT_MODEL = 41;
constexpr u32 GMA_COMMON_FLARE_HALO = 32;
constexpr u32 GMA_COMMON_FLARE_FIRST = 50; // elements 50 to 56
constexpr u32 GMA_COMMON_FLARE_LAST = 56;
std::vector<u8> gma_make_demo_disc_common();
