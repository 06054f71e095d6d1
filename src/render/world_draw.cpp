/*
 * Draws the world for one frame. draw_frame sets up lights, fog and clear colour, then either
 * hands the scene to the running view event or lets draw_by_mode pick a routine by main and sub
 * mode. The game routines select a camera, call the parts in a fixed order and flush the ordering
 * table before the next view. Parts are reached through the pointers in world_draw_parts, and a
 * null one is passed over. Models queued with draw_req_add and its variants are drawn by
 * draw_req_flush in the views that call it, and draw_frame empties the queue once the scene is
 * done.
 */
#include "render/world_draw.h"

#include "core/debug/debug_mode.h"
#include "core/debug/debug_text.h"
#include "core/disc/file_request.h"
#include "core/math/math_mtx.h"
#include "core/mode/event.h"
#include "core/mode/mode.h"
#include "core/os/frame_clock.h"
#include "render/camera_select.h"
#include "render/capture_draw.h"
#include "render/gx_state.h"
#include "render/light.h"
#include "render/model_disp.h"
#include "render/ordering_table.h"
#include "render/qeload_format.h"
#include "render/rend_efc.h"
#include "world/ball_record.h"
#include "world/camera_record.h"

#include <algorithm>
#include <cmath>

u32 draw_pass_flags;
u32 draw_layer_mask = 0xffffffff;
s32 draw_view_index = 0;
u32 draw_clear_color_last;
u32 draw_clear_color_kept;

// Members not named here are left at their defaults; every use in the draws tests for null first,
// so a part can be installed later or not at all.
world_draw_client world_draw_parts = {
    .lights_update = light_update,
    .rend_efc_phase = rend_efc_draw,
    .loading_left = file_request_left_count,
    .lights_view_reset = light_frame_reset,
    .ot_flush = ot_flush,
    .ot_depth_bias = ot_set_depth_bias,
    .ot_add_bias = ot_add_depth_bias,
    .player_markers = draw_player_markers,
};

