// The stage-object entries of the test common set.
#include "gma/gma_stage_object_models.h"

#include "gma/gma_ball_models.h"
#include "tpl/tpl_writer.h"

#include <cmath>

namespace {

constexpr u32 POS_CLR = 0xa00;   // position and vertex colour
constexpr u32 MESH_PRELIT = 0x01;
constexpr u32 MESH_FLAGS = 0x0b; // pre-lit, own colour, double-sided

// One rectangle of the plane z = 0 as a strip.
std::vector<gma_vertex> rect(f32 x0, f32 y0, f32 x1, f32 y1, std::array<u8, 3> rgb) {
    std::vector<gma_vertex> s(4);
    const f32 xs[4] = {x0, x0, x1, x1}, ys[4] = {y1, y0, y1, y0};
    for (u32 k = 0; k < 4; ++k) {
        s[k].position = {xs[k], ys[k], 0};
        s[k].colour = {rgb[0], rgb[1], rgb[2], 255};
    }
    return s;
}

gma_model flat_model(const std::string& name, const std::vector<std::vector<gma_vertex>>& strips,
                     std::array<u8, 3> rgb, std::array<f32, 3> centre, f32 radius) {
    gma_model m{.name = name, .centre = centre, .radius = radius};
    m.box = {centre[0] - radius, centre[1] - radius, -0.01f, 0,
             centre[0] + radius, centre[1] + radius, 0.01f, 0};
    m.layer1 = {gma_mesh{.flags = MESH_FLAGS,
                         .colour = rgb,
                         .layer_count = 0,
                         .attr_mask = POS_CLR,
                         .list0 = gma_display_list(POS_CLR, strips)}};
    return m;
}

gma_model digit(const std::string& name, const gma_digit_glyph& g, u32 value,
                std::array<u8, 3> rgb) {
    std::vector<std::vector<gma_vertex>> strips;
    const f32 l = g.centre_x - g.width / 2, r = g.centre_x + g.width / 2;
    const f32 b = g.foot_y, t = g.foot_y + g.height, m = g.foot_y + g.height / 2;
    const f32 k = g.thickness;
    const std::array<f32, 4> seg[7] = {
        {l, t - k, r, t},             // a
        {r - k, m, r, t},             // b
        {r - k, b, r, m},             // c
        {l, b, r, b + k},             // d
        {l, b, l + k, m},             // e
        {l, m, l + k, t},             // f
        {l, m - k / 2, r, m + k / 2}, // g
    };
    for (u32 s = 0; s < 7; ++s)
        if (GMA_DIGIT_SEGMENTS[value] >> s & 1)
            strips.push_back(rect(seg[s][0], seg[s][1], seg[s][2], seg[s][3], rgb));
    const f32 radius = 0.5f * (g.width + g.height);
    return flat_model(name, strips, rgb, {g.centre_x, m, 0}, radius);
}

gma_model square(const std::string& name, f32 half, std::array<u8, 3> rgb) {
    return gma_square_model(name, half, rgb, 255, false);
}

gma_model ball(const std::string& name, f32 radius, std::array<u8, 3> rgb) {
    return gma_sphere_model(name, radius, 255, 0, false, rgb, true);
}

// A banana as the player sees it spinning: a crescent in the plane z = 0
// and the same crescent turned a quarter about y, so it never vanishes
// edge-on; a yellow body between brown tips, each one colour. A bunch is
// three of them fanned out.
gma_model banana(const std::string& name, u32 count) {
    constexpr f32 PI = 3.14159265f;
    constexpr int STEPS = 12;
    constexpr f32 BEND = 0.32f; // radius of the crescent's middle line
    constexpr std::array<u8, 3> BODY = {240, 222, 96}, TIP = {110, 80, 30};
    std::vector<std::vector<gma_vertex>> body, tips;
    for (u32 b = 0; b < count; ++b) {
        const f32 fan = (f32(b) - f32(count - 1) / 2) * 0.45f;
        for (int plane = 0; plane < 2; ++plane) {
            // Steps 0-1 and 11-12 are the tips.
            for (int part = 0; part < 3; ++part) {
                const int from = part == 0 ? 0 : part == 1 ? 1 : STEPS - 1;
                const int to = part == 0 ? 1 : part == 1 ? STEPS - 1 : STEPS;
                const std::array<u8, 3> rgb = part == 1 ? BODY : TIP;
                std::vector<gma_vertex> strip;
                for (int i = from; i <= to; ++i) {
                    const f32 t = f32(i) / STEPS;
                    const f32 a = PI * (1.15f + 0.7f * t) + fan;
                    const f32 half = 0.07f * std::sin(PI * t) + 0.01f;
                    for (f32 side : {-half, half}) {
                        const f32 x = (BEND + side) * std::cos(a);
                        const f32 y = (BEND + side) * std::sin(a) + BEND * 0.6f;
                        gma_vertex v;
                        v.position = plane == 0 ? std::array<f32, 3>{x, y, 0}
                                                : std::array<f32, 3>{0, y, x};
                        v.colour = {rgb[0], rgb[1], rgb[2], 255};
                        strip.push_back(v);
                    }
                }
                (part == 1 ? body : tips).push_back(std::move(strip));
            }
        }
    }
    // The draw multiplies the vertices' colour by the mesh's: white keeps it.
    gma_model m = flat_model(name, body, {255, 255, 255}, {0, 0, 0}, 0.3f);
    m.layer1.push_back(flat_model(name, tips, {255, 255, 255}, {0, 0, 0}, 0.3f).layer1[0]);
    m.box = {-0.3f, -0.3f, -0.3f, 0, 0.3f, 0.3f, 0.3f, 0};
    return m;
}

// A flat light facing +z that its own blend adds to what lies behind it
// (source alpha, one): rings of vertex colour from the centre out to a black
// rim, so no edge shows. profile[i] is the brightness at radius
// i / (RINGS - 1) of the whole.
constexpr u32 LIGHT_RINGS = 4;
constexpr u32 MESH_OWN_BLEND = 0x60;
constexpr u32 BLEND_ADD = 0x14; // source alpha, one

gma_model light_disc(const std::string& name, f32 radius, std::array<u8, 3> rgb,
                     std::array<f32, LIGHT_RINGS> profile) {
    constexpr f32 PI = 3.14159265f;
    constexpr u32 SEGMENTS = 24;
    auto vertex = [&](u32 ring, u32 seg) {
        const f32 r = radius * f32(ring) / f32(LIGHT_RINGS - 1);
        const f32 a = 2 * PI * f32(seg % SEGMENTS) / SEGMENTS;
        gma_vertex v;
        v.position = {r * std::cos(a), r * std::sin(a), 0};
        for (u32 c = 0; c < 3; ++c) v.colour[c] = u8(std::lround(f32(rgb[c]) * profile[ring]));
        v.colour[3] = 255;
        return v;
    };
    std::vector<std::vector<gma_vertex>> strips;
    for (u32 ring = 0; ring + 1 < LIGHT_RINGS; ++ring) {
        std::vector<gma_vertex> band;
        for (u32 seg = 0; seg <= SEGMENTS; ++seg) {
            band.push_back(vertex(ring + 1, seg));
            band.push_back(vertex(ring, seg));
        }
        strips.push_back(std::move(band));
    }
    gma_model m{.name = name, .radius = radius};
    m.box = {-radius, -radius, 0, 0, radius, radius, 0, 0};
    m.layer2 = {gma_mesh{.flags = MESH_FLAGS | MESH_OWN_BLEND,
                         .colour = {255, 255, 255},
                         .layer_count = 0,
                         .attr_mask = POS_CLR,
                         .blend = BLEND_ADD,
                         .list0 = gma_display_list(POS_CLR, strips)}};
    return m;
}

// The cut scenes' floor light, which every draw tints with its own colour:
// a square facing +z showing the common textures' soft white spot, so the
// falloff lives in the texture and the colour the draw sets (the mesh
// colour register) reaches every texel. Vertex colours would not take it.
// It adds its colour as it is (one, one): the draws give the light's
// strength in the colour (dim under a bright ambient, faded by darkening),
// and an alpha on top would square it.
gma_model tinted_light(const std::string& name, f32 radius) {
    constexpr u32 POS_TEX = 0x2200;   // position and texture coordinate 0
    constexpr u32 BLEND_PLUS = 0x11; // one, one
    std::vector<gma_vertex> square(4);
    const f32 xs[4] = {-1, -1, 1, 1}, ys[4] = {1, -1, 1, -1};
    for (u32 k = 0; k < 4; ++k) {
        square[k].position = {radius * xs[k], radius * ys[k], 0};
        square[k].uv[0] = {0.5f + 0.5f * xs[k], 0.5f - 0.5f * ys[k]};
    }
    gma_model m{.name = name, .radius = radius};
    m.box = {-radius, -radius, 0, 0, radius, radius, 0, 0};
    m.textures = {gma_texture{.flags = 0, .tpl_index = u16(TPL_DEMO_SPOT)}};
    m.layer2 = {gma_mesh{.flags = MESH_FLAGS | MESH_OWN_BLEND,
                         .colour = {255, 255, 255},
                         .layer_count = 1,
                         .texture_index = 0,
                         .attr_mask = POS_TEX,
                         .blend = BLEND_PLUS,
                         .list0 = gma_display_list(POS_TEX, {square})}};
    return m;
}

// A puff of smoke: a pale translucent lit ball.
gma_model puff(const std::string& name) {
    return gma_sphere_model(name, 0.5f, 150, 0, false, {215, 212, 205});
}

} // namespace

