// A spherical core of the stage breaking into 26 pieces (type 33): after a
// pause three sparks run over the core's surface leaving glows, then every
// piece flies outward with a delay that grows with its distance from the
// vertical axis, tumbling and falling. The handler keeps the state; the
// scene's effect director draws it.
#pragma once
#include "core/math/math_types.h"
#include "scene/scnplay_fx.h"

struct gcmf_model;

constexpr s32 SCNPLAY_FX_CORE_PIECES = 26;
constexpr s32 SCNPLAY_FX_CORE_SPARKS = 64;
constexpr s32 SCNPLAY_FX_CORE_GLOWS = 512;
constexpr vec3 SCNPLAY_FX_CORE_CENTRE = {0.0f, 101.5f, 0.0f};
constexpr f32 SCNPLAY_FX_CORE_RADIUS = 4.5f;

// Piece states.
enum : s16 { CORE_PIECE_FLYING = 0, CORE_PIECE_TRIGGERED = 1, CORE_PIECE_WAITING = 2 };

struct scnplay_fx_core_piece {
    u8 active;
    s16 state;
    s32 delay;
    vec3 pos;
    vec3 vel;
    vec3 dir; // unit, from the core centre
    s16 angle[3];
    vec3 spin;
    gcmf_model* model;
};

struct scnplay_fx_core_spark {
    u8 active;
    s32 countdown; // forks below 0
    f32 yaw, pitch; // angle units on the core
    f32 yaw_speed, pitch_speed;
    f32 intensity;
    vec3 pos;
    vec3 prev_pos;
    vec3 vel;
    vec3 jitter;
    s16 angle[3];
    f32 acc; // glows owed
};

struct scnplay_fx_core_glow {
    s16 life;
    f32 intensity;
    f32 decay;
    vec3 pos;
    s16 angle[3];
    f32 size[2];
};

struct scnplay_fx_core_record {
    scnplay_fx_entry head;
    u16 step;
    s16 timer;
    u32 tick;
    s32 piece_count;
    scnplay_fx_core_piece pieces[SCNPLAY_FX_CORE_PIECES];
    scnplay_fx_core_spark sparks[SCNPLAY_FX_CORE_SPARKS];
    s32 spark_next; // counts down, wraps from -1 to 63
    scnplay_fx_core_glow glows[SCNPLAY_FX_CORE_GLOWS];
    s32 glow_next; // counts down, wraps from -1 to 511
};

s32 scnplay_fx_core_breakup(scnplay_fx_entry* fx, s32 message);
