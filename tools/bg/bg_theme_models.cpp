// Our own scenery for the jungle, gear, sea, park, sand and target-sea
// worlds.
#include "bg/bg_theme_models.h"
#include "bg/bg_textures.h"
#include "bg/bg_world_models.h"
#include "gma/gma_ball_models.h"
#include "gma/gma_shapes.h"

#include <cmath>
#include <cstdio>

namespace {

constexpr f32 THEME_PI = 3.14159265358979f;
constexpr u32 THEME_POS_CLR = 0xa00;
constexpr u32 THEME_POS_CLR_TEX = 0x2a00;
// Normals make the vertex unit generate the coordinates through the
// texture matrix (pre-lit meshes ignore them for their colour).
constexpr u32 THEME_POS_NRM_TEX = 0x2600;
constexpr u32 THEME_TEX_THROUGH_MODEL_MATRIX = 0x20000;
constexpr u32 THEME_LIT_BOTH = 0x01 | 0x02 | 0x08; // pre-lit, both sides, vertex colour
constexpr u32 THEME_VIEWS = 0x1f;

gma_model theme_model(const std::string& name, std::vector<std::vector<gma_vertex>> strips, bool translucent,
                      u16 picture = BG_TEX_NONE, f32 tile = 0.0f) {
    f32 lo[3] = {1e30f, 1e30f, 1e30f}, hi[3] = {-1e30f, -1e30f, -1e30f};
    for (const auto& s : strips)
        for (const gma_vertex& v : s)
            for (s32 k = 0; k < 3; ++k) {
                lo[k] = std::fmin(lo[k], v.position[k]);
                hi[k] = std::fmax(hi[k], v.position[k]);
            }
    gma_model m{.name = name};
    f32 r2 = 0.0f;
    for (s32 k = 0; k < 3; ++k) {
        m.centre[k] = 0.5f * (lo[k] + hi[k]);
        r2 += 0.25f * (hi[k] - lo[k]) * (hi[k] - lo[k]);
    }
    m.radius = std::fmax(std::sqrt(r2), 0.01f);
    m.box = {lo[0], lo[1], lo[2], 0, hi[0], hi[1], hi[2], 0};
    const bool textured = picture != BG_TEX_NONE;
    if (textured) {
        bg_planar_uv(strips, tile);
        m.textures = {gma_texture{.flags = 0, .tpl_index = picture}};
    }
    const u32 attr = textured ? THEME_POS_CLR_TEX : THEME_POS_CLR;
    gma_mesh mesh{.flags = THEME_LIT_BOTH, .layer_count = u8(textured ? 1 : 0), .texture_index = 0,
                  .attr_mask = attr, .list0 = gma_display_list(attr, strips)};
    if (translucent)
        m.layer2 = {mesh};
    else
        m.layer1 = {mesh};
    return m;
}

// Meshes in one colour of their own (no vertex colours), so that the
// library's material colour tints them: lamps dimmed along a row, sheets
// fading over their lives.
struct theme_part {
    std::vector<std::vector<gma_vertex>> strips;
    std::array<u8, 4> colour;
};
constexpr u32 THEME_POS = 0x200;
constexpr u32 THEME_TINTABLE = 0x01 | 0x02 | 0x08 | 0x80; // pre-lit, both sides, own colour, untextured

gma_model theme_tinted(const std::string& name, std::vector<theme_part> parts, bool translucent,
                       u16 picture = BG_TEX_NONE, f32 tile = 0.0f) {
    std::vector<std::vector<gma_vertex>> all;
    for (const theme_part& p : parts)
        all.insert(all.end(), p.strips.begin(), p.strips.end());
    gma_model m = theme_model(name, all, translucent);
    const bool textured = picture != BG_TEX_NONE;
    if (textured) {
        m.textures = {gma_texture{.flags = 0, .tpl_index = picture}};
        bg_planar_uv(all, tile);
        size_t at = 0;
        for (theme_part& p : parts)
            for (auto& strip : p.strips) {
                strip = all[at++];
                for (gma_vertex& v : strip)
                    v.normal = {0, 1, 0};
            }
    }
    std::vector<gma_mesh> meshes;
    for (const theme_part& p : parts) {
        const u32 attr = textured ? THEME_POS_NRM_TEX : THEME_POS;
        gma_mesh mesh{.flags = textured ? THEME_LIT_BOTH : THEME_TINTABLE, .layer_count = u8(textured ? 1 : 0),
                      .texture_index = 0, .attr_mask = attr, .list0 = gma_display_list(attr, p.strips)};
        mesh.colour = {p.colour[0], p.colour[1], p.colour[2]};
        mesh.alpha = p.colour[3];
        meshes.push_back(mesh);
    }
    if (translucent)
        m.layer2 = meshes;
    else
        m.layer1 = meshes;
    return m;
}

gma_vertex vtx(f32 x, f32 y, f32 z, std::array<u8, 4> c) {
    gma_vertex v;
    v.position = {x, y, z};
    v.colour = c;
    return v;
}

std::array<u8, 4> lighter(std::array<u8, 4> c) {
    return {u8(c[0] / 2 + 128), u8(c[1] / 2 + 128), u8(c[2] / 2 + 128), c[3]};
}

stage_object_desc theme_object(const std::string& name, stage_v3 pos, stage_v3 scale = {1, 1, 1}) {
    stage_object_desc o;
    o.flags = THEME_VIEWS;
    o.name = name;
    o.pos = pos;
    o.scale = scale;
    return o;
}

// A turn about an axis (3 x, 4 y, 5 z) every period seconds.
stage_object_desc turning(stage_object_desc o, s32 axis, f32 period, f32 degrees = 360.0f) {
    o.loop_start = 0;
    o.loop_end = period;
    o.anim[size_t(axis)] = {{0, 0}, {period, degrees}};
    return o;
}

gma_model island(const std::string& name, f32 x, f32 z, f32 half, f32 height, std::array<u8, 4> c,
                 f32 foot = -13.0f) {
    // A steep hill of vertices at its world place: drawn without placement.
    std::vector<gma_vertex> strip;
    for (s32 i = 0; i <= 16; ++i) {
        const f32 a = 2.0f * THEME_PI * f32(i) / 16.0f;
        strip.push_back(vtx(x + half * std::cos(a), foot, z + half * std::sin(a), c));
        strip.push_back(vtx(x, height, z, lighter(c)));
    }
    return theme_model(name, {strip}, false, BG_TEX_CLOUDS, 2.0f * half / 3.0f);
}

std::vector<gma_model> jun_models() {
    return {bg_shape_textured_quad("JUN_FIG_CLOUD_A",
                                   {{{-300, 0, -300}, {300, 0, -300}, {-300, 0, 300}, {300, 0, 300}}},
                                   {150, 170, 205, 220}, true, BG_TEX_PUFFS, 3.0f),
            bg_shape_textured_quad("JUN_FIG_CLOUD_B",
                                   {{{-300, 0, -300}, {300, 0, -300}, {-300, 0, 300}, {300, 0, 300}}},
                                   {185, 195, 220, 170}, true, BG_TEX_PUFFS, 2.0f)};
}

std::vector<gma_model> jun2_models() {
    return {bg_shape_textured_quad("JUN_WATER0_A", {{{-40, 0, -8}, {40, 0, -8}, {-40, 0, 8}, {40, 0, 8}}},
                                   {60, 150, 210, 170}, true, BG_TEX_RIPPLES, 4.0f),
            bg_shape_pictured_quad("JUN_SPLA_EDGE_A", {{{-40, 0, 0}, {40, 0, 0}, {-40, 3, 0}, {40, 3, 0}}},
                                   {230, 240, 250, 255}, BG_TEX_CLOUDS, 6.0f)};
}

std::vector<gma_model> gea2_models() {
    std::vector<gma_model> m;
    m.push_back(bg_shape_gear("GEAR_WHEEL_A", 6.0f, 12, {200, 170, 70}, BG_TEX_LATTICE));
    m.push_back(bg_shape_gear("GEAR_WHEEL_B", 4.0f, 8, {170, 175, 185}, BG_TEX_LATTICE));
    m.push_back(bg_shape_textured_quad("GEAR_RIVER", {{{-30, 0, -4}, {30, 0, -4}, {-30, 0, 4}, {30, 0, 4}}},
                                       {70, 110, 170, 255}, false, BG_TEX_RIPPLES, 6.0f));
    m.push_back(bg_shape_pictured_quad("GEAR_RIVER_MASK",
                                       {{{-30, 0.05f, -5}, {30, 0.05f, -5}, {-30, 0.05f, -4}, {30, 0.05f, -4}}},
                                       {50, 40, 30, 255}, BG_TEX_LATTICE, 1.0f));
    return m;
}

std::array<std::array<f32, 3>, 4> small_quad() {
    return {{{-2, 0, -2}, {2, 0, -2}, {-2, 0, 2}, {2, 0, 2}}};
}

std::vector<gma_model> pil_models() {
    // Ripples every 40 units over clear water: the reef shows through.
    return {bg_shape_textured_quad("PIL_SEA_A", {{{-400, 0, -400}, {400, 0, -400}, {-400, 0, 400}, {400, 0, 400}}},
                                   {20, 100, 235, 150}, true, BG_TEX_RIPPLES, 20.0f),
            // The deep sea's floor, far under the surface.
            bg_shape_pictured_quad("PIL_BOTTOM_A", {{{-400, 0, -400}, {400, 0, -400}, {-400, 0, 400}, {400, 0, 400}}},
                                   {0, 30, 110, 255}, BG_TEX_CLOUDS, 40.0f),
            // The coral a little under the sea's surface (the sea lies at
            // y -12 on the floors), left of the floor.
            island("PIL_SANGOSYO_A", -40.0f, -60.0f, 14.0f, -14.0f, {240, 110, 120, 255}, -20.0f),
            island("PIL_ISLAND_A", -60.0f, -140.0f, 20.0f, 18.0f, {70, 160, 60, 255}),
            island("PIL_ISLAND_B", 50.0f, -170.0f, 16.0f, 14.0f, {90, 170, 70, 255}),
            island("PIL_ISLAND_C", 10.0f, -230.0f, 24.0f, 24.0f, {60, 140, 60, 255}),
            // The sea's pictures and masks the world asks for by name and
            // keeps, though it draws none of them: small stand-ins under
            // the ripples.
            bg_shape_textured_quad("PIL_WATER_SPEC", small_quad(), {200, 230, 255, 255}, false, BG_TEX_RIPPLES, 1.0f),
            bg_shape_textured_quad("PIL_IND_MAP_A", small_quad(), {128, 128, 128, 255}, false, BG_TEX_RIPPLES, 1.0f),
            bg_shape_quad("PIL_SEA_MASK", small_quad(), {0, 60, 160, 255}, false),
            bg_shape_quad("PIL_VTX_SEA_BALL_A", small_quad(), {0, 80, 200, 255}, false),
            bg_shape_textured_quad("PIL_IND_MAP_B", small_quad(), {128, 128, 128, 255}, false, BG_TEX_RIPPLES, 1.0f),
            bg_shape_textured_quad("PIL_IND_MAP_C", small_quad(), {128, 128, 128, 255}, false, BG_TEX_RIPPLES, 1.0f),
            bg_shape_textured_quad("PIL_HAMON_A", small_quad(), {220, 240, 255, 160}, true, BG_TEX_RIPPLES, 1.0f)};
}

std::vector<gma_model> par2_models() {
    std::vector<gma_model> m;
    const std::array<u8, 4> colours[3] = {{230, 60, 50, 255}, {240, 200, 60, 255}, {60, 110, 230, 255}};
    for (s32 i = 0; i < 3; ++i) {
        // A little plane: a fuselage strip and a wing across it.
        const std::array<u8, 4> c = colours[i];
        std::vector<gma_vertex> body = {vtx(-0.5f, 0, -3, c), vtx(0.5f, 0, -3, c), vtx(-0.5f, 0, 3, c),
                                        vtx(0.5f, 0, 3, c)};
        std::vector<gma_vertex> wing = {vtx(-5, 0.1f, -0.8f, lighter(c)), vtx(5, 0.1f, -0.8f, lighter(c)),
                                        vtx(-5, 0.1f, 0.8f, lighter(c)), vtx(5, 0.1f, 0.8f, lighter(c))};
        m.push_back(theme_model("PAR_PLANE_" + std::string(1, char('A' + i)), {body, wing}, false, BG_TEX_LATTICE, 1.0f));
    }
    return m;
}

// A four-sided pyramid on the ground, in sand under soft shadows.
gma_model snd_pyramid(const std::string& name, f32 half, f32 height) {
    const std::array<u8, 4> lit = {225, 195, 130, 255}, shade = {170, 140, 90, 255};
    std::vector<std::vector<gma_vertex>> faces;
    const f32 cx[5] = {-half, half, half, -half, -half}, cz[5] = {half, half, -half, -half, half};
    for (s32 i = 0; i < 4; ++i) {
        const std::array<u8, 4> c = i % 2 ? shade : lit;
        faces.push_back({vtx(cx[i], 0, cz[i], c), vtx(cx[i + 1], 0, cz[i + 1], c), vtx(0, height, 0, c)});
    }
    return theme_model(name, faces, false, BG_TEX_CLOUDS, half / 2.0f);
}

std::vector<gma_model> snd_models() {
    const std::array<u8, 4> sheet = {170, 220, 255, 255};
    const std::array<u8, 4> column = {200, 235, 255, 150};
    // The water under the ripples, which brighten it up to twice.
    return {bg_shape_ring_xz("SND_FUNSUI_DOWN_YOKO", 6.0f, 10.0f, sheet, true, BG_TEX_RIPPLES, 5.0f),
            bg_shape_ring_xz("SND_FUNSUI_UP_YOKO", 2.0f, 5.0f, sheet, true, BG_TEX_RIPPLES, 5.0f),
            bg_shape_column("SND_FUNSUI_UP_TATE", 1.2f, 12.0f, column, true, BG_TEX_RIPPLES, 3.0f),
            bg_shape_column("SND_FUNSUI_DOWN_TATE", 3.0f, 6.0f, column, true, BG_TEX_RIPPLES, 3.0f),
            bg_shape_disc_xz("SND_FUNSUI_WATER_A_URA", 10.0f, {40, 95, 150, 255}, false, BG_TEX_RIPPLES, 5.0f),
            bg_shape_disc_xz("SND_FUNSUI_WATER_B", 7.0f, {55, 115, 160, 255}, false, BG_TEX_RIPPLES, 4.0f),
            bg_shape_disc_xz("SND_FUNSUI_WATER_B_URA", 6.0f, {48, 100, 150, 255}, false, BG_TEX_RIPPLES, 4.0f),
            bg_shape_disc_xz("SND_FUNSUI_WATER_A", 12.0f, {190, 170, 120, 255}, false, BG_TEX_LATTICE, 4.0f),
            // A ring of cloud round the pyramid's top; the theme drifts its
            // puffs round it.
            bg_shape_textured_band("SND_PIRAM_CLOUD_A", 50.0f, 14.0f, {250, 240, 220, 255}, BG_TEX_PUFFS, 6.0f),
            snd_pyramid("SND_PIRAM_A", 40.0f, 50.0f)};
}

// The scaffold bars of the target sea's foreground list.
constexpr const char* TAR_BARS[] = {"TAR_TEKKOTU01_L", "TAR_TEKKOTU01_R", "TAR_TEKKOTU01_B",
                                    "TAR_TEKKOTU02_L", "TAR_TEKKOTU02_R", "TAR_TEKKOTU02_B",
                                    "TAR_TEKKOTU03_L", "TAR_TEKKOTU03_R", "TAR_TEKKOTU03_F"};

std::vector<gma_model> tar2_models() {
    std::vector<gma_model> m;
    m.push_back(bg_shape_textured_quad("TAR_SEA_A", {{{-500, 0, -500}, {500, 0, -500}, {-500, 0, 500}, {500, 0, 500}}},
                                       {30, 90, 190, 255}, false, BG_TEX_RIPPLES, 25.0f));
    m.push_back(bg_shape_pictured_quad("TAR_RAMP", {{{-3, 0, -20}, {3, 0, -20}, {-3, 6, 20}, {3, 6, 20}}},
                                       {210, 210, 200, 255}, BG_TEX_LATTICE, 6.0f));
    for (const char* bar : TAR_BARS)
        m.push_back(bg_shape_pictured_quad(bar, {{{-0.4f, 0, 0}, {0.4f, 0, 0}, {-0.4f, 30, 0}, {0.4f, 30, 0}}},
                                           {140, 140, 150, 255}, BG_TEX_LATTICE, 3.0f));
    for (s32 i = 0; i < 11; ++i)
        m.push_back(bg_shape_pictured_quad(std::string("TAR_JUMPDAI_") + char('A' + i),
                                           {{{-4, 0, -4}, {4, 0, -4}, {-4, 0, 4}, {4, 0, 4}}}, {220, 120, 40, 255},
                                           BG_TEX_STRIPES, 4.0f));
    // A warm disc facing +z in one colour of its own, so that each lamp
    // takes its grey. Its light is a fifth of its reach: the lamps of a
    // row, scaled by their reach, stand apart.
    std::vector<gma_vertex> disc;
    for (s32 i = 0; i <= 16; ++i) {
        const f32 a = 2.0f * THEME_PI * f32(i) / 16.0f;
        disc.push_back(vtx(0.2f * std::cos(a), 0.2f * std::sin(a), 0.0f, {255, 255, 255, 255}));
        disc.push_back(vtx(0.0f, 0.0f, 0.0f, {255, 255, 255, 255}));
    }
    gma_model lamp = theme_tinted("LAMP_LIGHT", {{{disc}, {255, 230, 160, 255}}}, false);
    lamp.radius = 1.0f;
    m.push_back(lamp);
    for (s32 i = 1; i <= 4; ++i) {
        // Frames of the sea's picture: the ripples, a quarter further on
        // in each.
        const f32 x = 0.25f * f32(i - 1);
        const std::array<std::array<f32, 3>, 4> square = {{{-1 + x, 1, 0}, {1 + x, 1, 0}, {-1 + x, -1, 0}, {1 + x, -1, 0}}};
        m.push_back(bg_shape_pictured_quad("pen_ocean" + std::to_string(i), square, {40, 90, 170, 255}, BG_TEX_RIPPLES, 2.0f));
        m.push_back(bg_shape_pictured_quad("pen_B_ocean" + std::to_string(i), square, {40, 100, 180, 255}, BG_TEX_RIPPLES, 2.0f));
    }
    return m;
}

} // namespace

