// Small steps the stage drawing passes share.
#pragma once
#include "core/math/math_types.h"
#include "platform/types.h"
#include "stage/stcoli_format.h"

struct gcmf_model;

// Matrix A as position and normal matrix 0.
void stage_load_matrix();
// Matrix A moved to pos and turned by Rz Ry Rx.
void stage_place(const f32 pos[3], const s16 rot[3]);
// The model's bounding sphere (radius x scale) and box through matrix A.
bool stage_model_in_view(const gcmf_model* model, f32 scale);
// Model n of the common model set, or null.
gcmf_model* stage_common_model(u32 n);
// A texture matrix that moves coordinates by (u, v).
void stage_tex_mtx(mtx* out, f32 u, f32 v);
// A group's texture scroll at the stage clock as texture matrix 0, switched on.
void stage_scroll_apply(const tex_scroll* scroll);
