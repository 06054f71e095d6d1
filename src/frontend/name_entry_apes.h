// The six characters of the name-entry scenes, one per name place: the one
// at the cursor waits on top of the wheel, a taken letter makes it jump onto
// its place's ball, a deleted one sends it away riding its ball, and the
// finish moves them all. Their reaction states live in the wheel record
// (name_entry_wheel.place_state), which the wheel also sets.
#pragma once
#include "frontend/name_entry_wheel.h"
#include "platform/types.h"

struct ape;

struct name_entry_apes_record {
    ape* apes[NAME_ENTRY_PLACES]; // null: the place stays empty
    f32 speed[NAME_ENTRY_PLACES]; // vertical speed
    vec3 position[NAME_ENTRY_PLACES];
    f32 scale[NAME_ENTRY_PLACES];
    s32 motion[NAME_ENTRY_PLACES];  // the motion last asked for
    s32 variant[NAME_ENTRY_PLACES]; // and its variant
};
extern name_entry_apes_record name_entry_apes;
// Makes one character (null: the place stays empty). Tests that have no
// character files set it to make none.
extern ape* (*name_entry_ape_make)(s32 kind, s32 lod, s32 set);

// Reaction states.
enum : s32 {
    NAME_APE_APPEAR = 0,
    NAME_APE_WAIT = 1,
    NAME_APE_ON_WHEEL = 2,
    NAME_APE_JUMP = 3,
    NAME_APE_FALL = 4,
    NAME_APE_ON_PLACE = 5,
    NAME_APE_RIDE_OUT = 6,
    NAME_APE_PARKED = 7,
    NAME_APE_DELETED = 8,
    NAME_APE_NEXT_PLAYER = 9,
};

// The character kind the scene's entering player plays (0-3).
s32 name_entry_apes_kind();
void name_entry_apes_create();
void name_entry_apes_change();
void name_entry_apes_main();
void name_entry_apes_draw();
void name_entry_apes_free();
// The place targets, the wheel top and the appear point.
vec3 name_entry_ape_place(s32 p);
constexpr vec3 NAME_APE_WHEEL_TOP = {0.0f, 1.8f, -0.5f};
constexpr vec3 NAME_APE_APPEAR_AT = {0.0f, 1.0f, -0.5f};