gma_model bg_shape_quad(const std::string& name, const std::array<std::array<f32, 3>, 4>& corners,
                        std::array<u8, 4> colour, bool translucent) {
    std::vector<gma_vertex> strip;
    for (const auto& c : corners)
        strip.push_back(vtx(c[0], c[1], c[2], colour));
    return theme_tinted(name, {{{strip}, colour}}, translucent);
}

gma_model bg_shape_pictured_quad(const std::string& name, const std::array<std::array<f32, 3>, 4>& corners,
                                 std::array<u8, 4> colour, u16 picture, f32 tile) {
    std::vector<gma_vertex> strip;
    for (const auto& c : corners)
        strip.push_back(vtx(c[0], c[1], c[2], colour));
    return theme_model(name, {strip}, false, picture, tile);
}

namespace {

// One strip in its own colour under a picture whose coordinates (already
// in the vertices) go through the texture matrix.
gma_model theme_matrix_textured(const std::string& name, const std::vector<gma_vertex>& strip,
                                std::array<u8, 4> colour, bool translucent, u16 picture) {
    gma_model m = theme_model(name, {strip}, translucent);
    gma_mesh mesh{.flags = THEME_LIT_BOTH, .texture_index = 0, .attr_mask = THEME_POS_NRM_TEX,
                  .list0 = gma_display_list(THEME_POS_NRM_TEX, {strip})};
    mesh.colour = {colour[0], colour[1], colour[2]};
    mesh.alpha = colour[3];
    m.textures = {gma_texture{.flags = THEME_TEX_THROUGH_MODEL_MATRIX, .tpl_index = picture}};
    if (translucent)
        m.layer2 = {mesh};
    else
        m.layer1 = {mesh};
    return m;
}

} // namespace

