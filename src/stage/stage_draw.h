// Stage drawing: the loaded stage in the current camera view. Goals,
// wormholes and effect models, then every collision group's models under the
// group's matrix with a level of detail chosen by projected size and a view
// test for each, the placed models, the passes of a few particular stages,
// and the late pass of the models drawn after everything else. Translucent
// and late work goes through the ordering table.
#pragma once
#include "core/math/math_types.h"
#include "platform/types.h"
#include "stage/stcoli_format.h"
#include "world/draw_view.h"

struct gcmf_model;

// Set by the minimap around its pass: the coarsest levels, no shadows.
extern u8 stage_minimap_drawing;
// The direction soft shadows fall along: (0, 0, -1) turned by the pitch
// about x, then by the yaw about y (65536 a turn).
extern s16 stage_shadow_pitch;
extern s16 stage_shadow_yaw;
// Draws a model of the common NL archive (the start marker) at matrix A with
// an alpha, sorted or not; null: not drawn.
extern void (*stage_nl_draw_hook)(s32 model, f32 alpha, s32 sorted);

void stage_display();

gcmf_model* model_lod_pick(const stage_model_def* def, f32 scale);
gcmf_model* model_lod_pick_default(const stage_model_def* def);
gcmf_model* stage_model_def_first(const stage_model_def* def);

// The wormhole fade for a model under matrix A: 0.2 up close, rising to 1.0
// over 2.5 units; the ramp starts nearer when the hole is seen head-on.
f32 stage_group_fade(const gcmf_model* model);
s32 stage_model_is_shadow(const char* name);

// Matrix A = the view matrix, times the group's current matrix for every
// group but group 0.
void stage_group_matrix(u32 group);

void stage_main_pass();
void stage_special_draw();
void stage_late_pass_queue();
s32 stage_is_348();
void stage_layered_draw();
void stage_special_28();
void stage_start_marker_draw();
void stage_blur_find();
void stage_blur_draw();
