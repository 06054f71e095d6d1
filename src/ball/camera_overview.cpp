// Overview, fly-in and orbit cameras: the fly from a view of the whole stage
// down behind the ball before a floor, orbits of the stage for menus and
// idle screens, the view from below, a slow random tour, the players'
// overview from above and the close-up circling the character's head.
#include "world/loaded_stage.h"
#include "ball/ape.h"
#include "ball/camera_modes.h"
#include "ball/camera_shot_math.h"
#include "core/debug/debug_mode.h"
#include "core/math/math_angle.h"
#include "core/math/math_float.h"
#include "core/math/math_proj.h"
#include "core/math/math_quat.h"
#include "core/mode/mode.h"
#include "core/os/frame_clock.h"
#include "core/pad/pad.h"
#include "stage/info.h"
#include "stage/stage_load.h"
#include "stage/stage_probe.h"
#include "stage/stcoli.h"
#include "stage/stcoli_format.h"
#include "world/ball_record.h"

namespace {

using camshot::rnd;
using camshot::smoothstep;
using camshot::through;
using camshot::toward;
using camshot::with_len;

// Each row replaces the computed bounds of one stage with a hand-set sphere. A radius given here
// is used as it stands, without the minimum below.
struct view_sphere_row {
    s32 stage;
    f32 centre[3];
    f32 radius;
};

constexpr view_sphere_row stage_view_sphere_table[] = {
    {52, {0, 0, -110}, 150}, {279, {0, 0, -50}, 100},  {17, {0, 0, 0}, 200},
    {504, {0, 0, 0}, 50},    {514, {0, 0, 0}, 50},     {804, {0, 0, 0}, 50},
    {814, {0, 0, 0}, 50},    {644, {0, 0, 0}, 31.25f}, {927, {0, 0, 0}, 50},
    {785, {0, 0, 0}, 50},    {955, {0, 0, 0}, 200},
};

constexpr f32 VIEW_SPHERE_MIN_RADIUS = 31.25f;

// Distance and height are fractions of the view sphere's radius. The yaw offset is in units of
// 65536 a turn and is an s32 because 49152, three quarters of a turn, does not fit an s16.
struct fly_in_variant {
    f32 distance;
    f32 height;
    s32 yaw_offset;
};
// The sweeps are three quarters of a turn (49152) or three eighths (24576), each in both
// directions.
constexpr fly_in_variant fly_in_variants[4] = {
    {0.8f, 0.4f, -49152}, {0.8f, 0.4f, 49152}, {0.8f, 0.4f, -24576}, {0.8f, 0.4f, 24576}};

// These two tilts equal the values of pitch_offset() in camera_play.cpp, so the fly-in ends at the
// play camera's angle. Change them together.
constexpr s16 PLAY_PITCH = -2816;
constexpr s16 PLAY_PITCH_346 = -2304;
constexpr s32 BG_TYPE_25 = 25;
// Two degrees of pan for each unit of stick deflection, so a smoothed deflection of 40 turns the
// view by 80 degrees.
constexpr f32 PAN_RADIANS = 0.03490658f;

struct sphere {
    vec3 c;
    f32 r;
};

sphere view_sphere() {
    f32 s[4];
    stage_view_sphere(s);
    return {{s[0], s[1], s[2]}, s[3]};
}

const stage_start* start_record() {
    return stage_def ? static_cast<stage_start*>(stage_def->start) : nullptr;
}

s16 start_yaw() {
    const stage_start* s = start_record();
    return s ? s->rot[1] : 0;
}

// On false *out stays unwritten, so callers must test the result before they read the height.
bool fall_out_height(f32* out) {
    if (!stage_def || !stage_def->fallout_height) return false;
    *out = *static_cast<f32*>(stage_def->fallout_height);
    return true;
}

// The pad of a player; -1 when it has none.
s32 pad_of(s32 player) {
    // Both the player index and the mapped pad are range-checked, since the result is used
    // directly as an index into the pad arrays.
    if (player < 0 || player >= PAD_COUNT) return -1;
    const s32 pad = player_pad_map[player];
    return pad >= 0 && pad < PAD_COUNT ? pad : -1;
}

// A view with yaw 0 looks along -z, hence the half turn taken off. From (0, 0, 3) to the origin dz
// is -3, the arctangent gives a half turn and the yaw comes out 0. Pitch is negative when looking
// down.
void aim_angles(const vec3& from, const vec3& to, s16* pitch, s16* yaw) {
    const f32 dx = to.x - from.x, dy = to.y - from.y, dz = to.z - from.z;
    *yaw = s16(ang_atan2(dx, dz) - 0x8000);
    *pitch = ang_atan2(dy, std::sqrt(dx * dx + dz * dz));
}

// start + u x (end - start), the difference wrapped to a half turn.
s16 blend_wrapped(s32 start, s32 end, f32 u) {
    // The s16 cast picks the short way round. From 28672 to -28672 the plain difference is -57344,
    // which wraps to 8192, so the blend crosses the half-turn mark instead of going back through
    // 0.
    return s16(start + math_trunc_s32(u * f32(s16(end - start))));
}

// Work area of the orbits: turn speed and angle in work_i_a, zoom in
// work_f_a[0].
void orbit_init(camera* c, ball* b, s32 angle, u8 next) {
    camera_reset(c);
    // At 128 units a step a full turn takes 512 steps.
    c->work_i_a[0] = 128;
    c->work_i_a[1] = angle;
    c->work_f_a[0] = 1.0f;
    // The step runs before the mode is stored. The mode functions skip their work only when frozen
    // and already in their own mode, so a camera arriving from another mode still gets a first
    // pose while frozen.
    camera_mode_table[next](c, b);
    c->mode = next;
}

// The eye sits at (0, height, distance) times the sphere's radius, turned about the vertical
// through its centre. Zoom scales both parts, so it changes the range but not the angle of the
// view. Needs the work area set by orbit_init.
void orbit_step(camera* c, f32 height, f32 distance) {
    const sphere s = view_sphere();
    c->look = s.c;
    f32& zoom = c->work_f_a[0];
    s32& speed = c->work_i_a[0];
    s32& angle = c->work_i_a[1];
    const s32 players = mode.player_count < PAD_COUNT ? mode.player_count : PAD_COUNT;
    // While the timer is 0 neither zoom nor angle moves, so that step shows the starting angle
    // exactly. The timer then stays above 0, as it counts up to 60 and stops.
    if (c->timer > 0) {
        for (s32 p = 0; p < players; ++p) {
            const s32 pad = pad_of(p);
            if (pad < 0) continue;
            const u16 dirs = pad_dirs[pad].current;
            // The limit is tested before the step, so zoom can pass it by up to 0.01. Every player
            // holding the direction adds a step, so two players zoom twice as fast.
            if (zoom > 0.75f && (dirs & 0x80)) zoom -= 0.01f;
            if (zoom < 1.25f && (dirs & 0x40)) zoom += 0.01f;
        }
    }
    for (s32 p = 0; p < players; ++p) {
        const s32 pad = pad_of(p);
        if (pad < 0) continue;
        const u16 dirs = pad_dirs[pad].current;
        // From 128 in steps of 8 the speed stays within -256 to 256. It keeps its value on
        // release, and passing through 0 reverses the orbit.
        if (speed < 256 && (dirs & 0x20)) speed += 8;
        if (speed >= -255 && (dirs & 0x10)) speed -= 8;
    }
    if (c->timer > 0) angle += speed;
    mtx_a_from_translate_v(&s.c);
    mtx_a_rotate_y(s16(angle));
    mtx_a_tf_point_xyz(&c->eye, 0.0f, s.r * height * zoom, s.r * distance * zoom);
    camera_aim(c);
    if (c->timer < 60) ++c->timer;
}

// v turned about the unit axis by the angle (radians).
vec3 turn_about(const vec3& v, const vec3& axis, f32 radians) {
    // This overwrites the shared matrix A, so a caller must not rely on A's contents across the
    // call.
    quat q;
    quat_from_axis_rad(&q, &axis, radians);
    mtx_a_from_quat(&q);
    vec3 out;
    mtx_a_tf_vec(&v, &out);
    return out;
}

// The overview point of a ball: where it is, where it finished, or the
// blend between them while it comes back after a respawn.
vec3 overview_point(const ball& b) {
    if (b.flags & (BALL_FLAG_FALLEN_OUT | BALL_FLAG_GOAL)) return b.finish_position;
    // At 30 the weight k is 1 and the point is the finish position, at 15 it is halfway, and
    // towards 0 it reaches the live position without a jump.
    if (b.service_timer > 0 && b.service_timer <= 30) {
        const f32 k = f32(b.service_timer) / 30.0f;
        return vec3_add(vec3_scale(b.finish_position, k), vec3_scale(b.position, 1.0f - k));
    }
    return b.position;
}

struct overview_pose {
    vec3 eye;
    vec3 look;
    s16 angles[3]; // pitch, yaw, roll
};

// Places the eye straight above the target, looking down. The angles are read from the matrix
// because a vertical line of sight has no horizontal direction from which a yaw could be derived.
// The yaw is a quarter turn from the stage's start yaw.
overview_pose from_above(const vec3& target, f32 height) {
    overview_pose p;
    mtx_a_from_translate_v(&target);
    mtx_a_rotate_y(s16(start_yaw() + 16384));
    mtx_a_rotate_x(-16384);
    mtx_a_translate(0.0f, 0.0f, height);
    mtx_a_tf_point_xyz(&p.eye, 0.0f, 0.0f, 0.0f);
    mtx_a_to_angles_yxz(p.angles);
    p.look = target;
    return p;
}

// Reads the first three entries of ball_pool whatever the player count, and frames them from their
// bounding box.
overview_pose players_overview() {
    vec3 lo{}, hi{};
    vec3 pts[3];
    for (s32 i = 0; i < 3; ++i) {
        pts[i] = overview_point(ball_pool[i]);
        if (i == 0) {
            lo = hi = pts[i];
            continue;
        }
        lo = {std::min(lo.x, pts[i].x), std::min(lo.y, pts[i].y), std::min(lo.z, pts[i].z)};
        hi = {std::max(hi.x, pts[i].x), std::max(hi.y, pts[i].y), std::max(hi.z, pts[i].z)};
    }
    // The middle of the box rather than the average, so two balls close together do not pull the
    // view off the third. The highest ball sets y, which keeps the eye above all three.
    const vec3 target = {0.5f * (lo.x + hi.x), hi.y, 0.5f * (lo.z + hi.z)};
    f32 widest = 0.0f;
    for (const vec3& p : pts) {
        const f32 h =
            std::sqrt((p.x - target.x) * (p.x - target.x) + (p.z - target.z) * (p.z - target.z));
        if (h > widest) widest = h;
    }
    // A ball 10 away from the target gives a height of 23. Below about 6.5 the minimum of 15 takes
    // over, so bunched balls do not bring the camera too close.
    const f32 d = std::max(15.0f, 2.3f * widest);
    return from_above(target, d);
}

void set_angles(camera* c, const s16 a[3]) {
    c->pitch = a[0];
    c->yaw = a[1];
    c->roll = a[2];
}

// The ape's head point: its model matrix times its head joint.
bool ape_head(ape* a, vec3* out) {
    // The facing is turned into a matrix first and put aside, because building it overwrites A. A
    // is then composed as position, scale, body offset, facing and joint; changing that order
    // moves the point. Without a joint matrix the result is the body's own origin.
    quat facing = a->facing;
    mtx turn;
    mtx_a_from_quat(&facing);
    mtx_a_to_mtx(&turn);
    mtx_a_from_translate_v(&a->position);
    mtx_a_scale_uniform(a->scale);
    mtx_a_translate_v(&a->body_offset);
    mtx_a_mul_right(&turn);
    const mtx* joint = ape_get_joint_matrix(a, 3);
    if (joint) mtx_a_mul_right(joint);
    mtx_a_tf_point_xyz(out, 0.0f, 0.0f, 0.0f);
    return true;
}

} // namespace

