// The scene's effect director: makes a cut-scene effect record for every
// effect object (kind 12) of the running scene when it appears, updates the
// records each tick, draws them in each view, ends them when their object
// hides and frees the ended ones. While a scene runs it gives the general
// effect kinds that the records create (39-67) operations of their own.
#pragma once
#include "core/math/math_types.h"
#include "platform/types.h"

struct scnplay_object;
struct scnplay_fx_entry;
struct shadow_req;

constexpr s32 SCENE_FX_KIND_FIRST = 39;
constexpr s32 SCENE_FX_KIND_LAST = 67;

// After every scnplay_main: kinds, frees, appearances, hidings, updates.
void scene_fx_director_update();
// Inside the scene draw of a view, before its ordering table is flushed.
void scene_fx_director_draw();
// The gun (23), the beam (24), the core breakup (33) and the lens flare's
// own model at its object (47) at the state their records keep; nothing
// for any other type.
void scene_fx_director_draw_owned(scnplay_fx_entry* fx);
// The shadow hook while the records draw: the request's picture laid on
// the floor along the light, darkening it to the request's colour.
s32 scene_fx_shadow_throw(const shadow_req* q);
// The screen effects (39, 41, 42, 49) over the view drawn so far; nothing
// for any other type.
void scene_fx_screen_draw(scnplay_fx_entry* fx);
// The record the director makes for an effect object that appears: bound
// to the first character or prop with the object's link id, else to the
// object itself. Null when the parameter names no type or memory is short.
scnplay_fx_entry* scene_fx_director_create(scnplay_object* effect_object);
// The object an effect object's record belongs to.
scnplay_object* scene_fx_director_owner(scnplay_object* effect_object);

// Kinds 39-67 get the scene's operations; true while they have them.
void scene_fx_kinds_install();
bool scene_fx_kinds_installed();
void scene_fx_kinds_forget();

// How many records are on the list, and how many general effects of kinds
// 39-67 are live or ending.
void scene_fx_census(s32* records, s32* effects);

// The world points the live records are anchored at, for the trace: the
// orbit trails' circling points (types 2, 3), the dust and trail emitters
// (15, 50; 16, 18, 19), the gun's place in the hand (23) and, for the storm
// smoke (5), every character it rises under. Calls out once per point.
void scene_fx_anchor_points(void (*out)(s32 type, const vec3& point));
