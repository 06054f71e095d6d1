// The demo disc's stages: the pack "stage" with the first stage files, the
// ten-floor course, the Beginner course's designed floors, the family
// floors of every other id the courses and the story name, the models they
// name and each floor's preview picture, and the pack "stgname" with the stage names of each
// language.
#include "core/util/game_text.h"
#include "gma/gma_writer.h"
#include "lz/lz_pack.h"
#include "background/background.h"
#include "bg/bg_textures.h"
#include "bg/bg_writer.h"
#include "mkdisc/mkdisc.h"
#include "stage/stage_course.h"
#include "stage/stage_family.h"
#include "stage/stage_features.h"
#include "stage/stage_preview.h"
#include "stage/stage_shape_field.h"
#include "stage/stage_pass_models.h"
#include "stage/stage_writer.h"
#include "stage/stcoli.h"
#include "tpl/tpl_writer.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int LANGUAGES = 6; // usa, ger, fra, spa, ita, jpn

struct stage_names {
    s32 id;
    std::array<const char*, LANGUAGES> name;
};

const stage_names names_table[] = {
    {0,
     {"Training Floor", "Trainingsebene", game_text<"Niveau d'entraînement">,
      game_text<"Nivel de práctica">, "Livello di prova", game_text<"れんしゅう">}},
    {1,
     {"First Steps", "Erste Schritte", "Premiers pas", "Primeros pasos", "Primi passi",
      game_text<"はじめてのいっぽ">}},
    {331,
     {"Flat Start", "Flacher Start", game_text<"Départ plat">, "Salida llana", "Partenza piana",
      game_text<"たいらなスタート">}},
    {332,
     {"Down the Ramp", "Die Rampe hinab", "Descente", "Rampa abajo", game_text<"Giù per la rampa">,
      game_text<"くだりざか">}},
    {333,
     {"Narrow Bridge", game_text<"Schmale Brücke">, game_text<"Pont étroit">, "Puente estrecho",
      "Ponte stretto", game_text<"ほそいはし">}},
    {334,
     {"The Ferry", game_text<"Die Fähre">, "Le bac", "El transbordador", "Il traghetto",
      game_text<"うごくゆか">}},
    {335,
     {"Uphill", "Bergauf", game_text<"La montée">, "Cuesta arriba", "In salita",
      game_text<"のぼりざか">}},
    {336,
     {"Bridge Below", game_text<"Brücke unten">, "Pont en contrebas", "Puente abajo",
      "Ponte in basso", game_text<"さかのしたのはし">}},
    {337,
     {"Banana Field", "Bananenfeld", "Champ de bananes", game_text<"Campo de plátanos">,
      "Campo di banane", game_text<"バナナのはら">}},
    {338, {"Terraces", "Terrassen", "Terrasses", "Terrazas", "Terrazze", game_text<"だんだん">}},
    {339,
     {"Sliding Floor", "Gleitender Boden", "Sol glissant", "Suelo deslizante", "Pavimento mobile",
      game_text<"よこにうごくゆか">}},
    {978,
     {"Final Floor", "Letzte Ebene", "Dernier niveau", game_text<"Último nivel">, "Ultimo livello",
      game_text<"さいごのゆか">}},
    // The attract demo's floors.
    {398,
     {"Open Field", "Offenes Feld", "Champ ouvert", "Campo abierto", "Campo aperto",
      game_text<"ひらけたのはら">}},
    {397,
     {"Gentle Bank", "Sanfter Hang", "Pente douce", "Ladera suave", "Pendio dolce",
      game_text<"なだらかなさか">}},
    {204,
     {"Steep Bank", "Steiler Hang", "Pente raide", "Ladera empinada", "Pendio ripido",
      game_text<"きゅうなさか">}},
    {206,
     {"Tall Step", "Hohe Stufe", "Haute marche", game_text<"Escalón alto">, "Gradino alto",
      game_text<"たかいだん">}},
    {13,
     {"Ember Field", "Glutfeld", "Champ de braises", "Campo de brasas", "Campo di braci",
      game_text<"ひのこのはら">}},
    {892,
     {"Ripple Field", "Wellenfeld", "Champ d'ondes", "Campo de ondas", "Campo di onde",
      game_text<"なみのはら">}},
    {402,
     {"Long Step", "Lange Stufe", "Longue marche", game_text<"Escalón largo">, "Gradino lungo",
      game_text<"ながいだん">}},
};

// Line n names stage n; lines of stages without a name are empty. A
// Beginner floor playing a design carries the design's name, and so does a
// gallery floor (the first course floor's); a family floor is named after
// what it is made of.
std::vector<u8> names_file(int language) {
    std::map<s32, std::string> by_id;
    for (const stage_names& s : names_table)
        by_id[s.id] = s.name[language];
    for (s32 id : stage_beginner_ids)
        if (const s32 design = stage_beginner_design(id); design != id && by_id.count(design))
            by_id[id] = by_id[design];
    for (const stage_gallery_row& g : stage_gallery_rows)
        if (!by_id.count(g.stage)) by_id[g.stage] = by_id[stage_course_ids[0]];
    for (const stage_family_ref& ref : stage_family_floors())
        by_id[ref.id] = stage_family_name(ref, language);
    std::string text;
    s32 line = 0;
    for (const auto& [id, name] : by_id) {
        for (; line < id; ++line)
            text += '\n';
        text += name;
        text += '\n';
        ++line;
    }
    return {text.begin(), text.end()};
}

} // namespace

