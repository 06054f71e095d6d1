/*
 * Swaps the current stage for another and keeps a few stage-independent model sets resident.
 * load_stage drives the swap: it ends the running stage and background events, frees the old data,
 * loads the new, resolves model names, derives bounds, lights and fog, then restarts the events it
 * ended. stage_loaded_id ties the steps together: freeing, loading and name matching test it
 * against the wanted stage, so it may change only once they are done. Stage data lives in the
 * Stage heap, and the loaders switch heap, allocation hook and disc directory around their work
 * and put them back afterwards.
 */
#include "stage/stage_load.h"

#include "core/disc/GCDVDEmu.h"
#include "core/disc/file_request.h"
#include "core/memory/alloc.h"
#include "core/mode/event.h"
#include "core/mode/mode.h"
#include "core/os/os.h"
#include "core/os/language.h"
#include "render/draw_sync.h"
#include "render/light.h"
#include "render/qeload.h"
#include "sound/sound.h"
#include "stage/stage_bg_tables.h"
#include "stage/stage_event.h"
#include "stage/stage_fog.h"
#include "stage/stcoli.h"
#include "stage/wormhole.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

s16 stage_id;
s32 stage_requested_id = -1;
tpl_set* stage_tpl;
gma_model_set* stage_gma;
nl_model_slot stage_nl_slot;
nl_model_slot common_nl_slot;
tpl_set* efcmdl_tpl;
tpl_set* minigame_tpl;
char stage_name_text[128];
stage_bounds_record stage_bounds;
s8 stage_fog_anim_kind = -1;
u8 stage_light_anim_flag;
stage_shape_hook stage_shape_hooks[2];
void (*stage_draw_wait)() = GsDrawSyncWait;
stage_load_call_hooks stage_load_calls;

namespace {

// Stages whose .gma and .tpl names carry the language suffix; the others share one pair across
// languages.
const s32 language_model_stages[] = {131, 132, 133, 134, 135, 136, 138, 139,
                                     140, 351, 631, 633, 634, 635, 636, 638};
// This stage gets its name, collision and definition but no .gma or .tpl; load and preload must
// both skip them.
constexpr s32 STAGE_WITHOUT_MODELS = 190;
// 255 ends the list, so entries go before it and stage 255 itself can't be listed.
const u16 nl_pack_stages[] = {510, 519, 520, 530, 549, 550, 560, 570, 580, 892, 596, 597,
                              598, 599, 600, 614, 615, 616, 617, 618, 619, 620, 255};

// Both names are used as formats with the language suffix as argument; a name without %s ignores
// it.
struct minigame_row {
    const char* model;
    const char* texture;
};
const minigame_row minigame_rows[16] = {
    {"init/m_main%s.gma", "init/m_main%s.tpl"},     {"init/m_race.gma", "init/m_race.tpl"},
    {"init/m_fight.gma", "init/m_fight.tpl"},       {"init/m_tar2%s.gma", "init/m_tar2%s.tpl"},
    {"init/m_bowl.gma", "init/m_bowl.tpl"},         {"init/m_golf.gma", "init/m_golf.tpl"},
    {"init/m_bill2%s.gma", "init/m_bill2%s.tpl"},   {"init/roll.gma", "init/roll.tpl"},
    {"init/m_boa2.gma", "init/m_boa2.tpl"},         {"init/m_dog2.gma", "init/m_dog2.tpl"},
    {"init/m_gun2_1%s.gma", "init/m_gun2_1%s.tpl"}, {"init/m_gun2_2%s.gma", "init/m_gun2_2%s.tpl"},
    {"init/m_gun2_3%s.gma", "init/m_gun2_3%s.tpl"}, {"init/m_fut2%s.gma", "init/m_fut2%s.tpl"},
    {"init/m_bowl2.gma", "init/m_bowl2.tpl"},       {"init/m_fight2%s.gma", "init/m_fight2%s.tpl"},
};

const char* const common_archive_names[LANGUAGE_COUNT] = {"init/common.lz",   "init/common_g.lz",
                                                          "init/common_f.lz", "init/common_s.lz",
                                                          "init/common_i.lz", ""};

bool has_language_models(s32 stage) {
    return std::find(std::begin(language_model_stages), std::end(language_model_stages), stage) !=
           std::end(language_model_stages);
}

bool has_nl_pack(s32 stage) {
    for (u16 id : nl_pack_stages) {
        if (id == 255) break;
        if (id == stage) return true;
    }
    return false;
}

// A language index outside the table falls back to entry 0.
const char* suffix() {
    s32 lang = language_index >= 0 && language_index < LANGUAGE_COUNT ? language_index : 0;
    return language_suffix_table[lang];
}

// Numbers are padded to three digits: stage 5 gives st005.gma, while stage 131 gives st131, the
// language suffix, then .gma. Loading and preloading both take their names from here, so they ask
// for the same files.
void model_file_names(s32 stage, char gma[32], char tpl[32]) {
    if (has_language_models(stage)) {
        std::snprintf(gma, 32, "st%03d%s.gma", stage, suffix());
        std::snprintf(tpl, 32, "st%03d%s.tpl", stage, suffix());
    } else {
        std::snprintf(gma, 32, "st%03d.gma", stage);
        std::snprintf(tpl, 32, "st%03d.tpl", stage);
    }
}

// The heap that was current when the party-game set was loaded; -1 until the first load.
s32 minigame_heap = -1;

// Free hook for the qe functions. It frees into whatever heap is current, so the caller must first
// select the heap the blocks came from.
void free_to_current(void* block) {
    OSFreeToHeapChecked(OSGetCurrentHeap(), block);
}

// Everything load_stage_models loaded, with the Stage heap current.
void free_stage_models() {
    s32 previous = OSSetCurrentHeap(StageHeap);
    if (stage_tpl || stage_gma) stage_draw_wait();
    qe_free_hook old = qeSetFreeHook(free_to_current);
    if (stage_tpl) qeFreeTexture(stage_tpl);
    if (stage_gma) qeFreeModel(stage_gma);
    stage_tpl = nullptr;
    stage_gma = nullptr;
    qeSetFreeHook(old);
    stage_shape_list_clear(); // it points into the NL pack freed here
    nl_slot_free(&stage_nl_slot);
    stcoli_free();
    OSSetCurrentHeap(previous);
}

// Any state other than STAT_NULL counts as running.
bool event_running(s32 id) {
    return event_get_state(id) != STAT_NULL;
}

} // namespace

