// Play cameras: while a floor is played each camera follows its ball from
// behind and a little above, turns toward where the ball heads and tilts
// down toward it; the side, intro, start-point and fall-out variants.
#include "ball/camera_modes.h"
#include "core/math/math_angle.h"
#include "core/math/math_float.h"
#include "core/math/math_mtx.h"
#include "core/math/math_vec.h"
#include "core/mode/mode.h"
#include "core/os/frame_clock.h"
#include "stage/stage_load.h"
#include "stage/stcoli.h"
#include "world/ball_record.h"

#include <cmath>

s16 play_idle_counter[CAMERA_COUNT];
camera_ape_idle_fn camera_ape_suspended;

namespace {

// The stage whose camera sits lower and tilts down less.
constexpr s16 LOW_CAMERA_STAGE = 346;
constexpr f32 EYE_DISTANCE = 3.1622777f; // sqrt(3^2 + 1^2)
constexpr f32 IDEAL_EYE_DISTANCE = 3.0f;
constexpr s32 LEVEL_PITCH_TICKS = 60;

bool low_stage() {
    return stage_id == LOW_CAMERA_STAGE;
}

// How far above the ball's centre the camera looks.
f32 look_height() {
    return low_stage() ? 0.8f : 0.8f + 0.18f;
}

// The fixed tilt down added to the smoothed pitch.
s16 pitch_offset() {
    return low_stage() ? s16(-2304) : s16(-2816);
}

vec3 look_above(const ball* b) {
    return {b->position.x, b->position.y + look_height(), b->position.z};
}

// A = T(p) x Ry(yaw) x Rx(pitch), then A applied to (0, y, z).
vec3 orbit_point(const vec3& p, s16 yaw, s16 pitch, f32 y, f32 z) {
    mtx_a_from_translate_v(&p);
    mtx_a_rotate_y(yaw);
    mtx_a_rotate_x(pitch);
    vec3 out;
    mtx_a_tf_point_xyz(&out, 0.0f, y, z);
    return out;
}

s32 clamp(s32 v, s32 lo, s32 hi) {
    return v < lo ? lo : v > hi ? hi : v;
}

f32 horizontal_length(f32 x, f32 z) {
    return std::sqrt(x * x + z * z);
}

// (x, z) scaled to length len; a zero vector stays zero.
void scale_xz(f32* x, f32* z, f32 len) {
    const f32 k = math_div(len, horizontal_length(*x, *z));
    *x *= k;
    *z *= k;
}

stage_start* start_record() {
    return stage_def ? static_cast<stage_start*>(stage_def->start) : nullptr;
}

s16 start_yaw() {
    const stage_start* s = start_record();
    return s ? s->rot[1] : 0;
}

void store_velocities(camera* c, const vec3& old_eye, const vec3& old_look) {
    c->eye_velocity = vec3_sub(c->eye, old_eye);
    c->look_velocity = vec3_sub(c->look, old_look);
}

// Places the camera behind the look point along yaw: eye 1 up and 3 back.
void place_behind(camera* c, const ball* b, s16 yaw) {
    c->look = look_above(b);
    c->eye = orbit_point(c->look, yaw, 0, 1.0f, 3.0f);
    c->ideal_eye = orbit_point(c->look, yaw, 0, 0.0f, IDEAL_EYE_DISTANCE);
}

// The stage-start and restart set-ups: yaw aimed, pitch the fixed tilt down.
void set_up_behind_start(camera* c, const ball* b) {
    camera_reset(c);
    c->lens_kind = 0;
    place_behind(c, b, start_yaw());
    camera_aim(c);
    c->pitch = pitch_offset();
    c->roll = 0;
}

// Steps shared by both play cameras: the new look point and the direction
// from a point on last tick's line toward the ideal eye; the pitch target.
struct follow_view {
    vec3 old_eye, old_look;
    vec3 v;
    s16 pitch_target;
};

follow_view follow_begin(camera* c, const ball* b) {
    follow_view f;
    f.old_eye = c->eye;
    f.old_look = c->look;
    vec3 d = vec3_sub(c->ideal_eye, c->look);
    const f32 len2 = vec3_dot(d, d);
    if (len2 <= MATH_EPSILON) {
        d = {1.0f, 0.0f, 0.0f};
    } else {
        const f32 k = 1.0f / std::sqrt(len2);
        d = {d.x * k, d.y * k, d.z * k};
    }
    const vec3 t{c->look.x + 0.75f * d.x, c->look.y + 0.75f * d.y, c->look.z + 0.75f * d.z};
    c->look = look_above(b);
    f.v = vec3_sub(c->look, t);
    f.pitch_target = b->physics_ticks >= LEVEL_PITCH_TICKS
                         ? ang_atan2(f.v.y, horizontal_length(f.v.x, f.v.z))
                         : s16(0);
    return f;
}

// The yaw the look direction asks for.
s16 look_yaw(const follow_view& f) {
    return s16(ang_atan2(f.v.x, f.v.z) - 0x8000);
}

// Ideal eye, yaw, pitch and eye from the new yaw y1 and smoothed pitch.
void follow_end(camera* c, s16 y1) {
    c->ideal_eye = orbit_point(c->look, y1, c->smoothed_pitch, 0.0f, IDEAL_EYE_DISTANCE);
    c->last_yaw_step = s16(y1 - c->yaw);
    c->yaw = y1;
    c->pitch = s16(c->smoothed_pitch + pitch_offset());
    c->eye = orbit_point(c->look, c->yaw, c->pitch, 0.0f, EYE_DISTANCE);
}

// Mode 1's turn toward the ball's heading: outside a dead zone of 2048 the
// turn rate grows by at most 4 a tick and never reverses at once.
s16 heading_turn(const camera* c, const ball* b, s16 y1) {
    s32 e = s16(b->heading - y1);
    if (e > 2048) {
        e -= 2048;
    } else if (e < -2048) {
        e += 2048;
    } else {
        e = 0;
    }
    const s32 k = e >> 7;
    const s32 last = c->last_yaw_step;
    s32 m;
    if (k == 0 || (last > 0 && k < 0) || (last < 0 && k > 0)) {
        m = 0;
    } else if (k > 0) {
        m = last + 4 < k ? last + 4 : k;
    } else {
        m = last - 4 > k ? last - 4 : k;
    }
    const s32 change = clamp(s16(y1 + m - c->yaw), -768, 768);
    return s16(c->yaw + change);
}

f64 rate_factor(f64 base) {
    return std::pow(base, 60.0 / f64(tick_rate_f));
}

// How strongly mode 76 follows the heading at ball speed s: not at all when
// slow, fully when fast, in a straight ramp between the two thresholds.
f32 heading_weight(f32 s) {
    const bool fifty = display_50hz == 1;
    const f32 lo = fifty ? 0.2222222f : 0.18518518f;
    const f32 hi = fifty ? 0.3333333f : 0.2777778f;
    const f32 range = fifty ? 0.1111111f : 0.09259259f;
    if (s < lo) return 0.0f;
    if (s >= hi) return 1.0f;
    return (s - lo) / range;
}

bool ape_idle(const ball* b) {
    return b->ape_ptr && camera_ape_suspended && camera_ape_suspended(b->ape_ptr);
}

void count_idle(const camera* c, const ball* b) {
    if (!b->ape_ptr) return;
    s16& n = play_idle_counter[c->id < u32(CAMERA_COUNT) ? c->id : 0];
    if (ape_idle(b)) {
        if (n < tick_rate) ++n;
    } else if (n > 0) {
        --n;
    }
}

// Mode 76's turn toward the heading, only while the ball touches the stage.
s32 rate_heading_turn(const camera* c, const ball* b, s32 y1) {
    const f32 r = tick_rate_f;
    const s32 idle = play_idle_counter[c->id < u32(CAMERA_COUNT) ? c->id : 0];
    const s32 lz = math_trunc_s32((1.0f - f32(idle) / 60.0f) * (245760.0f / r));
    const s32 zone = 60 * lz / tick_rate;
    const s32 e = s16(b->heading - y1);
    s32 x = 0;
    if (e > zone) {
        x = e - zone;
    } else if (e < -zone) {
        x = e + zone;
    }
    const vec3& v = b->velocity;
    x = math_trunc_s32(f32(x) * heading_weight(std::sqrt(vec3_dot(v, v))));
    return math_trunc_s32(f32(y1) + f32(x) * f32(1.0 - rate_factor(0.99212598)));
}

// Moves eye x and z 5 % of the way per tick around the ball toward the
// side away from (gx, gz), staying 3 from the ball.
void swing_eye(camera* c, const ball* b, f32 gx, f32 gz) {
    scale_xz(&gx, &gz, 3.0f);
    f32 px = b->position.x + gx, pz = b->position.z + gz;
    px += 0.95f * (c->eye.x - px);
    pz += 0.95f * (c->eye.z - pz);
    f32 ox = px - b->position.x, oz = pz - b->position.z;
    scale_xz(&ox, &oz, 3.0f);
    c->eye.x = b->position.x + ox;
    c->eye.z = b->position.z + oz;
}

// The intro's target eye at the frame timer: turning around the ball and
// coming in closer and lower.
struct intro_target {
    vec3 eye;
    s32 turn;
};

intro_target intro_eye(const ball* b) {
    s32 a = s32(u32(mode.timer - 30) << 9);
    if (a < 0) a = 0;
    const f32 dist = a < 8192 ? 3.0f : 3.0f - 3.4877234e-5f * f32(a - 8192);
    f32 gx = -b->position.x, gz = -b->position.z;
    scale_xz(&gx, &gz, dist);
    f32 s, co;
    ang_sin_cos(s16(a), &s, &co);
    const f32 tx = gx * co + gz * s;
    const f32 tz = -gx * s + gz * co;
    const f32 r = horizontal_length(b->position.x, b->position.z);
    return {{b->position.x + tx, b->position.y + 2.0f * r / 10.0f - 3.0517578e-5f * f32(a),
             b->position.z + tz},
            a};
}

vec3 start_point_eye() {
    const stage_start* s = start_record();
    if (!s) return {0.0f, 0.0f, 10.0f};
    return {s->pos[2], s->pos[1], s->pos[0]};
}

vec3 first_goal() {
    if (stage_def && stage_def->goals.count > 0) {
        const stage_goal& g = static_cast<stage_goal*>(stage_def->goals.items)[0];
        return {g.pos[0], g.pos[1], g.pos[2]};
    }
    return {0.0f, 0.0f, 0.0f};
}

} // namespace

