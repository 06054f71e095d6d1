// Replay cameras: while a recorded floor plays back, a director picks a shot
// at random, lets it run and cuts to another after a while, so the replay
// looks filmed. Every shot can read the recording at any time offset, so it
// knows where the ball is going to be.
#include "ball/ape_in_ball.h"
#include "ball/camera_modes.h"
#include "ball/camera_shot_math.h"
#include "core/math/math_float.h"
#include "core/mode/mode.h"
#include "stage/info.h"
#include "stage/stcoli.h"
#include "stage/stcoli_format.h"
#include "world/ball_record.h"

camera_replay_source camera_replay_hooks;
replay_director_row replay_director_state[CAMERA_COUNT];
f32 camera_replay_nearest;

namespace {

using camshot::dist;
using camshot::rnd;
using camshot::through;
using camshot::with_len;

constexpr u8 BALL_MODE_REPLAY = 10;
constexpr f32 STEEPEST_SINE = 0.9659258f; // 75 degrees
constexpr f32 STEEPEST_COTANGENT = 0.25881904f;

f32 play_position() {
    return camera_replay_hooks.position ? camera_replay_hooks.position() : 0.0f;
}

f32 frame_count(const ball* b) {
    return camera_replay_hooks.frame_count ? camera_replay_hooks.frame_count(b->player) : 0.0f;
}

camera_replay_head replay_head(const ball* b) {
    camera_replay_head h{};
    if (camera_replay_hooks.head) camera_replay_hooks.head(b->player, &h);
    return h;
}

// The recorded ball position that many frames back from the newest (never
// ahead of the newest); the ball's own while nothing is recorded.
vec3 ball_at(const ball* b, f32 frames_back) {
    vec3 out = b->position;
    if (frames_back < 0.0f) frames_back = 0.0f;
    if (camera_replay_ball_hook && camera_replay_ball_hook(b->player, frames_back, &out))
        return out;
    return b->position;
}

replay_director_row& director(const camera* c) {
    return replay_director_state[c->id < u32(CAMERA_COUNT) ? c->id : 0];
}

void follow_look(camera* c, const ball* b, f32 rate) {
    c->look_velocity = vec3_scale(vec3_sub(b->position, c->look), rate);
    c->look = vec3_add(c->look, c->look_velocity);
}

// Shots 5 and 7: an eye placed off the ball's path at some earlier point of
// the recording, drifting with the ball's motion over the next frames.
void drift_setup(camera* c, ball* b, bool near) {
    camera_reset(c);
    c->mode = 8;
    c->lens_kind = 2;
    c->flags |= CAMERA_FLAG_SPLIT_TILT;
    const f32 k = near ? 1.0f : 3.0f;
    mtx_a_from_rot_y(s16(game_rand() & 0x7FFF));
    vec3 offset;
    mtx_a_tf_vec_xyz(&offset, k, k, k);
    const f32 t = play_position();
    const f32 back = near ? t * 0.25f * rnd() : t * (0.75f + 0.25f * rnd());
    const vec3 f = ball_at(b, back);
    c->eye = vec3_add(f, offset);

    // No steeper than 75 degrees above the newest ball position.
    const vec3 newest = ball_at(b, 0.0f);
    vec3 d = vec3_sub(c->eye, newest);
    const f32 l = vec3_len(d);
    if (l > 0.0f && d.y / l > STEEPEST_SINE) {
        const f32 h = std::sqrt(d.x * d.x + d.z * d.z);
        const f32 want = STEEPEST_COTANGENT * d.y;
        if (h > 0.0f) {
            d.x *= want / h;
            d.z *= want / h;
        } else {
            d.x = want;
        }
        c->eye = vec3_add(newest, d);
    }

    c->eye_velocity = vec3_scale(c->eye_velocity, near ? 0.1f : 0.25f);
    // The ball's mean motion over the next frames; nothing to follow when the
    // replay is at its end.
    const f32 m = t < 60.0f ? t : 60.0f;
    if (m > 0.0f)
        c->eye_velocity = vec3_add(c->eye_velocity, vec3_scale(vec3_sub(ball_at(b, t - m), b->position), 1.0f / m));
    if (near) c->eye_velocity = vec3_sub(c->eye_velocity, vec3_scale(vec3_sub(f, ball_at(b, back + 1.0f)), 0.6f));
    c->look = b->position;
    c->flags |= CAMERA_FLAG_RESET;
    camera_mode_replay_shot(c, b);
}

// The riding frame: the attached group's matrix, or a plain translation to
// the attached goal.
mtx ride_frame(const camera* c, bool previous) {
    const s32 g = c->attached_group;
    const bool group_ok =
        stage_def && coli_group_states && g >= 0 && u32(g) < stage_def->group_count;
    mtx m;
    if (group_ok) {
        m = previous ? coli_group_states[g].previous : coli_group_states[g].current;
    } else {
        mtx_identity(&m);
    }
    const s32 goal = c->attached_goal;
    if (stage_def && goal >= 0 && u32(goal) < stage_def->goals.count) {
        const stage_goal& row = stage_def->goals.items[goal];
        const vec3 p = through(m, {row.pos[0], row.pos[1], row.pos[2]});
        mtx_a_from_translate_v(&p);
        mtx_a_to_mtx(&m);
    }
    return m;
}

vec3 into(const mtx& m, const vec3& p) {
    mtx_a_from_mtx(&m);
    vec3 out;
    mtx_a_rigid_inv_tf_point(&p, &out);
    return out;
}

// The eye pushed out to camera_replay_nearest from the ball, aimed again.
void keep_eye_out_of_ball(camera* c, const ball* b) {
    const f32 nearest = camera_replay_nearest;
    if (nearest <= 0.0f) return;
    const vec3 d = vec3_sub(c->eye, b->position);
    const f32 l = vec3_len(d);
    if (l >= nearest) return;
    c->eye = vec3_add(b->position, l > 0.0f ? with_len(d, nearest) : vec3{0.0f, nearest, 0.0f});
    camera_aim(c);
}

bool cut_due(camera* c, const ball* b, s32 running) {
    const s32 timer = c->timer;
    const bool far = dist(b->position, c->eye) > 16.0f;
    const bool drift_rule = (timer >= 121 && timer % 64 == 0 && far) || timer >= 361;
    switch (running) {
    case 20:
    case 9:
    case 18:
        return timer >= 121 && timer % 32 == 0 && (game_rand() & 1);
    case 49:
        return timer >= 241 && timer % 32 == 0 && (game_rand() & 1);
    case 8:
    case 17:
        return drift_rule;
    case 47:
        // The ball has come to rest on its path.
        if (timer % 32 == 0 && dist(b->position, ball_at(b, play_position() - 60.0f)) < 0.5f)
            return true;
        return drift_rule;
    default:
        return false;
    }
}

} // namespace

