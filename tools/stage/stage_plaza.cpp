#include "stage/stage_plaza.h"
#include "gma/gma_shapes.h"
#include "scene/ending_holds.h"
#include "stage/stcoli_format.h"

#include <cmath>
#include <cstdio>

namespace {

constexpr u32 PLAZA_SIDES = 32;
constexpr f32 PLAZA_TWO_PI = 6.2831853f;
// The plaza's paved rings, from the court out, and their shades.
constexpr f32 PLAZA_RINGS[] = {STAGE_PLAZA_COURT_RADIUS, 6.0f, 8.5f, 12.0f, 15.0f, STAGE_PLAZA_RADIUS};
constexpr std::array<u8, 4> PLAZA_LIGHT = {226, 214, 188, 255};
constexpr std::array<u8, 4> PLAZA_DARK = {176, 160, 134, 255};
constexpr std::array<u8, 4> PLAZA_EDGE = {110, 96, 80, 255};
// The walks are paler than the plaza, the court's floor and walls darker.
constexpr std::array<u8, 4> WALK_TOP = {240, 232, 214, 255};
constexpr std::array<u8, 4> WALK_SIDE = {150, 136, 112, 255};
constexpr std::array<u8, 4> COURT_FLOOR = {120, 140, 150, 255};
constexpr std::array<u8, 4> COURT_WALL = {96, 104, 108, 255};
// A clear day over the plaza, deep overhead and paler toward the horizon,
// dark enough under the white of the screen's figures.
constexpr std::array<u8, 3> PLAZA_SKY_TOP = {60, 110, 200};
constexpr std::array<u8, 3> PLAZA_SKY_HORIZON = {170, 200, 235};
// The causeway's clock: stopped, it stands at 2.4 s, where the causeway is
// up; played, it starts from nought and sinks in the first 0.3 s (before
// the next shot's cut), and stops at the played-once bound (counted 60 a
// second), sunk.
constexpr f32 WALK_SUNK_BY = 0.3f;
constexpr f32 WALK_UP_AGAIN_FROM = 2.0f, WALK_UP_AT = 2.2f;
constexpr f32 WALK_STOP = 0.5f;
constexpr u32 GROUP_STOPPED = 1;

constexpr f32 WALK_W = STAGE_PLAZA_WALK_HALF_WIDTH;
// The plinth sinks until its top lies a little under the court's floor.
constexpr f32 PLINTH_SINK = STAGE_PLAZA_PLINTH_TOP_Y - STAGE_PLAZA_COURT_Y + 0.1f;

stage_v3 rim_point(f32 r, u32 i, f32 y) {
    const f32 a = PLAZA_TWO_PI * f32(i % PLAZA_SIDES) / f32(PLAZA_SIDES);
    return {r * std::sin(a), y, r * std::cos(a)};
}

stage_v3 plaza_sub(const stage_v3& a, const stage_v3& b) {
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}

// True when the triangle a, b, c faces along `to` (the writers' winding).
bool faces(const stage_v3& a, const stage_v3& b, const stage_v3& c, const stage_v3& to) {
    const stage_v3 u = plaza_sub(b, a), v = plaza_sub(c, a);
    const stage_v3 n = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    return n[0] * to[0] + n[1] * to[1] + n[2] * to[2] >= 0.0f;
}

// A model's triangles and, for the tops, the collision's, wound to face
// the way they are seen from.
struct plaza_mesh {
    std::vector<std::vector<gma_vertex>> strips;
    std::vector<coli_tri>* tris = nullptr;