namespace {

bool running(s32 id) {
    return event_get_state(id) == STAT_NORMAL;
}
// For draws that have to stay on screen while their event is frozen.
bool running_or_frozen(s32 id) {
    u8 s = event_get_state(id);
    return s == STAT_NORMAL || s == STAT_FREEZE;
}

void call(void (*fn)()) {
    if (fn) fn();
}
void phase(u32 p) {
    if (world_draw_parts.rend_efc_phase) world_draw_parts.rend_efc_phase(p);
}
void ot_flush_view() {
    call(world_draw_parts.ot_flush);
}
void ot_bias(f32 bias) {
    if (world_draw_parts.ot_depth_bias) world_draw_parts.ot_depth_bias(bias);
}
// The bias covers the background alone. It ends at 0, not at its former value, so a bias set by
// the caller would be lost.
void bg_draw_at(f32 bias) {
    ot_bias(bias);
    call(world_draw_parts.bg_draw);
    ot_bias(0.0f);
}
bool lens_flare_on() {
    return world_draw_parts.lens_flare_on && world_draw_parts.lens_flare_on() != 0;
}

const char loading_spinner[4] = {'-', '\\', '|', '/'};

// Shows one asterisk for each file request left, and nothing once none is left.
void draw_loading_screen() {
    if (main_mode != MD_SEL) return;
    if (sub_mode != SMD_SEL_STAGE_INIT && sub_mode != SMD_SEL_STAGE_MAIN) return;
    s32 left = world_draw_parts.loading_left ? world_draw_parts.loading_left() : 0;
    if (left <= 0) return;
    // Halving the counter holds each character for two ticks, so the cycle repeats after eight:
    // ticks 4 and 5 both give index 2, the upright bar.
    char spin = loading_spinner[(game_tick_counter >> 1) & 3];
    window_set_cursor(14, 15);
    window_printf("%cNOW LOADING%c", spin, spin);
    window_set_cursor(15, 16);
    window_print("LEFT: ");
    for (s32 n = 0; n < left; ++n)
        window_print("*");
}

// The cameras a game view is drawn for: a positive viewport, and enabled
// without the extra-pass flag, or forced.
bool camera_drawn(const camera& c, s32 id) {
    if (c.viewport_w <= 0.0f || c.viewport_h <= 0.0f) return false;
    u8 status = camera_status(id);
    bool enabled = status != CAMERA_OFF && status != CAMERA_PARKED;
    // The force flag overrides both the status and the extra-pass flag, but not an empty viewport.
    // A forced camera that also has the extra-pass flag is drawn here and again in
    // draw_game_cameras.
    return (enabled && !(c.flags & CAMERA_FLAG_EXTRA_PASS)) || (c.flags & CAMERA_FLAG_FORCE);
}

// The parts take no arguments and find their view through these globals, so all three must change
// together. The callers save nowball beforehand because it is overwritten here.
void select_view(s32 id) {
    nowball = &ball_pool[id];
    draw_view_index = id;
    camera_select(id);
}

void draw_mode_game() {
    switch (sub_mode) {
    case SMD_GAME_OVER_INIT:
    case SMD_GAME_OVER_MAIN:
    case SMD_GAME_NAMEENTRY_READY_INIT:
        // Other kinds of game get no world behind these screens.
        if (mode.game_kind == 1 || (mode.flag & 0x20)) draw_game();
        break;
    case SMD_GAME_NAMEENTRY_INIT:
    case SMD_GAME_NAMEENTRY_MAIN:
        call(world_draw_parts.name_entry_draw);
        draw_test_cam_overlay();
        break;
    case SMD_GAME_CONTINUE_INIT:
    case SMD_GAME_CONTINUE_MAIN:
        call(world_draw_parts.game_continue_draw);
        draw_test_cam_overlay();
        break;
    case SMD_GAME_EXTRA_INIT:
    case SMD_GAME_EXTRA_WAIT:
        draw_game_extra();
        draw_test_cam_overlay();
        break;
    case SMD_GAME_RESULT_INIT:
    case SMD_GAME_RESULT_MAIN:
    case SMD_GAME_RESULT_MENU:
        draw_game_result();
        break;
    case SMD_GAME_INTR_SEL_INIT:
    case SMD_GAME_INTR_SEL_MAIN:
    case SMD_GAME_OVER_POINT_INIT:
    case SMD_GAME_OVER_POINT_MAIN:
        // No world is drawn in these sub modes; draw_set_clear_color gives them plain white or
        // black.
        break;
    case SMD_GAME_ROLL_INIT:
    case SMD_GAME_ROLL_MAIN:
        call(world_draw_parts.game_roll_draw);
        draw_test_cam_overlay();
        break;
    case SMD_GAME_SCENARIO_INIT:
    case SMD_GAME_SCENARIO_MAIN:
        call(world_draw_parts.game_scenario_draw);
        break;
    case SMD_GAME_ENDING_INIT:
    case SMD_GAME_ENDING_MAIN:
        // Unlike the other parts, a missing ending draw is replaced by the ordinary game view.
        if (world_draw_parts.game_ending_draw) world_draw_parts.game_ending_draw();
        else draw_game();
        break;
    default:
        draw_game();
        break;
    }
}

// Adds to the bias and takes the same amount off again, so a bias already in force survives,
// unlike in bg_draw_at.
void draw_callback_list_7() {
    if (world_draw_parts.ot_add_bias) world_draw_parts.ot_add_bias(0.5f);
    call(world_draw_parts.callback_list_7);
    if (world_draw_parts.ot_add_bias) world_draw_parts.ot_add_bias(-0.5f);
}

} // namespace

void draw_init_hook() {}
void frame_end_hook() {}
void draw_debug_stub() {}
void draw_view_hook() {}
void scene_hook() {}
void stage_draw_stub() {}
void frame_hook_empty() {}
s32 stage_obj_hook_a() {
    return 0;
}
void stage_obj_hook_b() {}
void loading_work_clear() {}

void draw_test_cam_overlay() {
    if (!(dip_switch & DIP_TEST_CAM) || (dip_switch & DIP_NO_INTR)) return;
    // The camera's axes marker is a debug aid drawn by the camera code when
    // it has one; nothing else is drawn here.
}