void camera_mode_replay_director(camera* c, ball* b) {
    if (camera_frozen()) return;
    camera_reset(c);
    c->timer = 0;
    replay_director_row& row = director(c);
    const f32 n = frame_count(b);
    row.head = replay_head(b);
    const f32 t = play_position();

    s32 candidates[5];
    s32 k = 0;
    candidates[k++] = 5;
    if ((row.head.flags & REPLAY_HEAD_GOAL) && t > n - 240.0f) candidates[k++] = 16;
    const vec3 now = ball_at(b, t);
    if (dist(now, ball_at(b, 0.0f)) < 16.0f) candidates[k++] = 7;
    if (dist(now, ball_at(b, t - 60.0f)) > 1.0f && t > 240.0f) candidates[k++] = 46;
    candidates[k++] = 48;
    s32 i = (game_rand() & 0x7FFF) % k;
    // Never the same shot twice in a row.
    if (candidates[i] == row.last) i = (i + 1) % k;
    const s32 choice = candidates[i];

    row.last = choice;
    c->mode = u8(choice);
    camera_mode_table[choice](c, b);
    row.running = c->mode;
    c->mode = 45;
    keep_eye_out_of_ball(c, b);
}

void camera_mode_replay_director_shot(camera* c, ball* b) {
    if (camera_frozen()) return;
    replay_director_row& row = director(c);
    c->timer = s16(c->timer + 1);
    const camera_mode_fn shot = row.running >= 0 && row.running < CAMERA_MODE_SLOTS
                                    ? camera_mode_table[row.running]
                                    : nullptr;
    if (shot) {
        c->mode = u8(row.running);
        shot(c, b);
        if (c->mode != row.running) {
            row.running = c->mode;
            c->timer = 0;
        }
    }
    c->mode = 45;

    // The ape looks into a camera that comes close.
    if (s32(c->id) == mode.current_player) {
        mtx_a_from_mtx(&c->view);
        vec3 eye;
        mtx_a_rigid_inv_origin(&eye);
        if (dist(eye, b->position) < 5.0f) ape_look_target_offer(5, &eye, 0.5f);
    }

    bool cut = cut_due(c, b, row.running);
    if (c->flags & CAMERA_FLAG_CUT) cut = true;
    if (cut && b->mode == BALL_MODE_REPLAY) c->mode = 44;
    keep_eye_out_of_ball(c, b);
}