void stage_view_sphere(f32 out[4]) {
    for (const view_sphere_row& r : stage_view_sphere_table) {
        if (r.stage != stage_id) continue;
        out[0] = r.centre[0];
        out[1] = r.centre[1];
        out[2] = r.centre[2];
        out[3] = r.radius;
        return;
    }
    out[0] = stage_bounds.centre[0];
    out[1] = stage_bounds.centre[1];
    out[2] = stage_bounds.centre[2];
    // The minimum keeps shots scaled by the radius from collapsing on a tiny stage: the fly-in's
    // distance, for one, stays at 25 or more.
    out[3] = std::max(stage_bounds.radius, VIEW_SPHERE_MIN_RADIUS);
}

// Work area of the fly-in: point A the stage centre, distance and height in
// work_f_a, start angles (pitch, yaw, roll) in work_i_a; point B the play
// look point, end angles in work_i_b.
void camera_mode_fly_in_init(camera* c, ball* b) {
    camera_reset(c);
    // The low two bits of the frame counter pick the variant, so this choice takes no number from
    // game_rand. Two stages swap one variant each for another.
    s32 v = s32(frame_counter & 3);
    if (stage_id == 286 && v == 2) v = 0;
    if (stage_id == 3 && v == 0) v = 2;
    const fly_in_variant& row = fly_in_variants[v];
    const sphere s = view_sphere();
    c->work_point_a = s.c;
    const f32 d = s.r * row.distance;
    const f32 h = s.r * row.height;
    c->work_f_a[0] = d;
    c->work_f_a[1] = h;
    mtx_a_from_translate_v(&s.c);
    // This point behind the stage centre along the start yaw serves to derive the starting pitch
    // and yaw. With distance 0.8 and height 0.4 of the radius the pitch is about 26.6 degrees
    // down.
    mtx_a_rotate_y(start_yaw());
    vec3 p;
    mtx_a_tf_point_xyz(&p, 0.0f, h, d);
    s16 pitch, yaw;
    aim_angles(p, s.c, &pitch, &yaw);
    // Kept as a plain integer so the sweep covers the whole offset.
    c->work_i_a[0] = pitch;
    c->work_i_a[1] = s32(yaw) + row.yaw_offset;
    c->work_i_a[2] = 0;

    const stage_start* start = start_record();
    // The same rises as look_height() in camera_play.cpp, so the fly-in ends on the play camera's
    // look point for a ball at the start position.
    const f32 rise = stage_id == 346 ? 0.8f : 0.98f;
    c->work_point_b =
        start ? vec3{start->pos[0], start->pos[1] + rise, start->pos[2]} : vec3{0.0f, rise, 0.0f};
    c->work_i_b[0] = stage_id == 346 ? PLAY_PITCH_346 : PLAY_PITCH;
    c->work_i_b[1] = start_yaw();
    c->work_i_b[2] = 0;
    c->flags |= CAMERA_FLAG_RESET;
    // One and a half seconds, 90 ticks at a rate of 60. The step called below already uses up part
    // of them.
    c->timer = c->duration = s16(math_trunc_s32(1.5f * tick_rate_f));
    c->lens_kind = 1;
    camera_mode_fly_in(c, b);
    c->mode = 11;
}

