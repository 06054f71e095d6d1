// The stage definition: the one loaded stage file with its collision groups,
// their spatial trees and run-time states. Null when no stage is loaded.
#pragma once
#include "core/math/math_types.h"
#include "platform/types.h"
#include "stage/stcoli_format.h"

struct gma_model_set;
struct reloc_image;
struct stage_group_handler;

// One per collision group, in group order, zeroed at load.
struct coli_group_state {
    u32 play_state; // low 3 bits
    s32 frame;
    f32 time;
    f32 pos[3];
    f32 prev_pos[3];
    s16 rot[3];
    s16 prev_rot[3];
    mtx current;
    mtx previous;
    f32 ref_point[3]; // stage space
    f32 radius;
    stage_group_handler* handler; // seesaws; null for most groups
};

extern stagedef* stage_def;
extern coli_group_state* coli_group_states;
// The loaded image and its length, and the file it came from.
extern u8* stage_def_image;
extern u32 stage_def_size;
extern char stage_def_file[32];

// "STAGE%03d.lz" (or its "_sky" variant) from the current directory into the
// current heap: unpacked, every address word checked and relocated once, the
// trees built, the group states made. A missing file falls back to
// "STAGE000.lz"; a damaged one stops the program naming it.
void stcoli_load(s32 stage);
// Releases all of it to the heap it came from; nothing when none is loaded.
void stcoli_free();

// Relocation of an already-read image (what stcoli_load does after the
// read), for tests and tools: `name` names it in messages.
stagedef* stcoli_relocate(u8* image, u32 size, const char* name);

// How far from 0 each kind of value a stage file gives may lie. Our floors
// stay within a few hundred units: these bounds lie far past anything a
// floor needs, and short of where the arithmetic that follows a value breaks
// down (the ball's collision holds positions to a grid of 0.0001 in 32-bit
// integers, which ends at 214748 units; a one-shot group's loop end becomes
// a frame count). A value past its bound is damage: the file is refused, as
// for a NaN.
// Positions, vertices, heights, sizes, radii, translation keys (units).
constexpr f32 STAGE_BOUND_POSITION = 1.0e4f;
// Rotation keys (degrees): a few thousand turns.
constexpr f32 STAGE_BOUND_DEGREES = 1.0e6f;
// Loop ends and key times (seconds): more than a day.
constexpr f32 STAGE_BOUND_TIME = 1.0e5f;
// Key tangents (the value's unit per second).
constexpr f32 STAGE_BOUND_SLOPE = 1.0e6f;
// Other key values: scales, colours, fog distances, the light's direction,
// an object's visibility and fade.
constexpr f32 STAGE_BOUND_VALUE = 1.0e5f;
// Conveyor speeds (units per 1/60 s) and a seesaw's settings.
constexpr f32 STAGE_BOUND_SETTING = 1.0e3f;
// A collision triangle's normals are unit vectors: a length off 1 by more
// than this is damage (the writers' are off by less than 1e-6).
constexpr f32 STAGE_NORMAL_SLACK = 0.01f;

// The stages with a "_sky" variant of their file, loaded in a competition
// with at least the stage's sky level of players.
inline constexpr s32 stcoli_sky_stage_ids[6] = {133, 136, 153, 154, 635, 805};

// The stage-file name of a stage: the "_sky" variant on the stages that have
// one when the game and player count call for it.
void stcoli_file_name(s32 stage, char out[32]);

// Relocates an object-animation address and its eleven curves' keys.
bg_anim* stage_anim_reloc(reloc_image* img, ptr32<bg_anim>* field);

// A background object's flags word of the old form in the new form.
u32 stage_bg_flags_convert(u32 flags);

// The model of that exact name in a loaded set, else null.
gcmf_model* model_find_by_name(const gma_model_set* set, const char* name);
// The resident sets that stage names are looked up in, null-terminated.
extern gma_model_set** const stage_model_sets[];
// Searches every set of stage_model_sets; the last exact match wins.
gcmf_model* model_find_any_set(const char* name);
// The model whose name, from character skip on, shares the longest prefix
// with name (a full match counts one more); only scores above minimum count,
// and the first of equal scores stays. Null when none.
gcmf_model* model_find_best_prefix(gma_model_set** const* sets, const char* name, s32 minimum,
                                   s32 skip);

// Models for the stage's names: background, foreground and level-of-detail
// models by exact name, then the goal, continue and wormhole models.
void stage_bg_match_names();
// Goal models by goal kind, the continue model and the two wormhole models.
extern gcmf_model* stage_goal_models[3];
extern gcmf_model* stage_continue_model;
extern gcmf_model* stage_wormhole_models[2];
