// The effect model set: flat rings, glows, stars, glints, a cube, confetti
// squares, ripples, a caustic plate and the minimap arrow. Flat shapes lie
// in the xy plane facing +z unless their effect lays them down (confetti,
// ripples, caustics and the arrow lie in the xz plane, facing +y). Tinted
// shapes take their colour from the mesh so that the draw's model colour
// scales them (ring brightness, spark glows).
#include "gma/gma_effect_models.h"

#include "tpl/tpl_writer.h"

#include <cmath>

namespace {

constexpr f32 PI = 3.14159265358979f;
constexpr u32 POS_NRM = 0x600;
constexpr u32 POS_NRM_UV = 0x2600;
constexpr u32 MESH_PRELIT = 0x01;
constexpr u32 MESH_DOUBLE_SIDED = 0x02;
constexpr u32 MESH_COLOUR = 0x08;

using strips_t = std::vector<std::vector<gma_vertex>>;
using rgb_t = std::array<u8, 3>;

gma_vertex at(f32 x, f32 y, f32 z, std::array<f32, 3> n = {0, 0, 1}) {
    gma_vertex v;
    v.position = {x, y, z};
    v.normal = n;
    return v;
}

// Points of the xy plane laid into the xz plane (facing +y).
strips_t laid_down(strips_t strips) {
    for (auto& s : strips)
        for (gma_vertex& v : s) {
            v.position = {v.position[0], 0.0f, v.position[1]};
            v.normal = {0, 1, 0};
        }
    return strips;
}

f32 extent(const strips_t& strips) {
    f32 r = 0.0f;
    for (const auto& s : strips)
        for (const gma_vertex& v : s)
            r = std::max(r, std::sqrt(v.position[0] * v.position[0] + v.position[1] * v.position[1] +
                                      v.position[2] * v.position[2]));
    return r;
}

gma_model flat(const std::string& name, const strips_t& strips, rgb_t rgb, u8 alpha,
               bool translucent) {
    f32 r = extent(strips);
    gma_model m{.name = name, .radius = r};
    m.box = {-r, -r, -r, 0, r, r, r, 0};
    gma_mesh mesh{.flags = MESH_PRELIT | MESH_COLOUR | MESH_DOUBLE_SIDED,
                  .colour = rgb,
                  .ambient = rgb,
                  .alpha = alpha,
                  .layer_count = 0,
                  .attr_mask = POS_NRM,
                  .list0 = gma_display_list(POS_NRM, strips)};
    if (translucent)
        m.layer2 = {mesh};
    else
        m.layer1 = {mesh};
    return m;
}

strips_t annulus(f32 inner, f32 outer, u32 segments = 32) {
    std::vector<gma_vertex> s;
    for (u32 i = 0; i <= segments; ++i) {
        f32 a = 2 * PI * f32(i) / f32(segments);
        f32 c = std::cos(a), sn = std::sin(a);
        s.push_back(at(outer * c, outer * sn, 0));
        s.push_back(at(inner * c, inner * sn, 0));
    }
    return {s};
}

strips_t disc(f32 radius, u32 segments = 24) {
    strips_t strips;
    for (u32 i = 0; i < segments; ++i) {
        f32 a0 = 2 * PI * f32(i) / f32(segments), a1 = 2 * PI * f32(i + 1) / f32(segments);
        strips.push_back({at(0, 0, 0), at(radius * std::cos(a0), radius * std::sin(a0), 0),
                          at(radius * std::cos(a1), radius * std::sin(a1), 0)});
    }
    return strips;
}

// A star of `points` points between the two radii.
strips_t star(u32 points, f32 outer, f32 inner) {
    strips_t strips;
    u32 n = 2 * points;
    for (u32 i = 0; i < n; ++i) {
        f32 r0 = i & 1 ? inner : outer, r1 = i & 1 ? outer : inner;
        f32 a0 = PI / 2 + 2 * PI * f32(i) / f32(n), a1 = PI / 2 + 2 * PI * f32(i + 1) / f32(n);
        strips.push_back({at(0, 0, 0), at(r0 * std::cos(a0), r0 * std::sin(a0), 0),
                          at(r1 * std::cos(a1), r1 * std::sin(a1), 0)});
    }
    return strips;
}

strips_t square(f32 hx, f32 hy) {
    return {{at(-hx, hy, 0), at(-hx, -hy, 0), at(hx, hy, 0), at(hx, -hy, 0)}};
}

// Several layers of one faint shape: brighter where they overlap.
strips_t layered(const std::vector<strips_t>& parts) {
    strips_t all;
    for (const strips_t& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

gma_model cube(const std::string& name, f32 half, rgb_t rgb) {
    const std::array<f32, 3> faces[6][3] = {
        {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},  {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}},
        {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}, {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
        {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}, {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
    };
    strips_t strips;
    for (const auto& f : faces) {
        std::vector<gma_vertex> s;
        for (u32 k = 0; k < 4; ++k) {
            f32 a = k & 2 ? 1.0f : -1.0f, b = k & 1 ? -1.0f : 1.0f;
            gma_vertex v;
            for (u32 c = 0; c < 3; ++c)
                v.position[c] = half * (f[0][c] + a * f[1][c] + b * f[2][c]);
            v.normal = f[0];
            s.push_back(v);
        }
        strips.push_back(s);
    }
    gma_model m{.name = name, .radius = half * 1.7320508f};
    m.box = {-half, -half, -half, 0, half, half, half, 0};
    m.layer1 = {gma_mesh{.flags = MESH_COLOUR,
                         .colour = rgb,
                         .ambient = {60, 60, 60},
                         .layer_count = 0,
                         .attr_mask = POS_NRM,
                         .list0 = gma_display_list(POS_NRM, strips)}};
    return m;
}

// The hot spring's caustic plate: a square of side 2 in the xz plane with
// the caustic texture (descriptor 0).
gma_model caustic_plate(const std::string& name) {
    std::vector<gma_vertex> s;
    for (u32 k = 0; k < 4; ++k) {
        f32 a = k & 2 ? 1.0f : -1.0f, b = k & 1 ? 1.0f : -1.0f;
        gma_vertex v = at(a, 0, b, {0, 1, 0});
        v.uv[0] = {(a + 1) / 2, (b + 1) / 2};
        s.push_back(v);
    }
    gma_model m{.name = name, .radius = 1.4143f};
    m.box = {-1, 0, -1, 0, 1, 0, 1, 0};
    m.textures = {gma_texture{.flags = 0, .tpl_index = 0}};
    m.layer2 = {gma_mesh{.flags = MESH_PRELIT | MESH_DOUBLE_SIDED,
                         .alpha = 160,
                         .attr_mask = POS_NRM_UV,
                         .list0 = gma_display_list(POS_NRM_UV, {s})}};
    return m;
}

strips_t arrow() {
    return {{at(0, 1.0f, 0), at(-0.6f, 0.1f, 0), at(0.6f, 0.1f, 0)},
            {at(-0.2f, 0.1f, 0), at(-0.2f, -0.8f, 0), at(0.2f, 0.1f, 0), at(0.2f, -0.8f, 0)}};
}

} // namespace

std::vector<gma_model> gma_effect_models() {
    std::vector<gma_model> m(GMA_EFFECT_MODEL_COUNT, gma_model{.name = "efc_unused", .empty = true});
    const rgb_t white = {255, 255, 255};
    const rgb_t water = {170, 215, 255};
    // The cut scenes' own: flashes, glows, tumbling pieces, puffs of smoke
    // and steam, a sparkle and a trail strip.
    m[2] = flat("efc_flash_disc", disc(1.0f), {255, 245, 215}, 200, true);
    m[5] = flat("efc_flash", layered({disc(1.0f), disc(0.5f)}), {255, 230, 160}, 110, true);
    m[8] = flat("efc_burst_glow", layered({disc(1.0f), disc(0.6f), disc(0.3f)}), {255, 170, 70}, 90, true);
    m[15] = flat("efc_tumble_piece", layered({square(0.12f, 0.05f), square(0.05f, 0.12f)}), {200, 190, 170},
                 255, false);
    m[21] = flat("efc_steam", layered({disc(0.6f, 16), disc(0.35f, 16)}), {235, 240, 250}, 80, true);
    m[24] = flat("efc_smoke_puff", layered({disc(0.8f, 16), disc(0.5f, 16), disc(0.25f, 16)}),
                 {150, 150, 150}, 90, true);
    m[26] = flat("efc_sparkle", star(4, 0.1f, 0.02f), {255, 250, 200}, 240, true);
    m[33] = flat("efc_trail_strip", square(1.0f, 0.1f), white, 150, true);
    m[17] = flat("efc_ripple_thin", laid_down(annulus(0.9f, 1.0f)), water, 140, true);
    m[18] = flat("efc_ripple", laid_down(annulus(0.75f, 1.0f)), water, 120, true);
    m[19] = flat("efc_ripple_wide", laid_down(annulus(0.5f, 1.0f)), water, 90, true);
    m[20] = caustic_plate("efc_caustic");
    m[31] = flat("efc_minimap_arrow", laid_down(arrow()), white, 255, false);
    m[36] = flat("efc_ring", annulus(0.8f, 1.0f), white, 200, true);
    m[37] = flat("efc_ring_sunset", annulus(0.8f, 1.0f), {255, 150, 50}, 200, true);
    m[38] = flat("efc_glow", layered({disc(1.0f), disc(0.66f), disc(0.33f)}), white, 70, true);
    m[42] = flat("efc_streak", layered({square(1.0f, 1.0f), square(1.0f, 0.5f)}), white, 110, true);
    m[43] = flat("efc_star", star(5, 1.0f, 0.42f), {255, 225, 70}, 255, false);
    m[44] = flat("efc_glint", star(4, 1.0f, 0.18f), white, 230, true);
    // The face board's dot, tinted by the board at each draw. Opaque: the
    // board draws up to 2600 of them a frame straight away, none waits in
    // the depth-sorted queue.
    m[54] = flat("efc_dot", disc(6.0f), white, 255, false);
    m[77] = cube("efc_cube", 0.1f, {240, 120, 40});
    const rgb_t confetti[5] = {{235, 40, 40}, {250, 215, 30}, {40, 190, 70}, {40, 110, 240}, {240, 100, 200}};
    for (u32 i = 0; i < 5; ++i)
        m[82 + i] = flat("efc_confetti_" + std::to_string(i), laid_down(square(0.06f, 0.06f)),
                         confetti[i], 255, false);
    return m;
}

std::vector<u8> gma_make_effect_models() {
    return gma_build(gma_effect_models());
}

std::vector<u8> gma_make_effect_textures() {
    // Bright wavy bands over a pale blue, as light through moving water.
    constexpr u16 size = 32;
    tpl_image caustic{.format = 6, .width = size, .height = size};
    std::vector<u32> texels(size * size);
    for (u32 y = 0; y < size; ++y)
        for (u32 x = 0; x < size; ++x) {
            f32 u = 2 * PI * f32(x) / size, v = 2 * PI * f32(y) / size;
            f32 w = std::sin(u + 2 * std::sin(v)) * std::sin(v + 2 * std::sin(u));
            f32 k = std::pow(std::fabs(w), 0.5f);
            u32 r = u32(120 + 135 * k), g = u32(170 + 85 * k), b = 255;
            texels[y * size + x] = r | g << 8 | b << 16 | 0x80u << 24;
        }
    caustic.levels = {texels};
    return tpl_build({caustic});
}