void draw_frame() {
    loading_work_clear();
    draw_loading_screen();
    // Bits 0x01 and 0x10 are cleared for the new frame; the other pass bits carry over from the
    // last one.
    draw_pass_flags &= ~0x11u;
    if (world_draw_parts.commend_active && world_draw_parts.commend_active())
        draw_pass_flags |= DRAW_PASS_COMMEND;
    call(world_draw_parts.lights_update);
    call(world_draw_parts.fog_apply);
    bool view_running = running(EVENT_VIEW);
    // A running view event draws the scene itself further down, so these per-event draws and
    // draw_by_mode are both left out.
    if (!view_running) {
        if (running_or_frozen(EVENT_BALL)) call(world_draw_parts.ball_extras);
        if (running_or_frozen(EVENT_ITEM)) call(world_draw_parts.item_frame);
        if (running_or_frozen(EVENT_STAGE)) stage_draw_stub();
        if (running_or_frozen(EVENT_BACKGROUND)) call(world_draw_parts.bg_loading_draw);
    }
    draw_set_clear_color();
    if (!view_running) {
        // Phases 1 and 2 enclose the whole scene once a frame, whereas 4, 16 and 8 are run for
        // each view.
        if (running(EVENT_REND_EFC)) phase(1);
        draw_by_mode();
        if (running(EVENT_REND_EFC)) phase(2);
    } else {
        call(world_draw_parts.view_event_draw);
    }
    if (dip_switch & DIP_SHADOW_DISP) draw_debug_stub();
    frame_end_hook();
    // Has to come after the scene: draw_req_flush leaves the count alone so that several views can
    // draw the same queue. Requests made from here on belong to the next frame.
    draw_req_reset();
    if (running(EVENT_NAME_ENTRY)) call(world_draw_parts.ranking_draw);
    // With no part to ask, one player is assumed. The minimap also needs the view event to be
    // wholly absent (STAT_NULL), which is stricter than not running.
    s32 players = world_draw_parts.players_in_play ? world_draw_parts.players_in_play() : 1;
    if (players < 2 && event_get_state(EVENT_VIEW) == STAT_NULL && running(EVENT_MINIMAP) &&
        (draw_layer_mask & DRAW_LAYER_MINIMAP))
        call(world_draw_parts.minimap_draw);
    // Ends the fog in both places, so that it does not carry over into what is drawn after the
    // world.
    call(world_draw_parts.fog_off);
    GXSetFog(0, 0.0f, 0.0f);
    // Clearing the mark after the sync makes each request count for one frame.
    if (capture_req.pending) {
        call(world_draw_parts.capture_sync);
        capture_req.pending = 0;
    }
}

void draw_by_mode() {
    switch (main_mode) {
    case MD_ADV:
        draw_adv();
        break;
    case MD_SEL:
        draw_callback_list_7();
        draw_test_cam_overlay();
        call(world_draw_parts.sel_draw);
        break;
    case MD_GAME:
        draw_mode_game();
        break;
    case MD_TEST:
        draw_callback_list_7();
        call(world_draw_parts.test_draw);
        draw_test_cam_overlay();
        break;
    case MD_MINI:
        call(world_draw_parts.mini_draw);
        draw_test_cam_overlay();
        break;
    case MD_OPTION:
    case MD_EXOPT:
        call(world_draw_parts.module_draw);
        draw_test_cam_overlay();
        break;
    case MD_AUTHOR:
        call(world_draw_parts.author_draw);
        break;
    default:
        draw_test_cam_overlay();
        break;
    }
    // draw_game and its relatives leave the 2D camera applied; this puts the main projection back
    // for whatever follows, in every mode.
    camera_apply_main_projection();
}

void draw_adv() {
    switch (sub_mode) {
    case SMD_ADV_FIRST_LOGO_INIT:
    case SMD_ADV_FIRST_LOGO_MAIN:
        call(world_draw_parts.adv_first_logo_draw);
        break;
    case SMD_ADV_RANKING_INIT:
    case SMD_ADV_RANKING_MAIN:
    case SMD_ADV_GAME_READY_INIT:
    case SMD_ADV_GAME_READY_MAIN:
    case SMD_ADV_GAME_PLAY_INIT:
    case SMD_ADV_GAME_PLAY_MAIN:
        draw_game();
        // Anything still queued has to be out before the overlay, which goes on top.
        ot_flush_view();
        draw_adv_overlay();
        break;
    case SMD_ADV_INFO_MAIN:
        draw_game();
        draw_adv_info();
        break;
    case SMD_ADV_DEMO_INIT:
    case SMD_ADV_DEMO_MAIN:
        if (world_draw_parts.adv_demo_end_test) world_draw_parts.adv_demo_end_test();
        break;
    case SMD_ADV_LOGO_MAIN:
        draw_test_cam_overlay();
        break;
    default:
        break;
    }
}

