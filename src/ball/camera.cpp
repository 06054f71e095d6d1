// The camera records and the CAMERA event: each tick every running camera's
// mode moves it, then its eye and angles become the view matrices, leaned by
// the world tilt about the ball, with the lens and the shake on top.
#include "ball/camera.h"

#include "ball/camera_internal.h"
#include "ball/camera_modes.h"
#include "core/debug/debug_mode.h"
#include "core/math/math_angle.h"
#include "core/math/math_float.h"
#include "core/math/math_mtx.h"
#include "core/memory/pool.h"
#include "core/mode/event.h"
#include "core/pad/pad.h"
#include "core/util/util_report.h"
#include "stage/info.h"
#include "world/ball_record.h"

#include <cmath>
#include <cstdio>
#include <cstring>

camera_module_fn camera_mode_module_hook;
camera_world_tilt_fn camera_world_tilt_source;

namespace {

// Bad ids and a pool without a status array are ignored without notice.
void set_status(s32 id, u8 status) {
    pool_info& p = pool_table[POOL_CAMERA];
    if (p.status && id >= 0 && id < CAMERA_COUNT) p.status[id] = status;
}

// Debug builds say once that a camera was given a mode with no function.
void report_empty_mode(u8 mode) {
#ifndef NDEBUG
    static bool told;
    if (told) return;
    told = true;
    char text[80];
    std::snprintf(text, sizeof text, "camera mode %d has no function; the camera keeps still",
                  mode);
    UtilWarning("camera.cpp", __LINE__, text);
#else
    (void)mode;
#endif
}

void run_mode(camera* c, ball* b) {
    // The test camera replaces every mode but leaves c->mode alone, so each camera resumes its own
    // mode when the switch goes off.
    if (dip_switch & DIP_TEST_CAM) {
        camera_mode_table[CAMERA_MODE_TEST](c, b);
        return;
    }
    camera_mode_fn fn = c->mode < CAMERA_MODE_SLOTS ? camera_mode_table[c->mode] : nullptr;
    if (fn) {
        fn(c, b);
    } else {
        report_empty_mode(c->mode);
    }
}

// B + Y on a debug pad switches the test camera; Y alone while it flies
// toggles DIP_NO_INTR.
void test_camera_switch() {
    if (!(dip_switch & DIP_DEBUG)) return;
    for (const pad_record& pad : pad_records) {
        if (pad.current.err != PAD_ERR_NONE) continue;
        const u32 before = dip_switch;
        const u16 pressed = pad.pressed.button;
        // B + Y during flight passes through here too and flips DIP_NO_INTR; switching the test
        // camera on again clears it.
        if ((dip_switch & DIP_TEST_CAM) && (pressed & PAD_BTN_Y)) dip_switch ^= DIP_NO_INTR;
        if ((pad.current.button & PAD_BTN_B) && (pressed & PAD_BTN_Y)) {
            if (dip_switch & DIP_TEST_CAM) {
                dip_switch &= ~DIP_TEST_CAM;
            } else if (debug_flags & DEBUG_FLAG_ON) {
                dip_switch |= DIP_TEST_CAM;
                dip_switch &= ~DIP_NO_INTR;
            }
        }
        // The first pad that changes something ends the search, so two pads pressed in the same
        // tick cannot undo each other.
        if (dip_switch != before) break;
    }
}

// Stores eye and look relative to the ball, in axes turned by the camera's yaw. It runs after the
// mode, so it holds this tick's values.
void store_ball_frame(camera* c, const ball* b) {
    mtx_a_from_translate_v(&b->position);
    mtx_a_rotate_y(c->yaw);
    mtx_a_rigid_inv_tf_point(&c->eye, &c->eye_in_ball);
    mtx_a_rigid_inv_tf_point(&c->look, &c->look_in_ball);
}

// Turns the world about p: A = A x T(p) x R x T(-p), R given as two turns
// in the order they multiply.
void lean_about(const vec3& p, bool x_first, s16 first, s16 second) {
    mtx_a_translate_v(&p);
    if (x_first) {
        mtx_a_rotate_x(first);
        mtx_a_rotate_z(second);
    } else {
        mtx_a_rotate_z(first);
        mtx_a_rotate_x(second);
    }
    mtx_a_translate_neg_v(&p);
}

void build_views(camera* c, const ball* b, s32 index) {
    // Last tick's matrices must be saved before either view is overwritten below.
    mtx_copy(&c->view, &c->previous_view);
    mtx_copy(&c->flat_view, &c->previous_flat_view);

    // A view is the inverse of the camera's placement, hence the negated angles in reverse order
    // and the eye taken off last.
    mtx_a_from_rot_z(s16(-c->roll));
    mtx_a_rotate_x(s16(-c->pitch));
    mtx_a_rotate_y(s16(-c->yaw));
    mtx_a_translate_neg_v(&c->eye);
    mtx flat;
    mtx_a_to_mtx(&flat);

    s16 tx = 0, tz = 0;
    // Only the first four cameras have a world tilt to ask for; the rest use 0.
    if (index < 4 && camera_world_tilt_source) camera_world_tilt_source(index, &tx, &tz);

    if (c->flags & CAMERA_FLAG_SPLIT_TILT) {
        // The negated tilt is halved, not the halved tilt negated.
        lean_about(b->position, false, s16(s16(-tz) >> 1), s16(s16(-tx) >> 1));
        mtx_a_to_mtx(&c->flat_view);
        // Matrix A still holds the first lean, so the second has to start again from the flat
        // view.
        mtx_a_from_mtx(&flat);
        lean_about(b->position, true, s16(tx >> 1), s16(tz >> 1));
        mtx_a_to_mtx(&c->view);
        return;
    }
    c->flat_view = flat;
    if (event_get_state(EVENT_WORLD) == STAT_NORMAL && !(c->flags & CAMERA_FLAG_NO_TILT) &&
        !(dip_switch & DIP_FIX_WORLD)) {
        // Only 0.6 of the tilt shows in the picture, cut towards zero: 1001 becomes 600. If this
        // branch is skipped, A still holds the flat view, and both views come out the same.
        lean_about(b->position, true, s16(math_trunc_s32(0.6f * tx)),
                   s16(math_trunc_s32(0.6f * tz)));
    }
    mtx_a_to_mtx(&c->view);
}

void clear_shake(camera* c) {
    c->shake_on = 0;
    c->shake_ticks = 0;
    c->shake_displacement = {0.0f, 0.0f, 0.0f};
    c->shake_velocity = {0.0f, 0.0f, 0.0f};
}

// The shift is multiplied on the right of the view, so it acts along world axes rather than screen
// axes.
void shift_view(mtx* m, const vec3& d) {
    mtx_a_from_mtx(m);
    mtx_a_translate_v(&d);
    mtx_a_to_mtx(m);
}

// A damped spring that pulls the view back to rest.
void run_shake(camera* c) {
    if (!c->shake_on) return;
    const bool frozen = camera_frozen();
    if (!frozen) {
        vec3& v = c->shake_velocity;
        vec3& d = c->shake_displacement;
        // The velocity is updated first and the displacement uses the new value. An impulse of 1
        // from rest gives displacements of 0.85, then about 1.03, then about 0.53.
        v = {(v.x - 0.75f * d.x) * 0.85f, (v.y - 0.75f * d.y) * 0.85f, (v.z - 0.75f * d.z) * 0.85f};
        d = {d.x + v.x, d.y + v.y, d.z + v.z};
    }
    // Applied even while frozen, because build_views made fresh matrices this tick; without it a
    // paused picture would jump back to rest.
    shift_view(&c->view, c->shake_displacement);
    shift_view(&c->flat_view, c->shake_displacement);
    // Only a positive count runs down. With -1 the shake stays on until something clears it.
    if (!frozen && c->shake_ticks > 0 && --c->shake_ticks == 0) clear_shake(c);
}

} // namespace

