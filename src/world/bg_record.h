// The background's state record and model set, which the background writes
// and the stage and the line-up read (the material hooks the stage's
// meshes draw with, the models stage objects borrow).
#pragma once
#include "core/math/math_types.h"
#include "platform/types.h"

struct gma_model_set;

typedef void (*bg_handler)();
typedef void (*bg_mesh_hook)(void* material_record);

struct bg_state_record {
    s16 type;
    f32 clock; // ticks since BACKGROUND init, unpaused
    u32 flags;
    u8 clear_color[4];
    u32 theme_words[16];
    mtx matrix;
    u32 param_a, param_b;
    bg_mesh_hook stage_mesh_hook;
    bg_mesh_hook object_mesh_hook;
    bg_handler module_hook;
    bg_handler draw_hook; // at the start of each view
    void* work; // bg_work: the type's zeroed block, kept from load to free
    u32 seed;
    s32 frame_count;
    s16 light_group_fg, light_group_bg;
    u32 guest_words[5];
    f32 anim_clock[4];
    // The third material hook word: a full light layer for whoever wants
    // one (no drawing of ours installs it).
    bg_mesh_hook light_mesh_hook;
};
extern bg_state_record bg_state;

// The loaded type's model set (null when none).
extern gma_model_set* bg_gma;