    void tri(stage_v3 a, stage_v3 b, stage_v3 c, const stage_v3& to, std::array<u8, 4> colour, bool solid) {
        if (!faces(a, b, c, to)) std::swap(b, c);
        std::vector<gma_vertex> s;
        for (const stage_v3& p : {a, b, c}) {
            gma_vertex v;
            v.position = {p[0], p[1], p[2]};
            v.colour = colour;
            s.push_back(v);
        }
        strips.push_back(std::move(s));
        if (solid && tris) tris->push_back(coli_tri_build(a, b, c));
    }
    // Corners in order round the quad.
    void quad(const stage_v3& a, const stage_v3& b, const stage_v3& c, const stage_v3& d, const stage_v3& to,
              std::array<u8, 4> colour, bool solid) {
        tri(a, b, c, to, colour, solid);
        tri(a, c, d, to, colour, solid);
    }
    // A flat ring from r0 to r1 (r0 0: a disc) at height y, seen from above.
    void ring(f32 r0, f32 r1, f32 y, std::array<u8, 4> colour) {
        for (u32 i = 0; i < PLAZA_SIDES; ++i) {
            if (r0 == 0.0f) {
                tri({0, y, 0}, rim_point(r1, i, y), rim_point(r1, i + 1, y), {0, 1, 0}, colour, true);
                continue;
            }
            quad(rim_point(r0, i, y), rim_point(r1, i, y), rim_point(r1, i + 1, y), rim_point(r0, i + 1, y),
                 {0, 1, 0}, colour, true);
        }
    }
    // A round wall from y0 down to y1, seen from outside (out) or inside.
    void wall(f32 r, f32 y0, f32 y1, bool out, std::array<u8, 4> colour) {
        for (u32 i = 0; i < PLAZA_SIDES; ++i) {
            const stage_v3 a = rim_point(r, i, y0), b = rim_point(r, i + 1, y0);
            const stage_v3 mid = rim_point(r, i, 0);
            const stage_v3 to = out ? mid : stage_v3{-mid[0], 0, -mid[2]};
            quad(a, b, rim_point(r, i + 1, y1), rim_point(r, i, y1), to, colour, false);
        }
    }
    // A block along z from z0 to z1, x within w either side, its top at
    // y0 and its sides down to y1; its ends only where asked.
    void block(f32 z0, f32 z1, f32 y0, f32 y1, bool near_end, bool far_end, f32 w = WALK_W) {
        quad({-w, y0, z0}, {w, y0, z0}, {w, y0, z1}, {-w, y0, z1}, {0, 1, 0}, WALK_TOP, true);
        for (f32 x : {-w, w})
            quad({x, y0, z0}, {x, y0, z1}, {x, y1, z1}, {x, y1, z0}, {x, 0, 0}, WALK_SIDE, false);
        if (near_end) quad({-w, y0, z0}, {w, y0, z0}, {w, y1, z0}, {-w, y1, z0}, {0, 0, -1}, WALK_SIDE, false);
        if (far_end) quad({-w, y0, z1}, {w, y0, z1}, {w, y1, z1}, {-w, y1, z1}, {0, 0, 1}, WALK_SIDE, false);
    }
};

// Group 0: the plaza, the court's floor and walls, the dais and the slab.
plaza_mesh standing_ground(std::vector<coli_tri>* tris) {
    plaza_mesh m;
    m.tris = tris;
    const f32 g = STAGE_PLAZA_GROUND_Y, c = STAGE_PLAZA_COURT_Y, top = STAGE_PLAZA_FLOOR_Y;
    for (size_t k = 0; k + 1 < std::size(PLAZA_RINGS); ++k)
        m.ring(PLAZA_RINGS[k], PLAZA_RINGS[k + 1], g, k % 2 ? PLAZA_DARK : PLAZA_LIGHT);
    m.ring(STAGE_PLAZA_DAIS_RADIUS, STAGE_PLAZA_COURT_RADIUS, c, COURT_FLOOR);
    m.wall(STAGE_PLAZA_COURT_RADIUS, g, c, false, COURT_WALL);
    m.ring(0.0f, STAGE_PLAZA_DAIS_RADIUS, top, WALK_TOP);
    m.wall(STAGE_PLAZA_DAIS_RADIUS, top, c, true, WALK_SIDE);
    m.block(STAGE_PLAZA_SLAB_NEAR_Z, STAGE_PLAZA_SLAB_FAR_Z, top, c, true, true);
    // The plaza's edge hangs below its rim.
    m.wall(STAGE_PLAZA_RADIUS, g, g - 1.0f, true, PLAZA_EDGE);
    return m;
}

// Group 1: the causeway from the dais over the court to the slab, and on
// from the slab out over the plaza; its sides reach the court's floor, so
// that sunk by as much it lies under the court and the plaza.
plaza_mesh causeway(std::vector<coli_tri>* tris) {
    plaza_mesh m;
    m.tris = tris;
    const f32 top = STAGE_PLAZA_FLOOR_Y, c = STAGE_PLAZA_COURT_Y;
    const f32 dais_edge = std::sqrt(STAGE_PLAZA_DAIS_RADIUS * STAGE_PLAZA_DAIS_RADIUS - WALK_W * WALK_W);
    m.block(dais_edge - 0.1f, STAGE_PLAZA_SLAB_NEAR_Z, top, c, false, false);
    m.block(STAGE_PLAZA_SLAB_FAR_Z, STAGE_PLAZA_WALK_END_Z, top, c, false, true);
    return m;
}

// Group 2: the plinth on the causeway, its sides down to the court's floor
// like the causeway's, so that sunk it lies under the walks and the court.
plaza_mesh plinth(std::vector<coli_tri>* tris) {
    plaza_mesh m;
    m.tris = tris;
    const f32 z = STAGE_PLAZA_PLINTH_Z, h = STAGE_PLAZA_PLINTH_HALF;
    m.block(z - h, z + h, STAGE_PLAZA_PLINTH_TOP_Y, STAGE_PLAZA_COURT_Y, true, true, h);
    return m;
}

gma_model mesh_model(const char* name, const plaza_mesh& mesh, f32 y_low, f32 top = STAGE_PLAZA_FLOOR_Y) {
    gma_model m{.name = name};
    const f32 r = STAGE_PLAZA_RADIUS;
    m.centre = {0, 0.5f * (top + y_low), 0};
    m.radius = std::sqrt(r * r + (top - y_low) * (top - y_low));
    m.box = {-r, y_low, -r, 0, r, top, r, 0};
    // The paving shows from above and the walls from outside: the eye
    // never goes under the ground it films.
    m.layer1 = {gma_mesh{.flags = 0x09, .layer_count = 0, .attr_mask = 0xa00,
                         .list0 = gma_display_list(0xa00, mesh.strips)}};
    return m;
}

} // namespace

