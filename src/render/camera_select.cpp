// Making a camera current for drawing: its matrices into the matrix library
// and the draw work area, its projection, viewport and scissor into the
// graphics layer, and the view frustum; the split-screen layouts and the
// screen modes with their widescreen rule.
#include "render/camera_select.h"

#include "core/math/math_angle.h"
#include "core/math/math_float.h"
#include "core/math/math_mtx.h"
#include "core/mode/mode.h"
#include "core/os/os.h"
#include "platform/gs/gs_present.h"
#include "render/gs_display.h"
#include "render/gx_state.h"
#include "render/qedisp.h"
#include "render/qesystem.h"
#include "world/camera_record.h"
#include "world/draw_view.h"
#include "world/view_frustum.h"

// Selecting a camera copies its record from the pool into the state that drawing reads: matrices,
// projection, viewport with scissor, frustum, and a few values for the ape and stage code. Two ids
// are tracked, one for the camera whose view is loaded and one for the camera whose viewport is
// loaded, because the view-only calls leave the viewport alone. The screen mode decides the ratio
// that camera_set_viewport turns into each camera's aspect, so camera_screen_metrics has to run
// before viewports are set for a new mode. Every projection built here also passes through the
// widescreen narrowing in effective_fov.
s8 camera_screen_mode = 2;
s8 camera_screen_mode_request = -1;
f32 camera_screen_width = 640.0f;
f32 camera_screen_ratio = CAMERA_ASPECT_4_3;
s16 camera_effective_fov = CAMERA_DEFAULT_FOV;
f32 camera_effective_tan;
f32 view_near_plane = 0.1f;
f32 camera_near_plane_billiards = 0.1f;

