// The ending's state record and its one work area. The sequence, its camera
// rig, objects, actors, prop, overlay and message pages all live in one
// block of 49,872 bytes from the stage heap, laid out in a fixed order; the
// block's address words are 32-bit so that the layout keeps its size.
#pragma once
#include "core/math/math_types.h"
#include "platform/ee/ptr32.h"
#include "platform/types.h"

struct ape;
struct gcmf_model;

// Bits of ending_state.flags.
enum : u32 {
    ENDING_FLAG_ORIGIN_MODEL = 0x1, // background model 8 drawn at the origin
    ENDING_FLAG_CLOCK = 0x2,        // the work area's clock runs
    ENDING_FLAG_PROP_HOLD = 0x4,    // the prop turns to a quarter turn and holds
    ENDING_FLAG_BODIES_STILL = 0x8, // the tumbling bodies stop moving
    ENDING_FLAG_SHOT = 0x10,        // set by course C's last shots; read by nothing here
    ENDING_FLAG_POV = 0x20,         // the point-of-view overlay is drawn
};

constexpr s32 ENDING_STEPS = 33;
constexpr s32 ENDING_STEP_END = 32;
constexpr s32 ENDING_OBJECTS = 512;
constexpr s32 ENDING_ACTORS = 4;
constexpr s32 ENDING_TEXT_LINES = 6;
constexpr u32 ENDING_WORK_SIZE = 49872;

// Bits of ending_object.flags.
enum : u32 {
    ENDING_OBJ_STILL = 0x1,      // no gravity and no integration
    ENDING_OBJ_NO_DAMP = 0x2,    // no damping
    ENDING_OBJ_NEAR_FADE = 0x4,  // fades near the camera
    ENDING_OBJ_PUSHES = 0x8,     // pushes against other objects
    ENDING_OBJ_FLOOR = 0x10,     // lands on the floor plane
    ENDING_OBJ_KEEP_AWAY = 0x20, // keeps out of the keep-away spheres
    ENDING_OBJ_NL_MODEL = 0x40,  // the model is an NL model
};

struct ending_object {
    u8 active;
    s16 kind;
    s16 countdown;
    u32 flags;
    vec3 position;
    vec3 velocity;
    vec3 scale;
    s16 angle[3];
    s16 spin[3];
    vec3 offset; // kind 7: its place by the camera; offset.y its hop height
    f32 alpha;
    ptr32<const void> source; // the stage decoration entry it was made from
    ptr32<gcmf_model> model;
};
static_assert(sizeof(ending_object) == 84);

// Bits of ending_actor.flags.
enum : u16 { ENDING_ACTOR_SHADOW = 0x1 };

struct ending_actor {
    ptr32<ape> character; // null: the slot is empty
    s16 state;
    s16 counter;
    s16 motion;           // the current motion
    s16 motion_request;   // -1 none
    vec3 position;
    vec3 velocity;
    s16 angle[3];
    u16 flags;
    s16 voice_timer;
    s16 voice_count;
    ptr32<gcmf_model> held_model;
    vec3 held_offset;
    s16 held_angle[3];
    s32 look_mode; // 0 none, 1 the current player's camera, 2 the look point
    vec3 look_point;
};
static_assert(sizeof(ending_actor) == 88);

struct ending_prop {
    u8 active;
    s16 state;
    s16 counter;
    vec3 base_position;
    vec3 base_velocity;
    vec3 body_position;
    vec3 body_velocity;
    s16 angle[3];
    s16 spin[3];
    vec3 shake;
};
static_assert(sizeof(ending_prop) == 80);

// Rig modes: 0 placed, 1 glide (the camera springs toward the point),
// 2 follow an actor (the point is the offset in its frame).
enum : s16 { ENDING_RIG_PLACED = 0, ENDING_RIG_GLIDE = 1, ENDING_RIG_FOLLOW = 2 };

struct ending_camera_rig {
    s16 eye_mode;
    s16 target_mode;
    vec3 eye;
    vec3 eye_velocity;
    s16 eye_actor;
    s16 eye_actor_part;
    vec3 eye_offset;
    vec3 target;
    vec3 target_velocity;
    s16 target_actor;
    s16 target_actor_part;
    vec3 target_offset;
};
static_assert(sizeof(ending_camera_rig) == 84);

struct ending_text_list {
    s32 lines_left;
    ptr32<char> line[ENDING_TEXT_LINES];
};

struct ending_work_head {
    f32 clock; // seconds; grows while ENDING_FLAG_CLOCK is set
    ending_object objects[ENDING_OBJECTS];
    ending_actor actors[ENDING_ACTORS];
    ending_prop prop;
    ending_camera_rig rig;
    f32 overlay_alpha; // the weight of the normal picture; 0 off
    f32 overlay_look;  // sideways offset of the overlay's look point
    ending_text_list text;
    s32 next_line;
};
constexpr u32 ENDING_TEXT_BYTES = ENDING_WORK_SIZE - u32(sizeof(ending_work_head));
static_assert(ENDING_TEXT_BYTES >= 4096, "the message text needs its room");

struct ending_work_area : ending_work_head {
    char text_buffer[ENDING_TEXT_BYTES];
};
static_assert(sizeof(ending_work_area) == ENDING_WORK_SIZE);
using ending_work = ending_work_area;

struct ending_state_record {
    s16 step;
    s16 step_request; // -1 none; stays in force until another is written
    u32 flags;
    ending_work_area* work; // null while there is none
};
extern ending_state_record ending_state;
