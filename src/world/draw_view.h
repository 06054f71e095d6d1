// What the stage and ape drawing read of the camera they draw for; making a
// camera current for drawing keeps it.
#pragma once
#include "core/math/math_types.h"
#include "platform/types.h"

// The viewport height is a fraction of the screen.
struct stage_view_record {
    vec3 eye;
    f32 tan_half_fov;
    f32 viewport_height;
    u32 view_mask; // the bit of the current screen split, for placed models
};
extern stage_view_record stage_view;

// The camera the draw is for (bit of the hide mask).
extern s32 ape_draw_camera;
// That camera's yaw, for things drawn facing it.
extern s16 ape_draw_camera_yaw;