// Draws the ordinary cameras first, then the extra-pass ones through draw_game_cameras. The light
// reset and the ordering-table flush stay inside the loop because both belong to the selected
// view: entries left over would be drawn with the next camera.
void draw_game() {
    ball* saved = nowball;
    for (s32 id = 0; id < CAMERA_COUNT; ++id) {
        const camera& c = camera_pool[id];
        if (!camera_drawn(c, id)) continue;
        select_view(id);
        draw_view_hook();
        call(world_draw_parts.bg_view_hook);
        call(world_draw_parts.lights_view_reset);
        if (running_or_frozen(EVENT_REND_EFC)) phase(4);
        if (running_or_frozen(EVENT_STAGE)) call(world_draw_parts.stage_display);
        draw_req_flush();
        if (running_or_frozen(EVENT_STAGE)) call(world_draw_parts.stage_special);
        if (running_or_frozen(EVENT_BACKGROUND)) bg_draw_at(400.0f);
        if (running_or_frozen(EVENT_REND_EFC)) phase(16);
        if (running_or_frozen(EVENT_ITEM)) call(world_draw_parts.items_draw);
        if (running_or_frozen(EVENT_STOBJ)) call(world_draw_parts.stobj_draw);
        if (running_or_frozen(EVENT_EFFECT)) call(world_draw_parts.effects_draw);
        if (running_or_frozen(EVENT_BALL)) call(world_draw_parts.balls_draw);
        if (draw_pass_flags & DRAW_PASS_COMMEND) call(world_draw_parts.game_lineup_draw);
        // Asked once per view, so the halo before the flush and the flare after it go together
        // even if the answer changes in between.
        bool flare = lens_flare_on();
        if (flare) call(world_draw_parts.flare_halo_draw);
        draw_test_cam_overlay();
        ot_flush_view();
        if (flare) call(world_draw_parts.flare_draw);
        if (running_or_frozen(EVENT_REND_EFC)) phase(8);
    }
    draw_game_cameras();
    // select_view left nowball at the last view's ball; the game logic must find the one it had.
    nowball = saved;
    camera_apply_2d();
}

// Leaves nowball changed, which draw_game puts right after the call. The camera's status is not
// asked: a positive viewport and the extra-pass flag are enough.
void draw_game_cameras() {
    // Lets the parts tell this pass from the main one, and is cleared after the loop so that the
    // next frame's main views do not see it.
    draw_pass_flags |= DRAW_PASS_EXTRA_CAMERA;
    for (s32 id = 0; id < CAMERA_COUNT; ++id) {
        const camera& c = camera_pool[id];
        if (c.viewport_w <= 0.0f || c.viewport_h <= 0.0f) continue;
        if (!(c.flags & CAMERA_FLAG_EXTRA_PASS)) continue;
        select_view(id);
        call(world_draw_parts.lights_view_reset);
        if (running_or_frozen(EVENT_STAGE)) call(world_draw_parts.stage_display);
        // From here on a frozen event is not drawn; in this pass only the stage is.
        if (running(EVENT_BACKGROUND)) bg_draw_at(400.0f);
        if (running(EVENT_ITEM)) call(world_draw_parts.items_draw);
        if (running(EVENT_STOBJ)) call(world_draw_parts.stobj_draw);
        if (running(EVENT_BALL)) call(world_draw_parts.balls_draw);
        call(world_draw_parts.player_markers);
        draw_test_cam_overlay();
        ot_flush_view();
    }
    draw_pass_flags &= ~DRAW_PASS_EXTRA_CAMERA;
}

