// The recipes of the default cut-scene effect and the small steps they
// share: random draws, the tick rate, cleared descriptions, saturating
// conversions, the object's scale and the model sets they look in.
#pragma once
#include "effect/effect.h"
#include "scene/scnplay_fx_default.h"

struct ape;
struct gcmf_model;
struct gma_model_set;
struct scnplay_object;

typedef void (*scnplay_fx_recipe)(scnplay_fx_default_record* r);

// One-shot recipes.
void scnplay_fx_sub_glow_spin(scnplay_fx_default_record* r);
void scnplay_fx_sub_ring_burst(scnplay_fx_default_record* r);
void scnplay_fx_sub_tumble(scnplay_fx_default_record* r);
void scnplay_fx_sub_flash_pieces(scnplay_fx_default_record* r);
void scnplay_fx_sub_spin_ring(scnplay_fx_default_record* r);
void scnplay_fx_sub_flare(scnplay_fx_default_record* r);
void scnplay_fx_sub_pop(scnplay_fx_default_record* r);
void scnplay_fx_sub_twin_spin(scnplay_fx_default_record* r);
// Continuous recipes.
void scnplay_fx_sub_puffs(scnplay_fx_default_record* r);
void scnplay_fx_sub_joint_sparkle(scnplay_fx_default_record* r);
void scnplay_fx_sub_joint_glitter(scnplay_fx_default_record* r);
void scnplay_fx_sub_embers(scnplay_fx_default_record* r);
void scnplay_fx_sub_steam(scnplay_fx_default_record* r);
void scnplay_fx_sub_smoke_column(scnplay_fx_default_record* r);
void scnplay_fx_sub_gun_flash(scnplay_fx_default_record* r);
// Bursts and debris.
void scnplay_fx_sub_sparks(scnplay_fx_default_record* r);
void scnplay_fx_sub_debris(scnplay_fx_default_record* r);
void scnplay_fx_sub_explosion(scnplay_fx_default_record* r);
void scnplay_fx_sub_impact(scnplay_fx_default_record* r);
void scnplay_fx_breakup(scnplay_fx_default_record* r);

// The recipe of a type, null for a type without one.
scnplay_fx_recipe scnplay_fx_recipe_of(s32 type);

// rnd: [0, 1) from the game's generator; r15: its low 15 bits.
f32 scnplay_fx_rnd();
s32 scnplay_fx_r15();
// r15 - 32767: a random signed angle.
s16 scnplay_fx_rangle();
// The tick rate as a float.
f32 scnplay_fx_ratef();
// A float as a 16-bit angle step or an integer count, saturating.
s16 scnplay_fx_angle(f32 v);
s32 scnplay_fx_count(f32 v);
void scnplay_fx_desc_clear(effect_entry* d);
s32 scnplay_fx_create(const effect_entry* d);

// The x scale of the object's first node; 1.0 without nodes.
f32 scnplay_fx_node_scale(const scnplay_fx_default_record* r);
// The scale vector of the object's first node; (1, 1, 1) without nodes.
vec3 scnplay_fx_node_scale_v(const scnplay_fx_default_record* r);
// The character of a character object, else null.
ape* scnplay_fx_character(const scnplay_fx_default_record* r);
ape* scnplay_fx_object_character(const scnplay_object* o);
// A character object's character scale, else the x scale of the object's
// first node (1.0 without an object or nodes).
f32 scnplay_fx_object_scale(const scnplay_object* o);
// A model by name in the stage, background and common sets, in that order.
gcmf_model* scnplay_fx_named_model(const char* name);
// The character's world transform into matrix A: position, scale, offset,
// orientation.
void scnplay_fx_character_transform(const ape* a);
// A joint's world position.
vec3 scnplay_fx_joint_position(ape* a, s32 joint);

// Model n of the effect model set (null when absent).
gcmf_model* scnplay_fx_effect_model(s32 n);
// A model of the stage's set by name (null when absent).
gcmf_model* scnplay_fx_stage_model(const char* name);
// The background's model set (null when the background has none).
gma_model_set* scnplay_fx_bg_models();

// Kind word n (0-18) of a description: the words from the previous
// position's end; 16 and 17 are used through their first half.
void scnplay_fx_kw_set(effect_entry* d, s32 n, f32 v);
void scnplay_fx_kw_set_half(effect_entry* d, s32 n, s16 v);
f32 scnplay_fx_kw(const effect_entry* d, s32 n);
s16 scnplay_fx_kw_half(const effect_entry* d, s32 n);
// The model word holding a scene object or a character slot.
void scnplay_fx_model_set(effect_entry* d, const void* p);
void scnplay_fx_model_set_slot(effect_entry* d, s32 slot);
// The pair of flat discs spinning in opposite senses: the twin spin's, or
// the impact's opening (half as deep, tinted gold).
void scnplay_fx_twin_pair(const scnplay_fx_default_record* r, f32 s, bool impact);

inline void scnplay_fx_colour(effect_entry* d, f32 r, f32 g, f32 b) {
    d->color[0] = r;
    d->color[1] = g;
    d->color[2] = b;
}