void camera_mode_fly_in(camera* c, ball*) {
    if (camera_frozen() && c->mode == 11) return;
    if (c->timer > 0) {
        // The timer is tested again before the second decrement, so the doubled speed cannot take
        // it below 0.
        --c->timer;
        // Holding the trigger on a fresh try doubles the speed.
        if (c->timer > 0 && info.attempt == 1 && (pad_merged_dirs.current & PAD_DIR_TRIGGER_L) &&
            mode.timer > 2 * tick_rate)
            --c->timer;
    }
    // A duration of 0 counts as finished, which avoids the division and shows the play view.
    const f32 x = c->duration > 0 ? f32(c->timer) / f32(c->duration) : 0.0f;
    const f32 s = smoothstep(x);
    const f32 u = 1.0f - s;
    c->look = vec3_add(vec3_scale(c->work_point_a, s), vec3_scale(c->work_point_b, u));
    c->pitch = blend_wrapped(c->work_i_a[0], c->work_i_b[0], u);
    // Unlike pitch and roll the yaw difference is not wrapped. With a start yaw of 0 the first
    // variant runs from -49152 to 0; wrapped, that would shrink to a quarter turn the other way.
    c->yaw = s16(c->work_i_a[1] + math_trunc_s32(u * f32(c->work_i_b[1] - c->work_i_a[1])));
    c->roll = blend_wrapped(c->work_i_a[2], c->work_i_b[2], u);
    mtx_a_from_translate_v(&c->look);
    mtx_a_rotate_y(c->yaw);
    // With s at 1 the offset is the variant's height and distance; with u at 1 it is 1 up and 3
    // back, the same as place_behind() in camera_play.cpp. Pitch is blended separately and does
    // not affect the eye.
    mtx_a_tf_point_xyz(&c->eye, 0.0f, u + s * c->work_f_a[1], s * c->work_f_a[0] + 3.0f * u);
    // The eye is rebuilt from the work area on each step, so this drop does not add up.
    if (mode.game_kind == 1) c->eye.y -= 0.5f;
}