// Handles both kinds of camera in one loop, raising the extra-pass bit around each camera that
// needs it. Such a camera is drawn even when off or parked, and CAMERA_FLAG_FORCE has no effect
// here.
void draw_game_result() {
    ball* saved = nowball;
    for (s32 id = 0; id < CAMERA_COUNT; ++id) {
        const camera& c = camera_pool[id];
        if (c.viewport_w <= 0.0f || c.viewport_h <= 0.0f) continue;
        u8 status = camera_status(id);
        bool extra = (c.flags & CAMERA_FLAG_EXTRA_PASS) != 0;
        if ((status == CAMERA_OFF || status == CAMERA_PARKED) && !extra) continue;
        if (extra) draw_pass_flags |= DRAW_PASS_EXTRA_CAMERA;
        select_view(id);
        draw_view_hook();
        call(world_draw_parts.bg_view_hook);
        call(world_draw_parts.lights_view_reset);
        if (running(EVENT_REND_EFC)) phase(4);
        draw_callback_list_7();
        if (running_or_frozen(EVENT_STAGE)) call(world_draw_parts.stage_display);
        draw_req_flush();
        if (running(EVENT_BACKGROUND)) bg_draw_at(400.0f);
        if (running(EVENT_REND_EFC)) phase(16);
        if (running(EVENT_ITEM)) call(world_draw_parts.items_draw);
        if (running(EVENT_STOBJ)) call(world_draw_parts.stobj_draw);
        if (running(EVENT_EFFECT)) call(world_draw_parts.effects_draw);
        if (running(EVENT_BALL)) call(world_draw_parts.balls_draw);
        bool flare = lens_flare_on();
        if (flare) call(world_draw_parts.flare_halo_draw);
        draw_test_cam_overlay();
        ot_flush_view();
        if (flare) call(world_draw_parts.flare_draw);
        if (running(EVENT_REND_EFC)) phase(8);
        if (extra) draw_pass_flags &= ~DRAW_PASS_EXTRA_CAMERA;
    }
    nowball = saved;
    camera_apply_2d();
}

// Draws a single view, that of the current player, without the stage, items or stage objects and
// without testing the viewport.
void draw_game_extra() {
    ball* saved = nowball;
    s32 id = mode.current_player;
    // The number indexes the ball pool and selects a camera, so one out of range falls back to
    // view 0.
    if (id < 0 || id >= CAMERA_COUNT) id = 0;
    select_view(id);
    draw_view_hook();
    call(world_draw_parts.bg_view_hook);
    if (running_or_frozen(EVENT_REND_EFC)) phase(4);
    draw_req_flush();
    if (running_or_frozen(EVENT_BACKGROUND)) bg_draw_at(400.0f);
    if (running_or_frozen(EVENT_REND_EFC)) phase(16);
    if (running_or_frozen(EVENT_EFFECT)) call(world_draw_parts.effects_draw);
    if (running_or_frozen(EVENT_BALL)) call(world_draw_parts.balls_draw);
    bool flare = lens_flare_on();
    if (flare) call(world_draw_parts.flare_halo_draw);
    draw_test_cam_overlay();
    ot_flush_view();
    if (flare) call(world_draw_parts.flare_draw);
    if (running_or_frozen(EVENT_REND_EFC)) phase(8);
    nowball = saved;
    camera_apply_2d();
}

