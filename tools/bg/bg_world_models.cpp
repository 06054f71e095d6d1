// Our own scenery for the worlds whose motion lives in the effect pool.
#include "bg/bg_world_models.h"
#include "bg/bg_theme_models.h"
#include "gma/gma_ball_models.h"
#include "gma/gma_shapes.h"

#include <cmath>

namespace {

constexpr f32 WORLD_PI = 3.14159265358979f;
constexpr u32 POS_CLR = 0xa00;
constexpr u32 WORLD_POS_CLR_TEX = 0x2a00;
constexpr u32 LIT_BOTH_CLR = 0x01 | 0x02 | 0x08; // pre-lit, both sides, vertex colour
constexpr u32 WORLD_VIEWS = 0x1f;

u32 mix(u32 x) {
    x ^= x >> 16;
    x *= 0x7feb352du;
    x ^= x >> 15;
    x *= 0x846ca68bu;
    return x ^ (x >> 16);
}

// A value in 0..1 from a seed and a quantised direction, the same for every
// strip that shares the vertex.
f32 bump(u32 seed, const std::array<f32, 3>& p, f32 radius) {
    u32 h = seed * 2654435761u;
    for (f32 c : p)
        h = mix(h ^ u32(s32(std::lround(c / radius * 64.0f))));
    return f32(h & 0xffff) / 65535.0f;
}

// The mesh of a shape's strips, under the picture when it has one.
gma_mesh world_mesh(std::vector<std::vector<gma_vertex>> strips, u16 picture, f32 tile) {
    const bool textured = picture != BG_TEX_NONE;
    if (textured) bg_planar_uv(strips, tile);
    const u32 attr = textured ? WORLD_POS_CLR_TEX : POS_CLR;
    return gma_mesh{.flags = LIT_BOTH_CLR, .layer_count = u8(textured ? 1 : 0), .texture_index = 0,
                    .attr_mask = attr, .list0 = gma_display_list(attr, strips)};
}

gma_model from_strips(const std::string& name, f32 radius,
                      const std::vector<std::vector<gma_vertex>>& strips, bool translucent,
                      u16 picture = BG_TEX_NONE, f32 tile = 0.0f) {
    gma_model m{.name = name, .radius = radius};
    m.box = {-radius, -radius, -radius, 0, radius, radius, radius, 0};
    const gma_mesh mesh = world_mesh(strips, picture, tile);
    if (picture != BG_TEX_NONE) m.textures = {gma_texture{.flags = 0, .tpl_index = picture}};
    if (translucent)
        m.layer2 = {mesh};
    else
        m.layer1 = {mesh};
    return m;
}

// A sphere whose vertices take their colour from their height.
gma_model banded_sphere(const std::string& name, f32 radius,
                        std::array<u8, 3> (*colour)(f32 height), u16 picture = BG_TEX_NONE) {
    auto strips = gma_sphere_strips(radius, 12, 16);
    for (auto& s : strips)
        for (gma_vertex& v : s) {
            const std::array<u8, 3> c = colour(v.position[1] / radius);
            v.colour = {c[0], c[1], c[2], 255};
        }
    return from_strips(name, radius, strips, false, picture, radius / 2.0f);
}

// An annulus in the x-z plane.
std::vector<gma_vertex> ring_xz(f32 inner, f32 outer, std::array<u8, 4> in, std::array<u8, 4> out) {
    std::vector<gma_vertex> strip;
    for (int i = 0; i <= 48; ++i) {
        const f32 a = 2.0f * WORLD_PI * f32(i) / 48.0f;
        for (int k = 0; k < 2; ++k) {
            gma_vertex v;
            const f32 r = k ? inner : outer;
            v.position = {r * std::cos(a), 0.0f, r * std::sin(a)};
            v.colour = k ? in : out;
            strip.push_back(v);
        }
    }
    return strip;
}

// Small squares scattered over a plane (x-z), each a speck of light.
gma_model star_plane(const std::string& name, f32 half, u32 count, u32 seed) {
    std::vector<std::vector<gma_vertex>> strips;
    for (u32 i = 0; i < count; ++i) {
        const f32 x = (f32(mix(seed * 977 + i) & 0xffff) / 65535.0f - 0.5f) * 2.0f * half;
        const f32 z = (f32(mix(seed * 131 + i * 7 + 3) & 0xffff) / 65535.0f - 0.5f) * 2.0f * half;
        const f32 d = 1.5f + f32(mix(i + seed) & 3);
        const u8 b = u8(180 + (mix(i * 3 + seed) & 63));
        std::vector<gma_vertex> sq(4);
        for (u32 k = 0; k < 4; ++k) {
            sq[k].position = {x + (k & 2 ? d : -d), 0.0f, z + (k & 1 ? d : -d)};
            sq[k].colour = {b, b, 255, 255};
        }
        strips.push_back(sq);
    }
    return from_strips(name, half * 1.415f, strips, true);
}

std::array<u8, 3> planet_band(f32 h) {
    const f32 t = 0.5f + 0.5f * std::sin(h * 9.0f);
    return {u8(170 + 60 * t), u8(130 + 50 * t), u8(80 + 30 * t)};
}
std::array<u8, 3> core_glow(f32 h) {
    const f32 t = 0.5f + 0.5f * h;
    return {u8(255), u8(200 + 40 * t), u8(120 + 100 * t)};
}
std::array<u8, 3> island_green(f32 h) {
    return h > 0.2f ? std::array<u8, 3>{70, 170, 60} : std::array<u8, 3>{150, 120, 80};
}
std::array<u8, 3> sky_blue(f32 h) {
    const f32 t = 0.5f + 0.5f * h;
    return {u8(40 + 60 * t), u8(60 + 90 * t), u8(140 + 100 * t)};
}

gma_model planet(const std::string& name, f32 radius) {
    gma_model m = banded_sphere(name, radius, planet_band, BG_TEX_CLOUDS);
    m.layer1.push_back(world_mesh({ring_xz(radius * 1.3f, radius * 2.1f, {200, 190, 160, 255}, {120, 110, 100, 255})},
                                  BG_TEX_CLOUDS, radius / 2.0f));
    m.radius = radius * 2.1f;
    m.box = {-m.radius, -radius, -m.radius, 0, m.radius, radius, m.radius, 0};
    return m;
}

// A tiny model whose bounding-sphere centre is a star point's place.
gma_model star_point(const std::string& name, std::array<f32, 3> at) {
    gma_model m = gma_square_model(name, 0.5f, {255, 255, 255}, 255, false);
    m.centre = at;
    return m;
}

stage_object_desc world_object(const std::string& name, stage_v3 pos, stage_v3 scale = {1, 1, 1}) {
    stage_object_desc o;
    o.flags = WORLD_VIEWS;
    o.name = name;
    o.pos = pos;
    o.scale = scale;
    return o;
}

std::vector<gma_model> spa_models() {
    std::vector<gma_model> m;
    const char* letters = "ABCD";
    for (u32 i = 0; i < 4; ++i)
        m.push_back(bg_shape_rock(std::string("SPA_INSEKI_") + letters[i], 4.0f, i + 1, BG_TEX_CLOUDS, 3.0f));
    m.push_back(planet("SPA_DOSEI", 120.0f));
    m.push_back(banded_sphere("SPA_YOUSAI_CORE", 0.6f, core_glow, BG_TEX_LATTICE));
    return m;
}

std::vector<gma_model> mst_models() {
    std::vector<gma_model> m;
    gma_model cloud = bg_shape_disc_xz("MST_STG_CLOUD_A", 400.0f, {250, 250, 255, 255}, false, BG_TEX_CLOUDS, 60.0f);
    m.push_back(cloud);
    cloud.name = "MST_BOTTOMCLOUD_A";
    m.push_back(cloud);
    for (u32 i = 0; i < 3; ++i)
        m.push_back(bg_shape_puff("MST_MINI_CLOUD_" + std::string(1, char('A' + i)), 16.0f + 4.0f * f32(i),
                                  {255, 255, 255, 255}, BG_TEX_CLOUDS, 16.0f));
    m.push_back(bg_shape_puff("MST_SPRA_CLOUD_A", 40.0f, {235, 240, 255, 255}, BG_TEX_CLOUDS, 30.0f));
    // The water under the islands carries normals, so that the vector unit
    // has a program for the cloud layer its draw lays over it from the
    // same coordinates.
    m.push_back(
        bg_shape_textured_disc_xz("MST_YOUSAI_WATER_C", 60.0f, {40, 100, 170, 255}, false, BG_TEX_RIPPLES, 20.0f));
    m.push_back(bg_shape_disc_xz("MST_YOUSAI_WATER_SPEC", 4.0f, {200, 230, 255, 255}, false, BG_TEX_CLOUDS, 4.0f));
    m.push_back(banded_sphere("MST_CLOUD_GEN_A", 8.0f, core_glow, BG_TEX_LATTICE));
    m.push_back(banded_sphere("MST_PARADISE_A", 30.0f, island_green, BG_TEX_CLOUDS));
    return m;
}

std::vector<gma_model> bns_models() {
    std::vector<gma_model> m;
    m.push_back(gma_make_ring("BNS_SHOTSTAR", 0.0f, 5.0f, {255, 240, 120, 255}));
    m.push_back(bg_shape_puff("STARLIGHT_A", 2.5f, {255, 255, 220, 255}, BG_TEX_CLOUDS, 2.5f));
    // Forty star points over a dome of radius 400 around the main object.
    for (u32 i = 0; i < 40; ++i) {
        const f32 yaw = 2.0f * WORLD_PI * f32(i) / 40.0f + 0.37f * f32(i % 3);
        const f32 lift = 0.15f + 0.8f * f32(mix(i + 40) & 0xff) / 255.0f;
        const f32 c = std::cos(lift), s = std::sin(lift);
        m.push_back(star_point("STARPOINT" + std::to_string(i), {400.0f * c * std::sin(yaw), 400.0f * s,
                                                                -400.0f * c * std::cos(yaw)}));
    }
    // The main object only carries the stars' frame: a speck.
    m.push_back(gma_square_model("BNS_MAIN", 0.01f, {40, 40, 80}, 255, false));
    return m;
}

std::vector<gma_model> bns2_models() {
    std::vector<gma_model> m;
    m.push_back(bg_textured_ball("BNS2_SKYBALL_OUT", 900.0f, {250, 250, 255}, {90, 110, 170}, BG_TEX_CLOUDS));
    gma_model glass = gma_sphere_model("BNS_GLASS", 150.0f, 60, 1, true, {200, 210, 255}, false);
    m.push_back(glass);
    m.push_back(banded_sphere("BNS_SKY", 600.0f, sky_blue, BG_TEX_CLOUDS));
    m.push_back(bg_shape_puff("BNS_STAR_LIGHT", 6.0f, {255, 250, 200, 255}, BG_TEX_CLOUDS, 6.0f));
    for (u32 i = 0; i < 3; ++i)
        m.push_back(bg_shape_puff("BNS_SKY_KUMO_" + std::string(1, char('A' + i)), 40.0f, {245, 245, 255, 255},
                                  BG_TEX_CLOUDS, 30.0f));
    return m;
}

std::array<u8, 3> ending_dome(f32 h) {
    const f32 t = 0.5f + 0.5f * h;
    return {u8(235), u8(170 + 60 * t), u8(60 + 40 * t)};
}

// The ending's centrepiece: a slender banded column rising from the paving
// (at y -0.4) and crowned with a ball. The closing poses stand within a
// stride of the middle and the last shots film them from close by, so the
// piece keeps to a narrow post that never hides the cast.
constexpr f32 CENTRE_FLOOR_Y = -0.4f;
constexpr f32 CENTRE_POST_RADIUS = 0.12f;
constexpr f32 CENTRE_POST_TOP = 1.5f;
constexpr f32 CENTRE_CROWN_RADIUS = 0.25f;

gma_model ending_centrepiece() {
    std::vector<std::vector<gma_vertex>> strips;
    std::vector<gma_vertex> post;
    const f32 span = CENTRE_POST_TOP - CENTRE_FLOOR_Y;
    for (u32 i = 0; i <= 16; ++i) {
        const f32 a = 2.0f * WORLD_PI * f32(i) / 16.0f;
        for (f32 y : {CENTRE_POST_TOP, CENTRE_FLOOR_Y}) {
            gma_vertex v;
            v.position = {CENTRE_POST_RADIUS * std::cos(a), y, CENTRE_POST_RADIUS * std::sin(a)};
            const std::array<u8, 3> c = ending_dome(2.0f * (y - CENTRE_FLOOR_Y) / span - 1.0f);
            v.colour = {c[0], c[1], c[2], 255};
            post.push_back(v);
        }
    }
    strips.push_back(std::move(post));
    for (std::vector<gma_vertex>& s : gma_sphere_strips(CENTRE_CROWN_RADIUS, 8, 12)) {
        for (gma_vertex& v : s) {
            const std::array<u8, 3> c = ending_dome(v.position[1] / CENTRE_CROWN_RADIUS);
            v.colour = {c[0], c[1], c[2], 255};
            v.position[1] += CENTRE_POST_TOP + CENTRE_CROWN_RADIUS;
        }
        strips.push_back(std::move(s));
    }
    return from_strips("END_CENTRE_POST", CENTRE_POST_TOP + 2.0f * CENTRE_CROWN_RADIUS, strips, false,
                       BG_TEX_LATTICE, 0.5f);
}

// The ending reads its models by index: 1 and 3 the held items, 4 the
// prop's body and 7 its base, 5 and 6 the flakes, hoppers and plaza
// pieces, 8 the post at the plaza's middle. 0 and 2 are the world's own,
// found by name.
std::vector<gma_model> ending_models() {
    return {bg_shape_disc_xz("END_YOUSAI_WATER_C", 60.0f, {30, 80, 165, 255}, false, BG_TEX_RIPPLES, 20.0f),
            bg_shape_puff("END_HELD_STAR", 0.12f, {255, 220, 80, 255}, BG_TEX_CLOUDS, 0.12f),
            banded_sphere("END_PARADISE_A", 30.0f, island_green, BG_TEX_CLOUDS),
            bg_shape_rock("END_HELD_STONE", 0.1f, 7, BG_TEX_CLOUDS, 0.1f),
            bg_shape_column("END_PROP_BODY", 0.35f, 0.9f, {90, 200, 220, 255}, false),
            bg_shape_puff("END_PIECE_PETAL", 0.25f, {255, 160, 190, 255}, BG_TEX_CLOUDS, 0.25f),
            bg_shape_rock("END_PIECE_STONE", 0.22f, 11, BG_TEX_CLOUDS, 0.2f),
            bg_shape_disc_xz("END_PROP_BASE", 0.8f, {120, 120, 130, 255}, false, BG_TEX_LATTICE, 0.8f),
            ending_centrepiece()};
}

} // namespace