void camera_mode_replay_far_init(camera* c, ball* b) {
    if (camera_frozen()) return;
    drift_setup(c, b, false);
}

void camera_mode_replay_near_init(camera* c, ball* b) {
    if (camera_frozen()) return;
    drift_setup(c, b, true);
}

void camera_mode_replay_shot(camera* c, ball* b) {
    if (camera_frozen()) return;
    c->eye_velocity = {c->eye_velocity.x * 0.97f, c->eye_velocity.y * 0.955f,
                       c->eye_velocity.z * 0.97f};
    c->eye = vec3_add(c->eye, c->eye_velocity);
    follow_look(c, b, 0.15f);
    camera_aim(c);
    if (c->flags & CAMERA_FLAG_CUT) c->mode = 5;
}

// Work area: time point and height in work_f_a, time rate in work_f_b[0],
// the recorded point in point A and the sideways offset in point B.
void camera_mode_replay_travel_init(camera* c, ball* b) {
    if (camera_frozen()) return;
    camera_reset(c);
    c->lens_kind = 0;
    c->flags |= CAMERA_FLAG_SPLIT_TILT;
    const f32 t = play_position();
    const f32 at = t <= 180.0f ? t * (0.5f + 0.5f * rnd()) : t - 60.0f * (0.5f + 1.5f * rnd());
    const f32 height = 0.3f + 2.0f * rnd();
    const f32 reach = at * (0.2f + 0.5f * rnd());
    // At the replay's end there is no time left to travel through.
    const f32 rate = t > 0.0f ? (reach - at) / t : 0.0f;
    c->work_f_a[0] = at;
    c->work_f_a[1] = height;
    c->work_f_b[0] = rate;
    c->work_point_a = c->eye = ball_at(b, at);
    c->work_point_b = {0.0f, 0.0f, 0.0f};
    c->look = b->position;
    c->mode = 47;
    camera_mode_replay_travel(c, b);
}

void camera_mode_replay_travel(camera* c, ball* b) {
    if (camera_frozen()) return;
    c->work_f_a[0] += c->work_f_b[0];
    const f32 height = c->work_f_a[1];
    const vec3 f = ball_at(b, c->work_f_a[0]);
    const f32 l = dist(c->eye, b->position);
    const f32 reach = 2.0f - 0.125f * l > 0.0f ? 2.0f - 0.125f * l : 0.0f;
    vec3 side = with_len({b->velocity.z, 0.0f, b->velocity.x}, 1.0f);
    const vec3 w = with_len({c->eye.x - b->position.x, 0.0f, c->eye.z - b->position.z}, 1.0f);
    if (side.x * w.x + side.z * w.z < -0.1f) side = vec3_scale(side, -1.0f);
    if (side.x == 0.0f && side.z == 0.0f) side = w;
    side = with_len(side, 2.0f * height * reach);
    c->work_point_b.x += 0.05f * (side.x - c->work_point_b.x);
    c->work_point_b.z += 0.05f * (side.z - c->work_point_b.z);
    c->work_point_a = f;
    const vec3 target = {f.x + c->work_point_b.x, f.y + height, f.z + c->work_point_b.z};
    c->eye_velocity = vec3_scale(vec3_sub(target, c->eye), 0.1f);
    c->eye = vec3_add(c->eye, c->eye_velocity);
    c->look_velocity = vec3_scale(vec3_sub(vec3_add(b->position, vec3_scale(b->velocity, 6.0f)), c->look), 0.1f);
    c->look = vec3_add(c->look, c->look_velocity);
    camera_aim(c);
    // The last second belongs to the goal drift.
    if (play_position() < 60.0f) c->mode = 14;
}

