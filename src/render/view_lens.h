// The lens of the current camera as the renderer's helpers read it: the
// camera records live with the cameras, which install the hook.
#pragma once
#include "platform/types.h"

struct view_lens {
    f32 tan_half_fov;
    f32 cot_half_fov;
    f32 aspect;
    f32 shift_x;
    f32 shift_y;
};

// Null: a 60-degree field of view at 4:3 without lens shift (the cameras'
// start-up values).
extern void (*view_lens_hook)(view_lens* out);
view_lens view_lens_current();
