// The STAGE event: the stage clock and the collision-group animation.
#pragma once
#include "platform/types.h"

void stage_init();
void stage_main();
void stage_dest(s32 reason);

// At stage load, once the group states exist: each state takes its group's
// initial play state and reference sphere.
void stage_group_state_init();
// The seesaw handlers of the groups that have one, and their release.
void stage_group_handlers_create();
void stage_group_handlers_destroy();
// The shape list of the loaded stage (stage 892's deformed shapes).
void stage_shape_list_setup();
// The fog and light animations at time t (seconds).
void stage_fog_anim_eval(f32 t);
void stage_light_anim_eval(f32 t);
// The three deform steps of stage 892's shape "SHAPE_STAGE134".
void shape_stage134_deform_a();
void shape_stage134_deform_b();
void shape_stage134_deform_c();
