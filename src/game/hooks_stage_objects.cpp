// What the stage objects and items call outside the stage: the sound
// requests, the effects, the competition settings; the start marker and the
// wormhole effect's surfaces drawn from the stage. The background's banana
// notice and model set are installed with the background, the replay's
// frame mark and clock with the replay, and the goal score with the game
// information.
#include "game/hooks_stage_objects.h"

#include "background/background.h"
#include "effect/effect.h"
#include "effect/effect_calls.h"
#include "ball/ball.h"
#include "frontend/settings.h"
#include "core/math/math_mtx.h"
#include "render/nl_model.h"
#include "render/rend_efc_wormhole.h"
#include "render/world_draw.h"
#include "sound/sound_request.h"
#include "stage/goal_tape.h"
#include "stage/info.h"
#include "stage/item.h"
#include "stage/stage_draw.h"
#include "stage/stage_draw_util.h"
#include "stage/stage_load.h"
#include "stage/stcoli.h"
#include "stage/stobj.h"
#include "stage/stage_probe.h"

namespace {

// The start marker: an object of the common NL archive, at matrix A; a disc
// without that object shows none.
void start_marker_draw(s32 object, f32 alpha, s32 sorted) {
    nl_model* m = common_nl_slot.model;
    if (!m || object < 0 || nl_model_object_count(m) <= u32(object)) return;
    nl_object* o = m->objects[object].get();
    if (sorted)
        nl_obj_put(o, alpha);
    else
        nl_obj_draw(o);
}

// The wormhole effect's surfaces, one per wormhole of every group, each
// faded as the stage fades it where it stands.
bool wormhole_surfaces(rend_efc_slot* slot) {
    gcmf_model* frame = stage_wormhole_models[0];
    gcmf_model* surface = stage_wormhole_models[1];
    if (!stage_def || !frame || !surface) return false;
    for (u32 g = 0; g < stage_def->group_count; ++g) {
        const coli_header& h = stage_def->groups[g];
        for (u32 i = 0; i < h.wormholes.count; ++i) {
            const stage_wormhole& w = h.wormholes.items[i];
            stage_group_matrix(g);
            mtx_a_push();
            stage_place(w.pos, w.rot);
            const f32 fade = stage_group_fade(surface);
            mtx_a_pop();
            const vec3 pos{w.pos[0], w.pos[1], w.pos[2]};
            wormhole_efc_surface(slot, &pos, w.rot, surface, frame, fade);
        }
    }
    return true;
}

} // namespace

void hooks_stage_objects_install() {
    stage_nl_draw_hook = start_marker_draw;
    wormhole_efc_stage.has_wormholes = [] { return stage_def && stage_def->wormholes.count > 0; };
    wormhole_efc_stage.each_wormhole = wormhole_surfaces;
    // The banana's hit runs with the touching ball current.
    item_bananas_hook = [](s32, s32 count) { ball_add_bananas(count); };
    stobj_bg_type_hook = [] { return s32(bg_type); };
    world_draw_parts.item_frame = item_draw;
    world_draw_parts.items_draw = [] { item_draw_view(nullptr); };
    world_draw_parts.stobj_draw = stobj_draw_all;
    stobj_sound_hook = [](s32 label) { SoundReqID(u32(label)); };
    item_special_stage_hook = stage_in_special_list;
    item_comp_settings_hook = settings_item_word;
    item_pickup_effect_hook = effect_create;
    goal_bag_effect_hook = effect_create;
    effect_calls.stage_probe = [](const vec3* point, stage_probe_result* out, vec3* motion) -> u32 {
        return stage_coli_sphere(point, out, motion);
    };
}