void camera_mode_stage_start(camera* c, ball* b) {
    set_up_behind_start(c, b);
    // Level until something lets the view lean with the world.
    c->flags |= CAMERA_FLAG_NO_TILT;
    c->mode = CAMERA_MODE_PLAY;
}

void camera_mode_restart(camera* c, ball* b) {
    set_up_behind_start(c, b);
    if (c->id < u32(CAMERA_COUNT)) play_idle_counter[c->id] = 0;
    c->mode = CAMERA_MODE_PLAY_RATE;
}

void camera_mode_play_start_yaw0(camera* c, ball* b) {
    camera_reset(c);
    place_behind(c, b, 0);
    camera_aim(c);
    c->mode = CAMERA_MODE_PLAY;
}

void camera_mode_play(camera* c, ball* b) {
    if (camera_frozen()) return;
    const follow_view f = follow_begin(c, b);
    const s16 step = s16(clamp(s16(look_yaw(f) - c->yaw), -512, 512));
    s16 y1 = s16(c->yaw + step);
    if (!(c->flags & CAMERA_FLAG_NO_HEADING) && !(b->flags & BALL_FLAG_GOAL)) {
        y1 = heading_turn(c, b, y1);
    }
    const s32 p = clamp(f.pitch_target, -6144, 6144);
    c->smoothed_pitch =
        s16(math_trunc_s32(f32(c->smoothed_pitch) + 0.2f * f32(p - c->smoothed_pitch)));
    follow_end(c, y1);
    if (c->roll != 0) c->roll = s16(math_trunc_s32(0.95f * c->roll));
    store_velocities(c, f.old_eye, f.old_look);
}

