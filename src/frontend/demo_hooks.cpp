// The demo's drivers of the world tilt, ball mode 21 and camera modes 29/30:
// key curves and camera records of the demo clock take the place of the pads.
#include "ball/ape.h"
#include "ball/ape_in_ball.h"
#include "ball/ball.h"
#include "ball/camera.h"
#include "ball/camera_modes.h"
#include "core/debug/debug_mode.h"
#include "core/math/math_angle.h"
#include "core/math/math_mtx.h"
#include "core/os/frame_clock.h"
#include "frontend/demo.h"
#include "stage/stage_fog.h"
#include "stage/world.h"
#include "world/ball_record.h"
#include "world/camera_record.h"

#include <algorithm>
#include <cmath>

namespace {

// Drives the world tilt, the ball set-up and the camera from the demo clock and demo_state.
// demo_hooks_install stores the four functions in the hook pointers of the world, ball and camera
// code. The tilt follows its curves through a smoothed up vector, and the ball is placed by its
// ape's kind. The camera starts from its curves, then a path record may move it, and it is aimed
// last.
constexpr u8 BALL_MODE_ROLLING = 4;
constexpr u8 CAMERA_FLAG_DEMO = 0x8;
constexpr f32 TILT_EASE = 0.2f;

bool paused() {
    return (debug_flags & (DEBUG_FLAG_PAUSE | DEBUG_FLAG_HOLD)) != 0;
}

f32 clock_at_60() {
    // The integer division drops the fraction: 87 ticks at a tick_rate of 50 give 104. A rate of
    // zero or less counts as 60.
    return f32(demo_clock() * 60 / (tick_rate > 0 ? tick_rate : 60));
}

vec3 rotate_x(vec3 v, s16 a) {
    f32 s, c;
    ang_sin_cos(a, &s, &c);
    return {v.x, v.y * c - v.z * s, v.y * s + v.z * c};
}

vec3 rotate_z(vec3 v, s16 a) {
    f32 s, c;
    ang_sin_cos(a, &s, &c);
    return {v.x * c - v.y * s, v.x * s + v.y * c, v.z};
}

// Moves one axis toward its target by at most step, never past it.
f32 approach(f32 v, f32 target, f32 step) {
    if (v < target) return v + step > target ? target : v + step;
    if (v > target) return v - step < target ? target : v - step;
    return v;
}

// Keeps an angle within limit of base (16-bit angles, wrapping).
s16 hold_angle(s16 a, s16 base, s16 limit) {
    const s32 reach = limit < 0 ? -s32(limit) : s32(limit);
    // The cast to s16 takes the short way round: from base 32000 to angle -32000 the difference is
    // 1536, not -64000.
    const s32 diff = std::clamp(s32(s16(a - base)), -reach, reach);
    return s16(base + diff);
}

// A step of the record's speed along the direction toward the target, no
// axis passing its target. With the hold bit the direction's yaw and pitch
// stay within the record's limits around the base direction: the one the
// point (0 the eye, 1 the look point) took on its first step after the
// record was copied.
vec3 step_toward(vec3 from, vec3 to, f32 speed, s32 point) {
    vec3 d = {to.x - from.x, to.y - from.y, to.z - from.z};
    const f32 len = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    // With no distance left there is no direction, and the divisions below would be by zero.
    if (len <= 0.0f) return from;
    vec3 dir = {d.x / len, d.y / len, d.z / len};
    if (demo_state.camera_flags & DEMO_CAMERA_HOLD_ANGLES) {
        s16 yaw = ang_atan2(d.x, d.z);
        s16 pitch = ang_atan2(d.y, std::sqrt(d.x * d.x + d.z * d.z));
        s16* base = demo_state.base_angles[point];
        const u8 bit = u8(1 << point);
        if (!(demo_state.base_set & bit)) {
            base[0] = yaw;
            base[1] = pitch;
            demo_state.base_set |= bit;
        }
        const demo_camera_path& r = demo_state.camera_record;
        // The limits only matter once the direction has turned away from the base; a limit of 0
        // keeps it at the base.
        yaw = hold_angle(yaw, base[0], r.yaw_limit);
        pitch = hold_angle(pitch, base[1], r.pitch_limit);
        f32 sy, cy, sp, cp;
        ang_sin_cos(yaw, &sy, &cy);
        ang_sin_cos(pitch, &sp, &cp);
        dir = {sy * cp, sp, cy * cp};
    }
    // Only the size of the speed counts, as a record's speed may be negative. approach picks the
    // sign for each axis, so a held direction changes how the step is shared between the axes, not
    // which way each one moves.
    const f32 k = std::fabs(speed);
    return {approach(from.x, to.x, std::fabs(dir.x) * k), approach(from.y, to.y, std::fabs(dir.y) * k),
            approach(from.z, to.z, std::fabs(dir.z) * k)};
}

} // namespace

void demo_world_tilt(world* w) {
    const f32 t = clock_at_60();
    const s16 tx = s16(s32(keyframe_lookup(demo_tilt_curves[0], t)));
    const s16 tz = s16(s32(keyframe_lookup(demo_tilt_curves[1], t)));
    // Tilting the level up vector about x, then z, gives the target, and each call closes a fifth
    // of the gap to it. After ten calls toward a fixed target about 11% is left.
    const vec3 target = rotate_z(rotate_x({0.0f, 1.0f, 0.0f}, tx), tz);
    vec3& up = w->up;
    up.x += (target.x - up.x) * TILT_EASE;
    up.y += (target.y - up.y) * TILT_EASE;
    up.z += (target.z - up.z) * TILT_EASE;
    w->prev_tilt_x = w->tilt_x;
    w->prev_tilt_z = w->tilt_z;
    // These angles rebuild the up vector when (0, 1, 0) is turned about z first and then x, the
    // reverse of the order used for the target. They depend only on its direction, so they can be
    // taken before it is normalized.
    w->tilt_x = ang_atan2(up.z, up.y);
    w->tilt_z = s16(-ang_atan2(up.x, std::sqrt(up.y * up.y + up.z * up.z)));
    const f32 len = std::sqrt(up.x * up.x + up.y * up.y + up.z * up.z);
    // Blending two unit vectors shortens the result, so the length is restored before gravity is
    // made from it.
    if (len > 0.0f) up = {up.x / len, up.y / len, up.z / len};
    // The rotation that takes the level up vector to the smoothed one
    // carries the level gravity with it.
    w->gravity = {-up.x, -up.y, -up.z};
}