bool camera_frozen() {
    return (debug_flags & (DEBUG_FLAG_PAUSE | DEBUG_FLAG_HOLD)) != 0;
}

void camera_aim(camera* c) {
    const f32 dx = c->look.x - c->eye.x;
    const f32 dy = c->look.y - c->eye.y;
    const f32 dz = c->look.z - c->eye.z;
    // The half turn is there because a camera at yaw 0 looks along -z: that direction gives 0x8000
    // from the arctangent and 0 after the subtraction.
    c->yaw = s16(ang_atan2(dx, dz) - 0x8000);
    c->pitch = ang_atan2(dy, std::sqrt(dx * dx + dz * dz));
    c->roll = 0;
}

void camera_init_all() {
    camera_current_id = -1;
    camera_viewport_id = -1;
    camera_current = &camera_pool[0];
    camera_screen_width = 640.0f;
    camera_screen_ratio = CAMERA_ASPECT_4_3;
    for (s32 i = 0; i < CAMERA_COUNT; ++i) {
        camera& c = camera_pool[i];
        // The id has to equal the pool index, since camera_reset uses it to find the pool record.
        c.id = u32(i);
        c.mode = CAMERA_MODE_HOLD;
        c.default_mode = CAMERA_MODE_HOLD;
        c.lens_kind = 0;
        c.lens_shift_x = c.lens_shift_y = 0.0f;
        c.fov = c.base_fov = CAMERA_DEFAULT_FOV;
        c.aspect = camera_screen_ratio;
        c.viewport_x = c.viewport_y = 0.0f;
        c.viewport_w = c.viewport_h = 1.0f;
    }
    camera_screen_mode_request = -1;
    camera_screen_mode = 2;
    camera_apply(0);
}

