#include "bg/bg_textures.h"
#include "bg/bg_fire_models.h"
#include "gma/gma_ball_models.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr u32 POS_CLR_TEX = 0x2a00; // position, vertex colour, texture coordinate 0
constexpr u32 PRELIT_COLOUR_BOTH_SIDES = 0x01 | 0x02 | 0x08;
constexpr u32 FORMAT_4BIT = 30;
constexpr u16 SIDE = 64;
constexpr u16 STRIPE_SIDE = 32;

// A grey of `shade` (of 1) as the GS keeps it: 0x80 is the vertex colour
// itself; alpha 0x80 is opaque.
u32 grey(f32 shade) {
    const u32 v = u32(std::lround(std::clamp(shade, 0.0f, 1.0f) * 128.0f));
    return v | v << 8 | v << 16 | 0x80u << 24;
}

// A grey up to twice the vertex colour: a textured mesh gives half its
// material colour, so a picture that is to show that colour whole (white
// clouds, bright crests) brings it back up.
u32 bright(f32 shade) {
    const u32 v = u32(std::lround(std::clamp(shade, 0.0f, 2.0f) * 127.5f));
    return v | v << 8 | v << 16 | 0x80u << 24;
}

// Sixteen greys from `darkest` to 1 (index 15).
std::vector<u32> grey_ramp(f32 darkest) {
    std::vector<u32> palette;
    for (u32 i = 0; i < 16; ++i)
        palette.push_back(grey(darkest + (1.0f - darkest) * f32(i) / 15.0f));
    return palette;
}

// A diamond lattice of thin soft lines every 16 texels.
tpl_image lattice() {
    tpl_image t{.format = FORMAT_4BIT, .width = SIDE, .height = SIDE};
    t.palette = grey_ramp(BG_PATTERN_SHADE_MIN);
    std::vector<u32> texels;
    for (u32 y = 0; y < SIDE; ++y) {
        for (u32 x = 0; x < SIDE; ++x) {
            const u32 a = (x + y) % 16, b = (x + SIDE - y) % 16;
            const u32 d = std::min({a, 16 - a, b, 16 - b});
            texels.push_back(d == 0 ? 0 : d == 1 ? 8 : 15);
        }
    }
    t.levels = {texels};
    return t;
}

// Diagonal bands, half of them dark: what moves when the texture scrolls.
tpl_image stripes() {
    tpl_image t{.format = FORMAT_4BIT, .width = STRIPE_SIDE, .height = STRIPE_SIDE};
    t.palette = {grey(1.0f), grey(BG_STRIPE_SHADE)};
    std::vector<u32> texels;
    for (u32 y = 0; y < STRIPE_SIDE; ++y)
        for (u32 x = 0; x < STRIPE_SIDE; ++x)
            texels.push_back(((x + y) / 8) % 2);
    t.levels = {texels};
    return t;
}

// Soft round shadows of clouds, wrapping at the edges so the ball shows
// no seam.
tpl_image clouds() {
    tpl_image t{.format = FORMAT_4BIT, .width = SIDE, .height = SIDE};
    t.palette = grey_ramp(BG_PATTERN_SHADE_MIN);
    struct blob {
        f32 x, y, r;
    };
    constexpr blob blobs[] = {{10, 12, 9}, {40, 8, 7},  {28, 34, 11},
                              {54, 44, 8}, {12, 52, 6}, {44, 24, 5}};
    std::vector<u32> texels;
    for (u32 y = 0; y < SIDE; ++y) {
        for (u32 x = 0; x < SIDE; ++x) {
            f32 cover = 0;
            for (const blob& b : blobs) {
                f32 dx = std::fabs(f32(x) - b.x), dy = std::fabs(f32(y) - b.y);
                dx = std::min(dx, f32(SIDE) - dx);
                dy = std::min(dy, f32(SIDE) - dy);
                const f32 r = std::sqrt(dx * dx + dy * dy) / b.r;
                cover = std::max(cover, std::clamp(1.0f - r * r, 0.0f, 1.0f));
            }
            texels.push_back(u32(std::lround(15.0f * (1.0f - cover))));
        }
    }
    t.levels = {texels};
    return t;
}