// The answer depends on sub_mode as well as the stage, so the same stage can need another
// background later. Stages outside the table get type 0.
s32 stage_bg_type_of(s32 stage) {
    if (sub_mode == SMD_GAME_ENDING_INIT) return 0;
    if (stage < 0 || stage >= BG_STAGE_COUNT) return 0;
    return bg_stage_type_table[stage];
}

void load_stage(s32 stage, s32 pause_streams) {
    if (pause_streams && mode.game_kind == 0) mxePauseAllStreams();
    bool stage_ran = event_running(EVENT_STAGE);
    bool background_ran = event_running(EVENT_BACKGROUND);
    // The events end before anything they use is freed, and the two flags remember which to
    // restart.
    if (stage_ran) event_dest(EVENT_STAGE);
    if (background_ran) event_dest(EVENT_BACKGROUND);
    if (stage_load_calls.replay_free) stage_load_calls.replay_free(1);
    if (stage_loaded_id != stage) free_stage_models();

    s32 type = stage_bg_type_of(stage);
    // Decided before bg_load runs, because the old background must be freed first and the name
    // matching below needs the answer too.
    bool bg_changed = type != bg_type;
    if (bg_changed && stage_load_calls.bg_free) stage_load_calls.bg_free();
    // Returns at once when this stage is already loaded; the background hook below is called
    // either way.
    load_stage_models(stage);
    if (stage_load_calls.bg_load) stage_load_calls.bg_load(type);
    // stage_loaded_id still holds the previous stage here. A changed background alone also
    // requires matching, since scenery pointers may lead into the model set just freed. Matching
    // comes before the bounds, which read the matched models.
    if (stage_loaded_id != stage || bg_changed) {
        stage_bg_match_names();
        if (stage_load_calls.minimap_origin_update) stage_load_calls.minimap_origin_update();
        stage_shape_list_setup();
        stage_bounds_setup(stage);
        stage_loaded_id = stage;
    }
    light_reset(stage);
    if (stage_def && stage_def->fog_anim) {
        // A fog animation without settings takes kind 4.
        stage_fog_anim_kind = stage_def->fog_settings ? s8(stage_def->fog_settings->kind) : 4;
        stage_fog_anim(0.0f);
    } else {
        stage_fog_anim_kind = -1;
    }
    stage_fog_select();
    if (stage_def && stage_def->light_anims.count > 0) {
        stage_light_anim_flag = 1;
        stage_light_anim(0.0f);
    } else {
        stage_light_anim_flag = 0;
    }
    // Set before the events restart, so that their init sees the new stage along with its lights
    // and fog.
    stage_id = s16(stage);
    if (stage_ran) event_init(EVENT_STAGE);
    if (background_ran) event_init(EVENT_BACKGROUND);
}

