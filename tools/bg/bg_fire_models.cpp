// Our own pictures, models and placements for the fire worlds.
#include "bg/bg_fire_models.h"
#include "bg/bg_theme_models.h"
#include "gma/gma_ball_models.h"
#include "gma/gma_skin_models.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

constexpr u32 FIRE_VIEWS = 0x1f;
constexpr u32 FIRE_FORMAT_RGBA = 6;
constexpr u32 FIRE_POS_CLR_TEX = 0x2a00; // position, vertex colour, texture coordinate 0
constexpr u32 FIRE_PRELIT_BOTH_SIDES = 0x01 | 0x02 | 0x08;

// A texel as the GS keeps it: channels of 0-1 scaled to 0x80, alpha 0x80
// opaque.
u32 fire_texel(f32 r, f32 g, f32 b, f32 a) {
    auto q = [](f32 v) { return u32(std::lround(128.0f * std::clamp(v, 0.0f, 1.0f))); };
    return q(r) | q(g) << 8 | q(b) << 16 | q(a) << 24;
}

// A soft orange glow fading from the middle, with a few warmer patches.
tpl_image fire_blotch() {
    constexpr u16 N = 32;
    tpl_image t{.format = FIRE_FORMAT_RGBA, .width = N, .height = N};
    std::vector<u32> texels;
    for (u32 y = 0; y < N; ++y)
        for (u32 x = 0; x < N; ++x) {
            const f32 u = (f32(x) + 0.5f) / N - 0.5f, v = (f32(y) + 0.5f) / N - 0.5f;
            const f32 fall = std::clamp(1.0f - 2.0f * std::sqrt(u * u + v * v), 0.0f, 1.0f);
            const f32 patch = 0.75f + 0.25f * std::sin(9.0f * u + 3.0f) * std::cos(7.0f * v);
            const f32 k = 0.35f + 0.65f * fall * patch;
            texels.push_back(fire_texel(k, 0.62f * k, 0.3f * k, 1.0f));
        }
    t.levels = {texels};
    return t;
}

// A white dot whose colour and opacity fall off to the edge.
tpl_image fire_soft_dot() {
    constexpr u16 N = 16;
    tpl_image t{.format = FIRE_FORMAT_RGBA, .width = N, .height = N};
    std::vector<u32> texels;
    for (u32 y = 0; y < N; ++y)
        for (u32 x = 0; x < N; ++x) {
            const f32 u = (f32(x) + 0.5f) / N - 0.5f, v = (f32(y) + 0.5f) / N - 0.5f;
            const f32 k = std::clamp(1.0f - 2.0f * std::sqrt(u * u + v * v), 0.0f, 1.0f);
            texels.push_back(fire_texel(k, k, k, k));
        }
    t.levels = {texels};
    return t;
}

// Glowing lava: bright orange veins over a dark red crust, repeating.
tpl_image fire_lava() {
    constexpr u16 N = 32;
    constexpr f32 TAU = 6.2831853f;
    tpl_image t{.format = FIRE_FORMAT_RGBA, .width = N, .height = N};
    std::vector<u32> texels;
    for (u32 y = 0; y < N; ++y)
        for (u32 x = 0; x < N; ++x) {
            const f32 u = f32(x) / N, v = f32(y) / N;
            const f32 w = std::sin(TAU * (u + 0.3f * std::sin(TAU * v))) * std::cos(TAU * 2.0f * v);
            const f32 vein = std::clamp(1.0f - 4.0f * std::fabs(w), 0.0f, 1.0f);
            texels.push_back(fire_texel(0.55f + 0.45f * vein, 0.12f + 0.6f * vein, 0.05f + 0.2f * vein, 1.0f));
        }
    t.levels = {texels};
    return t;
}