// White puffs whose alpha is their cover: clear air between them (alpha
// 0), solid cloud at their hearts (alpha 0x80), wrapping at the edges.
tpl_image puffs() {
    tpl_image t{.format = FORMAT_4BIT, .width = SIDE, .height = SIDE};
    for (u32 i = 0; i < 16; ++i)
        t.palette.push_back((bright(2.0f) & 0xffffffu) | u32(std::lround(f32(i) * 128.0f / 15.0f)) << 24);
    struct blob {
        f32 x, y, r;
    };
    constexpr blob blobs[] = {{14, 14, 11}, {44, 12, 8}, {34, 40, 13}, {8, 48, 7}, {56, 54, 6}};
    std::vector<u32> texels;
    for (u32 y = 0; y < SIDE; ++y) {
        for (u32 x = 0; x < SIDE; ++x) {
            f32 cover = 0;
            for (const blob& b : blobs) {
                f32 dx = std::fabs(f32(x) - b.x), dy = std::fabs(f32(y) - b.y);
                dx = std::min(dx, f32(SIDE) - dx);
                dy = std::min(dy, f32(SIDE) - dy);
                const f32 r = std::sqrt(dx * dx + dy * dy) / b.r;
                // Solid over the inner half of the radius, then thinning.
                cover = std::max(cover, std::clamp(2.0f * (1.0f - r), 0.0f, 1.0f));
            }
            texels.push_back(u32(std::lround(15.0f * cover)));
        }
    }
    t.levels = {texels};
    return t;
}

// Wavy bands of light and shade running along s, their crests bending
// with t, repeating four times across the picture.
tpl_image ripples() {
    tpl_image t{.format = FORMAT_4BIT, .width = SIDE, .height = SIDE};
    for (u32 i = 0; i < 16; ++i)
        t.palette.push_back(bright(BG_RIPPLE_SHADE_MIN + (2.0f - BG_RIPPLE_SHADE_MIN) * f32(i) / 15.0f));
    constexpr f32 TAU = 6.28318531f;
    std::vector<u32> texels;
    for (u32 y = 0; y < SIDE; ++y) {
        for (u32 x = 0; x < SIDE; ++x) {
            const f32 bend = 3.0f * std::sin(TAU * f32(y) / f32(SIDE));
            const f32 wave = 0.5f + 0.5f * std::cos(TAU * 4.0f * (f32(x) + bend) / f32(SIDE));
            texels.push_back(u32(std::lround(15.0f * wave)));
        }
    }
    t.levels = {texels};
    return t;
}

// Digits of three by five dots, a row of three bits each, top row first.
constexpr u16 digit_rows[10][5] = {
    {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 7, 1, 7}, {5, 5, 7, 1, 1},
    {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 2, 2, 2}, {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7},
};
constexpr u32 CELL = 16, DOT = 3, GLYPH_X = 3, GLYPH_Y = 0;

// The ten digits in cells of 16 texels, four to a row; the cells after
// them are blank.
tpl_image digits() {
    tpl_image t{.format = FORMAT_4BIT, .width = SIDE, .height = SIDE};
    t.palette = {grey(1.0f), grey(BG_DIGIT_SHADE)};
    std::vector<u32> texels(SIDE * SIDE, 0);
    for (u32 d = 0; d < 10; ++d) {
        const u32 cx = (d % 4) * CELL, cy = (d / 4) * CELL;
        for (u32 row = 0; row < 5; ++row)
            for (u32 col = 0; col < 3; ++col) {
                if (!(digit_rows[d][row] & (4u >> col))) continue;
                for (u32 j = 0; j < DOT; ++j)
                    for (u32 i = 0; i < DOT; ++i)
                        texels[(cy + GLYPH_Y + row * DOT + j) * SIDE + cx + GLYPH_X + col * DOT + i] =
                            1;
            }
    }
    t.levels = {texels};
    return t;
}

// The texture coordinates of a digit's cell (10: a blank one).
std::array<f32, 4> cell_uv(u32 cell) {
    const f32 u0 = f32((cell % 4) * CELL) / SIDE, v0 = f32((cell / 4) * CELL) / SIDE;
    const f32 step = f32(CELL) / SIDE;
    return {u0, v0, u0 + step, v0 + step};
}

// A square of the rectangle [x0, x1] x [y0, y1] facing +z with its texture
// rectangle, pre-lit in one colour.
std::vector<gma_vertex> quad(f32 x0, f32 y0, f32 x1, f32 y1, std::array<f32, 4> uv,
                             std::array<u8, 3> rgb) {
    std::vector<gma_vertex> q(4);
    for (u32 k = 0; k < 4; ++k) {
        const bool right = k & 2, low = k & 1;
        q[k].position = {right ? x1 : x0, low ? y0 : y1, 0};
        q[k].uv[0] = {right ? uv[2] : uv[0], low ? uv[3] : uv[1]};
        q[k].colour = {rgb[0], rgb[1], rgb[2], 255};
    }
    return q;
}

gma_model flat_model(const std::string& name, f32 half, std::array<u8, 3> rgb, u16 picture,
                     const std::vector<std::vector<gma_vertex>>& strips) {
    gma_model m{.name = name, .radius = half * 1.4143f};
    m.box = {-half, -half, 0, 0, half, half, 0, 0};
    m.textures = {gma_texture{.flags = 0, .tpl_index = picture}};
    m.layer1 = {gma_mesh{.flags = PRELIT_COLOUR_BOTH_SIDES,
                         .colour = rgb,
                         .texture_index = 0,
                         .attr_mask = POS_CLR_TEX,
                         .list0 = gma_display_list(POS_CLR_TEX, strips)}};
    return m;
}

} // namespace