// Colours are 0xRRGGBBAA. The background's colour is the start, the mode may put a fixed one in
// its place, and the fog colour overrides either unless fog_may_replace is false.
void draw_set_clear_color() {
    constexpr u32 white = 0xffffffffu, black = 0x000000ffu, grey = 0x404040ffu;
    u32 bg = world_draw_parts.bg_clear_color ? (world_draw_parts.bg_clear_color() | 0xffu) : black;
    u32 colour = bg;
    bool fog_may_replace = true;
    switch (main_mode) {
    case MD_ADV:
        switch (sub_mode) {
        case SMD_ADV_WARNING_INIT:
        case SMD_ADV_WARNING_MAIN:
        case SMD_ADV_START_INIT:
        case SMD_ADV_START_MAIN:
        case SMD_ADV_PROG_INIT:
        case SMD_ADV_PROG_MAIN:
        case SMD_ADV_FIRST_LOGO_INIT:
        case SMD_ADV_FIRST_LOGO_MAIN:
            // These sub modes hold the last background colour that the default case below stored,
            // so the clear does not follow the background meanwhile.
            colour = draw_clear_color_kept;
            break;
        case SMD_ADV_LOGO_INIT:
        case SMD_ADV_LOGO_MAIN:
            colour = white;
            fog_may_replace = false;
            break;
        default:
            draw_clear_color_kept = bg;
            break;
        }
        break;
    case MD_SEL:
    case MD_MINI:
    case MD_AUTHOR:
    case MD_EXOPT:
        break;
    case MD_GAME:
        switch (sub_mode) {
        case SMD_GAME_SAVE_UNTIMATE_INIT:
        case SMD_GAME_SAVE_ULTIMATE_MAIN:
            colour = black;
            fog_may_replace = false;
            break;
        case SMD_GAME_OVER_INIT:
        case SMD_GAME_OVER_MAIN:
            colour = white;
            fog_may_replace = false;
            break;
        case SMD_GAME_SUGG_SAVE_INIT:
        case SMD_GAME_SUGG_SAVE_MAIN:
        case SMD_GAME_OVER_POINT_INIT:
        case SMD_GAME_OVER_POINT_MAIN:
        case SMD_GAME_INTR_SEL_INIT:
        case SMD_GAME_INTR_SEL_MAIN:
            // Either of the bits 0x20 and 0x40 is enough for white.
            colour = (mode.flag & 0x60) ? white : black;
            fog_may_replace = false;
            break;
        default:
            break;
        }
        break;
    case MD_TEST:
        // The two sub modes named here keep the background's colour.
        if (sub_mode != SMD_TEST_SCENE_PLAY_MAIN && sub_mode != SMD_OPTION_REPLAY_MAIN)
            colour = grey;
        break;
    case MD_OPTION:
        if (sub_mode != SMD_OPTION_REPLAY_PLAY_INIT && sub_mode != SMD_OPTION_REPLAY_PLAY_MAIN)
            colour = black;
        break;
    default:
        colour = grey;
        break;
    }
    // The fog counts only if the part reports one by a nonzero result, and its low byte is
    // replaced: 0x20304000 becomes 0x203040ff.
    u32 fog = 0;
    if (fog_may_replace && world_draw_parts.fog_color && world_draw_parts.fog_color(&fog))
        colour = (fog & 0xffffff00u) | 0xffu;
    // Matters for the kept colour, which starts at 0 and so becomes opaque black, 0x000000ff. The
    // other choices already have full alpha.
    colour |= 0xffu;
    // The copy clear takes its colour as bytes r, g, b, a from the low byte up.
    GXSetCopyClear(__builtin_bswap32(colour), 0xffffff);
    // The request stays set while the colour equals last frame's and is used up on the first
    // change.
    if ((draw_pass_flags & DRAW_PASS_CLEAR_QUAD) && colour != draw_clear_color_last) {
        // The full-screen quad in the colour is drawn by the clear itself here:
        // the host frame is cleared to the same colour.
        draw_pass_flags &= ~DRAW_PASS_CLEAR_QUAD;
    }
    draw_clear_color_last = colour;
}

// --- Deferred model draw ---------------------------------------------------------------

draw_req draw_req_queue[DRAW_REQ_COUNT];
s32 draw_req_count;

namespace {

// Copies the request, so the caller's record may be reused at once, but the model is held by
// pointer and must last until the frame's final flush. A full queue returns 0 and leaves the
// caller's record untouched.
s32 draw_req_push(draw_req* desc, u8 on_top, bool mark_unused) {
    if (draw_req_count >= DRAW_REQ_COUNT) return 0;
    desc->on_top = on_top;
    draw_req& e = draw_req_queue[draw_req_count++];
    e = *desc;
    // The largest axis scale makes the bounding sphere cover a stretched model: scales 1, 2 and
    // 0.5 with radius 3 give a cull radius of 6.
    f32 s = e.scale.x;
    if (e.scale.y > s) s = e.scale.y;
    if (e.scale.z > s) s = e.scale.z;
    e.cull_scale = s;
    e.cull_radius = e.mdl ? s * e.mdl->radius : 0.0f;
    // Written after the copy, so it reaches the caller's record and not the queued one.
    if (mark_unused) desc->unused = 1.0f;
    return 1;
}

} // namespace