gma_model bg_shape_textured_quad(const std::string& name, const std::array<std::array<f32, 3>, 4>& corners,
                                 std::array<u8, 4> colour, bool translucent, u16 picture, f32 repeat) {
    std::vector<gma_vertex> strip;
    for (u32 k = 0; k < 4; ++k) {
        gma_vertex v = vtx(corners[k][0], corners[k][1], corners[k][2], colour);
        v.normal = {0, 1, 0};
        v.uv[0] = {f32(k & 1) * repeat, f32(k >> 1) * repeat};
        strip.push_back(v);
    }
    return theme_matrix_textured(name, strip, colour, translucent, picture);
}

gma_model bg_shape_textured_disc_xz(const std::string& name, f32 radius, std::array<u8, 4> colour, bool translucent,
                                   u16 picture, f32 tile) {
    // A fan from the rim round the centre, the picture laid flat as on the
    // plain disc.
    constexpr s32 STEPS = 48;
    const f32 step = tile > 0.0f ? 1.0f / tile : 1.0f;
    auto at = [&](f32 x, f32 z) {
        gma_vertex v = vtx(x, 0.0f, z, colour);
        v.normal = {0, 1, 0};
        v.uv[0] = {(x + radius) * step, (radius - z) * step};
        return v;
    };
    std::vector<gma_vertex> strip;
    for (s32 i = 0; i <= STEPS; ++i) {
        const f32 a = 2.0f * THEME_PI * f32(i) / f32(STEPS);
        strip.push_back(at(radius * std::cos(a), radius * std::sin(a)));
        strip.push_back(at(0.0f, 0.0f));
    }
    gma_model m = theme_matrix_textured(name, strip, colour, translucent, picture);
    m.box = {-radius, -0.01f, -radius, 0, radius, 0.01f, radius, 0};
    return m;
}