void camera_mode_fly_in_fixed(camera* c, ball* b) {
    camera_mode_fly_in_init(c, b);
    // Replaces the length set by the init, giving 350 ticks at a rate of 60. Both fields must
    // change together, since their ratio is the progress of the flight.
    c->timer = c->duration = s16(tick_rate * 6 - 10);
}

void camera_mode_stage_overview_init(camera* c, ball* b) {
    // Each stage number moves the start by a sixteenth of a turn plus about 4 units, so
    // neighbouring stages open from different sides. Stage 5 starts at 20480 + 20 = 20500.
    orbit_init(c, b, (s32(stage_id) << 12) + math_trunc_s32(4.1001f * f32(stage_id)), 92);
}

void camera_mode_stage_overview(camera* c, ball*) {
    if (camera_frozen() && c->mode == 92) return;
    orbit_step(c, 0.45f, 0.7f);
}

void camera_mode_orbit_init(camera* c, ball* b) {
    orbit_init(c, b, 0, 13);
}

void camera_mode_orbit(camera* c, ball*) {
    if (camera_frozen() && c->mode == 13) return;
    camera_orbit_turn(c);
}

// The orbit step without the freeze test, so a direct caller keeps turning while cameras are
// frozen.
void camera_orbit_turn(camera* c) {
    orbit_step(c, 0.35f, 0.8f);
}