namespace {

// Angles count 65536 units to a full turn, and 360 / 65536 = 0.005493164; 8192 units are 45
// degrees.
constexpr f32 DEGREES_PER_UNIT = 0.005493164f;
constexpr f32 TAN_30 = 0.57735026f;
constexpr f32 FUTSAL_NEAR_SCALE = 1.7320509f;
// The 2-D camera's field of view, in degrees.
constexpr f32 FOV_2D_DEGREES = 59.996338f;

// Fractions of the full screen, with y measured from the top; load_viewport multiplies them by the
// frame buffer size.
struct viewport_rect {
    f32 x, y, w, h;
};

// Camera rectangles by player count.
constexpr viewport_rect viewport_layout_table[4][4] = {
    {{0, 0, 1, 1}},
    {{0, 0, 1, 0.5f}, {0, 0.5f, 1, 0.5f}},
    {{0, 0, 1, 0.5f}, {0, 0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f, 0.5f}},
    {{0, 0, 0.5f, 0.5f}, {0.5f, 0, 0.5f, 0.5f}, {0, 0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f, 0.5f}},
};

// What the draw work area holds: the five matrices, then the camera id.
struct draw_work_block {
    mtx matrices[DRAW_WORK_MATRICES];
    s32 camera_id;
};
static_assert(sizeof(draw_work_block) <= QESYSTEM_LOCKED_PAGE_SIZE);

// Outside a main-loop run (no locked-cache page) the block lives here.
draw_work_block draw_work_fallback;

draw_work_block* draw_work() {
    // The cast relies on the static_assert above, which proves the block fits in the page. Since
    // the answer depends on draw_work_area, a pointer obtained earlier may refer to the other
    // block once that changes.
    return draw_work_area ? static_cast<draw_work_block*>(draw_work_area) : &draw_work_fallback;
}

void load_matrices(const camera& c, s32 id) {
    draw_work_block* w = draw_work();
    // The view passes through mtx_b on purpose: the matrix library is left holding the camera's
    // view for the drawing that follows.
    mtx_copy(&c.view, &mtx_b);
    mtx_copy(&mtx_b, &w->matrices[DRAW_WORK_VIEW]);
    mtx_copy(&c.previous_view, &w->matrices[DRAW_WORK_PREVIOUS_VIEW]);
    mtx_copy(&c.flat_view, &w->matrices[DRAW_WORK_FLAT_VIEW]);
    mtx_copy(&c.previous_flat_view, &w->matrices[DRAW_WORK_PREVIOUS_FLAT_VIEW]);
    // Turned with the camera but not moved with it, for sky-like objects.
    mtx& sky = w->matrices[DRAW_WORK_SKY_VIEW];
    mtx_copy(&w->matrices[DRAW_WORK_FLAT_VIEW], &sky);
    sky[3][0] = 0.0f;
    // The eye's height is kept while the sideways translation is dropped, so the sky still shifts
    // as the camera rises or sinks.
    sky[3][1] = -c.eye.y;
    sky[3][2] = 0.0f;
    w->camera_id = id;
}

void set_perspective(mtx* m) {
    (*m)[3][2] = 1.0f;
    GXSetProjection(m, 0);
}

void load_projection(const camera& c, s32 id) {
    // The mini-game planes replace only these local copies; the camera record keeps its own.
    // Camera 1 is exempt from both replacements.
    f32 near_plane = c.near_plane;
    f32 far_plane = c.far_plane;
    if (main_mode == MD_MINI && id != 1) {
        if (sub_mode == SMD_MINI_BILLIARDS_MAIN) {
            near_plane = camera_near_plane_billiards;
            far_plane = CAMERA_FAR_PLANE;
        } else if (sub_mode == SMD_MINI_FUTSAL_MAIN) {
            // A narrower view pushes the near plane out.
            near_plane = math_div(FUTSAL_NEAR_SCALE * view_near_plane, c.tan_half_fov);
            far_plane = CAMERA_FAR_PLANE;
        }
    }
    mtx m;
    camera_load_projection(&m, &c, near_plane, far_plane);
    set_perspective(&m);
}

void load_viewport(const camera& c) {
    // Cameras without a visible area leave the previous viewport and scissor in force. Written as
    // a negated test, it also turns away NaN sizes.
    if (!(c.viewport_w > 0.01f && c.viewport_h > 0.01f)) return;
    const f32 w = gs_render_mode.fb_width;
    const f32 h = gs_render_mode.efb_height;
    const f32 x0 = w * c.viewport_x, y0 = h * c.viewport_y;
    // x1 and y1 are a width and a height, not the far corner: on a 640-wide buffer the right half
    // has x0 = 320 and x1 = 320.
    const f32 x1 = w * c.viewport_w, y1 = h * c.viewport_h;
    GXUploadViewProjection(x0, y0, x1, y1, 0.0f, 1.0f);
    GXSetScissor(s32(u32(x0)), s32(u32(y0)), s32(u32(x1)), s32(u32(y1)));
}

void load_frustum(const camera& c) {
    const s16 angles[3] = {c.pitch, c.yaw, c.roll};
    // The frustum takes the camera's own fov, not the narrowed camera_effective_fov that the
    // projection uses.
    view_frustum_set(&c.eye, angles, c.fov * DEGREES_PER_UNIT, c.aspect, c.lens_shift_x,
                     c.lens_shift_y);
}

bool valid_id(s32 id) {
    return id >= 0 && id < CAMERA_COUNT;
}

// The effective field of view after the widescreen rule, and its tangent.
s16 effective_fov(s16 fov, f32* tangent) {
    const f32 t = ang_tan(u16(fov / 2));
    f32 narrow = 0.0f;
    // The factors are about 0.866 in mode 2 and exactly 0.75 in mode 1. A 60 degree view has a
    // half tangent of 0.57735, which becomes 0.5 (about 53.1 degrees) or 0.433 (about 46.8
    // degrees). At 0.75 a 16:9 view is as wide as the 4:3 one was, since 0.433 * 16/9 = 0.57735 *
    // 4/3.
    if (mode.widescreen && camera_screen_mode == 2) narrow = 0.003125f * 277.12814f;
    if (mode.widescreen && camera_screen_mode == 1) narrow = 0.003125f * 240.0f;
    // Zero means no narrowing applies; the angle is returned as it came, without the rounding of a
    // trip through the arctangent.
    if (narrow == 0.0f) {
        *tangent = t;
        return fov;
    }
    *tangent = narrow * t;
    return s16(2 * ang_atan(*tangent));
}

void build_projection(mtx* out, s16 fov, f32 aspect, f32 near_plane, f32 far_plane, f32 tan_half,
                      f32 shift_x, f32 shift_y) {
    // Both globals are overwritten by each projection built, including the 2-D and overlay ones,
    // so they describe the latest build rather than the current camera.
    camera_effective_fov = effective_fov(fov, &camera_effective_tan);
    mtx_perspective(out, camera_effective_fov * DEGREES_PER_UNIT, aspect, near_plane, far_plane);
    // The shift is scaled by the tangent the caller passes, which is taken before any widescreen
    // narrowing.
    if (shift_x != 0.0f) (*out)[0][2] -= tan_half * aspect * (*out)[0][0] * shift_x;
    if (shift_y != 0.0f) (*out)[1][2] -= tan_half * (*out)[1][1] * shift_y;
}

} // namespace