gma_model bg_shape_textured_band(const std::string& name, f32 radius, f32 height, std::array<u8, 4> colour,
                                 u16 picture, f32 around) {
    constexpr s32 STEPS = 32;
    std::vector<gma_vertex> strip;
    for (s32 i = 0; i <= STEPS; ++i) {
        const f32 a = 2.0f * THEME_PI * f32(i) / f32(STEPS);
        for (s32 up = 1; up >= 0; --up) {
            gma_vertex v = vtx(radius * std::cos(a), height * f32(up), radius * std::sin(a), colour);
            v.normal = {0, 1, 0};
            v.uv[0] = {around * f32(i) / f32(STEPS), f32(1 - up)};
            strip.push_back(v);
        }
    }
    return theme_matrix_textured(name, strip, colour, true, picture);
}

gma_model bg_shape_ring_xz(const std::string& name, f32 inner, f32 outer, std::array<u8, 4> colour,
                           bool translucent, u16 picture, f32 tile) {
    // The ring from the spoke on, then the spoke (the first 1/16 turn).
    std::vector<gma_vertex> ring, spoke;
    for (s32 i = 0; i <= 32; ++i) {
        const f32 a = 2.0f * THEME_PI * f32(i) / 32.0f;
        std::vector<gma_vertex>& to = i <= 2 ? spoke : ring;
        for (s32 twice = 0; twice < (i == 2 ? 2 : 1); ++twice) {
            std::vector<gma_vertex>& dst = twice ? ring : to;
            dst.push_back(vtx(outer * std::cos(a), 0.0f, outer * std::sin(a), colour));
            dst.push_back(vtx(inner * std::cos(a), 0.0f, inner * std::sin(a), colour));
        }
    }
    return theme_tinted(name, {{{ring}, colour}, {{spoke}, lighter(colour)}}, translucent, picture, tile);
}