gma_model bg_shape_rock(const std::string& name, f32 radius, u32 seed, u16 picture, f32 tile) {
    auto strips = gma_sphere_strips(radius, 5, 7);
    for (auto& s : strips)
        for (gma_vertex& v : s) {
            const f32 b = bump(seed, v.position, radius);
            const f32 k = 0.7f + 0.5f * b;
            const u8 g = u8(90 + 70 * b);
            v.colour = {u8(g + 20), g, u8(g - 25), 255};
            for (f32& c : v.position)
                c *= k;
        }
    return from_strips(name, radius * 1.2f, strips, false, picture, tile);
}

gma_model bg_shape_disc_xz(const std::string& name, f32 radius, std::array<u8, 4> colour, bool translucent,
                           u16 picture, f32 tile) {
    std::array<u8, 4> rim = colour;
    for (int k = 0; k < 3; ++k)
        rim[k] = u8(colour[k] * 3 / 4);
    gma_model m = from_strips(name, radius, {ring_xz(0.0f, radius, colour, rim)}, translucent, picture, tile);
    m.box = {-radius, -0.01f, -radius, 0, radius, 0.01f, radius, 0};
    return m;
}

gma_model bg_shape_puff(const std::string& name, f32 radius, std::array<u8, 4> colour, u16 picture, f32 tile) {
    std::vector<gma_vertex> strip;
    for (int i = 0; i <= 24; ++i) {
        const f32 a = 2.0f * WORLD_PI * f32(i) / 24.0f;
        // A lumpy rim, so that a turning puff is seen to roll.
        const f32 r = radius * (i % 6 < 3 ? 1.0f : 0.8f);
        gma_vertex rim, mid;
        rim.position = {r * std::cos(a), r * std::sin(a), 0.0f};
        rim.colour = {u8(colour[0] * 4 / 5), u8(colour[1] * 4 / 5), u8(colour[2] * 4 / 5), colour[3]};
        mid.position = {0.0f, 0.0f, 0.0f};
        mid.colour = colour;
        strip.push_back(rim);
        strip.push_back(mid);
    }
    gma_model m = from_strips(name, radius, {strip}, true, picture, tile);
    m.box = {-radius, -radius, -0.01f, 0, radius, radius, 0.01f, 0};
    return m;
}