s32 draw_req_add(draw_req* desc) {
    return draw_req_push(desc, 0, true);
}
s32 draw_req_add_flag(draw_req* desc, u8 on_top) {
    return draw_req_push(desc, on_top, true);
}
// Differs from draw_req_add only in leaving the caller's unused field alone.
s32 draw_req_add_alt(draw_req* desc) {
    return draw_req_push(desc, 0, false);
}
s32 draw_req_free_slots() {
    return DRAW_REQ_COUNT - draw_req_count;
}
void draw_req_reset() {
    draw_req_count = 0;
}
// Glowing models queued during the ticks, drawn for the current view: each
// fades in with its projected size and is pulled a little toward the eye so
// that it glows in front of what it sits on.
void draw_req_flush() {
    // Works on the selected camera, so select_view has to come first.
    if (draw_req_count == 0 || !camera_current) return;
    const camera& cam = *camera_current;
    const f32 view_height = cam.viewport_h * 448.0f;
    // Turns depth into projected size: size = radius / (z * k). It is negative because points
    // ahead of the eye have negative z. Radius 1 at z = -10, with a half-angle tangent of 0.5 and
    // viewport_h 1, gives 448 / (10 * 0.5) = 89.6. A k of 0 switches the size test off.
    const f32 k = view_height > 0.0f ? -cam.tan_half_fov / view_height : 0.0f;
    for (s32 i = 0; i < draw_req_count; ++i) {
        draw_req& e = draw_req_queue[i];
        model_disp_set_zmode(1, e.on_top ? GX_CMP_ALWAYS : GX_CMP_LEQUAL, 0);
        e.on_top = 0;
        if (!e.mdl) continue;
        mtx_a_from_mtx(&cam.view);
        mtx_a_translate_v(&e.position);
        mtx_a_rotate_y(e.rot_y);
        mtx_a_rotate_x(e.rot_x);
        mtx_a_rotate_z(e.rot_z);
        // Row 3 holds the translation, so this is the model's origin in view space.
        const vec3 p = {mtx_a[3][0], mtx_a[3][1], mtx_a[3][2]};
        f32 fade = 1.0f;
        if (p.z < 0.0f && k != 0.0f) {
            const f32 size = e.cull_radius / (p.z * k);
            // Too small to show yet. With fade_start 20 and fade_end 60, a size of 30 gives a fade
            // of 0.25; if the limits coincide, the model appears at full strength at once.
            if (size < e.fade_start) continue;
            const f32 span = e.fade_end - e.fade_start;
            fade = span > 0.0f ? std::min(1.0f, (size - e.fade_start) / span) : 1.0f;
        }
        const f32 distance = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
        // Moves the model 0.2 toward the eye. Position and scale shrink by the same factor, so its
        // size on screen stays the same: at distance 2, f is 0.9 and the model sits at 1.8 with
        // 0.9 of its scale.
        const f32 f = distance > 0.2f ? 1.0f - 0.2f / distance : 0.0f;
        if (f <= 0.0f) continue; // the eye is inside the pull
        mtx_a[3][0] *= f;
        mtx_a[3][1] *= f;
        mtx_a[3][2] *= f;
        mtx_a_scale(e.scale.x * f, e.scale.y * f, e.scale.z * f);
        GXLoadPosMtxImm(&mtx_a, 0);
        GXLoadNrmMtxImm(&mtx_a, 0);
        model_disp_set_cull_scale(e.cull_scale);
        // The fade dims the colour; the alpha below does not depend on it.
        model_disp_set_color(e.red * fade / 255.0f, e.green * fade / 255.0f,
                             e.blue * fade / 255.0f, 1.0f);
        // Alpha grows with the sum of the three components and reaches 1 at about 511: 100 in each
        // makes 300 and an alpha of about 0.59.
        model_disp_set_alpha(std::min(1.0f, 1.5f * 0.0013046315f * f32(e.red + e.green + e.blue)));
        model_draw_culled(e.mdl);
        model_disp_set_color(1.0f, 1.0f, 1.0f, 1.0f);
        model_disp_set_alpha(1.0f); // later models must not inherit the glow's alpha
    }
    // Reached even if every entry was skipped, because the loop changes the depth mode before its
    // first test.
    model_disp_set_zmode(1, GX_CMP_LEQUAL, 1);
}