gma_model bg_shape_column(const std::string& name, f32 radius, f32 height, std::array<u8, 4> colour,
                          bool translucent, u16 picture, f32 tile) {
    // The side from the stripe on, then the stripe (the first 1/8 turn),
    // drawn last so it shows wherever it lies.
    std::vector<gma_vertex> side, stripe;
    for (s32 i = 0; i <= 24; ++i) {
        const f32 a = 2.0f * THEME_PI * f32(i) / 24.0f;
        for (std::vector<gma_vertex>* dst : {i <= 3 ? &stripe : &side, i == 3 ? &side : nullptr}) {
            if (!dst) continue;
            dst->push_back(vtx(radius * std::cos(a), height, radius * std::sin(a), colour));
            dst->push_back(vtx(radius * std::cos(a), 0.0f, radius * std::sin(a), colour));
        }
    }
    return theme_tinted(name, {{{side}, colour}, {{stripe}, lighter(colour)}}, translucent, picture, tile);
}

gma_model bg_shape_gear(const std::string& name, f32 radius, s32 teeth, std::array<u8, 3> colour, u16 picture) {
    std::vector<gma_vertex> strip;
    const s32 steps = teeth * 4;
    const std::array<u8, 4> hub = {u8(colour[0] / 2), u8(colour[1] / 2), u8(colour[2] / 2), 255};
    for (s32 i = 0; i <= steps; ++i) {
        const f32 a = 2.0f * THEME_PI * f32(i) / f32(steps);
        const f32 r = (i % 4) < 2 ? radius : radius * 0.8f;
        strip.push_back(vtx(r * std::cos(a), r * std::sin(a), 0.0f, {colour[0], colour[1], colour[2], 255}));
        strip.push_back(vtx(0.2f * radius * std::cos(a), 0.2f * radius * std::sin(a), 0.0f, hub));
    }
    return theme_model(name, {strip}, false, picture, radius / 2.0f);
}

