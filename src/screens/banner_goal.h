// Where the GOAL picture is and how it looks at elapsed tick e.
#pragma once
#include "platform/types.h"

struct goal_banner_pose {
    f32 x, y;
    f32 scale;
    f32 alpha;
    f32 grey; // add colour
    f32 squeeze_x;
};
goal_banner_pose goal_banner_pose_at(s32 e, s32 timer);
