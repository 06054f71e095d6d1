#include "stage/stage_plaza.h"
#include "gma/gma_shapes.h"

#include <cmath>
#include <cstdio>

namespace {

constexpr u32 PLAZA_SIDES = 32;
constexpr f32 PLAZA_TWO_PI = 6.2831853f;
// The paving's rings, from the middle out, and their shades.
constexpr f32 PLAZA_RINGS[] = {0.0f, 2.0f, 3.5f, 6.0f, 8.5f, 12.0f, 15.0f, STAGE_PLAZA_RADIUS};
constexpr std::array<u8, 4> PLAZA_LIGHT = {226, 214, 188, 255};
constexpr std::array<u8, 4> PLAZA_DARK = {176, 160, 134, 255};
constexpr std::array<u8, 4> PLAZA_EDGE = {110, 96, 80, 255};
// A clear day over the plaza, deep overhead and paler toward the horizon,
// dark enough under the white of the screen's figures.
constexpr std::array<u8, 3> PLAZA_SKY_TOP = {60, 110, 200};
constexpr std::array<u8, 3> PLAZA_SKY_HORIZON = {170, 200, 235};

stage_v3 rim_point(f32 r, u32 i, f32 y) {
    const f32 a = PLAZA_TWO_PI * f32(i % PLAZA_SIDES) / f32(PLAZA_SIDES);
    return {r * std::sin(a), y, r * std::cos(a)};
}

} // namespace

StageBuilder stage_plaza_make() {
    StageBuilder s;
    s.start = {{0, STAGE_PLAZA_FLOOR_Y + 0.5f, 6}, {0, 0, 0}, 0};
    s.fallout_height = STAGE_PLAZA_FLOOR_Y - 20.0f;
    s.fog_kind = 4;
    s.groups.resize(1);
    stage_group_desc& g = s.groups[0];
    // A fan round the middle; each triangle's normal points up.
    const stage_v3 centre = {0, STAGE_PLAZA_FLOOR_Y, 0};
    for (u32 i = 0; i < PLAZA_SIDES; ++i)
        g.tris.push_back(coli_tri_build(centre, rim_point(STAGE_PLAZA_RADIUS, i, STAGE_PLAZA_FLOOR_Y),
                                        rim_point(STAGE_PLAZA_RADIUS, i + 1, STAGE_PLAZA_FLOOR_Y)));
    g.ref_points.push_back({{0, 0, 0}, 40});
    char name[32];
    std::snprintf(name, sizeof name, "st%03d_g0", STAGE_PLAZA_ID);
    s.model_defs.push_back({0, {{name, 0}}});
    g.models.push_back(0);
    // The ending draws the stage and no scenery of its background: the sky
    // round the plaza is the stage's own.
    std::snprintf(name, sizeof name, "st%03d_sky", STAGE_PLAZA_ID);
    s.model_defs.push_back({0, {{name, 0}}});
    g.models.push_back(1);
    // The decoration pieces: a ring of twelve between the keep-clear middle
    // and the line-up, every other one the second model, each turned its
    // own way.
    for (u32 i = 0; i < STAGE_PLAZA_DECORATIONS; ++i) {
        stage_prop p{};
        p.flags = i & 1;
        const stage_v3 at = rim_point(7.0f + 1.5f * f32(i % 3), i * PLAZA_SIDES / STAGE_PLAZA_DECORATIONS,
                                      STAGE_PLAZA_FLOOR_Y + 0.3f);
        p.pos[0] = at[0];
        p.pos[1] = at[1];
        p.pos[2] = at[2];
        p.rot[0] = s16(2048 * i);
        p.rot[1] = s16(5461 * i);
        p.rot[2] = s16(-1024 * i);
        const f32 k = 0.8f + 0.1f * f32(i % 4);
        p.vector[0] = p.vector[1] = p.vector[2] = k;
        s.props.push_back(p);
    }
    return s;
}

std::vector<gma_model> stage_plaza_models() {
    std::vector<std::vector<gma_vertex>> strips;
    auto vertex = [](const stage_v3& p, std::array<u8, 4> c) {
        gma_vertex v;
        v.position = {p[0], p[1], p[2]};
        v.colour = c;
        return v;
    };
    const f32 y = STAGE_PLAZA_FLOOR_Y;
    for (size_t k = 0; k + 1 < std::size(PLAZA_RINGS); ++k) {
        const std::array<u8, 4> c = k % 2 ? PLAZA_DARK : PLAZA_LIGHT;
        // One triangle a strip, every one wound alike, so that the paving
        // can show one side only.
        for (u32 i = 0; i < PLAZA_SIDES; ++i) {
            const gma_vertex out0 = vertex(rim_point(PLAZA_RINGS[k + 1], i, y), c);
            const gma_vertex in0 = vertex(rim_point(PLAZA_RINGS[k], i, y), c);
            const gma_vertex out1 = vertex(rim_point(PLAZA_RINGS[k + 1], i + 1, y), c);
            const gma_vertex in1 = vertex(rim_point(PLAZA_RINGS[k], i + 1, y), c);
            strips.push_back({out0, out1, in0});
            strips.push_back({out1, in1, in0});
        }
    }
    // The edge hangs below the rim.
    std::vector<gma_vertex> edge;
    for (u32 i = 0; i <= PLAZA_SIDES; ++i) {
        edge.push_back(vertex(rim_point(STAGE_PLAZA_RADIUS, i, y), PLAZA_EDGE));
        edge.push_back(vertex(rim_point(STAGE_PLAZA_RADIUS, i, y - 1.0f), PLAZA_EDGE));
    }
    const std::vector<std::vector<gma_vertex>> edges = {std::move(edge)};
    char name[32];
    std::snprintf(name, sizeof name, "st%03d_g0", STAGE_PLAZA_ID);
    gma_model m{.name = name};
    const f32 r = STAGE_PLAZA_RADIUS;
    m.centre = {0, y - 0.5f, 0};
    m.radius = std::sqrt(r * r + 0.25f);
    m.box = {-r, y - 1.0f, -r, 0, r, y, r, 0};
    // The paving shows from above only: the ending's low shots dip under
    // the paving's level close to the cast, and from there they look up
    // through it at the characters rather than at its underside.
    // The edge shows from either side.
    const std::vector<u8> edge_list = gma_display_list(0xa00, edges);
    m.layer1 = {gma_mesh{.flags = 0x09, .layer_count = 0, .attr_mask = 0xa00,
                         .list0 = gma_display_list(0xa00, strips)},
                gma_mesh{.flags = 0x09, .layer_count = 0, .attr_mask = 0xa00, .list0 = edge_list,
                         .list1 = edge_list}};
    std::snprintf(name, sizeof name, "st%03d_sky", STAGE_PLAZA_ID);
    return {m, gma_sky_ball(name, STAGE_PLAZA_SKY_RADIUS, PLAZA_SKY_TOP, PLAZA_SKY_HORIZON)};
}
