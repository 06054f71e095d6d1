/*
 * Storage for the drawing camera's values, starting at a 60 degree field of view (tan 30 = 0.577).
 */
#include "world/draw_view.h"

stage_view_record stage_view = {{0, 0, 0}, 0.57735026f, 1.0f, 1};
s32 ape_draw_camera;
s16 ape_draw_camera_yaw;