std::array<f32, 2> gma_digit_segment_centre(const gma_digit_glyph& g, u32 s) {
    const f32 l = g.centre_x - g.width / 2 + g.thickness / 2;
    const f32 r = g.centre_x + g.width / 2 - g.thickness / 2;
    const f32 b = g.foot_y + g.thickness / 2, t = g.foot_y + g.height - g.thickness / 2;
    const f32 up = g.foot_y + 0.75f * g.height, down = g.foot_y + 0.25f * g.height;
    const std::array<f32, 2> at[7] = {{g.centre_x, t}, {r, up},   {r, down},
                                      {g.centre_x, b}, {l, down}, {l, up},
                                      {g.centre_x, g.foot_y + g.height / 2}};
    return at[s % 7];
}

std::vector<gma_model> gma_demo_common_models_with_stage_objects() {
    std::vector<gma_model> models = gma_demo_common_models_with_balls();
    models[34] = square("button", 0.4f, {255, 128, 0});
    models[36] = square("halo", 0.5f, GMA_HALO_RGB);
    models[38] = square("glow", 0.5f, {128, 128, 64});
    for (u32 d = 0; d < 10; ++d) {
        models[59 + d] =
            digit("clock_l" + std::to_string(d), GMA_LARGE_DIGIT, d, GMA_LARGE_DIGIT_RGB);
        models[88 + d] =
            digit("clock_s" + std::to_string(d), GMA_SMALL_DIGIT, d, GMA_SMALL_DIGIT_RGB);
    }
    models[69] = ball("bumper_far", 0.5f, {0, 120, 255});
    models[70] = ball("bumper", 0.5f, {0, 120, 255});
    models[71] = ball("jamabar", 0.5f, {200, 40, 40});
    models[72] = ball("bag_left", 0.4f, {255, 220, 0});
    models[73] = ball("bag_right", 0.4f, {255, 220, 0});
    models[74] = ball("bag", 0.5f, {255, 220, 0});
    for (u32 i = 0; i < 6; ++i)
        models[75 + i] = square("banana" + std::to_string(i), 0.3f, GMA_BANANA_RGB[i]);
    models[82] = square("confetti", 0.05f, {255, 255, 255});
    return models;
}