void camera_mode_below_init(camera* c, ball* b) {
    camera_reset(c);
    c->lens_kind = 0;
    c->lens_shift_x = c->lens_shift_y = 0.0f;
    c->fov = 2912;
    camera_mode_below(c, b);
    c->mode = 73;
}

void camera_mode_below(camera* c, ball*) {
    const sphere s = view_sphere();
    c->look = s.c;
    // The line of sight is vertical, so the angles are set outright instead of being derived from
    // eye and look: a pitch of 0x4000 is straight up.
    c->eye = {s.c.x, s.c.y - 5.0f * s.r, s.c.z};
    c->pitch = 0x4000;
    c->yaw = 0;
    c->roll = 0;
}

// Work area of the tour: point A the eye's axis, work_f_a orbit radius and
// eye speed; point B the look axis, work_f_b look radius and look speed;
// the ideal eye holds the pan.
void camera_mode_tour_init(camera* c, ball* b) {
    camera_reset(c);
    c->lens_kind = 0;
    c->timer = s16(math_trunc_s32(60.0f * (5.0f + 5.0f * rnd())));
    c->ideal_eye = {0.0f, 0.0f, 0.0f};
    const sphere s = view_sphere();
    const s16 ry = s16(game_rand() & 0x7FFF);
    const s16 rx = s16(game_rand() & 0x7FFF);
    const s16 rz = s16(game_rand() & 0x7FFF);
    // Axis and arm come from the same rotation, one from -z and the other from x, so they are at
    // right angles. The eye therefore circles the stage centre at the full radius d. Reordering
    // the random draws above would change the shot for the same sequence.
    mtx_a_from_rot_y(ry);
    mtx_a_rotate_x(rx);
    mtx_a_rotate_z(rz);
    mtx_a_tf_vec_xyz(&c->work_point_a, 0.0f, 0.0f, -1.0f);
    const f32 d = s.r * (0.1f + 0.4f * rnd());
    vec3 arm;
    mtx_a_tf_vec_xyz(&arm, d, 0.0f, 0.0f);
    c->eye = vec3_add(s.c, arm);
    c->work_f_a[0] = d;
    c->work_f_a[1] = 0.5f * rnd();

    const s16 look_yaw = s16(math_trunc_s32((rnd() - 0.5f) * 65536.0f));
    mtx_a_from_rot_y(look_yaw);
    mtx_a_rotate_x(s16(math_trunc_s32((rnd() - 0.5f) * 24576.0f)));
    mtx_a_tf_vec_xyz(&c->work_point_b, 0.0f, 0.0f, -1.0f);
    const f32 look_radius = s.r * (0.6f + 0.4f * rnd());
    // The look direction starts a quarter to a half turn in yaw from its axis, for rnd() between 0
    // and 1. A draw of 0.5 adds 24576, or 135 degrees.
    mtx_a_from_rot_y(s16(look_yaw + math_trunc_s32(16384.0f * (1.0f + rnd()))));
    mtx_a_rotate_x(s16(math_trunc_s32((rnd() - 0.5f) * 24576.0f)));
    vec3 look_dir;
    mtx_a_tf_vec_xyz(&look_dir, 0.0f, 0.0f, -1.0f);
    c->look = vec3_add(s.c, vec3_scale(look_dir, look_radius));
    c->work_f_b[0] = look_radius;
    c->work_f_b[1] = 0.5f * rnd();
    camera_mode_tour(c, b);
    c->mode = 83;
}