void camera_init() {
    // A requested screen mode holds for one initialization; -1 means no request, and the mode
    // falls back to 2.
    if (camera_screen_mode_request != -1) {
        camera_screen_mode = camera_screen_mode_request;
        camera_screen_mode_request = -1;
    } else {
        camera_screen_mode = 2;
    }
    camera_screen_metrics();
    // A floor's cameras start filming as ever, whatever a replay left.
    camera_replay_nearest = 0.0f;
    for (camera& c : camera_pool) {
        // Cleared before the reset, which would otherwise carry the run-always and extra-pass
        // flags over.
        c.flags = 0;
        camera_reset(&c);
        c.lens_kind = 0;
        c.lens_shift_x = c.lens_shift_y = 0.0f;
        c.fov = CAMERA_DEFAULT_FOV;
        // A camera without a viewport has no proportion of its own: it gets
        // the plain screen's.
        f32 base;
        if (camera_screen_base_aspect(&base)) {
            const bool has_area = c.viewport_w > 0.0f && c.viewport_h > 0.0f;
            // A viewport of half the width and full height gets half the base proportion; an empty
            // one would divide by zero.
            c.aspect = has_area ? c.viewport_w / c.viewport_h * base : CAMERA_ASPECT_4_3;
        }
    }
    camera_apply(0);
}

void camera_main() {
    camera_screen_metrics();
    test_camera_switch();
    for (s32 i = 0; i < CAMERA_COUNT; ++i) {
        camera* c = &camera_pool[i];
        const u8 status = camera_status(i);
        const bool on = status != CAMERA_OFF && status != CAMERA_PARKED;
        // The two flags keep a camera running even when its status is off or parked.
        if (!on && !(c->flags & (CAMERA_FLAG_RUN_ALWAYS | CAMERA_FLAG_FORCE))) continue;
        ball* b = &ball_pool[i];
        // The flag therefore lasts from a reset until the camera's next run, and the mode function
        // already finds it clear.
        c->flags &= ~CAMERA_FLAG_RESET;
        // The steps depend on each other: the mode moves the camera, the views are built from the
        // result, and the shake shifts the finished matrices, so it has to come last.
        run_mode(c, b);
        store_ball_frame(c, b);
        build_views(c, b, i);
        camera_lens_apply(c, b);
        run_shake(c);
    }
    camera_apply(0);
}

void camera_dest(s32) {
    camera_disable_all();
}