namespace {

// The colony: a glowing hub, a dome over it and a ring round it, and its
// star clouds. The colony's other models are asked for by name and never
// drawn: small plain stand-ins.
std::vector<gma_model> spa2_models() {
    std::vector<gma_model> m = {star_plane("SPA_CLOUD_STAR_A", 300.0f, 120, 1),
                                star_plane("SPA_CLOUD_STAR_B", 300.0f, 120, 2),
                                banded_sphere("SPA_CORO_CENTRE_A", 10.0f, core_glow, BG_TEX_LATTICE),
                                banded_sphere("SPA_CORO_DOME_A", 16.0f, sky_blue),
                                bg_shape_ring_xz("SPA_CORO_RING_A", 26.0f, 32.0f, {230, 200, 90, 255}, false)};
    for (const char* name : {"SPA_CORO_SHADOW_A", "SPA_CORO_SHADOW_BOX_vtx", "SPA_CORO_DOME_SPEC_A", "SPA_CORO_DOME_SPEC_B",
                             "SPA_CORO_DOME_SPEC_C", "SPA_CORO_DOME_BOX", "SPA_CORO_DOME_BOX_B", "SPA_CORO_DOME_BOX_C"})
        m.push_back(bg_shape_disc_xz(name, 2.0f, {90, 90, 110, 255}, false));
    return m;
}

// The sun world's sandy ground far under the floor and two layers of cloud
// over it, their pictures through the texture matrix: the world drifts them.
std::vector<gma_model> sun_models() {
    return {bg_shape_textured_quad("SUN_GROUND", {{{-280, 0, -280}, {280, 0, -280}, {-280, 0, 280}, {280, 0, 280}}},
                                   {235, 185, 95, 255}, false, BG_TEX_CLOUDS, 6.0f),
            bg_shape_textured_quad("SUN_CLOUD_A", {{{-260, 0, -260}, {260, 0, -260}, {-260, 0, 260}, {260, 0, 260}}},
                                   {255, 255, 255, 200}, true, BG_TEX_PUFFS, 5.0f),
            bg_shape_textured_quad("SUN_CLOUD_B", {{{-260, 0, -260}, {260, 0, -260}, {-260, 0, 260}, {260, 0, 260}}},
                                   {255, 250, 230, 160}, true, BG_TEX_PUFFS, 3.0f)};
}

} // namespace

