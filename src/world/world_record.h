// The tilted worlds: one record per player slot that the stage's WORLD
// event moves and the effects, the balls and the screens read (the gravity
// each player's pieces fall by).
#pragma once
#include "core/math/math_types.h"
#include "platform/types.h"

constexpr f32 WORLD_MAX_TILT = 23.0f;
constexpr s32 WORLD_COUNT = 4;

struct world {
    s16 tilt_x;
    s16 tilt_z;
    s16 prev_tilt_x;
    s16 prev_tilt_z;
    u8 state;
    s8 player;
    f32 max_tilt;  // degrees
    vec3 gravity;  // unit; (0, -1, 0) when level
    s16 countdown; // ticks of easing back left
    vec3 up;       // smoothed; (0, 1, 0) when level
};

extern world world_records[WORLD_COUNT];
// The gravity of the current player's world, or in the multi-player game
// kinds the normalised sum of the active worlds'.
extern vec3 global_gravity;
