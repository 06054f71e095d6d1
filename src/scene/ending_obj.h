// The ending's objects: up to 512 simple records in the work area (pieces of
// the stage's decoration list, falling flakes, hopping things, course A's
// capsule), each with a kind handler and shared motion rules chosen by its
// flags, drawn with its model, scale, rotation and alpha.
#pragma once
#include "platform/types.h"

struct gcmf_model;

// Model n of the loaded background's set; null when there is none.
gcmf_model* ending_bg_model(s32 n);

// The first n free records (scanning from the first) as kind 6 with the
// countdown; models 5 and 6 of the background alternate.
void ending_obj_spawn_kind6(s32 n, s32 countdown);
// The same as kind 4 (the flakes), fading near the camera and landing.
void ending_obj_spawn_kind4(s32 n);
// Course A's capsule: one kind-8 object with the countdown, alpha 0 and
// common model 77.
void ending_obj_spawn_capsule(s32 countdown);
// The first live kind-8 or kind-9 object rides on actor 0 (kind 10, alpha 1).
void ending_obj_capsule_ride();
// Every record free again.
void ending_obj_clear_all();
// The stage's decoration list as standing objects (kind 1), in list order,
// as many as there are free records; sets ending flag 1. Returns how many.
s32 ending_obj_spawn_from_stage();
// A wave over the standing kind-2 pieces: each without a countdown gets one
// by how far it lies from a random downward direction.
void ending_obj_wave();
// The pairwise push of the objects that push (flag 8), each pair once.
void ending_obj_separate();
void ending_obj_update();
void ending_obj_draw();
