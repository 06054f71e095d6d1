// Making a camera current for drawing: its matrices into the matrix library
// and the draw work area, its projection, viewport and scissor into the
// graphics layer, and the view frustum; the split-screen layouts and the
// screen modes with their widescreen rule.
#pragma once
#include "core/math/math_types.h"
#include "platform/types.h"

struct camera;

// Screen mode 0..3 and its request (-1 none), consumed by CAMERA init.
extern s8 camera_screen_mode;
extern s8 camera_screen_mode_request;
extern f32 camera_screen_width;
extern f32 camera_screen_ratio;
// The field of view and its half tangent of the last projection built.
extern s16 camera_effective_fov;
extern f32 camera_effective_tan;
// Near planes: the one a reset copies, and the billiards one.
extern f32 view_near_plane;
extern f32 camera_near_plane_billiards;

void camera_apply(s32 id);
void camera_apply_view(s32 id);
void camera_select(s32 id);
void camera_select_view(s32 id);
void camera_apply_2d();
void camera_apply_main_projection();
void camera_load_projection(mtx* out, const camera* c, f32 near_plane, f32 far_plane);
void camera_projection_from_fov(mtx* out, s16 fov, f32 aspect, f32 near_plane, f32 far_plane,
                                f32 shift_x, f32 shift_y);
void camera_set_viewport(s32 id, f32 x, f32 y, f32 w, f32 h);
void camera_reset_viewports();
// The split-screen layout for 1..4 players; any other count stops.
void camera_player_init(s32 players);
void camera_screen_metrics();
f32 camera_screen_aspect();
void camera_update_aspect();

// The screen's aspect for camera views: 16:9 with the widescreen flag in
// screen modes 0 to 2, 4:3 without the flag or in mode 3; false (leave the
// aspect alone) for any other screen mode.
bool camera_screen_base_aspect(f32* out);

// The draw work area's five matrices, as the last selection left them:
// flat view, flat view turned only, view, previous view, previous flat view.
enum : s32 {
    DRAW_WORK_FLAT_VIEW,
    DRAW_WORK_SKY_VIEW,
    DRAW_WORK_VIEW,
    DRAW_WORK_PREVIOUS_VIEW,
    DRAW_WORK_PREVIOUS_FLAT_VIEW,
    DRAW_WORK_MATRICES
};
mtx* camera_draw_work();
