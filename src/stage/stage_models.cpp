// Finding the stage's models by name in the resident model sets.
#include "world/bg_record.h"
#include "core/debug/debug_mode.h"
#include "core/os/os.h"
#include "platform/stop/ee_fatal.h"
#include "render/common_sets.h"
#include "render/qeload.h"
#include "stage/stage_load.h"
#include "stage/stcoli.h"

#include <cstring>

gma_model_set** const stage_model_sets[] = {&stage_gma, &bg_gma, &common_gma, &efcmdl_gma, &minigame_gma,
                                            nullptr};
gcmf_model* stage_goal_models[3];
gcmf_model* stage_continue_model;
gcmf_model* stage_wormhole_models[2];

namespace {

// Entries of the common model set that stand in when a stage has no goal,
// continue or wormhole model of its own.
constexpr u32 COMMON_GOAL_MODEL = 0;
constexpr u32 COMMON_CONTINUE_MODEL = 0;
constexpr u32 COMMON_WORMHOLE_MODELS[2] = {0, 1};

s32 prefix_score(const char* sought, const char* name) {
    s32 k = 0;
    while (sought[k] && sought[k] == name[k])
        ++k;
    return sought[k] == name[k] ? k + 1 : k;
}

// Returns how many of the list's objects a model was found for.
u32 match_objects(stage_list<bg_object>& list, const char* warning) {
    u32 found = 0;
    for (u32 i = 0; i < list.count; ++i) {
        bg_object& o = list.items[i];
        o.model = model_find_any_set(o.name);
        if (o.model) ++found;
        if (!o.model && (dip_switch & DIP_DISP)) OSReport(warning, o.name.get());
    }
    return found;
}

// A stage may name scenery no set holds, but a background set that holds
// none of it has lost its models (its count damaged): the stage plays on
// without its scenery, said once.
void scenery_check(u32 found) {
    const u32 named = stage_def->bg_objects.count + stage_def->fg_objects.count;
    if (!bg_gma || named == 0 || found > 0) return;
    const char* file = qeModelSetName(bg_gma);
    const stage_list<bg_object>& first =
        stage_def->bg_objects.count ? stage_def->bg_objects : stage_def->fg_objects;
    ee_warning("%s: none of the %u pieces of scenery %s names (<%s> first) is in it or another "
               "set; drawn without them",
               file ? file : "the background's model file", named, stage_def_file,
               first.items[0].name.get());
}

// The stage's own models are its floor and what stands on it: a stage
// drawn without one would roll the ball over nothing. The stage's model
// file (the likelier to have lost it) is named first, the stage's
// definition after. A stage without a model file keeps its models unmatched.
void stage_model_missing(const char* name) {
    const char* file = qeModelSetName(stage_gma);
    if (!file) return;
    OSPanicReason("stage_models.cpp", __LINE__,
                  "%s: model <%s>, which %s draws, is in no model set", file, name, stage_def_file);
}

} // namespace

gcmf_model* model_find_by_name(const gma_model_set* set, const char* name) {
    if (!set) return nullptr;
    for (u32 i = 0; i < set->count; ++i) {
        const gma_entry& e = set->entries[i];
        if (e.model && std::strcmp(e.name, name) == 0) return e.model;
    }
    return nullptr;
}

gcmf_model* model_find_any_set(const char* name) {
    gcmf_model* found = nullptr;
    for (gma_model_set** const* s = stage_model_sets; *s; ++s) {
        const gma_model_set* set = **s;
        for (u32 i = 0; set && i < set->count; ++i) {
            const gma_entry& e = set->entries[i];
            if (e.model && std::strcmp(e.name, name) == 0) found = e.model;
        }
    }
    return found;
}

gcmf_model* model_find_best_prefix(gma_model_set** const* sets, const char* name, s32 minimum,
                                   s32 skip) {
    gcmf_model* best = nullptr;
    s32 best_score = minimum;
    for (gma_model_set** const* s = sets; *s; ++s) {
        const gma_model_set* set = **s;
        for (u32 i = 0; set && i < set->count; ++i) {
            const gma_entry& e = set->entries[i];
            if (!e.model || std::strlen(e.name) < size_t(skip)) continue;
            s32 score = prefix_score(name, e.name.get() + skip);
            if (score > best_score) {
                best_score = score;
                best = e.model;
            }
        }
    }
    return best;
}

void stage_bg_match_names() {
    if (stage_def) {
        u32 found = match_objects(stage_def->bg_objects, "*QMX*warning BG %s : no match\n");
        found += match_objects(stage_def->fg_objects, "*QMX*warning MV %s : no match\n");
        scenery_check(found);
        for (u32 i = 0; i < stage_def->model_defs.count; ++i) {
            stage_model_def& d = stage_def->model_defs.items[i];
            for (u32 k = 0; k < d.lod_count; ++k) {
                d.lods[k].model = model_find_any_set(d.lods[k].name);
                if (!d.lods[k].model) stage_model_missing(d.lods[k].name);
            }
        }
    }
    static const char* const goal_names[3] = {"GOAL", "GOAL_G", "GOAL_R"};
    for (s32 i = 0; i < 3; ++i) {
        s32 minimum = s32(std::strlen(goal_names[i])) - 1;
        stage_goal_models[i] = model_find_best_prefix(stage_model_sets, goal_names[i], minimum, 4);
        if (!stage_goal_models[i]) stage_goal_models[i] = common_model(COMMON_GOAL_MODEL);
    }
    stage_continue_model = model_find_best_prefix(stage_model_sets, "CONTINUE", 7, 4);
    if (!stage_continue_model) stage_continue_model = common_model(COMMON_CONTINUE_MODEL);
    stage_wormhole_models[0] = common_model(COMMON_WORMHOLE_MODELS[0]);
    stage_wormhole_models[1] = common_model(COMMON_WORMHOLE_MODELS[1]);
    if (!stage_wormhole_models[1]) stage_wormhole_models[1] = stage_wormhole_models[0];
}
