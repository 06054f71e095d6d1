// The default cut-scene effect: keeps the effect on its scene object (where
// it is, how far it moved over the last tick, the object's world matrix)
// and from the second update on runs the recipe of its type, which fills
// descriptions of general effects and creates them.
#pragma once
#include "core/math/math_types.h"
#include "scene/scnplay_fx.h"

struct gcmf_model;

// Bit of `flags`: follow the centre of the prop's model, not its origin.
constexpr u32 SCNPLAY_FX_MODEL_CENTRE = 1;

struct scnplay_fx_default_record {
    scnplay_fx_entry head;
    u32 flags;
    gcmf_model* model; // the prop's model, found by its name at init
    u8 started;
    s32 tick; // 0 before the recipe first fires
    s32 step; // a second counter of some recipes
    vec3 pos;
    vec3 vel;
    vec3 prev_pos;
    vec3 prev_vel;
    mtx matrix; // the object's world matrix as of the last update
    f32 acc;
    f32 level;
    s32 effect_id; // the general effect a one-shot recipe keeps; -1 none
};

s32 scnplay_fx_default(scnplay_fx_entry* fx, s32 message);
void scnplay_fx_default_init(scnplay_fx_default_record* r);
void scnplay_fx_default_update(scnplay_fx_default_record* r);

// The scale the recipes size themselves by: a character's own scale, else
// the x scale of the object's first node (1.0 without an object).
f32 scnplay_fx_scale(const scnplay_fx_default_record* r);