// Leaves stage_loaded_id alone; load_stage sets it after the names are matched.
void load_stage_models(s32 stage) {
    if (stage_loaded_id == stage) return;
    stage_requested_id = stage;
    // The file names below are relative to this directory. The early return stands above this
    // line, so every path out leaves the root directory current.
    DVDEmuChangeDir("stage/");
    s32 previous = OSSetCurrentHeap(StageHeap);
    stage_name_read(stage, stage_name_text, sizeof stage_name_text);
    stcoli_load(stage);
    wormhole_partners_check(stage_def, stage_def_file);
    if (stage != STAGE_WITHOUT_MODELS) {
        char gma[32], tpl[32];
        model_file_names(stage, gma, tpl);
        // Makes the model loader allocate from the current heap, here the Stage heap, which is
        // where free_stage_models returns the blocks.
        qe_alloc_hook old = qeSetAllocHook(OSAllocFromCurrentHeap64);
        // Textures come first because the model load takes the texture set as an argument.
        stage_tpl = qeLoadTexture(tpl);
        stage_gma = qeLoadModel(gma, stage_tpl);
        qeSetAllocHook(old);
    }
    if (has_nl_pack(stage)) {
        char tex[32], models[32];
        std::snprintf(tex, sizeof tex, "st%03d_p.lz", stage);
        std::snprintf(models, sizeof models, "st%03d.lz", stage);
        nl_slot_load(&stage_nl_slot, tex, models);
    }
    OSSetCurrentHeap(previous);
    DVDEmuChangeDir("/");
}

// Requests the files load_stage_models will open, under the same conditions; a change to the files
// or conditions there belongs here too.
void preload_stage(s32 stage) {
    if (stage_load_calls.bg_preload) stage_load_calls.bg_preload(stage_bg_type_of(stage));
    stage_name_preload();
    DVDEmuChangeDir("stage/");
    char name[32];
    std::snprintf(name, sizeof name, "STAGE%03d.lz", stage);
    file_request_by_path(name);
    if (stage != STAGE_WITHOUT_MODELS) {
        char gma[32], tpl[32];
        model_file_names(stage, gma, tpl);
        file_request_by_path(gma);
        file_request_by_path(tpl);
    }
    if (has_nl_pack(stage)) {
        std::snprintf(name, sizeof name, "st%03d_p.lz", stage);
        file_request_by_path(name);
        std::snprintf(name, sizeof name, "st%03d.lz", stage);
        file_request_by_path(name);
    }
    DVDEmuChangeDir("/");
}

bool stage_on_disc(s32 stage) {
    // Keeps the number to the three digits of the file name: stage 7 is looked up as STAGE007.lz.
    if (stage < 0 || stage > 999) return false;
    char name[32];
    std::snprintf(name, sizeof name, "STAGE%03d.lz", stage);
    DVDEmuChangeDir("stage/");
    const bool there = DVDEmuConvertPathToEntry(name) >= 0;
    DVDEmuChangeDir("/");
    return there;
}

void free_stage() {
    // The background goes even when no stage is loaded, so this stands before the test.
    if (stage_load_calls.bg_free) stage_load_calls.bg_free();
    if (stage_loaded_id == -1) return;
    free_stage_models();
    stage_id = 0;
    // With -1 here the next load_stage does a full load, even for the same stage number.
    stage_loaded_id = -1;
}

void stage_nop() {}

void stage_boot_init() {
    stage_name_init(language_index);
    // The source and copy pointers start null, to be filled when the stage's shape list is set up.
    // The empty second entry has the null name that ends the list.
    stage_shape_hooks[0] = {
        "SHAPE_STAGE134",       nullptr, shape_stage134_deform_normal, shape_stage134_deform_pos,
        shape_stage134_surface, nullptr};
    stage_shape_hooks[1] = {};
}

// Gives 0 for stages 131 to 180 and for 199, and 1 for the rest.
s32 stage_id_class_test(s32 stage) {
    if (stage < 131) return 1;
    if (stage == 199) return 0;
    return stage >= 181 ? 1 : 0;
}

