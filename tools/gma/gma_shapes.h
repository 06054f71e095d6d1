// Shapes for the background sets: a sky ball seen from inside with a
// two-colour gradient from top to bottom, and flat squares.
#pragma once
#include "gma/gma_writer.h"

#include <array>
#include <string>

// An inward sphere around the origin, pre-lit, top colour at +y blending to
// the bottom colour at -y (vertex colours at their true values).
gma_model gma_sky_ball(const std::string& name, f32 radius, std::array<u8, 3> top,
                       std::array<u8, 3> bottom);
// The colour of hue step n of 16 (full saturation and value).
std::array<u8, 3> gma_hue_colour(u32 n);
