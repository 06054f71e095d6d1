// Scripted, fixed and test cameras: the debug fly-through camera, the hold
// camera every camera boots into, fixed shots for title and overlay screens,
// a camera circling the ball, the ball's front close-up, the second-start
// pull-back, the attract demo's and the cut-scene author's cameras and the
// scripted look at an ape.
#include "ball/ape.h"
#include "ball/camera_modes.h"
#include "ball/camera_shot_math.h"
#include "core/debug/debug_mode.h"
#include "core/math/math_angle.h"
#include "core/math/math_float.h"
#include "core/math/math_mtx.h"
#include "core/pad/pad.h"
#include "world/ball_record.h"

#include "core/mode/mode.h"
#include "stage/stcoli.h"
#include "stage/stcoli_format.h"

#include <cmath>

namespace {

// Stick steps scale with the eye-to-look distance, so this minimum keeps the camera movable. At
// 0.3 a full stick without the trigger still moves 0.04 * 0.3 = 0.012 a tick, while at zero it
// would move nothing.
constexpr f32 TEST_MIN_LOOK_DISTANCE = 0.3f;
constexpr s32 TEST_STICK_DEAD = 10;
constexpr f32 TEST_STICK_FULL = 74.0f;
constexpr f32 TEST_TRIGGER_FULL = 170.0f;
constexpr s16 FRONT_TICKS = 90;

using camshot::rnd;
using camshot::smoothstep;

// Readings from -9 to 9 count as rest. Larger ones pass through unscaled, so movement starts at
// 10/74 of full speed instead of rising from zero.
f32 stick(s8 v) {
    return (v > -TEST_STICK_DEAD && v < TEST_STICK_DEAD) ? 0.0f : f32(v);
}

// The first pad that is being used to fly the camera; pad 0 when none is.
s32 test_pad() {
    // The lowest-numbered pad in use wins, and pads reporting an error are passed over.
    for (s32 i = 0; i < PAD_COUNT; ++i) {
        const pad_status& p = pad_records[i].current;
        if (p.err != PAD_ERR_NONE) continue;
        if (p.stick_x || p.stick_y || p.substick_x || p.substick_y || p.trigger_l ||
            (pad_dirs[i].current & PAD_DIR_TRIGGER_R))
            return i;
    }
    return 0;
}

void place(camera* c, const vec3& eye, const vec3& look) {
    c->eye = eye;
    c->look = look;
    camera_aim(c);
}

} // namespace

