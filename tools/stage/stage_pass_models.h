// What the game's own passes of particular floors ask of those floors'
// files beyond the floor itself: stage 320 casts a shadow of each moving
// floor from its model 79, stage 901 draws a streak behind each floor
// sliding across the way from its model "MOT_STAGE101_BLUR". Both passes
// place the shape at the moving group's translation, so those floors'
// moving groups are anchored at their pieces' middle (the group's origin,
// the translation curves moved by as much: the floor lies where it did).
#pragma once
#include "stage/stage_course.h"

// Re-anchors the floor's moving groups where the floor's passes need them
// and adds the models the passes draw to models (the floor's own, in file
// order). Floors without such a pass are left as they are.
void stage_pass_models_add(stage_course_floor* f, std::vector<gma_model>* models);
