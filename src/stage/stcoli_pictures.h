// The numbers a stage file holds only to draw by: where its models are
// placed and how large, the sizes at which a model changes level, and where
// its background and foreground objects and their parts stand. A damaged
// word there moves no ball, but a NaN or a world-sized number would reach
// every matrix of the picture; the stage is refused naming it.
#pragma once
#include "platform/types.h"

struct reloc_image;
struct stagedef;

// The farthest a picture may stand from the stage's origin, in world units,
// and the most it may be scaled by. Our floors stay within a few hundred
// units and their scenery within a few thousand.
constexpr f32 STAGE_PICTURE_MOST_POSITION = 100000.0f;
constexpr f32 STAGE_PICTURE_MOST_SCALE = 10000.0f;

// Checks a relocated stage's placed models, model levels and objects; a
// number that is none, or past the limits above, fails the load naming the
// record, the field and its offset.
void stcoli_check_pictures(reloc_image* img, const stagedef* def);
