// The stage select's floor previews: one ".gct" file of one picture per
// floor beside its stage file, "stage/stNNN.gct", a top-down picture of the
// floor in its own colours with the start and the goals marked.
#pragma once
#include "platform/types.h"

#include <cstddef>
#include <cstdio>

// Upright: the floors run away from the player, the goal at the top.
constexpr u16 STAGE_PREVIEW_WIDTH = 48;
constexpr u16 STAGE_PREVIEW_HEIGHT = 64;

inline void stage_preview_path(char* out, size_t size, s32 stage) {
    std::snprintf(out, size, "/stage/st%03d.gct", stage);
}