void camera_mode_play_rate(camera* c, ball* b) {
    if (camera_frozen()) return;
    count_idle(c, b);
    const follow_view f = follow_begin(c, b);

    // K is tuned for 50 ticks a second.
    const f32 k = tick_rate == 50 ? 0.66978717f : 0.6f;
    const s32 step_limit = 24960 / tick_rate;
    const s32 step =
        clamp(math_trunc_s32(f32(s16(look_yaw(f) - c->yaw)) * k), -step_limit, step_limit);
    s32 y1 = c->yaw + step;
    if (b->flags & BALL_FLAG_TOUCHING) y1 = rate_heading_turn(c, b, y1);
    const s32 change_limit = 46080 / tick_rate;
    y1 = c->yaw + clamp(s16(y1 - c->yaw), -change_limit, change_limit);

    const s32 p =
        low_stage() ? clamp(f.pitch_target, -12288, 12288) : clamp(f.pitch_target, -11776, 12800);
    s32 q = c->smoothed_pitch;
    q = math_trunc_s32(f32(q) * f32(1.0 - rate_factor(q >= 0 ? 0.05 : 0.01)));
    q = math_trunc_s32(f32(q) + f32(p - q) * f32(1.0 - rate_factor(0.8)));
    c->smoothed_pitch = s16(q);

    follow_end(c, s16(y1));
    if (c->roll != 0) c->roll = s16(math_trunc_s32(f32(c->roll) * f32(rate_factor(0.95))));
    store_velocities(c, f.old_eye, f.old_look);
    if (mode.game_kind == GAME_KIND_COMPETITION) c->eye.y -= 0.5f;
}