std::vector<gma_model> bg_world_models(const std::string& stem) {
    if (stem == "bg_spa") return spa_models();
    if (stem == "bg_spa2") return spa2_models();
    if (stem == "bg_sun") return sun_models();
    if (stem == "bg_mst") return mst_models();
    if (stem == "bg_bns") return bns_models();
    if (stem == "bg_bns2") return bns2_models();
    if (stem == "bg_ending") return ending_models();
    return {};
}

bool bg_world_keeps_backdrop(s32 type) {
    // The jungle's clouds, the two seas and the water worlds' surfaces reach
    // far beyond the ball too.
    return !(type == 3 || type == 6 || type == 10 || type == 15 || type == 16 || type == 22 || type == 26 || type == 2 ||
             type == 11 || type == 29 || type == 40 || type == 18 || type == 39);
}

stage_object_desc bg_ending_water_object() {
    return world_object("END_PARADISE_A", {0, 0, -200});
}

void bg_sun_objects(StageBuilder& s) {
    // Inside the sky ball: the ground well under the floor, the clouds high
    // over it.
    s.bg_objects.push_back(world_object("SUN_GROUND", {0, -70, 0}));
    s.bg_objects.push_back(world_object("SUN_CLOUD_A", {0, 45, 0}));
    s.bg_objects.push_back(world_object("SUN_CLOUD_B", {0, 60, 0}));
}