void demo_ball_main(ball* b) {
    ball_reset_floor(b);
    ape* a = b->ape_ptr;
    const s32 kind = a ? a->kind : -1;
    if (kind >= 0 && kind < DEMO_START_POINTS) {
        // The previous position and model are set as well, so the jump to the start point does not
        // count as movement.
        b->position = b->previous_position = demo_start_points[kind];
        mtx_a_from_translate_v(&b->position);
        mtx_a_to_mtx(&b->model);
        b->previous_model = b->model;
    }
    b->flags = (b->flags & ~BALL_FLAG_PLACED) | 0x4000;
    if (a) {
        a->flags &= ~u32(APE_FLAG_HIDDEN);
        const s16 yaw = kind >= 0 && kind < DEMO_START_POINTS ? demo_start_yaws[kind] : 0;
        f32 s, c;
        ang_sin_cos(yaw, &s, &c);
        // Yaw 0 faces along -z; kind 0's yaw of 4096, or 22.5 degrees, turns this to about (-0.38,
        // 0, -0.92).
        const vec3 face = {-s, 0.0f, -c};
        ape_face_direction(a, &face);
    }
    b->mode = BALL_MODE_ROLLING;
    b->velocity = {0.0f, 0.0f, 0.0f};
    b->angular_velocity[0] = b->angular_velocity[1] = b->angular_velocity[2] = 0;
    b->ground_probe = {};
    b->roll = b->tick_rotation = {0.0f, 0.0f, 0.0f, 1.0f};
    if (a) {
        a->flags &= ~u32(APE_FLAG_GOAL_SPIN);
        ape_rc_set(a, RC_GAMESTART);
    }
}

void demo_camera_init(camera* c) {
    c->flags |= CAMERA_FLAG_DEMO;
}

void demo_camera_main(camera* c, ball*) {
    s32 t = demo_clock();
    // From unit 3 on the curves are read in 60-Hz frames, before that in plain ticks; at a
    // tick_rate of 60 the two are the same.
    if (demo_state.unit >= 3) t = t * 60 / (tick_rate > 0 ? tick_rate : 60);
    const u8 flags = demo_state.camera_flags;
    // While the curves are on, the eye and look point are set anew on each call, so nothing a path
    // added on the last tick remains.
    if (!(flags & DEMO_CAMERA_CURVES_OFF)) {
        const auto at = [t](s32 i) { return keyframe_lookup(demo_camera_curves[i], f32(t)); };
        c->eye = {at(0), at(1), at(2)};
        c->look = {at(3), at(4), at(5)};
        const ape* first = demo_state.characters[0].a;
        // The curves become offsets from character 0 while following; if it has not been created
        // they stay world positions.
        if ((flags & DEMO_CAMERA_FOLLOW) && first) {
            c->eye = {c->eye.x + first->position.x, c->eye.y + first->position.y,
                      c->eye.z + first->position.z};
            c->look = {c->look.x + first->position.x, c->look.y + first->position.y,
                       c->look.z + first->position.z};
        }
    }
    demo_camera_path& r = demo_state.camera_record;
    if (flags & DEMO_CAMERA_PATH_A) {
        // With the curves on, each step starts from the curve's point again, so the speed acts as
        // the distance from the curve toward the target, and its growth is what carries the camera
        // there.
        c->eye = step_toward(c->eye, r.eye_target, r.speed, 0);
        c->look = step_toward(c->look, r.look_target, r.speed, 1);
        if (!paused()) {
            r.speed += r.acceleration;
            if (flags & DEMO_CAMERA_CAP_SPEED) {
                if (r.speed > r.third) r.speed = r.third;
            } else {
                // Without the cap the acceleration itself is scaled each tick. The first A record,
                // starting at speed 0 with -1 and 1.08, gives step sizes of 0, 1, 2.08 and about
                // 3.25.
                r.acceleration *= r.third;
            }
        }
    } else if ((flags & DEMO_CAMERA_PATH_B) && !paused()) {
        // On path B, speed and acceleration are not rates of motion but the shares of the
        // remaining gap closed per tick by the eye and the look point.
        c->eye.x += (r.eye_target.x - c->eye.x) * r.speed;
        c->eye.y += (r.eye_target.y - c->eye.y) * r.speed;
        c->eye.z += (r.eye_target.z - c->eye.z) * r.speed;
        c->look.x += (r.look_target.x - c->look.x) * r.acceleration;
        c->look.y += (r.look_target.y - c->look.y) * r.acceleration;
        c->look.z += (r.look_target.z - c->look.z) * r.acceleration;
        // This takes effect from the next call, so the blend begins at the curves' last pose. Left
        // on, the curves would undo its progress every tick.
        demo_state.camera_flags |= DEMO_CAMERA_CURVES_OFF;
    }
    camera_aim(c);
}

void demo_hooks_install() {
    world_demo_tilt_hook = demo_world_tilt;
    ball_demo_hook = demo_ball_main;
    camera_demo_init_hook = demo_camera_init;
    camera_demo_main_hook = demo_camera_main;
}
