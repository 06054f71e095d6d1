// The ball entries of the demo common set.
#include "gma/gma_ball_models.h"

#include <cmath>

namespace {

constexpr f32 PI = 3.14159265358979f;
constexpr u32 POS_NRM = 0x600; // position and normal
constexpr u32 POS_CLR = 0xa00; // position and vertex colour
constexpr u32 MESH_COLOUR = 0x08;
constexpr u32 MESH_DOUBLE_SIDED = 0x02;
constexpr u32 MESH_PRELIT = 0x01;

} // namespace

gma_model gma_sphere_model(const std::string& name, f32 radius, u8 alpha, u8 material, bool inside,
                           std::array<u8, 3> rgb, bool opaque) {
    gma_model m{.name = name, .radius = radius};
    m.box = {-radius, -radius, -radius, 0, radius, radius, radius, 0};
    gma_mesh mesh{.flags = MESH_COLOUR | (inside ? MESH_DOUBLE_SIDED : 0u),
                  .colour = rgb,
                  .ambient = rgb,
                  .alpha = alpha,
                  .layer_count = 0,
                  .group = material,
                  .attr_mask = POS_NRM,
                  .list0 = gma_display_list(POS_NRM, gma_sphere_strips(radius, 10, 16))};
    if (opaque)
        m.layer1 = {mesh};
    else
        m.layer2 = {mesh};
    return m;
}

gma_model gma_square_model(const std::string& name, f32 half, std::array<u8, 3> rgb, u8 alpha,
                           bool translucent) {
    std::vector<gma_vertex> square(4);
    for (u32 k = 0; k < 4; ++k) {
        square[k].position = {k & 2 ? half : -half, k & 1 ? -half : half, 0};
        square[k].colour = {rgb[0], rgb[1], rgb[2], alpha};
    }
    gma_model m{.name = name, .radius = half * 1.4143f};
    m.box = {-half, -half, 0, 0, half, half, 0, 0};
    gma_mesh mesh{.flags = MESH_PRELIT | MESH_COLOUR | MESH_DOUBLE_SIDED,
                  .colour = rgb,
                  .alpha = alpha,
                  .layer_count = 0,
                  .attr_mask = POS_CLR,
                  .list0 = gma_display_list(POS_CLR, {square})};
    if (translucent)
        m.layer2 = {mesh};
    else
        m.layer1 = {mesh};
    return m;
}

namespace {

// A line-up's player plate: a flat square of side 1 facing +z, its bottom
// edge 0.3 above the origin. The line-up hangs each plate a quarter of that
// size at 0.125 below its slot's top, so a plate stands 0.05 below the top
// to 0.2 above it: on the low slots, whose top is the stage's floor plus
// 0.05, it rests on the floor instead of sinking into it. Tinted, its colour
// comes from the mesh, not its vertices, so that the material colour of the
// draw tints it; otherwise its vertices carry rgb.
gma_model plate_model(const std::string& name, std::array<u8, 3> rgb, bool tinted) {
    constexpr f32 BOTTOM = 0.3f, TOP = 1.3f;
    std::vector<gma_vertex> square(4);
    for (u32 k = 0; k < 4; ++k) {
        square[k].position = {k & 2 ? 0.5f : -0.5f, k & 1 ? BOTTOM : TOP, 0};
        square[k].normal = {0, 0, 1};
        square[k].colour = {rgb[0], rgb[1], rgb[2], 255};
    }
    const u32 attrs = tinted ? POS_NRM : POS_CLR;
    gma_model m{.name = name, .centre = {0, 0.5f * (BOTTOM + TOP), 0}, .radius = 0.7072f};
    m.box = {-0.5f, BOTTOM, 0, 0, 0.5f, TOP, 0, 0};
    m.layer1 = {gma_mesh{.flags = MESH_PRELIT | MESH_COLOUR | MESH_DOUBLE_SIDED,
                         .colour = rgb,
                         .alpha = 255,
                         .layer_count = 0,
                         .attr_mask = attrs,
                         .list0 = gma_display_list(attrs, {square})}};
    return m;
}

// A flat disc facing +z.
gma_model disc_model(const std::string& name, f32 radius, std::array<u8, 3> rgb, u8 alpha) {
    std::vector<std::vector<gma_vertex>> strips;
    const u32 n = 16;
    for (u32 i = 0; i < n; ++i) {
        std::vector<gma_vertex> tri(3);
        f32 a0 = 2 * PI * f32(i) / n, a1 = 2 * PI * f32(i + 1) / n;
        tri[0].position = {0, 0, 0};
        tri[1].position = {radius * std::cos(a1), radius * std::sin(a1), 0};
        tri[2].position = {radius * std::cos(a0), radius * std::sin(a0), 0};
        for (gma_vertex& v : tri)
            v.colour = {rgb[0], rgb[1], rgb[2], alpha};
        tri[1].colour[3] = tri[2].colour[3] = 0; // soft rim
        strips.push_back(tri);
    }
    gma_model m{.name = name, .radius = radius};
    m.box = {-radius, -radius, 0, 0, radius, radius, 0, 0};
    m.layer2 = {gma_mesh{.flags = MESH_PRELIT | MESH_COLOUR | MESH_DOUBLE_SIDED,
                         .colour = rgb,
                         .alpha = alpha,
                         .layer_count = 0,
                         .attr_mask = POS_CLR,
                         .list0 = gma_display_list(POS_CLR, strips)}};
    return m;
}

} // namespace