// Grows a box over the spheres of each group's first-detail models, then takes the box's centre
// and half its diagonal. It needs the model pointers that stage_bg_match_names fills in; unmatched
// models are passed over.
void stage_bounds_setup(s32 stage) {
    f32 lo[3] = {INFINITY, INFINITY, INFINITY}, hi[3] = {-INFINITY, -INFINITY, -INFINITY};
    bool any = false;
    if (stage_def) {
        u32 groups = stage_def->group_count;
        bool all_radii = stage == 644;
        // Stage 644 leaves its last group out of the box and, through all_radii, accepts spheres
        // of any size.
        if (stage == 644 && groups > 0) --groups;
        for (u32 g = 0; g < groups; ++g) {
            const coli_header& h = stage_def->groups[g];
            for (u32 i = 0; i < h.model_defs.count; ++i) {
                const stage_model_def* d = h.model_defs.items[i];
                if (d->lod_count == 0) continue;
                const gcmf_model* m = d->lods[0].model;
                // Written as a negated comparison so that a NaN radius is rejected along with the
                // huge ones.
                if (!m || (!all_radii && !(m->radius <= 1e8f))) continue;
                for (s32 k = 0; k < 3; ++k) {
                    lo[k] = std::min(lo[k], m->centre[k] - m->radius);
                    hi[k] = std::max(hi[k], m->centre[k] + m->radius);
                }
                any = true;
            }
        }
    }
    if (!any) {
        // With no usable model the stage gets a sphere of radius 50 at the origin.
        stage_bounds = {{0, 0, 0}, 50.0f};
        return;
    }
    f32 d2 = 0;
    for (s32 k = 0; k < 3; ++k) {
        stage_bounds.centre[k] = (lo[k] + hi[k]) * 0.5f;
        d2 += (hi[k] - lo[k]) * (hi[k] - lo[k]);
    }
    // One sphere of radius 10 gives a box with sides of 20, so d2 is 1200 and the radius about
    // 17.3: the result encloses the box, not just the sphere.
    stage_bounds.radius = std::sqrt(d2) * 0.5f;
}

// Does nothing if either half is already loaded. No heap or hook is chosen here, so the caller's
// are in force.
void efcmdl_load() {
    if (efcmdl_tpl || efcmdl_gma) return;
    efcmdl_tpl = qeLoadTexture("init/efcmdl.tpl");
    efcmdl_gma = qeLoadModel("init/efcmdl.gma", efcmdl_tpl);
}

void efcmdl_preload() {
    file_request_by_path("init/efcmdl.tpl");
    file_request_by_path("init/efcmdl.gma");
}

void efcmdl_free() {
    if (efcmdl_tpl || efcmdl_gma) stage_draw_wait();
    if (efcmdl_tpl) qeFreeTexture(efcmdl_tpl);
    if (efcmdl_gma) qeFreeModel(efcmdl_gma);
    efcmdl_tpl = nullptr;
    efcmdl_gma = nullptr;
}

// The party-game set goes back to the heap it came from: the current heap
// may have changed since (the demo loads it under its own heap layout).
void minigame_model_free() {
    // Also covers the time before the first load, when minigame_heap is still -1.
    if (!minigame_tpl && !minigame_gma) return;
    stage_draw_wait();
    const s32 previous = OSSetCurrentHeap(minigame_heap);
    qe_free_hook old = qeSetFreeHook(free_to_current);
    if (minigame_tpl) qeFreeTexture(minigame_tpl);
    if (minigame_gma) qeFreeModel(minigame_gma);
    minigame_tpl = nullptr;
    minigame_gma = nullptr;
    qeSetFreeHook(old);
    OSSetCurrentHeap(previous);
}

void minigame_model_load(s32 n) {
    if (n < 0 || n >= 16) return;
    // The old set must go before minigame_heap is overwritten, since freeing it needs the heap
    // recorded at its own load.
    minigame_model_free();
    minigame_heap = OSGetCurrentHeap();
    qe_alloc_hook old = qeSetAllocHook(OSAllocFromCurrentHeap64);
    char name[40];
    if (minigame_rows[n].texture) {
        std::snprintf(name, sizeof name, minigame_rows[n].texture, suffix());
        minigame_tpl = qeLoadTexture(name);
    }
    if (minigame_rows[n].model) {
        std::snprintf(name, sizeof name, minigame_rows[n].model, suffix());
        minigame_gma = qeLoadModel(name, minigame_tpl);
    }
    qeSetAllocHook(old);
}

void common_archive_load() {
    s32 lang = language_index >= 0 && language_index < LANGUAGE_COUNT ? language_index : 0;
    // Japanese has no archive of its own: nothing is loaded for it.
    if (!common_archive_names[lang][0]) return;
    // The first archive is the same for all languages; only the second varies.
    nl_slot_load(&common_nl_slot, "init/common_p.lz", common_archive_names[lang]);
}