std::vector<tpl_image> bg_texture_images() {
    std::vector<tpl_image> images = {lattice(), stripes(), clouds(), digits(), puffs(), ripples()};
    static_assert(BG_TEX_BLOTCH == BG_TEX_RIPPLES + 1, "the fire pictures follow the shared ones");
    const std::vector<tpl_image> fire = bg_fire_images();
    images.insert(images.end(), fire.begin(), fire.end());
    return images;
}

std::vector<u8> bg_textures_tpl() {
    return tpl_build(bg_texture_images());
}

gma_model bg_textured_ball(const std::string& name, f32 radius, std::array<u8, 3> top,
                           std::array<u8, 3> bottom, u16 picture) {
    constexpr u32 RINGS = 12, SEGMENTS = 16;
    // The picture four times around and twice from top to bottom.
    constexpr f32 AROUND = 4.0f, DOWN = 2.0f;
    std::vector<std::vector<gma_vertex>> strips = gma_sphere_strips(radius, RINGS, SEGMENTS);
    for (auto& strip : strips) {
        for (u32 i = 0; i < strip.size(); ++i) {
            gma_vertex& v = strip[i];
            const f32 t = std::clamp(0.5f + 0.5f * v.position[1] / radius, 0.0f, 1.0f);
            for (int k = 0; k < 3; ++k)
                v.colour[k] = u8(std::lround(bottom[k] + (f32(top[k]) - f32(bottom[k])) * t));
            v.colour[3] = 255;
            // Strips run around a ring, two vertices (upper, lower) per step.
            const f32 around = f32(i / 2) / f32(SEGMENTS);
            const f32 down = std::acos(std::clamp(v.position[1] / radius, -1.0f, 1.0f)) / 3.14159265f;
            v.uv[0] = {around * AROUND, down * DOWN};
        }
    }
    gma_model m{.name = name, .radius = radius};
    m.box = {-radius, -radius, -radius, 0, radius, radius, radius, 0};
    m.textures = {gma_texture{.flags = 0, .tpl_index = picture}};
    m.layer1 = {gma_mesh{.flags = PRELIT_COLOUR_BOTH_SIDES,
                         .colour = {255, 255, 255},
                         .texture_index = 0,
                         .attr_mask = POS_CLR_TEX,
                         .list0 = gma_display_list(POS_CLR_TEX, strips)}};
    return m;
}

gma_model bg_striped_square(const std::string& name, f32 half, std::array<u8, 3> rgb) {
    return flat_model(name, half, rgb, BG_TEX_STRIPES,
                      {quad(-half, -half, half, half, {0, 0, 2, 2}, rgb)});
}

gma_model bg_lattice_square(const std::string& name, f32 half, std::array<u8, 3> rgb) {
    return flat_model(name, half, rgb, BG_TEX_LATTICE, {quad(-half, -half, half, half, {0, 0, 1, 1}, rgb)});
}

void bg_planar_uv(std::vector<std::vector<gma_vertex>>& strips, f32 tile) {
    std::array<f32, 3> lo = {1e30f, 1e30f, 1e30f}, hi = {-1e30f, -1e30f, -1e30f};
    for (const auto& s : strips)
        for (const gma_vertex& v : s)
            for (u32 k = 0; k < 3; ++k) {
                lo[k] = std::min(lo[k], v.position[k]);
                hi[k] = std::max(hi[k], v.position[k]);
            }
    // The narrowest axis is the one the picture is laid across.
    u32 across = 0;
    for (u32 k = 1; k < 3; ++k)
        if (hi[k] - lo[k] < hi[across] - lo[across]) across = k;
    const u32 a = across == 0 ? 1 : 0, b = across == 2 ? 1 : 2;
    const f32 step = tile > 0.0f ? 1.0f / tile : 1.0f;
    for (auto& s : strips)
        for (gma_vertex& v : s)
            v.uv[0] = {(v.position[a] - lo[a]) * step, (hi[b] - v.position[b]) * step};
}

gma_model bg_numbered_square(const std::string& name, f32 half, std::array<u8, 3> rgb,
                             u32 number) {
    std::vector<std::vector<gma_vertex>> strips;
    const f32 band = half * BG_DIGIT_BAND_FROM, w = 2 * half / 3;
    const u32 digit[3] = {number / 100 % 10, number / 10 % 10, number % 10};
    for (u32 i = 0; i < 3; ++i) {
        const f32 x0 = -half + w * f32(i);
        strips.push_back(quad(x0, band, x0 + w, half, cell_uv(digit[i]), rgb));
    }
    strips.push_back(quad(-half, -half, half, band, cell_uv(10), rgb));
    return flat_model(name, half, rgb, BG_TEX_DIGITS, strips);
}