void camera_reset(camera* c) {
    // The record is wiped whole and the lasting fields are copied back from this copy. A new field
    // that must survive a reset needs a line of its own below.
    const camera kept = *c;
    std::memset(static_cast<void*>(c), 0, sizeof *c);
    c->mode = kept.mode;
    c->sub_state = kept.sub_state;
    c->flags =
        u16((kept.flags & (CAMERA_FLAG_RUN_ALWAYS | CAMERA_FLAG_EXTRA_PASS)) | CAMERA_FLAG_RESET);
    c->lens_kind = kept.lens_kind;
    c->lens_shift_x = kept.lens_shift_x;
    c->lens_shift_y = kept.lens_shift_y;
    c->base_fov = kept.base_fov;
    // Returns to the base value, so a zoom in progress is dropped.
    c->fov = kept.base_fov;
    c->aspect = kept.aspect;
    c->tan_half_fov = kept.tan_half_fov;
    c->cot_half_fov = kept.cot_half_fov;
    c->viewport_x = kept.viewport_x;
    c->viewport_y = kept.viewport_y;
    c->viewport_w = kept.viewport_w;
    c->viewport_h = kept.viewport_h;
    c->id = kept.id;
    c->eye = {0.0f, 0.0f, 10.0f};
    c->scale = 1.0f;
    c->near_plane = view_near_plane;
    c->far_plane = CAMERA_FAR_PLANE;
    mtx_identity(&c->view);
    mtx_identity(&c->previous_view);
    mtx_identity(&c->flat_view);
    mtx_identity(&c->previous_flat_view);
    // A pool camera's shake is already zeroed by the wipe; for a record outside the pool this
    // stills the pool camera with the same id.
    if (c->id < u32(CAMERA_COUNT)) clear_shake(&camera_pool[c->id]);
}

void camera_flags_set_all(u16 bits, s32 on) {
    for (camera& c : camera_pool) {
        c.flags = on ? u16(c.flags | bits) : u16(c.flags & ~bits);
    }
}

// Bit i selects camera i. Unlike camera_set_mode_all, this ignores the lock flag and leaves
// sub_state as it is.
void camera_set_mode_mask(u32 mask, u8 mode) {
    for (s32 i = 0; i < CAMERA_COUNT; ++i) {
        if (mask & (1u << i)) camera_pool[i].mode = mode;
    }
}

void camera_set_mode_all(u8 mode) {
    for (camera& c : camera_pool) {
        // Locked cameras keep both their mode and their progress in it.
        if (c.flags & CAMERA_FLAG_LOCKED) continue;
        c.mode = mode;
        c.sub_state = 0;
    }
}

void camera_add_offset(s32 id, s32 ticks, const vec3* impulse) {
    if (id < 0 || id >= CAMERA_COUNT) return;
    camera& c = camera_pool[id];
    c.shake_on = 1;
    // Impulses add up, so a new hit strengthens or weakens a shake that is still running.
    c.shake_velocity = {c.shake_velocity.x + impulse->x, c.shake_velocity.y + impulse->y,
                        c.shake_velocity.z + impulse->z};
    // The longer time wins: 10 ticks left and a request for 30 gives 30, and a later 5 changes
    // nothing. A negative time makes the shake endless, and later timed requests do not shorten
    // it.
    if (ticks >= 0 && c.shake_ticks >= 0) {
        if (ticks > c.shake_ticks) c.shake_ticks = ticks;
    } else {
        c.shake_ticks = -1;
    }
}

void camera_enable(s32 id) {
    set_status(id, CAMERA_ON);
}

void camera_disable(s32 id) {
    set_status(id, CAMERA_OFF);
}

void camera_disable_all() {
    for (s32 i = 0; i < CAMERA_COUNT; ++i)
        set_status(i, CAMERA_OFF);
}

void camera_enable_for_players() {
    const pool_info& players = pool_table[POOL_PLAYER];
    if (!players.status) return;
    for (s32 i = 0; i < players.count && i < 4; ++i) {
        const u8 s = players.status[i];
        // Player i turns on camera i. Cameras of players in other states are left as they are, not
        // switched off.
        if (s == 2 || s == 4) set_status(i, CAMERA_ON);
    }
}

void camera_mode_module(camera* c, ball* b) {
    if (camera_mode_module_hook) camera_mode_module_hook(c, b);
}

void camera_mode_nothing(camera*, ball*) {}

void info_time_add(s32 n) {
    constexpr s32 TIMER_MAX = 21659;
    s32 t = info.timer;
    // Comparing against the room left, instead of adding first, keeps a huge n from overflowing.
    // With the timer at 21600, adding 100 stops at 21659.
    t = n < TIMER_MAX - t ? t + n : TIMER_MAX;
    // The limit only rises here, so taking time away leaves it alone.
    if (t > info.time_limit) info.time_limit = s16(t);
    if (t < 0) t = 0;
    info.timer = s16(t);
}