std::vector<u8> gma_make_demo_common_with_stage_objects() {
    return gma_build(gma_demo_common_models_with_stage_objects());
}

std::vector<u8> gma_make_demo_disc_common() {
    std::vector<gma_model> models = gma_demo_common_models_with_stage_objects();
    for (u32 i = 0; i < 4; ++i)
        models[75 + i] = banana("banana" + std::to_string(i), 1);
    models[79] = banana("banana_bunch0", 3);
    models[80] = banana("banana_bunch1", 3);
    // Lights: the halo brightest in a ring, the glow and the cut scenes'
    // floor light brightest at the centre.
    models[GMA_COMMON_HALO] = light_disc("halo", 0.7f, {255, 250, 235}, {0.35f, 0.9f, 0.45f, 0});
    models[GMA_COMMON_GLOW] = light_disc("glow", 0.5f, {255, 240, 200}, {1, 0.55f, 0.18f, 0});
    models[GMA_COMMON_LIGHT_DISC] = tinted_light("light_disc", 1.0f);
    models[GMA_COMMON_PUFF] = puff("puff");
    // The stages' effect models: a ball of light in the colour and alpha
    // each draw gives it, pre-lit so that it glows whatever the stage's
    // light.
    models[GMA_COMMON_EFFECT_MODEL] = gma_sphere_model("effect_glow", 0.5f, 255, 1, false,
                                                       {255, 255, 255});
    models[GMA_COMMON_EFFECT_MODEL].layer2[0].flags |= MESH_PRELIT;
    // The lens flare. The wash is drawn a fifth of a unit before the eye,
    // so a small disc covers the view; the elements are drawn a little
    // before the eye too, shrunk by the draw, so they are large here. Rings
    // (bright at their rim) and discs alternate, each with its own tint.
    models[GMA_COMMON_FLARE_HALO] =
        light_disc("flare_halo", 0.16f, {255, 244, 214}, {0.3f, 0.18f, 0.06f, 0});
    struct flare_element {
        const char* name;
        std::array<u8, 3> rgb;
        std::array<f32, LIGHT_RINGS> profile;
    };
    static const flare_element elements[] = {
        {"flare_ring_blue", {120, 170, 255}, {0, 0.15f, 0.9f, 0}},
        {"flare_disc_green", {130, 255, 150}, {0.8f, 0.7f, 0.4f, 0}},
        {"flare_ring_amber", {255, 180, 90}, {0, 0.2f, 0.8f, 0}},
        {"flare_disc_gold", {255, 220, 120}, {0.9f, 0.6f, 0.3f, 0}},
        {"flare_disc_violet", {200, 130, 255}, {0.8f, 0.7f, 0.3f, 0}},
        {"flare_disc_cyan", {140, 230, 255}, {0.9f, 0.8f, 0.5f, 0}},
        {"flare_ring_white", {255, 250, 240}, {0.3f, 0.2f, 0.7f, 0}},
    };
    for (u32 i = 0; i <= GMA_COMMON_FLARE_LAST - GMA_COMMON_FLARE_FIRST; ++i)
        models[GMA_COMMON_FLARE_FIRST + i] =
            light_disc(elements[i].name, 2.0f, elements[i].rgb, elements[i].profile);
    return gma_build(models);
}
