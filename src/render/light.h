// Lights and light groups. Light slots describe the lights of the current
// stage and background; light groups name up to eight slots each and are
// what model drawing switches between. Loading a group builds its hardware
// light objects in the space of the current matrix (A) and hands its
// ambient to both model libraries.
#pragma once
#include "core/math/math_types.h"
#include "platform/types.h"
#include "render/gx_light.h"

constexpr s32 LIGHT_SLOT_COUNT = 32;
constexpr s32 LIGHT_GROUP_COUNT = 27;
constexpr s32 LIGHT_GROUP_SLOTS = 8;
constexpr s32 LIGHT_STACK_DEPTH = 3;

enum light_kind : s8 {
    LIGHT_TEST = 0,
    LIGHT_STAGE = 1,
    LIGHT_BUMPER = 2,
    LIGHT_AUTO = 3,
    LIGHT_BG = 4,
    LIGHT_BG_PILLAR = 5,
    LIGHT_BG_WALL = 6,
    LIGHT_BG_COUNTER = 7,
    LIGHT_SEL = 8,
};

// Odd types are point lights, even non-zero types spot lights.
enum light_type : u8 {
    LIGHT_INFINITE = 0,
    LIGHT_POINT = 1,
    LIGHT_SPOT = 2,
    LIGHT_POINT_POW = 3,
    LIGHT_SPOT_POW = 4,
    LIGHT_POINT_DARKPOW = 5,
    LIGHT_SPOT_DARKPOW = 6,
    LIGHT_POINT_DARK = 7,
    LIGHT_SPOT_DARK = 8,
};

enum light_group_id : s32 {
    LIGHT_GROUP_DEFAULT = 0,
    LIGHT_GROUP_SINGLE = 1,
    LIGHT_GROUP_SINGLE_UNIT = 2,
    LIGHT_GROUP_DEF_MINIMAP = 3,
    LIGHT_GROUP_DEF_GMAT = 4,
    LIGHT_GROUP_DEF_MIR = 5,
    LIGHT_GROUP_BG = 6,
    LIGHT_GROUP_BG_GMAT = 7,
    LIGHT_GROUP_SEL = 8,
    LIGHT_GROUP_SHOOT = 9,
    LIGHT_GROUP_SHOOT2 = 10,
    LIGHT_GROUP_BG_0 = 11, // BG_0 .. BG_f: 11 .. 26
};

// A light slot; the default tables use the same 76-byte layout.
struct light_slot {
    u8 used;
    s8 kind;
    s16 id; // (kind, id) names a slot
    u8 type;
    u8 unused0;
    u8 spot_func; // GX_SP_OFF .. GX_SP_RING2
    u8 unused1;
    u8 stage_id; // the per-stage default table only
    u8 pad[3];
    f32 colour[3];
    f32 pos[3];
    s16 angle_x;
    s16 angle_y;
    f32 unused2;
    f32 dir[3]; // from the angles each frame (INFINITE: times 10000)
    f32 ref_distance;
    f32 intensity;
    f32 atten[2];
    f32 spot_angle;
};
static_assert(sizeof(light_slot) == 76);

struct light_group {
    s16 slot_ids[LIGHT_GROUP_SLOTS]; // -1 = none
    gx_light_obj objs[LIGHT_GROUP_SLOTS];
    u32 enable_mask;
    f32 ambient[3];
    mtx matrix; // matrix A at the group's last load
};

// Static attributes of a group: the source key and the flags.
enum : u8 {
    LIGHT_GROUP_REBUILD = 1,        // rebuild even when the key was the last loaded
    LIGHT_GROUP_RESEND_AMBIENT = 2, // re-send the ambient even then
};
struct light_group_attr {
    const char* name;
    s32 key;
    u8 flags;
};
extern const light_group_attr light_group_table[LIGHT_GROUP_COUNT];

// {kind, id} pairs of one background light group, ended by a kind of -1.
struct light_pair {
    s8 kind;
    s8 id;
};

// The light parameters of one background type (or, with a stage id in
// front, of one stage).
struct light_params {
    f32 unused0;
    f32 ambient[3];
    f32 model_colour[4]; // a word, then r, g, b
    f32 unused1[4];
    f32 unused2;
    f32 main_colour[3];
    u16 main_angle_x;
    u16 main_angle_y;
    // Groups 12 onward: one list per group, null ends them; null = none.
    const light_pair* const* group_lists;
};
struct light_stage_param_row {
    s32 stage_id;
    light_params params;
};
struct light_bgtype_default {
    s32 bg_type; // -1 ends the table
    light_slot slot;
};

constexpr s32 LIGHT_BG_TYPES = 44;
extern const light_params light_bg_params[LIGHT_BG_TYPES];
extern const light_stage_param_row light_stage_params[];
extern const s32 light_stage_param_count;
extern const light_slot light_stage_defaults[];            // ended by a first byte of 255
extern const light_bgtype_default light_bgtype_defaults[]; // ended by type -1

// The light state.
struct light_state {
    light_slot slots[LIGHT_SLOT_COUNT];
    light_group groups[LIGHT_GROUP_COUNT];
    s32 slot_count; // 1 + the highest slot index filled
    s32 current_group;
    s32 last_key;
    s32 stack[LIGHT_STACK_DEPTH];
    s32 stack_depth;
    f32 global_factor;
    f32 global_ambient[3];
    f32 model_colour[4];
    f32 main_colour[3];
    u16 main_angle_x;
    u16 main_angle_y;
    const light_pair* const* group_lists;
};
extern light_state lights;

// Where the lights look outside the renderer (set at start-up; null hooks
// answer "none").
struct light_hooks {
    s32 (*bg_type)();              // the loaded background type, -1 for none
    bool (*commend_yaw)(s16* yaw); // true while the commend line-up shows: the camera's yaw
};
extern light_hooks light_hooks_installed;

void light_init();
// The lights of a stage.
void light_reset(s32 stage);
void light_stage_setup(s32 stage);
void light_stage_setup_grey(s32 stage);
void light_update();
void light_frame_reset();
void light_group_load(s32 group);
// Makes a group current again (the light objects of its last load).
void light_group_set(s32 group);
// The current group, -1 for none.
s32 light_group_current();
void PushLightGroup();
void PopLightGroup();
// Adds a definition or replaces the slot of its (kind, id); 0 when all
// slots are used.
s32 light_add(const light_slot* def);
light_slot* light_find(s32 kind, s32 id);
void light_set_ambient(f32 r, f32 g, f32 b);
void light_group_set_ambient(s32 group, f32 r, f32 g, f32 b);
void light_group_get_ambient(f32 out[3]);
void light_group_apply_ambient();
void light_apply_ambient_rgb(f32 r, f32 g, f32 b);
void light_set_global_factor(f32 factor);