namespace {

// A flat figure in the x-y plane facing +z, seen from both sides: a fan of
// `points` alternating between radius and inner x radius about (0, cy), in
// one colour with a lighter hub.
std::vector<gma_vertex> theme_star(f32 cy, f32 radius, f32 inner, s32 points, std::array<u8, 4> colour,
                                   f32 squash = 1.0f) {
    std::vector<gma_vertex> strip;
    const std::array<u8, 4> hub = lighter(colour);
    for (s32 i = 0; i <= 2 * points; ++i) {
        const f32 a = THEME_PI * f32(i) / f32(points);
        const f32 r = i % 2 == 0 ? radius : radius * inner;
        strip.push_back(vtx(r * std::sin(a), cy + squash * r * std::cos(a), 0.0f, colour));
        strip.push_back(vtx(0.0f, cy, 0.0f, hub));
    }
    return strip;
}

// The jungle bumper's bloom, which rises out of the bumper's top as it
// swells: two crossed five-petal flowers, golden about an orange heart.
gma_model jun_bumper_bloom() {
    std::vector<std::vector<gma_vertex>> strips = {theme_star(0.3f, 0.3f, 0.45f, 5, {255, 215, 0, 255}),
                                                   theme_star(0.3f, 0.08f, 1.0f, 8, {230, 80, 30, 255})};
    const size_t flat = strips.size();
    for (size_t k = 0; k < flat; ++k) {
        std::vector<gma_vertex> turned = strips[k];
        for (gma_vertex& v : turned) {
            v.position[2] = -v.position[0];
            v.position[0] = 0.0f;
        }
        strips.push_back(turned);
    }
    return theme_model("JUN_BUMPER_BLOOM", strips, false);
}

// A far spectator of the soccer ground: a flat figure (body and head) in
// its guest's shirt colour, turned to the camera by the draw, its middle at
// the guest's hips.
gma_model fut_far_guest(u32 n) {
    const std::array<u8, 3> shirt = gma_hue_colour(n * 3 + 1);
    const std::array<u8, 4> body = {shirt[0], shirt[1], shirt[2], 255};
    return theme_model("FUT_FAR_GUEST_" + std::to_string(n),
                       {theme_star(0.1f, 0.45f, 1.0f, 12, body, 1.5f),
                        theme_star(0.95f, 0.35f, 1.0f, 12, {205, 150, 95, 255})},
                       false);
}

// Frame n of the storm bumper's flicker, drawn over the bumper facing the
// eye and squeezed by the draw to about a unit wide: a pale jagged bolt
// from the bumper's middle up, each frame its own zigzag and width.
gma_model stm_bumper_flash(u32 n) {
    std::vector<gma_vertex> strip;
    u32 seed = n * 2654435761u + 12345u;
    const f32 width = 3.0f + f32(n % 4);
    for (s32 k = 0; k <= 6; ++k) {
        seed = seed * 1664525u + 1013904223u;
        const f32 x = k == 0 ? 0.0f : (f32(seed >> 24) / 255.0f - 0.5f) * 16.0f;
        const f32 y = 5.0f * f32(k);
        const u8 a = u8(k == 6 ? 0 : 230);
        strip.push_back(vtx(x - width, y, 0.0f, {200, 225, 255, a}));
        strip.push_back(vtx(x + width, y, 0.0f, {245, 250, 255, a}));
    }
    char name[32];
    std::snprintf(name, sizeof name, "STM_BUMPER_FLASH_%02u", n);
    return theme_model(name, {strip}, true);
}

} // namespace