mtx* camera_draw_work() {
    return draw_work()->matrices;
}

bool camera_screen_base_aspect(f32* out) {
    if (!mode.widescreen || camera_screen_mode == 3) {
        *out = CAMERA_ASPECT_4_3;
        return true;
    }
    if (camera_screen_mode >= 0 && camera_screen_mode <= 2) {
        *out = CAMERA_ASPECT_16_9;
        return true;
    }
    return false;
}

namespace {

// What the ape and stage drawing read of the camera they draw for.
void publish_view(const camera& c, s32 id) {
    ape_draw_camera = id;
    ape_draw_camera_yaw = c.yaw;
    stage_view.eye = c.eye;
    stage_view.tan_half_fov = c.tan_half_fov;
    stage_view.viewport_height = c.viewport_h;
}

} // namespace

void camera_apply(s32 id) {
    // An id outside the pool changes nothing, so the previous camera stays current.
    if (!valid_id(id)) return;
    camera_current_id = camera_viewport_id = id;
    camera_current = &camera_pool[id];
    const camera& c = *camera_current;
    load_matrices(c, id);
    load_projection(c, id);
    load_viewport(c);
    load_frustum(c);
    publish_view(c, id);
}

void camera_apply_view(s32 id) {
    if (!valid_id(id)) return;
    // camera_viewport_id is left alone because the viewport is not loaded. After camera_apply(0)
    // and camera_apply_view(2), camera_select(2) therefore still does a full apply, while
    // camera_select_view(2) returns at once.
    camera_current_id = id;
    camera_current = &camera_pool[id];
    const camera& c = *camera_current;
    load_matrices(c, id);
    load_projection(c, id);
    load_frustum(c);
    publish_view(c, id);
}

void camera_select(s32 id) {
    // Only ids are compared, so edits to the record of the current camera are not picked up here;
    // camera_apply reloads it regardless.
    if (id == camera_current_id && id == camera_viewport_id) return;
    camera_apply(id);
}

void camera_select_view(s32 id) {
    if (id == camera_current_id) return;
    camera_apply_view(id);
}

void camera_apply_2d() {
    // camera_current points at camera 0 while both ids say CAMERA_ID_2D. The matrices come from
    // camera 0, but its fov, planes and viewport are not used, and the ape and stage values keep
    // what the last real camera published.
    camera_current = &camera_pool[0];
    camera_current_id = camera_viewport_id = CAMERA_ID_2D;
    load_matrices(camera_pool[0], CAMERA_ID_2D);
    mtx m;
    camera_projection_from_fov(&m, CAMERA_DEFAULT_FOV, camera_screen_ratio, view_near_plane,
                               CAMERA_FAR_PLANE, 0.0f, 0.0f);
    set_perspective(&m);
    const gx_render_mode& rm = gs_render_mode;
    GXUploadViewProjection(0.0f, 0.0f, rm.fb_width, rm.efb_height, 0.0f, 1.0f);
    GXSetScissor(0, 0, rm.fb_width, rm.xfb_height);
    const vec3 origin{0.0f, 0.0f, 0.0f};
    const s16 level[3] = {0, 0, 0};
    view_frustum_set(&origin, level, FOV_2D_DEGREES, camera_screen_ratio, 0.0f, 0.0f);
}

// The overlay passes take camera 0's projection with its lens shift applied
// a second time.
void camera_apply_main_projection() {
    // Only the projection changes: the ids, matrices, viewport and frustum remain those of the
    // selected camera. Because the ids do not record this, camera_select on the current camera
    // will not bring its projection back, but camera_apply will.
    const camera& c = camera_pool[0];
    mtx m;
    camera_load_projection(&m, &c, c.near_plane, c.far_plane);
    m[0][2] -= c.tan_half_fov * c.aspect * m[0][0] * c.lens_shift_x;
    m[1][2] -= c.tan_half_fov * m[1][1] * c.lens_shift_y;
    set_perspective(&m);
}