void camera_mode_test(camera* c, ball*) {
    // With this switch on, only the first camera is flown and the others copy its pose, angles
    // included, so they need no camera_aim.
    if ((dip_switch & DIP_1P_TEST_CAM) && c != &camera_pool[0]) {
        const camera& first = camera_pool[0];
        c->eye = first.eye;
        c->look = first.look;
        c->pitch = first.pitch;
        c->yaw = first.yaw;
        c->roll = first.roll;
        return;
    }
    const s32 p = test_pad();
    const pad_status& pad = pad_records[p].current;
    const bool lift = (pad_dirs[p].current & PAD_DIR_TRIGGER_R) != 0;

    const f32 dx = c->look.x - c->eye.x;
    const f32 dy = c->look.y - c->eye.y;
    const f32 dz = c->look.z - c->eye.z;
    const f32 dist = std::sqrt(dx * dx + dy * dy + dz * dz);
    // Speed grows with distance and with the left trigger. At distance 10 a full stick moves 0.4 a
    // tick, or 2.0 with the trigger at 170. The cap of 50 below applies to forward and vertical
    // steps, not to sideways ones.
    const f32 s = 0.04f * dist * (1.0f + 4.0f * f32(pad.trigger_l) / TEST_TRIGGER_FULL);
    const f32 smax = s < 50.0f ? s : 50.0f;

    const f32 sx = stick(pad.stick_x), sy = stick(pad.stick_y);
    const f32 cx = stick(pad.substick_x), cy = stick(pad.substick_y);

    // Matrix A becomes the camera's own frame, with -z as forward. It is shared working state and
    // has to stay untouched until both the eye step and the new look point have been taken out of
    // it.
    mtx_a_from_translate_v(&c->eye);
    mtx_a_rotate_y(c->yaw);
    mtx_a_rotate_x(c->pitch);
    mtx_a_rotate_z(c->roll);
    vec3 look_local;
    mtx_a_rigid_inv_tf_point(&c->look, &look_local);
    // The substick moves the look point and the main stick moves the eye, each independently.
    // Holding the right trigger turns their vertical axes from forward and back into up and down.
    look_local.x += s * cx / TEST_STICK_FULL;
    look_local.y += lift ? smax * cy / TEST_STICK_FULL : 0.0f;
    look_local.z += lift ? 0.0f : -smax * cy / TEST_STICK_FULL;
    vec3 eye_step;
    mtx_a_tf_vec_xyz(&eye_step, s * sx / TEST_STICK_FULL, lift ? smax * sy / TEST_STICK_FULL : 0.0f,
                     lift ? 0.0f : -smax * sy / TEST_STICK_FULL);
    mtx_a_tf_point(&look_local, &c->look);
    c->eye = {c->eye.x + eye_step.x, c->eye.y + eye_step.y, c->eye.z + eye_step.z};

    vec3 d = {c->look.x - c->eye.x, c->look.y - c->eye.y, c->look.z - c->eye.z};
    const f32 l = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    // The look point is pushed out along the current direction, so the view does not turn. At l =
    // 0.1, k is 3 and d becomes 0.3 long.
    if (l < TEST_MIN_LOOK_DISTANCE) {
        if (l > 0.0f) {
            const f32 k = TEST_MIN_LOOK_DISTANCE / l;
            d = {d.x * k, d.y * k, d.z * k};
        } else {
            // No direction left: keep looking the way the angles face.
            mtx_a_from_rot_y(c->yaw);
            mtx_a_rotate_x(c->pitch);
            mtx_a_tf_vec_xyz(&d, 0.0f, 0.0f, -TEST_MIN_LOOK_DISTANCE);
        }
        c->look = {c->eye.x + d.x, c->eye.y + d.y, c->eye.z + d.z};
    }
    camera_aim(c);
}

void camera_mode_hold(camera* c, ball*) {
    camera_aim(c);
}

void camera_mode_aim_only(camera* c, ball*) {
    // Roll comes from camera_current, not from c, and is written back after camera_aim so that
    // this value is the one that stays.
    const s16 roll = camera_current ? camera_current->roll : s16(0);
    camera_aim(c);
    c->roll = roll;
}

void camera_mode_fixed_near(camera* c, ball*) {
    if (camera_frozen()) return;
    c->eye = {0.0f, 0.0f, 10.0f};
    c->look = {0.0f, 0.0f, -5.0f};
}

void camera_mode_down(camera* c, ball*) {
    c->eye = {0.0f, 1.0f, 0.0f};
    c->look = {0.0f, 0.0f, 0.0f};
    c->yaw = 0;
    // The view is straight down, where eye and look give no heading, so the angles are set by
    // hand. 0xC000 is -16384, a quarter turn downward in units of 65536 to the turn.
    c->pitch = s16(0xC000);
    c->roll = 0;
}

void camera_mode_fixed_far(camera* c, ball*) {
    camera_reset(c);
    place(c, {0.0f, 0.0f, 42.0f}, {0.0f, 0.0f, 0.0f});
    c->mode = 53;
}

void camera_mode_no_tilt_reset(camera* c, ball*) {
    camera_reset(c);
    c->flags |= CAMERA_FLAG_NO_TILT;
    c->mode = 55;
}

void camera_mode_fixed_raised(camera* c, ball*) {
    camera_reset(c);
    place(c, {0.0f, 3.0f, 10.0f}, {0.0f, 0.0f, 0.0f});
    c->lens_kind = 0;
    c->fov = CAMERA_DEFAULT_FOV;
    c->mode = 88;
}

