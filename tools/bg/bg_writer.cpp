// The background sets and gallery floors the demo disc and the tests use.
#include "bg/bg_writer.h"
#include "bg/bg_fire_models.h"
#include "bg/bg_theme_models.h"
#include "bg/bg_skin_models.h"
#include "bg/bg_textures.h"
#include "bg/bg_world_models.h"
#include "bg/bg_weather_models.h"
#include "background/background.h"
#include "gma/gma_ball_models.h"
#include "gma/gma_shapes.h"
#include "stage/stage_course.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <set>

namespace {


constexpr u32 ALL_VIEWS = 0x1f;

stage_curve line(f32 t0, f32 v0, f32 t1, f32 v1) {
    return {{t0, v0}, {t1, v1}};
}

stage_object_desc object(const std::string& name, stage_v3 pos) {
    stage_object_desc o;
    o.flags = ALL_VIEWS;
    o.name = name;
    o.pos = pos;
    return o;
}

// The night set's parts: frame-animated squares in a row and billboards
// below them, below the horizon, clear of the turning and scrolling objects.
void night_parts(StageBuilder& s) {
    stage_object_desc parts = object(bg_prefix(4) + "_TURN", {-8, -9, -25});
    const char letters[] = "ABCDEFG";
    for (s32 i = 0; i < 7; ++i) {
        bg_frame_part f = {};
        f.pos[0] = -9.0f + 1.5f * f32(i);
        f.pos[1] = -6.0f;
        f.pos[2] = -40.0f;
        f.letter = s8(letters[i]);
        parts.frame_parts.push_back(f);
        bg_billboard_part b = {};
        b.pos[0] = 1.0f + 1.5f * f32(i);
        b.pos[1] = -12.0f;
        b.pos[2] = -40.0f;
        b.phase = s8(i);
        parts.billboard_parts.push_back(b);
    }
    s.bg_objects.push_back(parts);
}

} // namespace

// The scenery's name prefix of a type: its set's stem without "bg_", or
// "T<type>" for the types without a set.
std::string bg_prefix(s32 type) {
    const char* stem = bg_type_table[type].model_name;
    std::string p;
    if (!stem) return "T" + std::to_string(type);
    for (const char* c = stem + 3; *c; ++c)
        p += char(std::toupper(static_cast<unsigned char>(*c)));
    return p;
}

// The type's own colour: a hue step, darkened so the floor stands out.
std::array<u8, 3> bg_type_colour(s32 type) {
    std::array<u8, 3> c = gma_hue_colour(u32(type) * 7);
    for (u8& v : c)
        v = u8(v / 2 + 20);
    return c;
}

std::vector<gma_model> bg_scenery_models(s32 type) {
    const std::string p = bg_prefix(type);
    const std::array<u8, 3> c = bg_type_colour(type);
    std::vector<gma_model> models;
    models.push_back(bg_textured_ball(p + "_BACKDROP", BG_BACKDROP_RADIUS, c, c, BG_TEX_LATTICE));
    models.push_back(bg_lattice_square(p + "_TURN", 3.0f, {230, 230, 230}));
    models.push_back(bg_striped_square(p + "_SCROLL", 2.0f, {c[1], c[2], c[0]}));
    if (type == 12) {
        for (const char* n : {"BILL_FLOOR", "BILL_WALL", "BILL_BOX"})
            models.push_back(bg_lattice_square(n, 2.0f, {200, 180, 120}));
    }
    const std::vector<gma_model> weather = bg_weather_stage_models(type);
    models.insert(models.end(), weather.begin(), weather.end());
    if (type == 31) {
        models.push_back(bg_lattice_square("T31_ABOVE", 2.0f, {250, 250, 120}));
        models.push_back(bg_lattice_square("T31_BELOW", 2.0f, {120, 250, 250}));
    }
    return models;
}

