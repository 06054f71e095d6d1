// What the stage objects and items call outside the stage. Hooks whose
// targets are not built yet stay null (the objects then stay silent or do
// without): the sound requests, the goal score, the pick-up and confetti
// effects, the background's banana notice and model set, the replay's frame
// mark and clock, and the party games' special-stage list and settings.
#include "game/hooks_stage_objects.h"

#include "background/background.h"
#include "ball/ball.h"
#include "render/world_draw.h"
#include "stage/item.h"
#include "stage/stobj.h"

void hooks_stage_objects_install() {
    // The banana's hit runs with the touching ball current.
    item_bananas_hook = [](s32, s32 count) { ball_add_bananas(count); };
    stobj_bg_type_hook = [] { return s32(bg_type); };
    world_draw_parts.item_frame = item_draw;
    world_draw_parts.items_draw = [] { item_draw_view(nullptr); };
    world_draw_parts.stobj_draw = stobj_draw_all;
}