// A nearly parallel projection for the logo and title screens.
void camera_mode_logo_init(camera* c, ball*) {
    camera_reset(c);
    c->eye = {0.0f, 0.0f, 280.0f};
    c->look = {0.0f, 0.0f, 0.0f};
    c->pitch = c->yaw = c->roll = 0;
    // 182 of 65536 is about one degree. From 280 units away that spans only about 4.9 units at the
    // origin, which is why depth hardly changes sizes.
    c->fov = 182;
    c->mode = 28;
}

void camera_mode_circle_init(camera* c, ball*) {
    camera_reset(c);
    c->timer = 0;
    c->mode = 51;
}

void camera_mode_circle(camera* c, ball* b) {
    if (camera_frozen()) return;
    c->timer = s16(c->timer + 1);
    const s32 t = c->timer;
    // The quarter-turn offset starts the wave at its peak. Yaw goes round in 256 ticks and the
    // wave in 512: near tick 0 the eye is 5 units away, at 128 it is 3.5 and at 256 it is 2. A
    // wrap of the 16-bit timer is seamless, because 65536 is a multiple of both periods.
    const f32 wave = ang_sin(u16(t * 128 + 16384));
    c->yaw = s16(t * 256);
    c->pitch = s16(math_trunc_s32(4096.0f * wave));
    c->roll = 0;
    c->look = {b->position.x, b->position.y + 0.4f, b->position.z};
    mtx_a_from_translate_v(&c->look);
    mtx_a_rotate_y(c->yaw);
    mtx_a_rotate_x(c->pitch);
    mtx_a_tf_point_xyz(&c->eye, 0.0f, 0.0f, 3.5f + 1.5f * wave);
}

// Work area: start yaw and pitch, end yaw and pitch in work_i_a / work_i_b.
void camera_mode_front_init(camera* c, ball* b) {
    camera_reset(c);
    c->eye = {b->position.x + 15.0f * (rnd() - 0.5f), b->position.y + 1.0f + 5.0f * rnd(),
              b->position.z + 15.0f * (rnd() - 0.5f)};
    // The start yaw covers the whole circle in even steps, and the start pitch runs from 0 to
    // 8191, just under 45 degrees upward. Work keeps the yaw unwrapped, as 0 to 65534, for the
    // span taken in camera_mode_front.
    c->work_i_a[0] = (game_rand() & 0x7FFF) * 2;
    c->work_i_a[1] = (game_rand() & 0x7FFF) >> 2;
    c->yaw = s16(c->work_i_a[0]);
    c->pitch = s16(c->work_i_a[1]);
    c->roll = 0;
    // Half a turn from the ball's heading, so the camera ends up looking back at its front.
    c->work_i_b[0] = s32(b->rotation[1]) + 0x8000;
    const bool small_ape = b->ape_ptr && b->ape_ptr->kind == 2;
    // Both end pitches look down, about 18 degrees for kind 2 and about 10 otherwise, including
    // when the ball has no ape.
    c->work_i_b[1] = small_ape ? -3265 : -1753;
    mtx_a_from_rot_y(c->yaw);
    mtx_a_rotate_x(c->pitch);
    vec3 dir;
    mtx_a_tf_vec_xyz(&dir, 0.0f, 0.0f, -1.0f);
    c->look = {c->eye.x + dir.x, c->eye.y + dir.y, c->eye.z + dir.z};
    c->timer = c->duration = FRONT_TICKS;
    c->mode = 57;
}

