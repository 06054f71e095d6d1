/*
 * Builds the background sky ball and the hue steps. The ball takes its strips from
 * gma_sphere_strips, paints each vertex by its height, then packs them into one untextured mesh.
 */
#include "gma/gma_shapes.h"
#include "gma/gma_ball_models.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr u32 SKY_POS_CLR = 0xa00; // position and vertex colour
constexpr u32 SKY_MESH_FLAGS = 0x01 | 0x02 | 0x08; // pre-lit, both sides, vertex colour
} // namespace

gma_model gma_sky_ball(const std::string& name, f32 radius, std::array<u8, 3> top,
                       std::array<u8, 3> bottom) {
    std::vector<std::vector<gma_vertex>> strips = gma_sphere_strips(radius, 12, 16);
    for (auto& strip : strips) {
        for (gma_vertex& v : strip) {
            // Height becomes a blend factor: 0 at y = -radius, 0.5 at the equator, 1 at y =
            // radius. The clamp absorbs rounding at the poles; radius must not be zero.
            const f32 t = std::clamp(0.5f + 0.5f * v.position[1] / radius, 0.0f, 1.0f);
            for (int k = 0; k < 3; ++k)
                v.colour[k] = u8(std::lround(bottom[k] + (f32(top[k]) - f32(bottom[k])) * t));
            v.colour[3] = 255;
        }
    }
    gma_model m{.name = name, .radius = radius};
    m.box = {-radius, -radius, -radius, 0, radius, radius, radius, 0};
    gma_mesh mesh{.flags = SKY_MESH_FLAGS,
                  .colour = {255, 255, 255},
                  .layer_count = 0,
                  .attr_mask = SKY_POS_CLR,
                  .list0 = gma_display_list(SKY_POS_CLR, strips)};
    m.layer1 = {mesh};
    return m;
}

std::array<u8, 3> gma_hue_colour(u32 n) {
    const u32 h = n % 16;
    // Spreads 16 steps over six sectors, so n = 5 gives x = 1.875: sector 1, up 223, down 32,
    // colour {32, 255, 0}. The largest x is 5.625, so the default case is sector 5.
    const f32 x = f32(h % 16) / 16.0f * 6.0f;
    const u32 sector = u32(x);
    const u8 up = u8(std::lround((x - f32(sector)) * 255.0f)), down = u8(255 - up);
    switch (sector) {
    case 0: return {255, up, 0};
    case 1: return {down, 255, 0};
    case 2: return {0, 255, up};
    case 3: return {0, down, 255};
    case 4: return {up, 0, 255};
    default: return {255, 0, down};
    }
}
