// A floor's preview for the stage select: the floor seen from above with
// the goal side up (as the player faces it from the start), scaled to fit
// the picture with a margin. Plates and ramps in the shades their models
// use, walls in their stone, the start a white dot and each goal a ring of
// its kind's colour, drawn over everything.
#pragma once
#include "gct/gct_writer.h"
#include "stage/stage_course.h"

enum stage_preview_colour : u8 {
    STAGE_PREVIEW_SKY,
    STAGE_PREVIEW_PLATE,
    STAGE_PREVIEW_PLATE_ALT,
    STAGE_PREVIEW_RAMP,
    STAGE_PREVIEW_RAMP_ALT,
    STAGE_PREVIEW_WALL,
    STAGE_PREVIEW_START,
    STAGE_PREVIEW_GOAL_BLUE, // + the goal's kind (blue, green, red)
    STAGE_PREVIEW_GOAL_GREEN,
    STAGE_PREVIEW_GOAL_RED,
    STAGE_PREVIEW_COLOURS
};

// Where the floor's point (x, z) lands: pixel column left + (x - x0) x
// scale, row top + (z - z0) x scale.
struct stage_preview_view {
    f32 x0 = 0, z0 = 0, scale = 1;
    f32 left = 0, top = 0;
    s32 column(f32 x) const;
    s32 row(f32 z) const;
};

stage_preview_view stage_preview_view_of(const stage_course_floor& f);
gct_picture stage_preview_picture(const stage_course_floor& f);
// The ".gct" file of the one picture.
std::vector<u8> stage_preview_file(const stage_course_floor& f);