void mkdisc_add_stage_background(StageBuilder* s, s32 id) {
    const s32 type = bg_stage_type_table[id];
    if (bg_type_table[type].model_name) bg_add_scenery(s, type);
    for (const bg_world_floor& w : bg_world_floors)
        if (w.stage == id && w.type == type) bg_add_world_objects(s, type);
    bg_add_signboards(s, id);
}

namespace {

// The title loads this floor for its backdrop while no ball plays: no
// floor to roll on and no models of its own, only its type's scenery.
constexpr s32 TITLE_BACKDROP_STAGE = 150;

StageBuilder title_backdrop_floor() {
    StageBuilder s;
    s.start = {{0, 0.5f, 0}, {0, s16(0x8000), 0}, 0};
    s.fallout_height = -10;
    s.groups.resize(1);
    mkdisc_add_stage_background(&s, TITLE_BACKDROP_STAGE);
    return s;
}

} // namespace

std::vector<u8> mkdisc_stage_names_file(int language) {
    return names_file(language);
}

void mkdisc_add_stage_content(mkdisc_desc* desc) {
    mkdisc_pack stage{"stage", {}};
    stage.files.push_back({stage_file_name(0), stage_make_demo(0).file()});
    // The course floors' models are untextured: they have no texture file.
    std::vector<s32> floors = {STAGE_FIRST_STEPS_ID};
    floors.insert(floors.end(), stage_course_ids.begin(), stage_course_ids.end());
    floors.insert(floors.end(), stage_demo_ids.begin(), stage_demo_ids.end());
    for (s32 id : stage_beginner_ids)
        if (const s32 design = stage_beginner_design(id); design != 0 && design != id)
            floors.push_back(id);
    for (const stage_family_ref& ref : stage_family_floors())
        floors.push_back(ref.id);
    floors.push_back(STAGE_SHAPE_FIELD_ID);
    const std::vector<u8> pictures = bg_textures_tpl();
    for (s32 id : floors) {
        stage_course_floor f = stage_course_make(id);
        mkdisc_add_stage_background(&f.stage, id);
        std::vector<gma_model> models = stage_course_models(f);
        stage_family_ref family;
        const s32 type = bg_stage_type_table[id];
        if (stage_family_find(id, &family) && !bg_type_table[type].model_name &&
            bg_type_table[type].init) {
            // A type without a model set of its own (the classic stages',
            // the hall's) finds its scenery in the floor's own files, as
            // on the gallery's floors: the floor is untextured, so the
            // scenery's pictures are the whole texture file.
            bg_add_scenery(&f.stage, type);
            const std::vector<gma_model> own = bg_scenery_models(type);
            models.insert(models.end(), own.begin(), own.end());
            char tpl[32];
            std::snprintf(tpl, sizeof tpl, "st%03d.tpl", id);
            stage.files.push_back({tpl, pictures});
        }
        // What the floor's own passes draw beyond the floor.
        stage_pass_models_add(&f, &models);
        stage_features_models(f, &models);
        if (const std::vector<tpl_image> own = stage_features_pictures(f); !own.empty()) {
            // The features take their pictures from a texture file of the
            // floor's own, which no scenery shares.
            char tpl[32];
            std::snprintf(tpl, sizeof tpl, "st%03d.tpl", id);
            for (const mkdisc_file& file : stage.files)
                if (file.name == tpl) throw std::invalid_argument(std::string(tpl) + " written twice");
            stage.files.push_back({tpl, tpl_build(own)});
        }
        char gma[32];
        std::snprintf(gma, sizeof gma, "st%03d.gma", id);
        stage_course_keep_design(&f);
        stage.files.push_back({stage_file_name(id), f.stage.file()});
        if (std::find(std::begin(stcoli_sky_stage_ids), std::end(stcoli_sky_stage_ids), id) !=
            std::end(stcoli_sky_stage_ids)) {
            // A competition of enough players draws the sky ball round
            // this floor in place of its world: the floor's own file
            // without the scenery, which the split views would only pay
            // for. Everything played (groups, goals, bananas, start) is
            // the floor's own, so the competition plays the same floor.
            StageBuilder sky = f.stage;
            sky.bg_objects.clear();
            char name[32];
            std::snprintf(name, sizeof name, "STAGE%03d_sky.lz", id);
            stage.files.push_back({name, sky.file()});
        }
        stage.files.push_back({gma, gma_build(models)});
        // The stage select's picture of the floor, drawn from its design.
        char gct[32];
        std::snprintf(gct, sizeof gct, "st%03d.gct", id);
        stage.files.push_back({gct, stage_preview_file(f)});
    }
    stage.files.push_back({stage_file_name(TITLE_BACKDROP_STAGE), title_backdrop_floor().file()});
    // The shape field's floor is a model of the stage's NL pack, which the
    // game deforms, with the picture its light cells show.
    char nl_models[32], nl_textures[32];
    std::snprintf(nl_models, sizeof nl_models, "st%03d.lz", STAGE_SHAPE_FIELD_ID);
    std::snprintf(nl_textures, sizeof nl_textures, "st%03d_p.lz", STAGE_SHAPE_FIELD_ID);
    stage.files.push_back({nl_models, lz_pack(nl_build(stage_shape_field_objects()))});
    stage.files.push_back({nl_textures, lz_pack(stage_shape_field_textures())});
    desc->packs.push_back(std::move(stage));

    static const char* const files[LANGUAGES] = {"usa.str", "ger.str", "fra.str",
                                                 "spa.str", "ita.str", "jpn.str"};
    mkdisc_pack stgname{"stgname", {}};
    for (int i = 0; i < LANGUAGES; ++i)
        stgname.files.push_back({files[i], names_file(i)});
    desc->packs.push_back(std::move(stgname));
}
