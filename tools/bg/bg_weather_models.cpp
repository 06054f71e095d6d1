// The weather worlds' scenery: a thin pale streak and a splash ring for the
// storm; five translucent striped reflections over the billiard hall (one
// scrolling) and six spectators' places round it; the two water worlds'
// surfaces, wrecks, vents, ship, sail and ropes.
#include "bg/bg_weather_models.h"
#include "bg/bg_textures.h"
#include "bg/bg_theme_models.h"
#include "bg/bg_world_models.h"
#include "gma/gma_ball_models.h"
#include "gma/gma_skin_models.h"

#include <cmath>

namespace {

constexpr u32 WEATHER_VIEWS = 0x1f;
constexpr u32 WEATHER_POS_CLR = 0xa00;
constexpr u32 WEATHER_LIT_BOTH_CLR = 0x01 | 0x02 | 0x08; // pre-lit, both sides, vertex colour
constexpr u32 WEATHER_TEX_THROUGH_MODEL_MATRIX = 0x20000;
// The billiard hall's reflection whose picture scrolls.
constexpr char BILL_SCROLLING = 'C';

// A thin ring lying in the x-z plane: the splash lies on the surface with
// its y axis along the surface normal.
gma_model splash_ring(const std::string& name, f32 inner, f32 outer, std::array<u8, 4> colour) {
    std::vector<gma_vertex> strip;
    for (int i = 0; i <= 32; ++i) {
        const f32 a = 2.0f * 3.14159265f * f32(i) / 32.0f;
        for (f32 r : {outer, inner}) {
            gma_vertex v;
            v.position = {r * std::cos(a), 0.0f, r * std::sin(a)};
            v.colour = colour;
            strip.push_back(v);
        }
    }
    gma_model m{.name = name, .radius = outer};
    m.box = {-outer, -0.01f, -outer, 0, outer, 0.01f, outer, 0};
    m.layer1 = {gma_mesh{.flags = WEATHER_LIT_BOTH_CLR, .layer_count = 0, .attr_mask = WEATHER_POS_CLR,
                         .list0 = gma_display_list(WEATHER_POS_CLR, {strip})}};
    return m;
}

stage_object_desc weather_object(const std::string& name, stage_v3 pos, stage_v3 scale = {1, 1, 1}) {
    stage_object_desc o;
    o.flags = WEATHER_VIEWS;
    o.name = name;
    o.pos = pos;
    o.scale = scale;
    return o;
}

std::vector<gma_model> stm_models() {
    // The streak is one unit long and one wide: the draw scales it to the
    // drop's width and its path.
    gma_model streak = gma_square_model("STM_RAIN00", 0.5f, {215, 230, 255}, 255, false);
    gma_model spare = gma_square_model("STM_RAIN01", 0.5f, {215, 230, 255}, 255, false);
    gma_model ring = splash_ring("STM_RAIN02", 0.7f, 1.0f, {220, 235, 255, 255});
    return {streak, spare, ring};
}

// Translucent, so that the hall shows through the reflection; its vertices
// carry normals, so that the vector unit has a program for the shine layer
// the hall slides over it from the same coordinates. Only the scrolling
// reflection takes its stripes through the texture matrix: the hall sets
// that matrix for it alone, and the others would take what it last held.
gma_model bill_shine(const std::string& name, bool scrolls) {
    constexpr f32 H = 3.0f;
    gma_model m = bg_shape_textured_quad(name, {{{-H, H, 0}, {H, H, 0}, {-H, -H, 0}, {H, -H, 0}}},
                                         {255, 250, 220, 255}, true, BG_TEX_STRIPES, 2.0f);
    if (!scrolls) m.textures[0].flags &= ~WEATHER_TEX_THROUGH_MODEL_MATRIX;
    return m;
}

// The water world: a material and five pictures carried by small striped
// squares, a translucent bubble, the wide surface, a wreck, weed and a chain.
std::vector<gma_model> wat_models() {
    std::vector<gma_model> m;
    for (const char* n : {"WAT_SUIMEN_MAT_ONLY", "WAT_SANSYO_TEX_WATER", "WAT_SUIMEN_TEST_LOW_CONT",
                          "WAT_LIGHTMAP", "WAT_LIGHTMAP_STAGE", "WAT_LIGHTMAP_GRAD"})
        m.push_back(bg_striped_square(n, 0.5f, {120, 200, 255}));
    m.push_back(gma_sphere_model("WAT_BUBBLE_A", 0.08f, 120, 0, false, {210, 235, 255}, false));
    m.push_back(bg_striped_square("WAT_SUIMEN", 120.0f, {90, 170, 240}));
    m.push_back(bg_shape_rock("WAT_SUB_SUKRYU_A", 3.0f, 7));
    m.push_back(gma_square_model("WAT_PLANT_A", 3.0f, {60, 170, 80}, 255, false));
    m.push_back(gma_square_model("WAT_LONG_CHAIN_A", 4.0f, {150, 150, 160}, 255, false));
    return m;
}

// The second water world: the surface under the rippled picture, a soft
// puff for the particles, the pictures nothing draws, the vents, the ship,
// a 4 x 4 sail hanging from its top row and two ropes of eight joints.
std::vector<gma_model> wat2_models() {
    std::vector<gma_model> m;
    constexpr f32 S = 120.0f;
    // Level in its own frame: the light projected from its positions turns
    // about its middle.
    m.push_back(bg_shape_textured_quad("WA2_KAIMEN", {{{-S, 0, -S}, {S, 0, -S}, {-S, 0, S}, {S, 0, S}}},
                                       {110, 190, 250, 255}, false, BG_TEX_RIPPLES, 1.0f));
    m.push_back(gma_square_model("WA2_POKO_LIGHT", 0.5f, {200, 230, 255}, 255, false));
    constexpr f32 D = WAT2_DISC_SNOW_RADIUS;
    m.push_back(bg_shape_textured_quad("WA2_SNOW", {{{-D, -D, 0}, {D, -D, 0}, {-D, D, 0}, {D, D, 0}}},
                                       {255, 255, 255, 255}, true, BG_TEX_PUFFS, 1.0f));
    m.push_back(bg_striped_square("WA2_LIGHTMAP_GRAD", 0.5f, {120, 200, 255}));
    m.push_back(bg_striped_square("WA2_SUIMEN_TEST_HI_CONT", 0.5f, {120, 200, 255}));
    m.push_back(gma_sphere_model("WA2_POKOPOKO", 1.5f, 255, 1, false, {70, 90, 110}, true));
    m.push_back(bg_shape_rock("WA2_SHIP", 4.0f, 11));
    m.push_back(gma_skinned_grid("WA2_SHIP_HO_A", 4, 4, {-3, 3, 0}, {2, 0, 0}, {0, -2, 0},
                                 gma_skin_table::parents, {.colour = {235, 230, 210}}));
    m.push_back(gma_skinned_chain("WA2_ROPE_A", 8, {0.5f, -1.0f, 0}, 0.12f, {.colour = {170, 140, 90}}));
    m.push_back(gma_skinned_chain("WA2_ROPE_B", 8, {-0.5f, -1.0f, 0.2f}, 0.12f, {.colour = {150, 120, 80}}));
    return m;
}

void wat2_objects(StageBuilder& s) {
    s.bg_objects.push_back(weather_object("WA2_KAIMEN", {0, 40, -30}));
    for (s32 i = 0; i < 3; ++i)
        s.bg_objects.push_back(weather_object("WA2_POKOPOKO", {-16.0f + 9.0f * f32(i), -8.0f, -32.0f}));
    // The middle vent swells and sinks back every four seconds.
    stage_object_desc& swelling = s.bg_objects[s.bg_objects.size() - 2];
    swelling.loop_start = 0;
    swelling.loop_end = 4;
    swelling.anim[1] = {{0, 1.0f}, {2, 1.8f}, {4, 1.0f}}; // scale y
    s.bg_objects.push_back(weather_object("WA2_SHIP", {12, 4, -40}, {1.5f, 0.6f, 1.0f}));
    s.bg_objects.push_back(weather_object("WA2_SHIP_HO_A", {-20, 8, -34}));
    s.bg_objects.push_back(weather_object("WA2_ROPE_A", {6, 10, -34}));
    s.bg_objects.push_back(weather_object("WA2_ROPE_B", {16, 10, -35}));
}

} // namespace

