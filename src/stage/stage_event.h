// The STAGE event: the stage clock and the collision-group animation.
#pragma once
#include "platform/types.h"

// Bits of stage_state.flags.
enum : u32 {
    STAGE_CLOCK_HELD = 1,
    STAGE_COLI_MASK_ON = 2,
    STAGE_CLOCK_FROZEN = 4,
    STAGE_HAS_LATE_MODELS = 8,
    STAGE_DRAW_MASK_ON = 16,
};

typedef void (*stage_hook_fn)();

struct stage_state_record {
    u32 frame; // the stage clock in ticks; balls, replays and effect models read it
    f32 clock; // the clock value the animations use
    stage_hook_fn hook;
    u8 coli_mask_index;
    u8 draw_mask_index;
    u32 flags;
};
extern stage_state_record stage_state;

// The group handlers (seesaws), one per group whose header asks for one.
struct stage_group_handler;
typedef void (*group_handler_init_fn)(stage_group_handler* h, s32 arg);
typedef void (*group_handler_fn)(stage_group_handler* h);
// The ball collision's hit on a handler's group, both vectors in the group's
// frame: who touched it, where the ball ended, and the contact normal scaled
// to the impact speed.
struct coli_handler_hit {
    u16 source_number; // the ball's player index
    u16 source_kind;   // 0 for a ball
    f32 pos[3];
    f32 impact[3];
};
typedef void (*group_handler_hit_fn)(stage_group_handler* h, const coli_handler_hit* hit);
typedef void (*group_handler_save_fn)(stage_group_handler* h, void* out);
typedef void (*group_handler_replay_fn)(stage_group_handler* h, s32 slot, f32 position);

struct stage_group_handler {
    u16 group;
    u16 kind;
    void* work;
    group_handler_init_fn init;
    group_handler_fn dest;
    group_handler_fn tick;
    group_handler_hit_fn hit;
    group_handler_save_fn save;
    group_handler_replay_fn replay;
};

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
