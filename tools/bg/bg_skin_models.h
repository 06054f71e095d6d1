// The scenery that bends on the demo disc: the whale's wave sheet with its
// hidden spheres and the mouth that sets the light (type 32, stage 18), the
// bowling hall's hanging pipes (41, stage 416), and the laundry, the soap
// bubbles and the hot spring of the bubble world (25 and 36, stages 48 and
// 415). Models join their stem's set; objects join the type's gallery floor.
#pragma once
#include "gma/gma_writer.h"
#include "stage/stage_writer.h"

#include <string>
#include <vector>

std::vector<gma_model> bg_skin_set_models(const std::string& stem);
void bg_skin_objects(s32 type, StageBuilder& s);

// Where the sheet lies: joint (r, c) of the 8 x 8 grid at
// BG_WAVE_ORIGIN + c x BG_WAVE_STEP along x + r x BG_WAVE_STEP along z, in
// the world (the sheet object stands at the origin, unscaled).
constexpr f32 BG_WAVE_STEP = 12.0f;
constexpr f32 BG_WAVE_ORIGIN[3] = {-112.0f, -60.0f, -172.0f};
// Where the washing machine's outlet breathes its bubbles.
constexpr f32 BG_BUBBLE_OUTLET[3] = {12.0f, 2.0f, -30.0f};
