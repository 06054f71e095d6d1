// What the stage objects and items call outside the stage: the sound
// requests, the effects, the competition settings. The background's banana
// notice and model set are installed with the background, the replay's
// frame mark and clock with the replay, and the goal score with the game
// information.
#include "game/hooks_stage_objects.h"

#include "background/background.h"
#include "effect/effect.h"
#include "effect/effect_calls.h"
#include "ball/ball.h"
#include "frontend/settings.h"
#include "render/world_draw.h"
#include "sound/sound_request.h"
#include "stage/goal_tape.h"
#include "stage/info.h"
#include "stage/item.h"
#include "stage/stobj.h"
#include "stage/stage_probe.h"

void hooks_stage_objects_install() {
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
