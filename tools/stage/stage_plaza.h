// Stage 198, the ending's plaza: a round floor at y = -0.4 around the
// origin (collision and its model, in paved rings), and a decoration list of
// a dozen pieces standing in a ring, which the ending turns into its
// standing objects.
#pragma once
#include "gma/gma_writer.h"
#include "stage/stage_writer.h"

#include <vector>

inline constexpr s32 STAGE_PLAZA_ID = 198;
inline constexpr f32 STAGE_PLAZA_FLOOR_Y = -0.4f;
inline constexpr f32 STAGE_PLAZA_RADIUS = 18.0f;
inline constexpr u32 STAGE_PLAZA_DECORATIONS = 12;
// The sky ball round the plaza (model "st198_sky").
inline constexpr f32 STAGE_PLAZA_SKY_RADIUS = 400.0f;

// The floor's collision (group 0, drawn with models "st198_g0" and the sky
// "st198_sky"), no start
// worth rolling from, and the decoration list.
StageBuilder stage_plaza_make();
// The floor model and the sky the stage names.
std::vector<gma_model> stage_plaza_models();
