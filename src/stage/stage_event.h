// The STAGE event: the stage clock and the collision-group animation. Every
// tick it moves the animated groups along their curves (or to the replay's
// record), runs the seesaws, the module's stage hook and the rippling floor,
// and evaluates the stage's light and fog animation. Each group keeps its
// current and previous matrix so that the collision can carry a ball with a
// moving floor and the drawing can show the group where it is.
#pragma once
#include "platform/types.h"
#include "stage/stcoli.h"

// Play states (low 3 bits of a group's state word) and their frame steps.
enum : u32 {
    GROUP_PLAY = 0,
    GROUP_STOP = 1,
    GROUP_REVERSE = 2,
    GROUP_FAST_FORWARD = 3,
    GROUP_FAST_REVERSE = 4,
    GROUP_PLAY_STATE_MASK = 7,
};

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

// The fog animation's last result, for the loadable game modules.
struct stage_fog_anim_result {
    u8 red, green, blue;
    f32 start;
    f32 end;
};
extern stage_fog_anim_result stage_fog_anim_out;
// The light animation's last direction, as the stage light's angles.
struct stage_light_anim_result {
    f32 dir[3];
    s16 yaw;
    s16 pitch;
};
extern stage_light_anim_result stage_light_anim_out;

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

// Advances and rebuilds every group; screens that show a stage without the
// event call it directly.
void stage_anim_update();
// A time wrapped into a loop: start + (t - L floor(t / L)) with L = end -
// start; a loop of no length holds its start.
f32 stage_loop_wrap(f32 t, f32 start, f32 end);
// Advances one group's frame; returns its animation time in seconds.
f32 stage_group_clock(coli_group_state* state, const coli_header* header);
// Sets the play state of every group with that animation id.
void stage_group_set_state(s32 anim_id, u32 play_state);
// 1 when every group with that id is in that play state (also when none has it).
s32 stage_group_find(s32 anim_id, u32 play_state);
void stage_draw_mask_set(s32 n);
void stage_coli_mask_set(s32 n);
// Installs the per-tick stage hook of a loadable module; returns the old one.
stage_hook_fn stage_hook_swap(stage_hook_fn hook);
// The stage's centre and size for the minimap.
void stage_group_pos(f32 centre[3], f32* radius);

// A group's matrix at a pose: T(pos) Rz Ry Rx(rot - rest x) Ry(-rest y)
// Rz(-rest z) T(-origin), so the rest pose is the identity.
void stage_group_pose_matrix(const coli_header& h, const f32 pos[3], const s16 rot[3], mtx* out);

// At stage load and at stage_init: each group at its rest pose with its
// initial play state and reference sphere.
void stage_group_state_init();

// The group handlers (seesaws): made with the stage's group states from the
// current heap, released last group first.
struct group_handler_kind {
    u32 work_size;
    u32 replay_bytes; // per recorded frame
    group_handler_init_fn init;
    group_handler_fn dest;
    group_handler_fn tick;
    group_handler_hit_fn hit;
    group_handler_save_fn save;
    group_handler_replay_fn replay;
};
extern const group_handler_kind group_handler_kinds[1];

struct seesaw_work {
    f32 angle; // 1/65536 turns
    f32 prev_angle;
    f32 velocity;
    f32 sensitivity;
    f32 damping;
    f32 spring;
    mtx inv_rest;
    mtx rest;
};

extern s32 stage_group_handler_count;
void stage_group_handlers_create();
void stage_group_handlers_free();
void* stage_group_handler_save(stage_group_handler* h, void* out);
u32 stage_group_handler_state_size(const stage_group_handler* h);
// The seesaw's per-tick damping for the tick rate: d^(60 / rate), taken
// piecewise between whole powers.
f32 seesaw_damping_for_rate(f32 d, s32 rate);

// Light and fog animation at clock c (ticks of the stage clock).
void stage_light_anim(f32 c);
void stage_fog_anim(f32 c);
// The loop time the light and fog animations evaluate at clock c.
f32 stage_anim_loop_time(f32 c);

// Stages 5 and 209: the spinning top and its shadow group.
void stage_group_spin_pair();

// Stage 892's rippling floor ("SHAPE_STAGE134"), at stage clock c, in the
// model's frame.
void shape_stage134_deform_pos(f32 pos[3], f32 c);
void shape_stage134_deform_normal(f32 pos[3], f32 normal[3], f32 c);
// 1 with the surface point and normal (may be null) under p; 0 off the floor.
s32 shape_stage134_surface(const f32 p[3], f32 out[3], f32* normal, f32 c);
// The shape list of the loaded stage (stage 892 only): each entry's source
// model found by name in the loaded NL packs and copied, and the collision's
// surface query pointed at the field.
void stage_shape_list_setup();
// The list emptied, before the models it points into are freed.
void stage_shape_list_clear();
// Each shape with a copy: the source vertices copied and deformed.
void stage_shapes_update();
// Each shape with a copy drawn under the view matrix.
void stage_shapes_draw();
// The room the copies are taken from, downwards from its top.
constexpr u32 STAGE_SHAPE_WORK_SIZE = 64 * 1024;
