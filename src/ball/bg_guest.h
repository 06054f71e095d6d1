// Guest apes: the spectators of the billiards (type 30) and futsal (type 27)
// backgrounds, kind-0 apes placed on the guest spots of the stage file,
// animated by the guest reaction and drawn with their props; far spectators
// of the futsal background are single models.
#pragma once
#include "core/math/math_types.h"
#include "platform/types.h"

struct ape;
struct gcmf_model;
struct gma_model_set;

struct bg_guest_prop {
    const char* name;
    s16 joint;
    s16 unused0;
    f32 offset[3];
    s16 rot[3];
    s16 unused1;
    f32 scale;
    s16 guest;
    u16 flags; // bit 0 rests at a fixed place unless held; bit 1 publishes its matrix
    gcmf_model* model;
};

struct bg_guest_row {
    s8 bg_type;
    s8 param_base;
    s8 count;
    f32 scale;
    s8 lod;
    s8 extra;
    s8 prop_count;
    bg_guest_prop* props;
};
extern bg_guest_row bg_guest_rows[2];

// The five guest words of the background state.
struct bg_guest_state {
    ape** guests;
    const bg_guest_row* row;
    u32 flags; // bit 0 cheer
    f32 rate;
    u8 full_draw_limit;
};
extern bg_guest_state bg_guest;

// The published prop matrix, for the loadable modules.
extern mtx bg_guest_prop_matrix;
extern u8 bg_guest_prop_matrix_valid;
// The background model set (the background framework sets it) and the
// futsal background's clip byte.
extern gma_model_set* bg_guest_bg_models;
extern u8 bg_guest_soccer_clip;
extern const u8 bg_guest_far_model_table[10];

void bg_guest_init();
void bg_guest_main();
void bg_guest_draw();
void bg_guest_exit();
void bg_guest_param_set(u8 n);
void bg_guest_flag_set();
void bg_guest_flag_clear();
void bg_guest_value_set(f32 rate);
