// Stage 198, the ending's plaza. The cast walks and stands on raised paved
// walks at y = -0.4: a round dais in the middle, a slab a few steps in
// front of it and a causeway from far out over a sunken court to the dais.
// Round them the plaza lies a step lower, and between the dais and the
// plaza the court lies lower still, so that the ending's low shots in
// front of the posed cast and beside the walks keep their eye above the
// ground under it and see the cast on the walks. The causeway is a group
// of its own that sinks into the court and under the plaza when the
// ending's caller plays it, once the cast has crossed it. On the causeway,
// where the first character lands, a plinth (a group of its own too) lifts
// it into the low shot that looks up past it at the falling prop, and sinks
// under the walks once it has stepped down. A decoration
// list of a dozen pieces standing in a ring, which the ending turns into
// its standing objects.
#pragma once
#include "gma/gma_writer.h"
#include "stage/stage_writer.h"

#include <vector>

inline constexpr s32 STAGE_PLAZA_ID = 198;
// The walks' paving, where the cast stands.
inline constexpr f32 STAGE_PLAZA_FLOOR_Y = -0.4f;
// The plaza round the walks, and the court between the dais and the plaza.
inline constexpr f32 STAGE_PLAZA_GROUND_Y = -0.5f;
inline constexpr f32 STAGE_PLAZA_COURT_Y = -1.2f;
inline constexpr f32 STAGE_PLAZA_DAIS_RADIUS = 1.3f;
inline constexpr f32 STAGE_PLAZA_COURT_RADIUS = 3.1f;
inline constexpr f32 STAGE_PLAZA_RADIUS = 18.0f;
// The causeway runs along +z, this far either side of x = 0, out to this z;
// the slab it passes (which stays) spans these z.
inline constexpr f32 STAGE_PLAZA_WALK_HALF_WIDTH = 0.35f;
inline constexpr f32 STAGE_PLAZA_WALK_END_Z = 10.5f;
inline constexpr f32 STAGE_PLAZA_SLAB_NEAR_Z = 3.1f;
inline constexpr f32 STAGE_PLAZA_SLAB_FAR_Z = 3.9f;
// The plinth: its middle on the causeway, its half size, its top, and how
// far it sinks (its top comes under the court's floor).
inline constexpr f32 STAGE_PLAZA_PLINTH_Z = 5.0f;
inline constexpr f32 STAGE_PLAZA_PLINTH_HALF = 0.3f;
inline constexpr f32 STAGE_PLAZA_PLINTH_TOP_Y = 0.2f;
// How far the causeway sinks: its top comes to the court's floor.
inline constexpr f32 STAGE_PLAZA_WALK_SINK = STAGE_PLAZA_FLOOR_Y - STAGE_PLAZA_COURT_Y;
inline constexpr u32 STAGE_PLAZA_DECORATIONS = 12;
// The sky ball round the plaza (model "st198_sky").
inline constexpr f32 STAGE_PLAZA_SKY_RADIUS = 400.0f;

// The floor's collision (group 0 the plaza, the court and the standing
// walks, drawn with models "st198_g0" and the sky "st198_sky"; group 1 the
// causeway, "st198_g1"; group 2 the plinth, "st198_g2"), no start worth
// rolling from, and the decoration list.
StageBuilder stage_plaza_make();
// The floor models and the sky the stage names.
std::vector<gma_model> stage_plaza_models();
