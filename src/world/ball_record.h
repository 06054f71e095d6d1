// The ball records: eight fixed slots, slot i normally player i's, and the
// current-ball pointer most ball, ape and sound code works on.
#pragma once
#include "core/math/math_types.h"
#include "platform/types.h"
#include "world/stage_probe_result.h"

struct ape;

constexpr s32 BALL_SLOTS = 8;

// Status bytes.
constexpr s8 BALL_FREE = 0;
constexpr s8 BALL_ACTIVE = 2;
constexpr s8 BALL_PARKED = 4;

// The flag word.
constexpr u64 BALL_FLAG_TOUCHING = 0x1;
constexpr u64 BALL_FLAG_NEAR_EDGE = 0x2;
constexpr u64 BALL_FLAG_HARD_LANDING = 0x4;
constexpr u64 BALL_FLAG_PLACED = 0x10;
constexpr u64 BALL_FLAG_IMPACT = 0x20;
constexpr u64 BALL_FLAG_SPARKLE = 0x40;
constexpr u64 BALL_FLAG_SHADOW_PLACED = 0x80;
constexpr u64 BALL_FLAG_NO_GRAVITY = 0x100;
constexpr u64 BALL_FLAG_REVERSE_GRAVITY = 0x200;
constexpr u64 BALL_FLAG_DAMPED = 0x400;
constexpr u64 BALL_FLAG_FALLEN_OUT = 0x800;
constexpr u64 BALL_FLAG_GOAL = 0x1000;
constexpr u64 BALL_FLAG_BONUS_CLEAR = 0x2000;
constexpr u64 BALL_FLAG_READY = 0x4000;
constexpr u64 BALL_FLAG_TIME_OVER = 0x8000;
constexpr u64 BALL_FLAG_REPLAY_MARK = 0x10000;
constexpr u64 BALL_FLAG_LANDING_CLASS = 0xF8000000ull; // bits 27-31
constexpr u64 BALL_FLAG_NO_CAMERA_WEAKENING = 1ull << 32;
constexpr u64 BALL_FLAG_SHRINKING = 1ull << 33;
constexpr u64 BALL_FLAG_GROWING = 1ull << 34;
constexpr u64 BALL_FLAG_NO_VOICE = 1ull << 37;
constexpr u64 BALL_FLAG_RESTORE_BANANAS = 1ull << 39;
constexpr u64 BALL_FLAG_REPLAY_DRIVEN = 1ull << 40;
constexpr u64 BALL_FLAG_NO_RUMBLE = 1ull << 41;
constexpr u64 BALL_FLAG_NO_SPARKS = 1ull << 43;

struct ball {
    s8 status;
    u8 type;
    u8 lives;
    u8 mode;
    vec3 position;
    vec3 previous_position;
    vec3 velocity; // world units per logic tick
    s16 rotation[3];
    s8 player;
    s8 finish_order;
    mtx model;
    s16 angular_velocity[3];
    f32 radius;
    f32 gravity;
    f32 restitution;
    f32 scale;
    s32 bananas;
    s32 score;
    s32 physics_ticks;
    u32 module_words[4]; // free for the loadable modules
    s16 heading;
    u64 flags;
    quat roll;
    quat tick_rotation;
    vec3 bottom_offset;
    f32 bottom_offset_length;
    mtx previous_model;
    f32 speed;
    ape* ape_ptr; // the ape inside, or null
    s32 look_kind;
    vec3 look_point;
    f32 look_score;
    vec3 surface_direction;
    u64 previous_flags;
    s16 fall_out_countdown;
    s16 win_streak;
    s16 loss_streak;
    s16 goal_time;
    f32 impact_speed;
    s32 saved_bananas;
    s32 finish_bonus;
    s32 size_timer;
    f32 base_radius;
    u8 sub_mode;
    s8 pending_sub_mode; // bit 7 set: none
    u8 colour_index;
    u8 spare;
    s16 service_timer;
    vec3 finish_position;
    u32 module_words_2[4]; // free for the loadable modules
    s8 pending_mode; // bit 7 set: none
    u8 shell_kind;
    stage_probe_result ground_probe;
};

extern ball ball_pool[BALL_SLOTS];
extern ball* nowball;