void bg_world_objects(s32 type, StageBuilder& s) {
    auto& bg = s.bg_objects;
    if (!bg_world_keeps_backdrop(type)) {
        std::erase_if(bg, [](const stage_object_desc& o) { return o.name.ends_with("_BACKDROP"); });
    }
    switch (type) {
    case 6:
        bg.push_back(world_object("SPA_YOUSAI_CORE", {0, 0, 0}));
        bg.push_back(world_object("SPA_DOSEI", {-700, 150, -1100}));
        break;
    case 22:
        bg.push_back(world_object("SPA_CLOUD_STAR_A", {0, -60, -300}));
        bg.push_back(world_object("SPA_CLOUD_STAR_B", {150, 80, -450}));
        // The colony ahead of the floor, a little under it.
        bg.push_back(world_object("SPA_CORO_CENTRE_A", {-40, -20, -160}));
        bg.push_back(world_object("SPA_CORO_DOME_A", {-40, -8, -160}));
        bg.push_back(world_object("SPA_CORO_RING_A", {-40, -20, -160}));
        break;

    case 15: {
        bg.push_back(world_object("MST_BOTTOMCLOUD_A", {0, -80, 0}));
        bg.push_back(world_object("MST_CLOUD_GEN_A", {-70, -20, -140}, {0.6f, 0.6f, 0.6f}));
        bg.push_back(world_object("MST_CLOUD_GEN_A", {80, -25, -170}, {0.6f, 0.6f, 0.6f}));
        bg.push_back(world_object("MST_PARADISE_A", {0, 10, -260}));
        break;
    }
    case 10: {
        bg.push_back(world_object("BNS_MAIN", {0, 0, 0}));
        break;
    }
    case 26: {
        bg.push_back(world_object("BNS_GLASS", {0, 0, 0}));
        stage_object_desc sky = world_object("BNS_SKY", {0, 0, 0});
        sky.loop_start = 0;
        sky.loop_end = 40;
        sky.anim[5] = {{0, 0}, {40, 360}}; // rotation z, degrees
        bg.push_back(sky);
        for (s32 i = 0; i < 4; ++i)
            bg.push_back(world_object("BNS_STAR_LIGHT", {-60.0f + 40.0f * f32(i), 12, -120}));
        for (s32 i = 0; i < 3; ++i)
            bg.push_back(world_object("BNS_SKY_KUMO_" + std::string(1, char('A' + i)), {-200.0f + 200.0f * f32(i), 60, -400}));
        break;
    }
    case 16:
        bg.push_back(bg_ending_water_object());
        break;
    default: break;
    }
}