StageBuilder stage_plaza_make() {
    StageBuilder s;
    s.start = {{0, STAGE_PLAZA_GROUND_Y + 0.5f, 6}, {0, 0, 0}, 0};
    s.fallout_height = STAGE_PLAZA_COURT_Y - 20.0f;
    s.fog_kind = 4;
    s.groups.resize(3);
    char name[32];
    stage_group_desc& g = s.groups[0];
    standing_ground(&g.tris);
    g.ref_points.push_back({{0, 0, 0}, 40});
    std::snprintf(name, sizeof name, "st%03d_g0", STAGE_PLAZA_ID);
    s.model_defs.push_back({0, {{name, 0}}});
    g.models.push_back(0);
    // The ending draws the stage and no scenery of its background: the sky
    // round the plaza is the stage's own.
    std::snprintf(name, sizeof name, "st%03d_sky", STAGE_PLAZA_ID);
    s.model_defs.push_back({0, {{name, 0}}});
    g.models.push_back(1);
    // The causeway stands still until played, then sinks once.
    stage_group_desc& w = s.groups[1];
    causeway(&w.tris);
    w.ref_points.push_back({{0, 0, 0}, 40});
    w.flags = COLI_GROUP_ONE_SHOT;
    w.anim[4] = {{0.0f, 0.0f},
                 {WALK_SUNK_BY, -STAGE_PLAZA_WALK_SINK},
                 {WALK_UP_AGAIN_FROM, -STAGE_PLAZA_WALK_SINK},
                 {WALK_UP_AT, 0.0f}};
    w.loop_start = 0;
    w.loop_end = WALK_STOP;
    w.anim_id = ENDING_WALKWAY_ANIM;
    w.initial_play_state = GROUP_STOPPED;
    std::snprintf(name, sizeof name, "st%03d_g1", STAGE_PLAZA_ID);
    s.model_defs.push_back({0, {{name, 0}}});
    w.models.push_back(2);
    // The plinth stands likewise until played, then sinks under the walks.
    stage_group_desc& p = s.groups[2];
    plinth(&p.tris);
    p.ref_points.push_back({{0, 0, 0}, 40});
    p.flags = COLI_GROUP_ONE_SHOT;
    p.anim[4] = {{0.0f, 0.0f},
                 {WALK_SUNK_BY, -PLINTH_SINK},
                 {WALK_UP_AGAIN_FROM, -PLINTH_SINK},
                 {WALK_UP_AT, 0.0f}};
    p.loop_start = 0;
    p.loop_end = WALK_STOP;
    p.anim_id = ENDING_PLINTH_ANIM;
    p.initial_play_state = GROUP_STOPPED;
    std::snprintf(name, sizeof name, "st%03d_g2", STAGE_PLAZA_ID);
    s.model_defs.push_back({0, {{name, 0}}});
    p.models.push_back(3);
    // The decoration pieces: a ring of twelve on the plaza between the
    // court and the line-up, every other one the second model, each turned
    // its own way.
    for (u32 i = 0; i < STAGE_PLAZA_DECORATIONS; ++i) {
        stage_prop p{};
        p.flags = i & 1;
        // Half a place round from +z, where the causeway runs and the low
        // shots behind the line-up look along it.
        const f32 a = PLAZA_TWO_PI * (f32(i) + 0.5f) / f32(STAGE_PLAZA_DECORATIONS);
        const f32 r = 7.0f + 1.5f * f32(i % 3);
        const stage_v3 at = {r * std::sin(a), STAGE_PLAZA_GROUND_Y + 0.3f, r * std::cos(a)};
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
    char ground[32], walk[32], sky[32], plinth_name[32];
    std::snprintf(ground, sizeof ground, "st%03d_g0", STAGE_PLAZA_ID);
    std::snprintf(walk, sizeof walk, "st%03d_g1", STAGE_PLAZA_ID);
    std::snprintf(sky, sizeof sky, "st%03d_sky", STAGE_PLAZA_ID);
    std::snprintf(plinth_name, sizeof plinth_name, "st%03d_g2", STAGE_PLAZA_ID);
    return {mesh_model(ground, standing_ground(nullptr), STAGE_PLAZA_GROUND_Y - 1.0f),
            mesh_model(walk, causeway(nullptr), STAGE_PLAZA_COURT_Y),
            gma_sky_ball(sky, STAGE_PLAZA_SKY_RADIUS, PLAZA_SKY_TOP, PLAZA_SKY_HORIZON),
            mesh_model(plinth_name, plinth(nullptr), STAGE_PLAZA_COURT_Y, STAGE_PLAZA_PLINTH_TOP_Y)};
}
