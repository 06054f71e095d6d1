// Our own models and placements for the bending scenery.
#include "bg/bg_skin_models.h"
#include "bg/bg_world_models.h"
#include "gma/gma_ball_models.h"
#include "gma/gma_skin_models.h"

namespace {

constexpr u32 SKIN_VIEWS = 0x1f;
constexpr f32 OUTLET_SCALE = 4.0f;

stage_object_desc placed(const std::string& name, stage_v3 pos, stage_v3 scale = {1, 1, 1}) {
    stage_object_desc o;
    o.flags = SKIN_VIEWS;
    o.name = name;
    o.pos = pos;
    o.scale = scale;
    return o;
}

// A lit sphere whose vertices and centre lie at `at`.
gma_model sphere_at(const std::string& name, f32 radius, std::array<f32, 3> at, std::array<u8, 3> rgb) {
    gma_model m = gma_sphere_model(name, radius, 255, 1, false, rgb, true);
    auto strips = gma_sphere_strips(radius, 10, 16);
    for (auto& strip : strips)
        for (gma_vertex& v : strip)
            for (int k = 0; k < 3; ++k)
                v.position[k] += at[k];
    m.layer1[0].list0 = gma_display_list(m.layer1[0].attr_mask, strips);
    m.centre = at;
    m.box = {at[0] - radius, at[1] - radius, at[2] - radius, 0, at[0] + radius, at[1] + radius, at[2] + radius, 0};
    return m;
}

std::vector<gma_model> wha2_models() {
    std::vector<gma_model> m;
    m.push_back(gma_skinned_grid("WHA_WAVE_A_skin", 8, 8,
                                 {BG_WAVE_ORIGIN[0], BG_WAVE_ORIGIN[1], BG_WAVE_ORIGIN[2]},
                                 {BG_WAVE_STEP, 0, 0}, {0, 0, BG_WAVE_STEP}, gma_skin_table::links,
                                 {.colour = {40, 110, 200}}));
    // The wave pattern: a light-blue stand-in until the sets carry textures.
    m.push_back(gma_square_model("WHA_WAVE_PAT_C", 1.0f, {150, 200, 240}, 255, false));
    m.push_back(gma_sphere_model("WAVE_BALL_A", 1.0f, 255, 1, false, {90, 90, 90}, true));
    m.push_back(gma_sphere_model("WHA_MOUTH_A", 30.0f, 255, 1, false, {60, 30, 40}, true));
    return m;
}

std::vector<gma_model> bow2_models() {
    std::vector<gma_model> m;
    // Laid out along x at rest: hung from its first joint, gravity swings it
    // down.
    m.push_back(gma_skinned_chain("AUT_PIPE_A", 6, {2.5f, 0, 0}, 0.35f, {.colour = {200, 120, 40}}));
    m.push_back(gma_skinned_chain("AUT_PIPE_B", 6, {0, 0, 2.5f}, 0.35f, {.colour = {160, 160, 170}}));
    return m;
}

std::vector<gma_model> bub2_models() {
    std::vector<gma_model> m;
    // The bubble's second picture is what its draw lays over it through
    // the screen (puffs of light glinting on the film); the sphere itself
    // stays in its own colour.
    gma_model bubble = gma_sphere_model("BUB_BUBBLE", 1.0f, 120, 1, false, {220, 235, 255});
    bubble.textures = {gma_texture{.tpl_index = BG_TEX_CLOUDS}, gma_texture{.tpl_index = BG_TEX_PUFFS}};
    m.push_back(bubble);
    m.push_back(gma_sphere_model("BUB_WASH", 3.0f, 255, 1, false, {235, 235, 240}, true));
    // The outlet's own centre lies where the bubbles rise: the emitter
    // leaves out the object's place.
    m.push_back(sphere_at("BUB_WASH_TS", 0.5f,
                          {BG_BUBBLE_OUTLET[0] / OUTLET_SCALE, BG_BUBBLE_OUTLET[1] / OUTLET_SCALE,
                           BG_BUBBLE_OUTLET[2] / OUTLET_SCALE},
                          {80, 80, 90}));
    m.push_back(gma_skinned_grid("BUB_WASH_TOWEL_A", 4, 3, {0, 0, 0}, {1.5f, 0, 0}, {0, -1.5f, 0},
                                 gma_skin_table::parents, {.colour = {230, 90, 90}}));
    m.push_back(gma_skinned_grid("BUB_WASH_T_SHIRT_A", 4, 3, {0, 0, 0}, {1.2f, 0, 0},
                                 {0, -1.2f, 0}, gma_skin_table::parents,
                                 {.colour = {90, 160, 230}}));
    // A thin sheet that the washing behind it shows through: its meshes are
    // see-through, so the laundry's draw sorts it with the scene.
    m.push_back(gma_skinned_grid("BUB_WASH_SHEET_A", 4, 3, {0, 0, 0}, {1.2f, 0, 0},
                                 {0, -1.2f, 0}, gma_skin_table::parents,
                                 {.colour = {235, 215, 250}, .translucent = true}));
    m.push_back(bg_shape_disc_xz("BUB_SPA", 20.0f, {90, 150, 165, 255}, false, BG_TEX_RIPPLES, 8.0f));
    m.push_back(bg_shape_puff("BUB_AWAWA", 3.0f, {250, 250, 255, 255}, BG_TEX_CLOUDS, 3.0f));
    return m;
}

} // namespace

std::vector<gma_model> bg_skin_set_models(const std::string& stem) {
    if (stem == "bg_wha2") return wha2_models();
    if (stem == "bg_bow2") return bow2_models();
    if (stem == "bg_bub2" || stem == "bg_au_bub2") return bub2_models();
    return {};
}

void bg_skin_objects(s32 type, StageBuilder& s) {
    auto& bg = s.bg_objects;
    switch (type) {
    case 32: {
        bg.push_back(placed("WHA_WAVE_A_skin", {0, 0, 0}));
        bg.push_back(placed("WAVE_BALL_A", {-85, -75, -150}, {0.1f, 0.1f, 0.1f}));
        bg.push_back(placed("WAVE_BALL_B", {-60, -75, -120}, {0.1f, 0.1f, 0.1f}));
        // The mouth opens and closes: from y = -450 s to -50 s and back.
        stage_object_desc mouth = placed("WHA_MOUTH_A", {0, -45, -250}, {0.1f, 0.1f, 0.1f});
        mouth.loop_start = 0;
        mouth.loop_end = 20;
        mouth.anim[7] = {{0, -45}, {10, -5}, {20, -45}}; // position y
        bg.push_back(mouth);
        break;
    }
    case 41:
        bg.push_back(placed("AUT_PIPE_A", {-10, 10, -25}));
        bg.push_back(placed("AUT_PIPE_B", {8, 12, -30}));
        break;
    case 25:
    case 36:
        bg.push_back(placed("BUB_WASH", {12, -4, -30}));
        bg.push_back(placed("BUB_WASH_TS", {0, 0, 0}, {OUTLET_SCALE, OUTLET_SCALE, OUTLET_SCALE}));
        bg.push_back(placed("BUB_WASH_TOWEL_A", {-12, 6, -25}));
        bg.push_back(placed("BUB_WASH_T_SHIRT_A", {-6, 6, -28}));
        bg.push_back(placed("BUB_WASH_SHEET_A", {-11.5f, 6.5f, -23}));
        bg.push_back(placed("BUB_SPA", {0, -20, -60}));
        bg.push_back(placed("BUB_AWAWA", {14, -6, -27}));
        break;
    default: break;
    }
}