std::vector<std::vector<gma_vertex>> gma_sphere_strips(f32 radius, u32 rings, u32 segments) {
    std::vector<std::vector<gma_vertex>> strips;
    for (u32 r = 0; r < rings; ++r) {
        std::vector<gma_vertex> strip;
        for (u32 s = 0; s <= segments; ++s) {
            f32 phi = 2 * PI * f32(s) / f32(segments);
            // Upper then lower ring: counter-clockwise seen from outside.
            for (u32 k = 0; k < 2; ++k) {
                f32 theta = PI * f32(r + k) / f32(rings);
                std::array<f32, 3> n = {std::sin(theta) * std::cos(phi), std::cos(theta),
                                        -std::sin(theta) * std::sin(phi)};
                gma_vertex v;
                v.position = {radius * n[0], radius * n[1], radius * n[2]};
                v.normal = n;
                strip.push_back(v);
            }
        }
        strips.push_back(strip);
    }
    return strips;
}

std::vector<gma_model> gma_demo_common_models_with_balls() {
    std::vector<gma_model> models = gma_demo_common_models();
    models.resize(107, gma_model{.name = "demo_unused", .empty = true});
    // Player plates of the line-up: red, blue, yellow and green; 9 is the
    // computer's plate in white (tinted by the line-up).
    const std::array<u8, 3> plate_colours[4] = {
        {255, 0, 0}, {0, 76, 255}, {255, 229, 0}, {0, 204, 0}};
    for (u32 p = 0; p < 4; ++p)
        models[1 + 2 * p] =
            plate_model("plate_" + std::to_string(p + 1) + "p", plate_colours[p], false);
    models[9] = plate_model("plate_com", {255, 255, 255}, true);
    // Shell kinds 3, 0, 1, 2 by entry: part models A 12-15, B 16-19, inner
    // shells 21-24, outer shells 25-28. Kinds differ by how clear they are.
    const u8 inner_alpha[4] = {90, 70, 80, 100};
    const u8 outer_alpha[4] = {70, 50, 60, 80};
    for (u32 k = 0; k < 4; ++k) {
        std::string n = std::to_string(k);
        models[12 + k] = gma_square_model("ball_part_a" + n, 0.12f, {230, 230, 230}, 255, false);
        gma_model part_b = gma_sphere_model("ball_part_b" + n, 0.2f, 255, 1, false);
        part_b.layer1 = part_b.layer2;
        part_b.layer2.clear();
        models[16 + k] = part_b;
        models[21 + k] = gma_sphere_model("ball_inner" + n, 0.49f, inner_alpha[k], 1, true);
        models[25 + k] = gma_sphere_model("ball_outer" + n, 0.5f, outer_alpha[k], 1, false);
    }
    models[20] = gma_model{.name = "demo_unused", .empty = true};
    models[29] = gma_model{.name = "demo_unused", .empty = true};
    models[30] = gma_square_model("ball_emblem", 0.09f, {150, 140, 60}, 255, true);
    models[87] = disc_model("shadow", 1.0f, {40, 40, 40}, 200);
    models[106] = gma_square_model("debug_marker", 0.5f, {255, 0, 255}, 255, false);
    return models;
}

std::vector<u8> gma_make_demo_common_with_balls() {
    return gma_build(gma_demo_common_models_with_balls());
}