void camera_mode_tour(camera* c, ball* b) {
    if (camera_frozen() && c->mode == 83) return;
    const sphere s = view_sphere();
    const vec3 old_eye = c->eye, old_look = c->look;

    // The speed loses 0.2 % a step, leaving about 55 % after 300 steps. It is a length per step,
    // so dividing by the radius gives the angle in radians: 0.25 at radius 25 turns by 0.01.
    c->work_f_a[1] *= 0.998f;
    if (c->work_f_a[0] > 0.0f)
        c->eye = vec3_add(
            s.c, turn_about(vec3_sub(c->eye, s.c), c->work_point_a, c->work_f_a[1] / c->work_f_a[0]));
    f32 floor_y;
    // The raised eye is kept and becomes the starting point of the next turn, so touching the
    // floor alters the rest of the orbit. The velocity is taken afterwards and so includes the
    // correction.
    if ((bg_type == BG_TYPE_25 || bg_type == 36) && fall_out_height(&floor_y) && c->eye.y < floor_y)
        c->eye.y = floor_y;
    c->eye_velocity = vec3_sub(c->eye, old_eye);

    c->work_f_b[1] *= 0.998f;
    if (c->work_f_b[0] > 0.0f)
        c->look = vec3_add(
            s.c, turn_about(vec3_sub(c->look, s.c), c->work_point_b, c->work_f_b[1] / c->work_f_b[0]));
    c->look_velocity = vec3_sub(c->look, old_look);

    // Aiming comes before the pan, which then turns only the angles. Eye and look keep their
    // orbits, and the pan itself lives on in ideal_eye.
    camera_aim(c);
    // The ball's player can pan the view with the second stick.
    f32 in_x = 0.0f, in_y = 0.0f;
    const s32 pad = pad_of(b->player);
    const bool panning = pad >= 0 && (pad_records[pad].current.button & (PAD_BTN_R | PAD_BTN_L));
    if (panning) {
        in_x = -f32(pad_records[pad].current.substick_x);
        in_y = -f32(pad_records[pad].current.substick_y);
    }
    // Moves 5 % of the way each step: with the stick at 40 the pan goes 0, 2, 3.9. Letting go of
    // the button makes the input 0, so the view eases back.
    c->ideal_eye.x += 0.05f * (in_x - c->ideal_eye.x);
    c->ideal_eye.y += 0.05f * (in_y - c->ideal_eye.y);
    const f32 px = c->ideal_eye.x, py = c->ideal_eye.y;
    if (px != 0.0f || py != 0.0f) {
        const vec3 axis = {py, -px, 0.0f}; // (0, 0, -1) x (x, y, 0)
        quat q;
        quat_from_axis_rad(&q, &axis, std::sqrt(px * px + py * py) * PAN_RADIANS);
        mtx turn;
        mtx_a_from_quat(&q);
        mtx_a_to_mtx(&turn);
        // The pan is multiplied on the right of the view's rotation, so it turns about the
        // camera's own axes and not the world's.
        mtx_a_from_rot_y(c->yaw);
        mtx_a_rotate_x(c->pitch);
        mtx_a_rotate_z(c->roll);
        mtx_a_mul_right(&turn);
        s16 a[3];
        mtx_a_to_angles_yxz(a);
        set_angles(c, a);
    }

    if (c->timer > 0) --c->timer;
    // Panning holds at least 30 steps on the timer, so the tour cannot end under the player's hand
    // and runs on briefly after release.
    if (panning && c->timer < 30) c->timer = 30;
    if (c->timer <= 0) c->mode = 82;
}