void camera_mode_front(camera* c, ball* b) {
    if (camera_frozen()) return;
    if (c->timer > 0) --c->timer;
    // u runs from 0 to 1 as the timer counts down and stays at 1 afterwards, so the angles hold
    // their end values. A zero duration goes straight to the end without dividing.
    const f32 u = c->duration > 0 ? 1.0f - smoothstep(f32(c->timer) / f32(c->duration)) : 1.0f;
    mtx_a_from_translate_v(&b->position);
    mtx_a_rotate_y(b->rotation[1]);
    vec3 target;
    mtx_a_tf_point_xyz(&target, 0.0f, 0.57f, -1.6f);
    // The eye closes 5 percent of the remaining gap each tick, independently of the timer. With a
    // still ball about 1 percent is left after 90 ticks, and the eye goes on following once the
    // turn is over.
    c->eye = {c->eye.x + 0.05f * (target.x - c->eye.x), c->eye.y + 0.05f * (target.y - c->eye.y),
              c->eye.z + 0.05f * (target.z - c->eye.z)};
    // The yaw span is not wrapped, so the turn can exceed half a circle: from 0 to 49152 it sweeps
    // 270 degrees forward rather than 90 back.
    const s32 yaw_span = c->work_i_b[0] - c->work_i_a[0];
    const s16 pitch_span = s16(c->work_i_b[1] - c->work_i_a[1]);
    c->yaw = s16(c->work_i_a[0] + math_trunc_s32(u * f32(yaw_span)));
    c->pitch = s16(c->work_i_a[1] + math_trunc_s32(u * f32(pitch_span)));
    c->roll = 0;
    mtx_a_from_rot_y(c->yaw);
    mtx_a_rotate_x(c->pitch);
    vec3 dir;
    mtx_a_tf_vec_xyz(&dir, 0.0f, 0.0f, -1.0f);
    c->look = {c->eye.x + dir.x, c->eye.y + dir.y, c->eye.z + dir.z};
}

camera_author_record camera_author;
camera_demo_init_fn camera_demo_init_hook;
camera_mode_fn camera_demo_main_hook;
ape* camera_script_ape;

namespace {

// The pull-back stops growing here, at 0.005 * 659 = 3.295 units.
constexpr s16 SECOND_START_LAST_TICK = 659;
constexpr u32 MODE_FLAG_START_CHOSEN = 0x4;

// The second start's frame; the stage origin when there is none.
mtx second_start_frame() {
    const stage_start* s = stage_def ? static_cast<stage_start*>(stage_def->start2) : nullptr;
    if (s) {
        // The rotations are applied in z, y, x order after the translation. The result is copied
        // out because later calls reuse matrix A.
        mtx_a_from_translate(s->pos[0], s->pos[1], s->pos[2]);
        mtx_a_rotate_z(s->rot[2]);
        mtx_a_rotate_y(s->rot[1]);
        mtx_a_rotate_x(s->rot[0]);
    } else {
        mtx_a_identity();
    }
    mtx m;
    mtx_a_to_mtx(&m);
    return m;
}

// Script points of the look at an ape.
constexpr vec3 SCRIPT_P0 = {0.0f, 2.3f, -4.0f};
constexpr vec3 SCRIPT_P1 = {0.0f, 0.4f, -4.0f};
constexpr vec3 SCRIPT_P2 = {0.0f, 0.4f, -3.0f};
constexpr vec3 SCRIPT_P3 = {0.0f, 4.0f, -2.0f};

void copy_author(camera* c) {
    c->eye = camera_author.eye;
    c->look = camera_author.look;
    // Roll and field of view follow camera_aim so that the author's values are the final ones.
    camera_aim(c);
    c->roll = camera_author.roll;
    c->fov = camera_author.fov;
}

} // namespace

void camera_mode_second_start_init(camera* c, ball*) {
    camera_reset(c);
    const mtx m = second_start_frame();
    // These are the same points camera_mode_second_start aims for at timer 0, so the shot begins
    // without a jump.
    place(c, camshot::through(m, {0.0f, 0.2f, -1.4f}), camshot::through(m, {0.0f, 0.1f, 0.0f}));
    c->timer = 0;
    c->lens_kind = 7;
    c->mode = 26;
}