std::vector<gma_model> bg_weather_models(const std::string& stem) {
    if (stem == "bg_wat") return wat_models();
    if (stem == "bg_wat2" || stem == "bg_au_wat2") return wat2_models();
    if (stem == "bg_stm") return stm_models();
    return {};
}

std::vector<gma_model> bg_weather_stage_models(s32 type) {
    std::vector<gma_model> m;
    if (type == 30) {
        for (char c = 'A'; c <= 'E'; ++c)
            m.push_back(bill_shine(std::string("BILL_HIKARI_") + c, c == BILL_SCROLLING));
    }
    return m;
}

void bg_weather_objects(s32 type, StageBuilder& s) {
    if (type == 3) {
        // The surface overhead, facing down at the floor.
        s.bg_objects.push_back(weather_object("WAT_SUIMEN", {0, 40, -30}, {1, 1, 1}));
        s.bg_objects.back().rot = {16384, 0, 0};
        s.bg_objects.push_back(weather_object("WAT_SUB_SUKRYU_A", {14, -6, -34}));
        s.bg_objects.push_back(weather_object("WAT_PLANT_A", {-14, -4, -30}, {0.6f, 1.4f, 1}));
        s.bg_objects.push_back(weather_object("WAT_LONG_CHAIN_A", {-22, 4, -40}, {0.15f, 2.0f, 1}));
        return;
    }
    if (type == 18 || type == 39) {
        wat2_objects(s);
        return;
    }
    if (type != 30) return;
    for (s32 i = 0; i < 5; ++i) {
        stage_object_desc o = weather_object("BILL_HIKARI_" + std::string(1, char('A' + i)),
                                             {-16.0f + 8.0f * f32(i), 6.0f, -30.0f});
        if (char('A' + i) == BILL_SCROLLING) {
            o.has_scroll = true;
            o.scroll = {0.5f, 0.25f};
        }
        s.bg_objects.push_back(o);
    }
    // Spectators along the far side, facing the floor.
    for (s32 i = 0; i < 6; ++i) {
        bg_guest_spot p = {};
        p.pos[0] = -25.0f + 10.0f * f32(i);
        p.pos[1] = -12.0f;
        p.pos[2] = -45.0f;
        p.guest = s8(i % 3);
        p.scale = 1.0f;
        s.guest_places.push_back(p);
    }
}