void camera_mode_overview3_init(camera* c, ball*) {
    const overview_pose p = players_overview();
    c->eye = p.eye;
    c->look = p.look;
    set_angles(c, p.angles);
    c->mode = 69;
}

void camera_mode_overview3(camera* c, ball*) {
    if (camera_frozen()) return;
    const overview_pose p = players_overview();
    const camera& lead = camera_pool[0];
    if (lead.mode != 10 && lead.mode != 11) {
        c->eye = toward(c->eye, p.eye, 0.2f);
        // Look x and z are copied from the eye, not eased separately, so the line of sight stays
        // vertical while the eye lags behind the balls.
        c->look.x = c->eye.x;
        c->look.z = c->eye.z;
        c->look.y += 0.2f * (p.look.y - c->look.y);
        set_angles(c, p.angles);
        return;
    }
    // While camera 0 flies in, blend from the whole stage to the players.
    const f32 w = lead.duration > 0 ? smoothstep(f32(lead.timer) / f32(lead.duration)) : 0.0f;
    const sphere s = view_sphere();
    const overview_pose st = from_above(s.c, 1.2f * s.r);
    c->eye = vec3_add(vec3_scale(st.eye, w), vec3_scale(p.eye, 1.0f - w));
    c->look = vec3_add(vec3_scale(st.look, w), vec3_scale(p.look, 1.0f - w));
    // Both poses take their angles from from_above() with the same start yaw, so in effect just
    // the points move during this blend.
    c->pitch = blend_wrapped(p.angles[0], st.angles[0], w);
    c->yaw = blend_wrapped(p.angles[1], st.angles[1], w);
    c->roll = blend_wrapped(p.angles[2], st.angles[2], w);
}

void camera_mode_close_orbit_init(camera* c, ball* b) {
    // There is no camera_reset here: the shot carries on from the current eye and velocity, and
    // the first step's velocity is cut to a quarter for a gentle start.
    c->timer = 0;
    c->lens_kind = 0;
    camera_mode_close_orbit(c, b);
    c->eye_velocity = vec3_scale(c->eye_velocity, 0.25f);
    c->mode = 90;
}