// A flame: yellow at its foot turning orange upwards, opaque in the middle
// and fading to the sides and the tip (the picture's top row is the tip).
tpl_image fire_flame() {
    constexpr u16 W = 16, H = 32;
    tpl_image t{.format = FIRE_FORMAT_RGBA, .width = W, .height = H};
    std::vector<u32> texels;
    for (u32 y = 0; y < H; ++y)
        for (u32 x = 0; x < W; ++x) {
            const f32 up = 1.0f - (f32(y) + 0.5f) / H; // 0 at the foot, 1 at the tip
            const f32 half = 0.5f * (1.0f - up);
            const f32 across = std::fabs((f32(x) + 0.5f) / W - 0.5f);
            const f32 a = half > 0.0f ? std::clamp(1.0f - across / half, 0.0f, 1.0f) : 0.0f;
            texels.push_back(fire_texel(1.0f, 0.85f - 0.45f * up, 0.3f - 0.25f * up, a));
        }
    t.levels = {texels};
    return t;
}

// Steam: grey-white wisps over a thinner haze, repeating both ways so that
// it can drift without a seam.
tpl_image fire_steam() {
    constexpr u16 N = 32;
    constexpr f32 TAU = 6.2831853f;
    tpl_image t{.format = FIRE_FORMAT_RGBA, .width = N, .height = N};
    std::vector<u32> texels;
    for (u32 y = 0; y < N; ++y)
        for (u32 x = 0; x < N; ++x) {
            const f32 u = f32(x) / N, v = f32(y) / N;
            const f32 wisp = std::sin(TAU * (u + 0.25f * std::sin(TAU * v))) * std::cos(TAU * (2.0f * v - u));
            const f32 k = 0.6f + 0.25f * wisp;
            texels.push_back(fire_texel(k, k, 0.95f * k, 0.5f + 0.5f * k));
        }
    t.levels = {texels};
    return t;
}

gma_vertex fire_vertex(std::array<f32, 3> p, std::array<f32, 2> uv, std::array<u8, 4> c) {
    gma_vertex v;
    v.position = p;
    v.uv[0] = uv;
    v.colour = c;
    return v;
}

// One pre-lit textured quad seen from both sides, corners in strip order.
gma_model fire_quad(const std::string& name, const std::array<std::array<f32, 3>, 4>& corners,
                        f32 repeat, std::array<u8, 4> colour, u16 picture, bool translucent) {
    const std::array<std::array<f32, 2>, 4> uv = {{{0, 0}, {repeat, 0}, {0, repeat}, {repeat, repeat}}};
    std::vector<gma_vertex> strip;
    std::array<f32, 3> lo = corners[0], hi = corners[0];
    for (u32 i = 0; i < 4; ++i) {
        strip.push_back(fire_vertex(corners[i], uv[i], colour));
        for (u32 k = 0; k < 3; ++k) {
            lo[k] = std::min(lo[k], corners[i][k]);
            hi[k] = std::max(hi[k], corners[i][k]);
        }
    }
    gma_model m{.name = name};
    for (u32 k = 0; k < 3; ++k)
        m.centre[k] = 0.5f * (lo[k] + hi[k]);
    const f32 dx = hi[0] - lo[0], dy = hi[1] - lo[1], dz = hi[2] - lo[2];
    m.radius = 0.5f * std::sqrt(dx * dx + dy * dy + dz * dz);
    m.box = {lo[0], lo[1], lo[2], 0, hi[0], hi[1], hi[2], 0};
    m.textures = {gma_texture{.flags = 0, .tpl_index = picture}};
    gma_mesh mesh{.flags = FIRE_PRELIT_BOTH_SIDES,
                  .colour = {colour[0], colour[1], colour[2]},
                  .alpha = colour[3],
                  .texture_index = 0,
                  .attr_mask = FIRE_POS_CLR_TEX,
                  .list0 = gma_display_list(FIRE_POS_CLR_TEX, {strip})};
    if (translucent)
        m.layer2 = {mesh};
    else
        m.layer1 = {mesh};
    return m;
}

// A square of side 2 x half facing +z.
gma_model fire_square(const std::string& name, f32 half, std::array<u8, 4> colour, u16 picture,
                        bool translucent) {
    return fire_quad(name, {{{-half, half, 0}, {half, half, 0}, {-half, -half, 0}, {half, -half, 0}}}, 1.0f,
                         colour, picture, translucent);
}