// Work area: work_i_a[0] attached, work_i_a[1] countdown, point A the eye's
// motion at the start of the shot.
void camera_mode_replay_ride_init(camera* c, ball* b) {
    if (camera_frozen()) return;
    camera_reset(c);
    c->flags |= CAMERA_FLAG_SPLIT_TILT;
    const camera_replay_head head = replay_head(b);
    const s32 goal = info.goal_index;
    const s32 group = info.goal_group;
    const bool goal_ok = (head.flags & REPLAY_HEAD_GOAL) && stage_def && goal >= 0 &&
                         u32(goal) < stage_def->goals.count && group >= 0 &&
                         u32(group) < stage_def->group_count;
    if (goal_ok) {
        c->attached_group = s16(group);
        c->attached_goal = s16(goal);
        const stage_goal& row = stage_def->goals.items[goal];
        const vec3 g = {row.pos[0], row.pos[1], row.pos[2]};
        mtx gm;
        if (coli_group_states) {
            gm = coli_group_states[group].current;
        } else {
            mtx_identity(&gm);
        }
        const vec3 q = into(gm, b->position);
        f32 d = dist(g, q);
        d = d < 20.0f ? 20.0f : d > 60.0f ? 60.0f : d;
        const f32 ox = rnd() - 0.5f;
        const f32 oz = rnd() - 0.5f;
        vec3 o = with_len({ox, 0.0001f, oz}, d);
        o.y = d * (0.5f + 0.5f * rnd());
        // On the still stage the eye stands off the midpoint of goal and ball.
        c->local_eye = group != 0 ? o : vec3_add(o, vec3_sub(vec3_scale(vec3_add(g, q), 0.5f), g));
    } else {
        c->attached_group = 0;
        c->attached_goal = -1;
        const f32 ox = rnd() - 0.5f;
        const f32 oz = rnd() - 0.5f;
        c->local_eye = with_len({ox, 0.25f, oz}, 20.0f + 20.0f * rnd());
    }
    const mtx f = ride_frame(c, false);
    const mtx f_prev = ride_frame(c, true);
    const f32 k = f32(c->base_fov) * (0.1f + rnd());
    const s16 turn_y = s16(math_trunc_s32(k * (rnd() - 0.5f)));
    const s16 turn_x = s16(math_trunc_s32(k * (rnd() - 0.5f)));
    mtx_a_from_mtx(&f);
    mtx_a_rotate_y(turn_y);
    mtx_a_rotate_x(turn_x);
    mtx_a_rigid_inv_tf_point(&b->position, &c->local_look);
    mtx_a_rigid_inv_tf_vec(&b->velocity, &c->local_look_velocity);

    c->eye = through(f, c->local_eye);
    c->look = through(f, c->local_look);
    c->work_i_a[1] = math_trunc_s32(15.0f * (0.5f + rnd()));
    const vec3 d = vec3_sub(c->eye, through(f_prev, c->local_eye));
    c->eye_velocity = d;
    c->work_point_a = d;
    c->work_i_a[0] = 1;
    c->mode = 49;
    c->lens_kind = 5;
    c->fov = s16(math_trunc_s32(k));
    camera_mode_replay_ride(c, b);
}

void camera_mode_replay_ride(camera* c, ball* b) {
    if (camera_frozen()) return;
    if (c->flags & CAMERA_FLAG_CUT) c->mode = 46;
    const vec3 ahead = vec3_add(b->position, vec3_scale(b->velocity, 12.0f));
    if (c->work_i_a[0]) {
        const mtx f = ride_frame(c, false);
        const mtx f_prev = ride_frame(c, true);
        const vec3 old_eye = c->eye;
        c->eye = through(f, c->local_eye);
        c->eye_velocity = vec3_sub(c->eye, old_eye);
        const vec3 p = into(f, ahead);
        vec3& llv = c->local_look_velocity;
        llv = vec3_scale(llv, 0.92f);
        llv = vec3_add(llv, vec3_scale(vec3_sub(vec3_sub(p, c->local_look), llv), 0.01f));
        c->local_look = vec3_add(c->local_look, llv);
        const vec3 old_look = c->look;
        c->look = through(f, c->local_look);
        c->look_velocity = vec3_sub(c->look, old_look);
        const vec3 d = vec3_sub(c->eye, through(f_prev, c->local_eye));
        if (c->work_i_a[1] > 0) {
            --c->work_i_a[1];
            c->work_point_a = d;
        } else {
            // Let go once the group's motion at the eye has turned away from
            // where it went at the start; a still group keeps the camera.
            const f32 ld = vec3_len(d), la = vec3_len(c->work_point_a);
            if (ld > 0.0f && la > 0.0f && vec3_dot(d, c->work_point_a) / (ld * la) < 0.4f)
                c->work_i_a[0] = 0;
        }
    } else {
        c->eye_velocity = {c->eye_velocity.x * 0.96f, c->eye_velocity.y * 0.92f,
                           c->eye_velocity.z * 0.96f};
        c->eye = vec3_add(c->eye, c->eye_velocity);
        c->look_velocity = vec3_scale(c->look_velocity, 0.92f);
        c->look_velocity =
            vec3_add(c->look_velocity, vec3_scale(vec3_sub(vec3_sub(ahead, c->look), c->look_velocity), 0.01f));
        c->look = vec3_add(c->look, c->look_velocity);
    }
    camera_aim(c);
}