void camera_mode_second_start(camera* c, ball*) {
    if (camera_frozen()) return;
    const mtx m = second_start_frame();
    const f32 back = 0.005f * f32(c->timer);
    vec3 eye_local = {0.0f, 0.2f, -1.4f - back};
    vec3 look_local = {0.0f, 0.1f, -back};
    // A confirmed second choice on the start menu pulls the camera in.
    if ((mode.flag & MODE_FLAG_START_CHOSEN) && mode.cursor == 1) {
        // This is the pose of back = 1.4, reached at tick 280, held fixed whatever the timer says.
        // Eye and look still ease towards it by a tenth of the way a tick.
        eye_local.z = -2.8f;
        look_local.z = -1.4f;
    }
    c->eye = camshot::toward(c->eye, camshot::through(m, eye_local), 0.1f);
    c->look = camshot::toward(c->look, camshot::through(m, look_local), 0.1f);
    camera_aim(c);
    if (c->timer < SECOND_START_LAST_TICK) ++c->timer;
}

void camera_mode_demo_init(camera* c, ball*) {
    camera_reset(c);
    if (camera_demo_init_hook) camera_demo_init_hook(c);
    // Set after the hook, so a mode written by the hook does not last.
    c->mode = 30;
}

void camera_mode_demo(camera* c, ball* b) {
    if (camera_demo_main_hook) camera_demo_main_hook(c, b);
}

void camera_mode_author_init(camera* c, ball*) {
    copy_author(c);
    c->mode = 85;
}

void camera_mode_author(camera* c, ball*) {
    // Copied again on each call, so changes to camera_author show at once.
    copy_author(c);
}

void camera_mode_ape_script_init(camera* c, ball* b) {
    camera_reset(c);
    c->timer = 0;
    c->lens_kind = 6;
    // Called before mode becomes 42, which lets the first pose be worked out even while cameras
    // are frozen. It also advances the timer, so the next call starts at tick 1 or 2.
    camera_mode_ape_script(c, b);
    c->mode = 42;
}

void camera_mode_ape_script(camera* c, ball* b) {
    if (camera_frozen() && c->mode == 42) return;
    // Without a scripted ape the ball stands in for it.
    const vec3 q = camera_script_ape ? camera_script_ape->position : b->position;
    const vec3 above = {q.x, q.y + 0.4f, q.z};
    const s32 t = c->timer;
    if (t < 480) {
        // The eye sinks from 2.3 to 0.4 at a fixed place in the world. The look height sinks with
        // it and ends at q.y + 0.4, which is where the next shot looks, so there is no jump at
        // tick 480.
        c->eye = camshot::toward(SCRIPT_P0, SCRIPT_P1, smoothstep(f32(t) / 480.0f));
        c->look = {q.x, q.y + c->eye.y, q.z};
    } else if (t < 600) {
        c->eye = SCRIPT_P1;
        c->look = above;
    } else if (t < 1140) {
        c->look = above;
        const f32 w = smoothstep(f32(t - 600) / 540.0f);
        // The arm swings from -45 to +45 degrees about the look point, keeping its length and
        // height. At tick 870 w is 0.5 and the angle is 0, which puts the eye exactly at
        // SCRIPT_P2.
        mtx_a_from_rot_y(s16(math_trunc_s32(-8192.0f + 16384.0f * w)));
        vec3 turned;
        const vec3 arm = vec3_sub(SCRIPT_P2, c->look);
        mtx_a_tf_vec(&arm, &turned);
        c->eye = vec3_add(c->look, turned);
    } else if (t < 1200) {
        c->eye = SCRIPT_P3;
        c->look = above;
    } else {
        const f32 x = f32(t - 1200) / 165.0f;
        // The clamp holds the last pose from tick 1365 on, with the eye at z = -4.6 and the look
        // point raised to 15.4.
        const f32 w = smoothstep(x < 1.0f ? x : 1.0f);
        c->eye = {SCRIPT_P3.x, SCRIPT_P3.y, SCRIPT_P3.z - 2.6f * w};
        c->look = {q.x, 0.4f + 15.0f * w, q.z};
    }
    camera_aim(c);
    // The trigger runs the script at double speed; the timer stops at its
    // largest value rather than wrapping back to the start.
    const s32 step = (pad_merged_dirs.current & PAD_DIR_TRIGGER_L) ? 2 : 1;
    c->timer = s16(t + step < 32767 ? t + step : 32767);
}