std::vector<gma_model> lav2_models() {
    std::vector<gma_model> m;
    m.push_back(fire_square("LAV_YOUGAN_LIGHT_A", 1.0f, {255, 255, 255, 255}, BG_TEX_BLOTCH, false));
    m.push_back(fire_square("LAV_FIRE_POWDER_A", 0.5f, {255, 255, 255, 255}, BG_TEX_SOFT_DOT, true));
    m.push_back(fire_square("LAV_FIRE_POWDER_B", 0.5f, {255, 220, 160, 255}, BG_TEX_SOFT_DOT, true));
    m.push_back(fire_square("LAV_YOUGAN_INDMAP_A", 1.0f, {255, 255, 255, 255}, BG_TEX_LAVA, false));
    // The flame sheet stands on its fire: 1 wide, 2 high, scaled per flame.
    m.push_back(fire_quad("LAV_FIRE_A", {{{-0.5f, 2.0f, 0}, {0.5f, 2.0f, 0}, {-0.5f, 0, 0}, {0.5f, 0, 0}}},
                              1.0f, {255, 200, 120, 255}, BG_TEX_FLAME, true));
    m.push_back(fire_square("LAV_FIRE_GROW_A", 1.5f, {255, 150, 60, 160}, BG_TEX_SOFT_DOT, true));
    // A wide lava plain far below the floor, its pattern repeated. Its
    // vertices carry normals, so that the vector unit takes its picture
    // through the texture matrix the world slides (the plain flows) and has
    // a program for the glow layered over it from the same coordinates; in
    // one colour of its own, pre-lit, it looks as the vertex colours would.
    constexpr f32 L = 150.0f;
    m.push_back(bg_shape_textured_quad("LAV_LAVA_A", {{{-L, 0, -L}, {L, 0, -L}, {-L, 0, L}, {L, 0, L}}},
                                       {255, 255, 255, 255}, false, BG_TEX_LAVA, 12.0f));
    // The fall: a column of 6 joints pouring down.
    m.push_back(gma_skinned_chain("LAV_DRAGON_LAVA_A", 6, {0, -4.0f, 0}, 2.0f, {.colour = {250, 110, 30}}));
    return m;
}

std::vector<gma_model> pot2_models() {
    std::vector<gma_model> m;
    // What the camp's lookup finds by name.
    m.push_back(fire_square("POD_RENZ_FREA_A", 1.0f, {255, 240, 200, 255}, BG_TEX_SOFT_DOT, true));
    // The water lies over the great pot's top; the bubbles float on it.
    constexpr f32 H = BG_POT_WATER_HALF, Y = BG_POT_RADIUS + 1.0f;
    m.push_back(fire_quad("POD_POD_SUIMEN_A", {{{-H, Y, -H}, {H, Y, -H}, {-H, Y, H}, {H, Y, H}}}, 1.0f,
                          {235, 240, 255, 255}, BG_TEX_SOFT_DOT, false));
    m.push_back(fire_quad("POD_POD_AWA_A", {{{-H, Y + 2, -H}, {H, Y + 2, -H}, {-H, Y + 2, H}, {H, Y + 2, H}}},
                          2.0f, {255, 255, 255, 140}, BG_TEX_SOFT_DOT, true));
    m.push_back(fire_square("POD_YUGE_A", 1.0f, {255, 255, 255, 255}, BG_TEX_STEAM, false));
    m.push_back(fire_square("POD_SUIJOKI_A", 1.0f, {255, 255, 255, 255}, BG_TEX_SOFT_DOT, true));
    m.push_back(fire_square("POD_SHADOWMAKE_A", 1.0f, {255, 255, 255, 255}, BG_TEX_BLOTCH, false));
    m.push_back(fire_square("POD_SHADOWMAKE_B", 1.0f, {255, 255, 255, 255}, BG_TEX_BLOTCH, false));
    m.push_back(fire_square("POD_FIRE_POWDER_A", 0.5f, {255, 220, 160, 255}, BG_TEX_SOFT_DOT, true));
    // The placed props: a sun, the tree crown of 12 leaves (one matrix
    // each), pots, fires (flame sheets standing on their spot), a tent, a
    // table and a trunk.
    m.push_back(gma_sphere_model("POD_SUN_A", 12.0f, 255, 1, false, {255, 230, 120}, true));
    m.push_back(gma_skinned_grid("POD_LEAVES_A", 3, 4, {-4.5f, 0, -3.0f}, {3.0f, 0, 0}, {0, 0, 3.0f},
                                 gma_skin_table::parents, {.colour = {60, 150, 50}}));
    m.push_back(gma_sphere_model("POD_POD_A", BG_POT_RADIUS, 255, 1, false, {110, 95, 90}, true));
    m.push_back(fire_quad("POD_FIRE_A", {{{-0.5f, 2.0f, 0}, {0.5f, 2.0f, 0}, {-0.5f, 0, 0}, {0.5f, 0, 0}}}, 1.0f,
                          {255, 200, 120, 255}, BG_TEX_FLAME, true));
    m.push_back(gma_square_model("POD_TENT_A", 4.0f, {200, 170, 110}, 255, false));
    m.push_back(gma_square_model("POD_TABLE_A", 2.0f, {140, 100, 60}, 255, false));
    m.push_back(fire_quad("POD_TREE_A", {{{-0.8f, 10.0f, 0}, {0.8f, 10.0f, 0}, {-0.8f, 0, 0}, {0.8f, 0, 0}}}, 1.0f,
                          {110, 80, 50, 255}, BG_TEX_LAVA, false));
    return m;
}

