// Stage objects: the moving things of a floor that are not collision
// triangles (bumpers, sliding bars, switches, goal tapes and bags, wormhole
// membranes, pushable blocks). One pool of 144 records; each type's six
// operations come from a table indexed by the type number, so a loadable
// module can add types of its own. The STOBJ event makes the stage's objects
// at its start, runs them every tick and removes them at its end.
#pragma once
#include "core/math/math_types.h"
#include "platform/types.h"

struct ball_contact;
struct gcmf_model;

constexpr s32 STOBJ_MAX = 144;
constexpr s32 STOBJ_TYPE_COUNT = 16;
constexpr s16 STOBJ_SERIAL_FREE = -1; // 0xFFFF

enum stobj_type : s16 {
    STOBJ_BUMPER = 0,
    STOBJ_JAMABAR = 1,
    STOBJ_GOAL_TAPE = 2,
    STOBJ_GOAL_BAG = 3,
    STOBJ_GOAL_BAG_ALT = 4, // mode flag 0x10
    STOBJ_BUMPER_BG = 9,    // bumper with background extras
    STOBJ_BLOCK = 10,
    STOBJ_SWITCH = 11,
    STOBJ_WORMHOLE = 12,
};

// Bits of stobj.flags.
enum : u32 {
    STOBJ_FLAG_COLLIDE = 0x2,  // takes part in ball collision
    STOBJ_FLAG_LOOK = 0x8,     // offers a look target to the apes
    STOBJ_FLAG_ROT_YXZ = 0x10, // rotation order y, x, z (else z, y, x)
};

// Pool status codes.
enum : u8 {
    STOBJ_STATUS_LIVE = 1,
    STOBJ_STATUS_REMOVE = 3, // the next main pass runs dest and frees the slot
};

struct stobj;
typedef void (*stobj_fn)(stobj* obj);
typedef void (*stobj_coli_fn)(stobj* obj, ball_contact* rec);

struct stobj {
    u16 slot;
    s16 serial;
    s16 type;
    u32 flags;
    s16 state;
    s16 timer;
    vec3 centre_offset; // object space (the model's bounding-sphere centre)
    vec3 centre;        // collision-group space
    vec3 prev_centre;
    f32 radius;
    stobj_coli_fn collide;
    vec3 scale;
    vec3 draw_scale;
    gcmf_model* model;
    vec3 position; // collision-group space
    vec3 velocity;
    s16 rot[3];
    s16 spin;
    s16 spin_speed;
    vec3 prev_position;
    s16 prev_rot[3];
    vec3 look_point; // object space
    f32 look_strength;
    s8 group; // 0 = static world
    const void* source;
    vec3 home;
    vec3 offset;
    vec3 offset_speed;
};

// The six operations of a type; an entry left null runs the empty operation.
struct stobj_ops {
    stobj_fn init;
    stobj_fn main;
    stobj_fn draw;
    stobj_coli_fn collide;
    stobj_fn dest;
    stobj_fn debug;
};

extern stobj stobj_pool[STOBJ_MAX];
extern stobj_ops stobj_type_ops[STOBJ_TYPE_COUNT];
// Bit 0: the switch sound; taken and cleared by every main pass.
extern u32 stobj_sound_request;

// The sound request of the stage objects and items (label); null: silent.
extern void (*stobj_sound_hook)(s32 label);
void stobj_sound(s32 label);

// The STOBJ event.
void stobj_init();
void stobj_main();
void stobj_dest(s32 reason);

void stobj_draw_all();
// A new object from a template: its serial id, or -1 when the pool is full.
s32 stobj_create(const stobj* templ);
// Registers a type's operations (null array: all empty).
void stobj_type_set(s32 type, const stobj_ops* ops);

// The background's kind word (bumpers with extras on kinds 2, 9 and 17),
// installed by the game's top; null: plain bumpers.
extern s32 (*stobj_bg_type_hook)();

// Model n of the background's model set, installed by the game's top; null
// (or a null answer): the bumpers' background extras are not drawn.
extern gcmf_model* (*stobj_bg_model_hook)(s32 index);

// The minimap's current scale, installed by the game's top; null: 1.0.
extern f32 (*stobj_minimap_scale_hook)();

// The stage's objects, from each collision group's lists.
void stobj_create_bumpers();
void stobj_create_jamabars();
void stobj_create_switches();
void stobj_create_wormholes();

// Matrix A = translate(position) x the object's rotation in its order.
void stobj_matrix(const stobj* obj);
// The empty operations.
void stobj_op_none(stobj* obj);
void stobj_coli_none(stobj* obj, ball_contact* rec);

// A pushable block's source record: its colour, which lights up when it is
// the chosen block.
struct stobj_block_colour {
    f32 r, g, b;
};
// The first block pushed more than 1.0 from home (null until then).
extern stobj* stobj_chosen_block;

// The shared models (set up with the stage).
extern gcmf_model* stobj_bumper_models[4];
extern s32 stobj_bumper_model_count;
extern gcmf_model* stobj_jamabar_model;
extern gcmf_model* stobj_button_models[5];
void stobj_setup_stage();
void stobj_setup_buttons();