void camera_mode_fall_out(camera* c, ball* b) {
    c->lens_kind = 2;
    if (camera_frozen()) return;
    // The eye drifts on as it was and slows while it watches the ball drop.
    vec3& v = c->eye_velocity;
    v = {v.x * 0.97f, v.y * 0.955f, v.z * 0.97f};
    c->eye = vec3_add(c->eye, v);
    c->look = b->position;
    camera_aim(c);
}

void camera_mode_side_goal(camera* c, ball* b) {
    if (camera_frozen()) return;
    const vec3 old_eye = c->eye, old_look = c->look;
    c->look = look_above(b);
    const vec3 goal = first_goal();
    swing_eye(c, b, -goal.x, -goal.z);
    c->eye.y = b->position.y + 2.0f;
    camera_aim(c);
    store_velocities(c, old_eye, old_look);
}

void camera_mode_side_axis_init(camera* c, ball* b) {
    c->mode = 36;
    camera_mode_side_axis(c, b);
}

void camera_mode_side_axis(camera* c, ball* b) {
    if (camera_frozen()) return;
    const vec3 old_eye = c->eye, old_look = c->look;
    c->look = look_above(b);
    const vec3& p = b->position;
    const f32 r = horizontal_length(p.x, p.z);
    swing_eye(c, b, -p.x, -p.z);
    c->eye.y += 0.1f * (p.y + 2.0f * r / 10.0f - c->eye.y);

    // Never let the eye cross the stage's centre axis.
    const f32 eye_r = horizontal_length(c->eye.x, c->eye.z);
    const bool far_side = c->eye.x * p.x + c->eye.z * p.z < 0.0f;
    if (eye_r < 2.0f || far_side) {
        f32 ux = old_eye.x + 0.2f * p.x, uz = old_eye.z + 0.2f * p.z;
        scale_xz(&ux, &uz, 1.0f);
        if (eye_r < 1.0f || far_side) {
            c->eye.x = ux;
            c->eye.z = uz;
        } else {
            const f32 t = 2.0f - eye_r;
            c->eye.x += t * (ux - c->eye.x);
            c->eye.z += t * (uz - c->eye.z);
        }
    }
    camera_aim(c);
    store_velocities(c, old_eye, old_look);
}

void camera_mode_intro_init(camera* c, ball* b) {
    camera_reset(c);
    c->look = look_above(b);
    const intro_target t = intro_eye(b);
    c->eye = {t.eye.x, b->position.y + 2.0f - 3.0517578e-5f * f32(t.turn), t.eye.z};
    camera_aim(c);
    c->mode = 34;
}

void camera_mode_intro(camera* c, ball* b) {
    if (camera_frozen()) return;
    const vec3 old_look = c->look;
    const vec3 target_look = look_above(b);
    c->look = {c->look.x + 0.5f * (target_look.x - c->look.x),
               c->look.y + 0.5f * (target_look.y - c->look.y),
               c->look.z + 0.5f * (target_look.z - c->look.z)};
    const vec3 target = intro_eye(b).eye;
    const bool early = mode.timer < 16;
    const f32 gain = early ? 0.8f : 0.4f;
    const f32 pull = early ? 0.3f : 0.15f;
    vec3& v = c->eye_velocity;
    v = {v.x + gain * (pull * (target.x - c->eye.x) - v.x),
         v.y + gain * (pull * (target.y - c->eye.y) - v.y),
         v.z + gain * (pull * (target.z - c->eye.z) - v.z)};
    c->eye = vec3_add(c->eye, v);
    camera_aim(c);
    c->look_velocity = vec3_sub(c->look, old_look);
}

void camera_mode_start_point_init(camera* c, ball* b) {
    camera_reset(c);
    c->look = b->position;
    c->eye = start_point_eye();
    camera_aim(c);
    c->mode = 32;
}

void camera_mode_start_point(camera* c, ball* b) {
    if (camera_frozen()) return;
    const vec3 old_look = c->look;
    c->look = {c->look.x + 0.25f * (b->position.x - c->look.x),
               c->look.y + 0.25f * (b->position.y - c->look.y),
               c->look.z + 0.25f * (b->position.z - c->look.z)};
    c->eye_velocity = {0.0f, 0.0f, 0.0f};
    c->eye = start_point_eye();
    camera_aim(c);
    c->look_velocity = vec3_sub(c->look, old_look);
}
