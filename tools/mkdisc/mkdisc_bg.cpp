// The demo disc's backgrounds: the pack "bg" with a set and its pictures
// for every stem the type table names, and a gallery floor per type that
// places its scenery.
#include "background/background.h"
#include "bg/bg_textures.h"
#include "bg/bg_world_models.h"
#include "bg/bg_writer.h"
#include "mkdisc/mkdisc.h"
#include "stage/stage_course.h"
#include "stage/stage_plaza.h"
#include "stage/stage_preview.h"
#include "stage/stage_writer.h"

#include <cstdio>
#include <map>
#include <string>

void mkdisc_add_background_content(mkdisc_desc* desc) {
    std::map<std::string, std::vector<s32>> stems;
    for (s32 t = 1; t < BG_TYPE_COUNT; ++t)
        if (const char* stem = bg_type_table[t].model_name) stems[stem].push_back(t);
    mkdisc_pack bg{"bg", {}};
    const std::vector<u8> pictures = bg_textures_tpl();
    for (const auto& [stem, types] : stems) {
        bg.files.push_back({stem + ".gma", gma_build(bg_set_models(stem, types))});
        bg.files.push_back({stem + ".tpl", pictures});
    }
    desc->packs.push_back(std::move(bg));

    // The gallery floors join the stage pack; their floor models (and the
    // stage select's picture of them) are the first course floor's, with the
    // scenery of the types without a set.
    mkdisc_pack* stage = nullptr;
    for (mkdisc_pack& p : desc->packs)
        if (p.name == "stage") stage = &p;
    if (!stage) return;
    const stage_course_floor floor = stage_course_make(stage_course_ids[0]);
    const std::vector<u8> preview = stage_preview_file(floor);
    for (const stage_gallery_row& g : stage_gallery_rows) {
        char gma[32], tpl[32];
        std::snprintf(gma, sizeof gma, "st%03d.gma", g.stage);
        std::snprintf(tpl, sizeof tpl, "st%03d.tpl", g.stage);
        if (g.stage == STAGE_PLAZA_ID) {
            // The ending's stage: its own round plaza under the scenery.
            StageBuilder plaza = stage_plaza_make();
            bg_add_scenery(&plaza, g.type);
            // The ending's water: its island far out beyond the plaza,
            // inside the backdrop that gives the plaza its sky.
            plaza.bg_objects.push_back(bg_ending_water_object());
            stage->files.push_back({stage_file_name(g.stage), plaza.file()});
            stage->files.push_back({gma, gma_build(stage_plaza_models())});
            continue;
        }
        std::vector<gma_model> models = stage_course_models(floor);
        if (!bg_type_table[g.type].model_name) {
            // The floor's models are untextured: the scenery's pictures
            // are the whole texture file.
            std::vector<gma_model> own = bg_scenery_models(g.type);
            models.insert(models.end(), own.begin(), own.end());
            stage->files.push_back({tpl, pictures});
        }
        stage->files.push_back({stage_file_name(g.stage), bg_gallery_stage(g.type).file()});
        stage->files.push_back({gma, gma_build(models)});
        char gct[32];
        std::snprintf(gct, sizeof gct, "st%03d.gct", g.stage);
        stage->files.push_back({gct, preview});
    }
}
