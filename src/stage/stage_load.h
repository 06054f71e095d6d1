// Stage loading: making a stage current with its definition, models,
// textures, NL models, background, lights and fog; and the resident model
// sets that belong to no stage (effects, party games, the common archive).
#pragma once
#include "platform/types.h"
#include "render/nl_model.h"
#include "effect/effect_models.h"
#include "world/loaded_stage.h"

struct tpl_set;
struct gma_model_set;

// The stage the game is on.
extern s16 stage_id;
extern s32 stage_requested_id;
extern tpl_set* stage_tpl;
extern gma_model_set* stage_gma;
extern nl_model_slot stage_nl_slot;
extern nl_model_slot common_nl_slot;
extern tpl_set* efcmdl_tpl;
extern tpl_set* minigame_tpl;
// The current stage's name.
extern char stage_name_text[128];

struct stage_bounds_record {
    f32 centre[3];
    f32 radius;
};
extern stage_bounds_record stage_bounds;

// -1: no fog animation.
extern s8 stage_fog_anim_kind;
extern u8 stage_light_anim_flag;

// Entries of stage 892's deformed shapes, ended by a null name: the source
// NL model, the two vertex deforms, the surface query the collision asks,
// and the copy the deformed vertices go to (null when no source was found).
struct stage_shape_hook {
    const char* name;
    void* source;
    void (*deform_normal)(f32 pos[3], f32 normal[3], f32 clock);
    void (*deform_pos)(f32 pos[3], f32 clock);
    s32 (*surface)(const f32 p[3], f32 out[3], f32* normal, f32 clock);
    void* copy;
};
extern stage_shape_hook stage_shape_hooks[2];

// Waits until the frame in flight is drawn; models are freed only after.
extern void (*stage_draw_wait)();

// What loading a stage asks of the rooms above: the background of the
// stage's type (load, free, read ahead), freeing the replays the new stage
// outdates, and the minimap's origin. The game's top fills them in at boot;
// an empty one does nothing.
struct stage_load_call_hooks {
    void (*bg_load)(s32 type) = nullptr;
    void (*bg_free)() = nullptr;
    void (*bg_preload)(s32 type) = nullptr;
    // keep_loaded as replay_free takes it.
    void (*replay_free)(s32 keep_loaded) = nullptr;
    void (*minimap_origin_update)() = nullptr;
};
extern stage_load_call_hooks stage_load_calls;

void load_stage(s32 stage, s32 pause_streams);
void load_stage_models(s32 stage);
void preload_stage(s32 stage);
// Whether the disc holds the stage's collision file: a stage the disc lacks
// cannot be loaded.
bool stage_on_disc(s32 stage);
// Frees the background and everything the loaded stage holds.
void free_stage();
void stage_nop();
void stage_boot_init();
s32 stage_id_class_test(s32 stage);
// The background type a stage is shown with now.
s32 stage_bg_type_of(s32 stage);
// Centre and radius of the box around the stage's model spheres.
void stage_bounds_setup(s32 stage);

void efcmdl_load();
void efcmdl_preload();
void efcmdl_free();
void minigame_model_load(s32 n);
void minigame_model_free();
void common_archive_load();
