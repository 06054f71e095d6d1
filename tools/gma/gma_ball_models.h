// The demo disc's ball models in the common set: the shells of the five
// shell kinds (inner and outer spheres, tinted by the game), their part
// models, the emblem, the soft shadow, the player plates of the line-up and
// the debug marker. Our own simple shapes.
#pragma once
#include "gma/gma_writer.h"

// The demo common models with the ball entries filled in (entries 1, 3, 5,
// 7, 9, 12-30, 87 and 106; the set grows to 107 entries).
std::vector<gma_model> gma_demo_common_models_with_balls();
std::vector<u8> gma_make_demo_common_with_balls();

// A sphere of the given radius as triangle strips (normals outward).
std::vector<std::vector<gma_vertex>> gma_sphere_strips(f32 radius, u32 rings, u32 segments);

// A lit sphere in one colour: translucent (layer 2) with that alpha, or
// opaque (layer 1); inside: double-sided.
gma_model gma_sphere_model(const std::string& name, f32 radius, u8 alpha, u8 material, bool inside,
                           std::array<u8, 3> rgb = {200, 200, 200}, bool opaque = false);
// A flat pre-lit square of side 2 x half facing +z, in one colour.
gma_model gma_square_model(const std::string& name, f32 half, std::array<u8, 3> rgb, u8 alpha,
                           bool translucent);