void camera_mode_close_orbit(camera* c, ball* b) {
    if (debug_flags & DEBUG_FLAG_PAUSE) return;
    if (c->timer < 32767) ++c->timer;
    ape* a = b->ape_ptr;
    vec3 head;
    // Steering begins once mode.timer has run down and needs a head point. Otherwise the velocity
    // fades by 2 % a step and the eye glides to rest.
    if (mode.timer < 1 && a && ape_head(a, &head)) {
        const bool tracking = (a->flags & 0x2) != 0;
        vec3 g = {1.0f, 0.0f, 0.0f};
        if (tracking) {
            const sphere s = view_sphere();
            // Points from slightly above the stage centre out to the head, which puts the eye on
            // the outer side, looking back over the stage.
            g = vec3_sub(head, {s.c.x, s.c.y + 0.1f * s.r, s.c.z});
        }
        // A slow turn about the head.
        mtx_a_from_rot_y(s16(game_tick_counter * 32u));
        // The copy keeps the input and output of the transform apart. At 32 units a tick the turn
        // takes 2048 ticks.
        const vec3 unturned = g;
        mtx_a_tf_vec(&unturned, &g);
        vec3 e = vec3_sub(c->eye, head);
        const f32 d = vec3_len(e);
        e = d > 0.0f ? vec3_scale(e, 1.0f / d) : vec3{0.0f, 0.0f, 1.0f};

        stage_probe_result hit{};
        // With a surface close below the head, the part of g pointing into it is removed so the
        // eye is not steered through. For a normal of (0, 1, 0), g = (0.6, -0.8, 0) becomes (0.6,
        // 0, 0), then (1, 0, 0) at unit length.
        if (stage_coli_sphere(&head, &hit, nullptr) && head.y - hit.point.y < 1.5f * d) {
            const f32 into = vec3_dot(g, hit.normal);
            if (into < 0.0f) g = vec3_sub(g, vec3_scale(hit.normal, into));
        }
        g = with_len(g, 1.0f);

        // Pulls the eye towards a distance of five ball radii, by at most 0.2 a step. With radius
        // 0.5 and d at 4.5 the pull is 0.025 x (2.5 - 4.5) = -0.05, towards the head.
        vec3 p = vec3_scale(e, 0.025f * (5.0f * b->radius - d));
        if (vec3_len(p) > 0.2f) p = with_len(p, 0.2f);
        // The target lies at the present distance d, so this term handles the direction while p
        // corrects the distance.
        vec3 target = vec3_add(head, vec3_scale(g, d));
        f32 floor_y;
        if ((bg_type == 21 || bg_type == BG_TYPE_25) && fall_out_height(&floor_y) &&
            target.y < floor_y) {
            target.y = floor_y;
            g = with_len(vec3_sub(target, head), 1.0f);
            // Takes out the part of the distance pull along the new direction, so it does not work
            // against the raised target.
            p = vec3_sub(p, vec3_scale(g, vec3_dot(p, g)));
        }
        vec3 m = vec3_sub(target, c->eye);
        // More than about 8 degrees off, the eye moves only across its line to the head and so
        // circles it instead of cutting past. Closer than that, only the part along the line is
        // left.
        if (vec3_dot(g, e) < 0.99f) {
            m = vec3_sub(m, vec3_scale(e, vec3_dot(m, e)));
        } else {
            m = vec3_scale(e, vec3_dot(m, e));
        }
        // The length of m is replaced by a fixed speed, so only its direction counted so far. The
        // distance pull is added afterwards and is not held to that speed.
        m = with_len(m, tracking ? 0.02f : 0.01f);
        m = vec3_add(m, p);
        c->eye_velocity = toward(c->eye_velocity, m, 0.03f);
    } else {
        c->eye_velocity = vec3_scale(c->eye_velocity, 0.98f);
    }
    c->eye = vec3_add(c->eye, c->eye_velocity);
    const vec3 old_look = c->look;
    c->look = toward(c->look, b->position, 0.4f);
    c->look_velocity = vec3_sub(c->look, old_look);
    camera_aim(c);
}