std::vector<bg_indexed_model> bg_theme_indexed_models(const std::string& stem) {
    std::vector<bg_indexed_model> m;
    if (stem == "bg_jun") m.push_back({20, jun_bumper_bloom()});
    if (stem == "bg_stm")
        for (u32 n = 5; n <= 36; ++n)
            m.push_back({n, stm_bumper_flash(n - 5)});
    if (stem == "bg_fut2")
        for (u32 n = 16; n <= 24; ++n)
            m.push_back({n, fut_far_guest(n)});
    return m;
}

void bg_guest_places(s32 type, StageBuilder& s) {
    if (type != 27) return;
    // Stands either side of the way ahead of the start, facing it: a low
    // front row a little off the floor's sides and a higher one behind it.
    // The nearest ten places in the view show their guests in full; the
    // rest are far figures. Most places dress their guest in one of the
    // three team shirts of the guests' replacement pictures; every fourth
    // keeps the guest's own body.
    for (s32 row = 0; row < 2; ++row)
        for (s32 side = 0; side < 2; ++side)
            for (s32 i = 0; i < 4; ++i) {
                bg_guest_spot p = {};
                const f32 out = row == 0 ? 6.0f : 9.0f;
                p.pos[0] = side == 0 ? -out : out;
                p.pos[1] = row == 0 ? -0.5f : 1.0f;
                p.pos[2] = -2.0f - 4.0f * f32(i);
                p.rot[1] = side == 0 ? 16384 : -16384;
                p.guest = s8((side * 4 + i + row * 3) % 8);
                p.texture = s8((i + side + 2 * row) % 4);
                p.scale = 2.5f;
                s.guest_places.push_back(p);
            }
}

bool bg_theme_type(s32 type) {
    switch (type) {
    case 2: case 19: case 24: case 38: case 11: case 20: case 7: case 29: case 40: return true;
    default: return false;
    }
}

std::vector<gma_model> bg_theme_models(const std::string& stem) {
    if (stem == "bg_jun") return jun_models();
    if (stem == "bg_jun2") return jun2_models();
    if (stem == "bg_gea2" || stem == "bg_au_gea2") return gea2_models();
    if (stem == "bg_pil") return pil_models();
    if (stem == "bg_par2") return par2_models();
    if (stem == "bg_snd") return snd_models();
    if (stem == "bg_tar2" || stem == "bg_au_tar2") return tar2_models();
    return {};
}

namespace {

// The places below are laid out for a floor that starts near z = 7 facing
// -z (the gallery's); a floor starting far from there (the attract demo's)
// takes the scenery along, so that its camera faces it too.
void theme_follow_start(StageBuilder& s, size_t bg_from, size_t fg_from) {
    const f32 dz = s.start.pos[2] - 7.0f;
    if (std::fabs(dz) < 10.0f) return;
    auto shift = [&](std::vector<stage_object_desc>& list, size_t from) {
        for (size_t i = from; i < list.size(); ++i) {
            list[i].pos[2] += dz;
            for (stage_key& k : list[i].anim[8])
                k.value += dz;
        }
    };
    shift(s.bg_objects, bg_from);
    shift(s.fg_objects, fg_from);
}

void theme_place(s32 type, StageBuilder& s);

} // namespace

void bg_theme_objects(s32 type, StageBuilder& s) {
    const size_t bg_from = s.bg_objects.size(), fg_from = s.fg_objects.size();
    theme_place(type, s);
    theme_follow_start(s, bg_from, fg_from);
}