// The set of a stem: entries 0-4 the scenery and the sky balls of the
// types that share it; the night set's entries 5-131 are squares whose hue
// steps with the index (the frame-animated and billboard parts); the
// ending's set starts with its own models 0-8.
namespace {

std::vector<gma_model> named_set_models(const std::string& stem, const std::vector<s32>& types) {
    std::vector<gma_model> models;
    if (stem == "bg_nig") {
        for (u32 n = 0; n < 5; ++n)
            models.push_back(gma_model{.name = "NIG_UNUSED", .empty = true});
        for (u32 n = 5; n <= 131; ++n) {
            char name[32];
            std::snprintf(name, sizeof name, "NIG_SQUARE_%03u", n);
            models.push_back(bg_numbered_square(name, 0.6f, gma_hue_colour(n), n));
        }
    }
    // The ending reads its models by index from 0: they come first there,
    // the scenery (found by name) after them.
    const std::vector<gma_model> scenery = bg_scenery_models(types.front());
    const std::vector<gma_model> world = bg_world_models(stem);
    const bool world_first = stem == "bg_ending";
    if (world_first) models.insert(models.end(), world.begin(), world.end());
    models.insert(models.end(), scenery.begin(), scenery.end());
    if (!world_first) models.insert(models.end(), world.begin(), world.end());
    const std::vector<gma_model> weather = bg_weather_models(stem);
    models.insert(models.end(), weather.begin(), weather.end());
    const std::vector<gma_model> theme = bg_theme_models(stem);
    models.insert(models.end(), theme.begin(), theme.end());
    const std::vector<gma_model> skins = bg_skin_set_models(stem);
    models.insert(models.end(), skins.begin(), skins.end());
    const std::vector<gma_model> fire = bg_fire_set_models(stem);
    models.insert(models.end(), fire.begin(), fire.end());
    std::set<std::string> skies;
    for (s32 t : types)
        if (const char* sky = bg_sky_model_name(t)) skies.insert(sky);
    for (const std::string& sky : skies)
        models.push_back(bg_textured_ball(sky, BG_SKY_RADIUS, {250, 250, 255},
                                          bg_type_colour(types.front()), BG_TEX_CLOUDS));
    // The signboards of the worlds whose floors stand them up, drawn with
    // the sky ball when it stands in for the world.
    for (s32 t : types)
        for (const bg_signboard_floor& f : bg_signboard_floors)
            if (f.type == t) {
                models.push_back(bg_numbered_square("KANBAN_A", 2.5f, {240, 200, 40}, 1));
                models.push_back(bg_numbered_square("KANBAN_B", 2.5f, {240, 120, 40}, 2));
                return models;
            }
    return models;
}

} // namespace

std::vector<gma_model> bg_set_models(const std::string& stem, const std::vector<s32>& types) {
    std::vector<gma_model> named = named_set_models(stem, types);
    std::vector<bg_indexed_model> placed = bg_theme_indexed_models(stem);
    if (placed.empty()) return named;
    // The models the game asks for by place stand at their places; the
    // ones it finds by name fill the slots round them, in their order.
    std::vector<gma_model> models;
    size_t next = 0;
    size_t left = placed.size();
    while (next < named.size() || left > 0) {
        auto at = std::find_if(placed.begin(), placed.end(),
                               [&](const bg_indexed_model& p) { return p.index == models.size(); });
        if (at != placed.end()) {
            models.push_back(std::move(at->model));
            --left;
        } else if (next < named.size()) {
            models.push_back(std::move(named[next++]));
        } else {
            models.push_back(gma_model{.name = "UNUSED", .empty = true});
        }
    }
    return models;
}

void bg_add_signboards(StageBuilder* s, s32 stage) {
    for (const bg_signboard_floor& f : bg_signboard_floors)
        if (f.stage == stage) {
            s->bg_objects.push_back(object("KANBAN_A", {-7, 4, -30}));
            s->bg_objects.push_back(object("KANBAN_B", {7, 4, -30}));
        }
}

// Beside the floor at about the horizon, where a following camera sees the
// background between the floor and the heads-up display.
void bg_add_scenery(StageBuilder* s, s32 type) {
    const std::string p = bg_prefix(type);
    s->bg_objects.push_back(object(p + "_BACKDROP", {0, 0, 0}));
    stage_object_desc turn = object(p + "_TURN", {-12, -2, -25});
    turn.loop_start = 0;
    turn.loop_end = 4;
    turn.anim[4] = line(0, 0, 4, 360); // rotation y, degrees
    s->bg_objects.push_back(turn);
    stage_object_desc scroll = object(p + "_SCROLL", {12, -2, -25});
    scroll.has_scroll = true;
    scroll.scroll = {0.5f, 0.25f};
    s->bg_objects.push_back(scroll);
    bg_theme_objects(type, *s);
    bg_fire_objects(type, *s);
}

const bg_world_floor bg_world_floors[BG_WORLD_FLOORS] = {{649, 6},  {578, 22}, {591, 10},
                                                          {205, 26}, {476, 32}, {546, 25},
                                                          {636, 3},  {705, 18}, {845, 4},
                                                          {211, 22}, {815, 5}};

void bg_add_world_objects(StageBuilder* s, s32 type) {
    if (type == 4) night_parts(*s);
    if (type == 5) bg_sun_objects(*s);
    bg_world_objects(type, *s);
    bg_weather_objects(type, *s);
    bg_skin_objects(type, *s);
}

StageBuilder bg_gallery_stage(s32 type) {
    StageBuilder s = stage_course_make(stage_course_ids[0]).stage;
    const std::string p = bg_prefix(type);
    bg_add_scenery(&s, type);
    if (type == 4) night_parts(s);
    if (type == 12) {
        s.bg_objects.push_back(object("BILL_FLOOR", {-6, -4, -20}));
        s.bg_objects.push_back(object("BILL_WALL", {-10, 2, -20}));
        s.bg_objects.push_back(object("BILL_BOX", {6, -4, -20}));
    }
    if (type == 31) {
        s.bg_objects.push_back(object("T31_ABOVE", {-6, 2, -20}));
        s.bg_objects.push_back(object("T31_BELOW", {-6, -8, -20}));
    }
    bg_world_objects(type, s);
    bg_weather_objects(type, s);
    bg_skin_objects(type, s);
    bg_guest_places(type, s);
    return s;
}