stage_object_desc fire_placed(const std::string& name, stage_v3 pos, stage_v3 scale = {1, 1, 1}) {
    stage_object_desc o;
    o.flags = FIRE_VIEWS;
    o.name = name;
    o.pos = pos;
    o.scale = scale;
    return o;
}

} // namespace

std::vector<tpl_image> bg_fire_images() {
    return {fire_blotch(), fire_soft_dot(), fire_lava(), fire_flame(), fire_steam()};
}

std::vector<gma_model> bg_fire_set_models(const std::string& stem) {
    if (stem == "bg_lav2") return lav2_models();
    if (stem == "bg_pot2") return pot2_models();
    return {};
}

void bg_fire_objects(s32 type, StageBuilder& s) {
    auto& bg = s.bg_objects;
    // The great pots and their vapour reach beyond the gallery's backdrop
    // ball: it grows to just inside the sky.
    if (type == 21 || type == 34)
        for (stage_object_desc& o : bg)
            if (o.name.ends_with("_BACKDROP")) o.scale = {3.2f, 3.2f, 3.2f};
    const size_t from = bg.size();
    switch (type) {
    case 17:
        bg.push_back(fire_placed("LAV_LAVA_A", {0, -30, -60}));
        bg.push_back(fire_placed("LAV_DRAGON_LAVA_A", {-22, 14, -55}));
        for (const auto& f : BG_LAVA_FIRES)
            bg.push_back(fire_placed("LAV_FIRE_A", {f[0], f[1], f[2]}, {1.5f, 1.5f, 1.5f}));
        break;
    case 21:
    case 34:
        bg.push_back(fire_placed("POD_SUN_A", {60, 80, -200}));
        bg.push_back(fire_placed("POD_TREE_A", {-16, -4, -40}));
        bg.push_back(fire_placed("POD_LEAVES_A", {-16, 6, -40}));
        bg.push_back(fire_placed("POD_TENT_A", {16, 0, -45}));
        bg.push_back(fire_placed("POD_TABLE_A", {10, -3, -32}, {1, 0.5f, 1}));
        for (const auto& p : BG_POT_PLACES) {
            bg.push_back(fire_placed("POD_POD_A", {p[0], p[1], p[2]}));
            bg.push_back(fire_placed("POD_FIRE_A", {p[0], p[1] - 110.0f, p[2] + 50.0f}, {30, 30, 30}));
        }
        break;
    default: break;
    }
    // Laid out for a floor that starts near (0, 7) facing -z (the
    // gallery's); a floor starting elsewhere (an attract demo's) takes the
    // scenery along, so that its camera faces it too.
    const f32 dx = s.start.pos[0], dz = s.start.pos[2] - 7.0f;
    for (size_t i = from; i < bg.size(); ++i) {
        bg[i].pos[0] += dx;
        bg[i].pos[2] += dz;
    }
}
