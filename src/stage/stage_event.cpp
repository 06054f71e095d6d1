// The stage subsystem fills these in; until then the stage clock stands still.
#include "stage/stage_event.h"

#include "stage/stcoli.h"

stage_state_record stage_state;

void stage_init() {}
void stage_main() {}
void stage_dest(s32) {}

void stage_group_state_init() {
    for (u32 i = 0; i < stage_def->group_count; ++i) {
        const coli_header& g = stage_def->groups[i];
        coli_group_state& s = coli_group_states[i];
        s.play_state |= g.initial_play_state;
        if (g.ref_points.count) {
            for (s32 k = 0; k < 3; ++k)
                s.ref_point[k] = g.ref_points.items[0].point[k];
            s.radius = g.ref_points.items[0].radius;
        }
    }
}

// No group has a handler until the seesaws are built.
void stage_group_handlers_create() {}
void stage_group_handlers_destroy() {}

void stage_shape_list_setup() {}
void stage_fog_anim_eval(f32) {}
void stage_light_anim_eval(f32) {}
void shape_stage134_deform_a() {}
void shape_stage134_deform_b() {}
void shape_stage134_deform_c() {}