namespace {

void theme_place(s32 type, StageBuilder& s) {
    auto& bg = s.bg_objects;
    auto& fg = s.fg_objects;
    switch (type) {
    case 2:
        // Low enough that a camera behind the ball sees them over the
        // floor; slate grey, since the jungle's sky is white.
        bg.push_back(theme_object("JUN_FIG_CLOUD_A", {0, 20, 0}));
        bg.push_back(theme_object("JUN_FIG_CLOUD_B", {0, 32, 0}));
        break;
    case 19: {
        stage_object_desc water = theme_object("JUN_WATER0_A", {0, -6, -40});
        water.has_scroll = true;
        water.scroll = {0.25f, 0.5f};
        bg.push_back(water);
        bg.push_back(theme_object("JUN_SPLA_EDGE_A", {0, -6, -48}));
        break;
    }
    case 24:
    case 38:
        bg.push_back(turning(theme_object("GEAR_WHEEL_A", {-30, 6, -70}), 5, 6.0f));
        bg.push_back(turning(theme_object("GEAR_WHEEL_B", {-20.5f, 7, -70}), 5, 6.0f, -540.0f));
        bg.push_back(turning(theme_object("GEAR_WHEEL_A", {26, 5, -75}), 5, 8.0f, -360.0f));
        bg.push_back(theme_object("GEAR_RIVER", {0, -14, -85}));
        break;
    case 11:
    {
        // The sea drifts one ripple (40 units) every 10 seconds.
        stage_object_desc sea = theme_object("PIL_SEA_A", {0, -12, 0});
        sea.loop_start = 0;
        sea.loop_end = 10;
        sea.anim[6] = {{0, 0}, {10, 40}};
        sea.anim[7] = {{0, -12}, {10, -12}};
        sea.anim[8] = {{0, 0}, {10, 0}};
        bg.push_back(sea);
        bg.push_back(theme_object("PIL_BOTTOM_A", {0, -40, 0}));
    }
        bg.push_back(theme_object("PIL_SANGOSYO_A", {500, 500, 500}));
        fg.push_back(theme_object("PIL_ISLAND_A", {500, 500, 500}));
        fg.push_back(theme_object("PIL_ISLAND_B", {500, 500, 500}));
        fg.push_back(theme_object("PIL_ISLAND_C", {500, 500, 500}));
        break;
    case 20:
        for (s32 i = 0; i < 3; ++i) {
            // A circuit: round a centre ahead of the floor, one each 8 s.
            stage_object_desc p = theme_object("PAR_PLANE_" + std::string(1, char('A' + i)), {0, 0, 0});
            const f32 r = 25.0f + 10.0f * f32(i), cx = -10.0f + 10.0f * f32(i), cz = -70.0f, y = 3.0f + 2.0f * f32(i);
            p.loop_start = 0;
            p.loop_end = 8;
            stage_curve xs, zs;
            for (s32 k = 0; k <= 16; ++k) {
                const f32 t = 0.5f * f32(k), a = 2.0f * THEME_PI * f32(k) / 16.0f;
                xs.push_back({t, cx + r * std::cos(a)});
                zs.push_back({t, cz + r * std::sin(a)});
            }
            p.anim[6] = xs;
            p.anim[7] = {{0, y}, {8, y}};
            p.anim[8] = zs;
            p.anim[4] = {{0, 0}, {8, -360}}; // heading along the circuit
            p.rot = {0, 0, 7282};                 // banked 40 degrees into the turn
            bg.push_back(p);
        }
        break;
    case 7:
        bg.push_back(theme_object("SND_PIRAM_A", {0, -10, -260}));
        bg.push_back(theme_object("SND_PIRAM_CLOUD_A", {0, 18, -260}));
        bg.push_back(theme_object("SND_FUNSUI_WATER_A", {-20, -8, -70}));
        bg.push_back(theme_object("SND_FUNSUI_WATER_A", {20, -8, -70}));
        break;
    case 29:
    case 40: {
        bg.push_back(theme_object("TAR_SEA_A", {0, -20, 0}));
        stage_object_desc ramp = theme_object("TAR_RAMP", {-34, 0, -60});
        ramp.rot = {0, 8192, 0};
        fg.push_back(ramp);
        ramp.pos = {34, 0, -60};
        ramp.rot = {0, -8192, 0};
        fg.push_back(ramp);
        for (s32 i = 0; i < 9; ++i) {
            stage_object_desc b = theme_object(TAR_BARS[i], {-24.0f + 6.0f * f32(i), -20, -80});
            fg.push_back(b);
        }
        for (s32 i = 0; i < 11; ++i) {
            stage_object_desc j = theme_object(std::string("TAR_JUMPDAI_") + char('A' + i),
                                               {-50.0f + 10.0f * f32(i), -16, -110});
            fg.push_back(j);
        }
        break;
    }
    default: break;
    }
}

} // namespace