void camera_load_projection(mtx* out, const camera* c, f32 near_plane, f32 far_plane) {
    build_projection(out, c->fov, c->aspect, near_plane, far_plane, c->tan_half_fov,
                     c->lens_shift_x, c->lens_shift_y);
}

void camera_projection_from_fov(mtx* out, s16 fov, f32 aspect, f32 near_plane, f32 far_plane,
                                f32 shift_x, f32 shift_y) {
    // The half tangent serves only the lens shift, and is worked out here because there is no
    // camera record to supply it.
    build_projection(out, fov, aspect, near_plane, far_plane, ang_tan(u16(fov >> 1)), shift_x,
                     shift_y);
}

void camera_set_viewport(s32 id, f32 x, f32 y, f32 w, f32 h) {
    if (!valid_id(id)) return;
    camera& c = camera_pool[id];
    c.viewport_x = x;
    c.viewport_y = y;
    c.viewport_w = w;
    c.viewport_h = h;
    if (w > 0.0f && h > 0.0f) {
        // A full-width, half-height view on a 4:3 screen gets 4/3 * 1 / 0.5 = 2.667, while a
        // quarter view stays at 1.333.
        c.aspect = camera_screen_ratio * w / h;
        if (h == 1.0f) {
            c.base_fov = CAMERA_DEFAULT_FOV;
        } else {
            // A shorter view keeps more of its height's angle.
            c.base_fov = s16(2 * ang_atan(TAN_30 * (0.5f + 0.5f * h)));
            c.fov = c.base_fov;
        }
    } else {
        c.aspect = CAMERA_ASPECT_4_3;
    }
    // Reloading the current camera makes the change visible immediately; camera_select would skip
    // it because the id is the same.
    if (id == camera_current_id) camera_apply(id);
}

void camera_reset_viewports() {
    for (s32 i = 0; i < CAMERA_COUNT; ++i)
        camera_set_viewport(i, 0.0f, 0.0f, 0.0f, 0.0f);
    // This must follow the loop, which gives camera 0 an empty viewport too.
    camera_set_viewport(0, 0.0f, 0.0f, 1.0f, 1.0f);
}

void camera_player_init(s32 players) {
    // The count indexes the layout table as players - 1, so it has to be rejected before the loop.
    if (players < 1 || players > 4) OSPanic("camera", 808, "Ielligal player number");
    for (s32 i = 0; i < 4; ++i) {
        if (i < players) {
            const viewport_rect& r = viewport_layout_table[players - 1][i];
            camera_set_viewport(i, r.x, r.y, r.w, r.h);
        } else {
            // Cameras without a player get an empty viewport: with three players, camera 3 is
            // emptied while 0 has the top half and 1 and 2 share the bottom.
            camera_set_viewport(i, 0.0f, 0.0f, 0.0f, 0.0f);
        }
    }
}

void camera_screen_metrics() {
    if (!mode.widescreen) {
        camera_screen_width = 640.0f;
        camera_screen_ratio = CAMERA_ASPECT_4_3;
        return;
    }
    // The 16:9 widths match the narrowing in effective_fov: 853.3333 times 0.75 is the 640 of mode
    // 1, and times 0.866 the 739 of mode 2. Changing a factor there calls for the same change
    // here.
    switch (camera_screen_mode) {
    case 0:
        camera_screen_width = 853.3333f;
        camera_screen_ratio = CAMERA_ASPECT_16_9;
        break;
    case 1:
        camera_screen_width = 640.0f;
        camera_screen_ratio = CAMERA_ASPECT_16_9;
        break;
    case 2:
        camera_screen_width = 739.00836f;
        camera_screen_ratio = CAMERA_ASPECT_16_9;
        break;
    case 3:
        camera_screen_width = 640.0f;
        camera_screen_ratio = CAMERA_ASPECT_4_3;
        break;
    default: // keeps what it had
        break;
    }
}

f32 camera_screen_aspect() {
    return camera_screen_ratio;
}

void camera_update_aspect() {
    // The window shows the picture at the aspect the cameras draw for.
    gs_present_set_wide(mode.widescreen != 0);
    f32 base;
    if (!camera_screen_base_aspect(&base)) return;
    // Every camera gets the whole-screen aspect, which replaces the one camera_set_viewport
    // derived from its viewport's shape. An unknown screen mode returns above with the cameras
    // untouched, though the window has already been told of the widescreen flag.
    for (camera& c : camera_pool)
        c.aspect = base;
}
