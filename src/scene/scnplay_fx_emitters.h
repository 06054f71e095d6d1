// Emitters fixed to a scene character's joints (or to a scene object),
// followed every tick, that leave general effects along the path they
// moved: dust where feet and hands pass near the ground (types 15 and 50),
// sparks from the hands during chosen motions (type 25) and trails from a
// hand or the feet (types 16, 18 and 19).
#pragma once
#include "core/math/math_types.h"
#include "scene/scnplay_fx.h"

constexpr s32 SCNPLAY_FX_EMITTERS_MAX = 8;
// The tick counter stops here.
constexpr u32 SCNPLAY_FX_EMITTER_TICK_MAX = 0x10000;

struct scnplay_fx_emitter {
    s16 kind;  // trails: 1 the hand, 0 the feet (or a plain object)
    s16 joint; // -1: the scene object's own world matrix
    vec3 offset; // in the joint's frame
    f32 size;    // dust
    vec3 pos;
    vec3 prev_pos;
    vec3 vel; // pos - prev_pos
    vec3 prev_vel;
    f32 acc; // emission accumulator
};

struct scnplay_fx_emitter_record {
    scnplay_fx_entry head;
    u32 tick;
    vec3 ground_point;
    vec3 ground_normal;
    s32 count;
    scnplay_fx_emitter emitters[SCNPLAY_FX_EMITTERS_MAX];
    // Kind words 0-5 of every trail piece.
    f32 params[6];
};

// One row of the hand sparks' motion windows.
struct scnplay_fx_spark_window {
    s32 joint; // negative ends the table
    u16 motion_set;
    s32 motion;
    s32 part;
    f32 from, to; // frames, both included
};
extern const scnplay_fx_spark_window scnplay_fx_spark_windows[];

s32 scnplay_fx_joint_dust(scnplay_fx_entry* fx, s32 message);   // 15, 50
s32 scnplay_fx_hand_sparks(scnplay_fx_entry* fx, s32 message);  // 25
s32 scnplay_fx_joint_trails(scnplay_fx_entry* fx, s32 message); // 16, 18, 19
