// Goal cameras: when a ball rolls through a goal the camera films it from a
// shot picked at random (a drifting eye, the goal's side against the travel,
// a random point about the goal, or a chase while the ball is still far),
// plus the goal drift of the attract replays and a soft follow.
#include "ball/camera_modes.h"
#include "ball/camera_shot_math.h"
#include "core/math/math_float.h"
#include "core/math/math_mtx.h"
#include "core/pad/pad.h"
#include "stage/info.h"
#include "stage/stcoli.h"
#include "stage/stcoli_format.h"
#include "world/ball_record.h"

#include <cmath>

// Films a ball's passage through a goal. Mode 16 (camera_mode_goal_choice) resets the camera,
// picks a shot, stores the mode that will run it in c->mode and plays one tick through
// camera_mode_goal_shot. Later ticks ease the eye and the look point, then call camera_aim last,
// because the angles come from both. Mode 18 hands back to mode 16 once the ball is near the goal.
// The random shot keeps its geometry in work_point_a and work_f_a[0] between ticks. The mode
// functions return untouched while camera_frozen() holds.
camera_replay_ball_fn camera_replay_ball_hook;

namespace {

constexpr f32 GOAL_NEAR = 16.0f;
// Must stay below GOAL_NEAR. The chase starts at 16 units or more and ends below 12, so a ball
// that drifts slightly outward before the new choice still gets a close shot instead of bouncing
// back into mode 18.
constexpr f32 GOAL_RECHOOSE = 12.0f;
constexpr u64 BALL_FLAG_REVERSED_GRAVITY = 0x200;

using camshot::rnd;
using camshot::through;
using camshot::with_len;

// The goal the ball went through, in the stage's current frame.
struct goal_frame {
    vec3 position; // G
    mtx m;         // the group's matrix x T(goal) x rotation
    mtx n;         // T(G) x rotation, the group's turn left out
    s16 group;
};

// Rebuilds the goal's place from info and the group's current matrix on each call, so callers see
// a moving goal where it is now. Indices are checked against the stage before use, and a missing
// group matrix counts as identity.
goal_frame goal_of(const ball* b) {
    goal_frame g{};
    g.group = info.goal_group;
    const stage_goal* goal = nullptr;
    if (stage_def && info.goal_index >= 0 && u32(info.goal_index) < stage_def->goals.count)
        goal = &stage_def->goals.items[info.goal_index];
    const mtx* group = nullptr;
    if (stage_def && coli_group_states && g.group >= 0 && u32(g.group) < stage_def->group_count)
        group = &coli_group_states[g.group].current;

    if (!goal) {
        // No goal to film: the ball's own place stands in for it.
        g.position = b->position;
        mtx_a_from_translate_v(&g.position);
        mtx_a_to_mtx(&g.m);
        mtx_a_to_mtx(&g.n);
        return g;
    }
    const vec3 local = {goal->pos[0], goal->pos[1], goal->pos[2]};
    if (group) {
        mtx_a_from_mtx(group);
    } else {
        mtx_a_identity();
    }
    if (g.group > 0 && group) {
        // Has to run before the translate below, which changes the current matrix that this
        // transform reads.
        mtx_a_tf_point(&local, &g.position);
    } else {
        g.position = local;
    }
    mtx_a_translate_v(&local);
    mtx_a_rotate_z(goal->rot[2]);
    mtx_a_rotate_y(goal->rot[1]);
    mtx_a_rotate_x(goal->rot[0]);
    mtx_a_to_mtx(&g.m);
    // Starts afresh from the goal's final position, so offsets taken through n follow the goal's
    // place but ignore the turn of its group.
    mtx_a_from_translate_v(&g.position);
    mtx_a_rotate_z(goal->rot[2]);
    mtx_a_rotate_y(goal->rot[1]);
    mtx_a_rotate_x(goal->rot[0]);
    mtx_a_to_mtx(&g.n);
    return g;
}

vec3 goal_velocity() {
    return {info.goal_velocity[0], info.goal_velocity[1], info.goal_velocity[2]};
}

// The newest recorded ball position; the ball's own while nothing records.
vec3 replay_newest(const ball* b) {
    vec3 out = b->position;
    // When the hook returns false, whatever it left in out is dropped and the ball's position is
    // read again.
    if (camera_replay_ball_hook && camera_replay_ball_hook(b->player, 0.0f, &out)) return out;
    return b->position;
}

// Button A is read from the player's own mapped pad, the left trigger from the merged directions.
// Both indices are range-checked before they reach an array.
bool ride_requested(const ball* b) {
    const s32 player = b->player;
    if (player < 0 || player >= PAD_COUNT) return false;
    const s32 pad = player_pad_map[player];
    if (pad < 0 || pad >= PAD_COUNT) return false;
    return (pad_records[pad].current.button & PAD_BTN_A) &&
           (pad_merged_dirs.current & PAD_DIR_TRIGGER_L);
}

// The look point follows the ball.
void follow_look(camera* c, const ball* b, f32 rate) {
    c->look_velocity = vec3_scale(vec3_sub(b->position, c->look), rate);
    c->look = vec3_add(c->look, c->look_velocity);
}

// The velocity is replaced, not accumulated: at rate 0.04 an eye 10 units from the target moves
// 0.4 this tick.
void ease_eye_toward(camera* c, const vec3& target, f32 rate) {
    c->eye_velocity = vec3_scale(vec3_sub(target, c->eye), rate);
    c->eye = vec3_add(c->eye, c->eye_velocity);
}

} // namespace

// The reset comes first because it would wipe the lens kind, flags and shot data set afterwards. A
// requested ride leaves for mode 48 before a shot is chosen.
void camera_mode_goal_choice(camera* c, ball* b) {
    if (camera_frozen()) return;
    camera_reset(c);
    c->lens_kind = 4;
    c->flags |= CAMERA_FLAG_SPLIT_TILT;
    if (ride_requested(b)) {
        c->mode = 48;
        camera_mode_replay_ride_init(c, b);
        return;
    }
    const vec3 r = replay_newest(b);
    const goal_frame g = goal_of(b);

    if (vec3_len(vec3_sub(g.position, b->position)) < GOAL_NEAR) {
        c->mode = 17;
        const vec3 gv = goal_velocity();
        const f32 s = vec3_len(gv);
        // The random number is drawn only if the distance test passes, and three of its four
        // low-bit values allow this shot.
        if (vec3_len(vec3_sub(g.position, r)) > 2.5f && (game_rand() & 3) != 0 && r.y > g.position.y) {
            // A drifting eye just above the ball's path.
            c->eye_velocity = vec3_scale(c->eye_velocity, 0.02f);
            const vec3 p = through(g.n, {0.0f, 2.0f, 0.0f});
            vec3 w = vec3_sub(r, p);
            const f32 h = std::fabs(w.y);
            if (h == 0.0f) {
                w = with_len(w, 1.0f + rnd());
            } else {
                // Scales the offset to a height of 0.35, then holds its length between 1 and 2. An
                // offset of (3, 0.7, 0) becomes (1.5, 0.35, 0), squared length about 2.37, and is
                // kept; (6, 0.7, 0) becomes (3, 0.35, 0) and is shortened to length 2.
                w = vec3_scale(w, 0.35f / h);
                const f32 l2 = w.x * w.x + w.y * w.y + w.z * w.z;
                if (l2 < 1.0f)
                    w = with_len(w, 1.0f);
                else if (l2 > 4.0f)
                    w = with_len(w, 2.0f);
            }
            c->eye = vec3_add(r, w);
        } else if (s <= 0.25f || (game_rand() & 3) == 0) {
            // From the goal's side, against the travel.
            c->eye_velocity.x *= 0.02f;
            c->eye_velocity.z *= 0.02f;
            c->eye_velocity.y = 0.0f;
            vec3 q = {9.0f * s * (rnd() - 0.5f), 2.5f, 5.0f};
            mtx_a_from_mtx(&g.n);
            vec3 local_velocity;
            // Turns the goal's velocity into its own axes, so the sign of z tells which face
            // leads. Motion toward +z puts the eye at z = -5, behind the goal.
            mtx_a_rigid_inv_tf_vec(&gv, &local_velocity);
            if (local_velocity.z > 0.0f) q.z = -5.0f;
            c->eye = through(g.n, q);
            if (g.group > 0) c->mode = 19;
        } else {
            // A random point about the goal.
            c->mode = 20;
            vec3 a = {2.0f + rnd(), 1.0f + 5.0f * rnd(), 4.0f * (rnd() - 0.5f)};
            if (game_rand() & 1) a.x = -a.x;
            // Mode 20 rebuilds its target from this point and the distance below on later ticks,
            // so both must be stored here.
            c->work_point_a = a;
            c->work_f_a[0] = a.y + 0.5f * (0.5f + rnd());
            const vec3 p = through(g.m, a);
            c->eye = vec3_add(p, with_len(vec3_sub(p, b->position), c->work_f_a[0]));
        }
    } else {
        c->mode = 18;
        const vec3 away = vec3_sub(b->position, g.position);
        // The eye starts one unit beyond the ball on the side away from the goal, which puts ball
        // and goal ahead of it in one line.
        c->eye = vec3_add(b->position, vec3_len(away) > 0.0f ? with_len(away, 1.0f) : vec3{0, 0, 1});
    }
    c->look = b->position;
    c->flags |= CAMERA_FLAG_RESET;
    // Runs for whichever shot was picked, so the camera is already aimed on the tick of the cut.
    camera_mode_goal_shot(c, b);
}

void camera_mode_goal_shot(camera* c, ball* b) {
    if (camera_frozen()) return;
    c->eye_velocity = vec3_scale(c->eye_velocity, 0.98f);
    c->eye = vec3_add(c->eye, c->eye_velocity);
    follow_look(c, b, 0.15f);
    camera_aim(c);
}

void camera_mode_goal_approach(camera* c, ball* b) {
    if (camera_frozen()) return;
    const goal_frame g = goal_of(b);
    vec3 d = vec3_sub(b->position, g.position);
    const f32 l = vec3_len(d);
    d = with_len(d, 1.0f);
    // Near enough: choose a shot again next tick.
    if (l < GOAL_RECHOOSE) c->mode = 16;
    // For a resting ball the eye heads for a point 2 units behind it, seen from the goal, and 2
    // above. A moving ball adds four ticks of travel as lead.
    const vec3 target =
        vec3_add(vec3_add(vec3_add(b->position, vec3_scale(d, 2.0f)), vec3_scale(b->velocity, 4.0f)), vec3{0.0f, 2.0f, 0.0f});
    ease_eye_toward(c, target, 0.04f);
    follow_look(c, b, 0.15f);
    camera_aim(c);
}

void camera_mode_goal_side(camera* c, ball* b) {
    if (camera_frozen()) return;
    const goal_frame g = goal_of(b);
    const vec3 gv = goal_velocity();
    // Negative length: the eye trails 4 units behind the goal's motion, with the vertical part cut
    // to a twentieth so a rising goal hardly tilts the offset.
    const vec3 v = with_len({gv.x, 0.05f * gv.y, gv.z}, -4.0f);
    ease_eye_toward(c, vec3_add(vec3_add(g.position, v), vec3{0.0f, 2.5f, 0.0f}), 0.04f);
    follow_look(c, b, 0.15f);
    camera_aim(c);
}

void camera_mode_goal_random(camera* c, ball* b) {
    if (camera_frozen()) return;
    const goal_frame g = goal_of(b);
    const vec3 p = through(g.m, c->work_point_a);
    // Height is left out, so the eye settles level with the stored point, further out on the line
    // from the ball.
    const vec3 d = with_len({p.x - b->position.x, 0.0f, p.z - b->position.z}, c->work_f_a[0]);
    ease_eye_toward(c, vec3_add(p, d), 0.02f);
    follow_look(c, b, 0.15f);
    camera_aim(c);
}

// There is no reset here: the drift carries on from the eye, look point and velocity the previous
// mode left.
void camera_mode_goal_drift_init(camera* c, ball* b) {
    if (camera_frozen()) return;
    c->mode = 15;
    c->lens_kind = 3;
    camera_mode_goal_drift(c, b);
}

void camera_mode_goal_drift(camera* c, ball* b) {
    if (camera_frozen()) return;
    vec3 w = {b->position.x - c->eye.x, 0.0f, b->position.z - c->eye.z};
    // Taken before w is normalised, so the brake grows with distance as well as speed. With the
    // ball 5 units off in x and an eye velocity of 0.2 toward it, k is 1 and brake -0.01: x
    // velocity drops to 0.19 and z gets -0.005. An eye moving away has a positive brake, which
    // pulls it back.
    const f32 k = w.x * c->eye_velocity.x + w.z * c->eye_velocity.z;
    w = with_len(w, 1.0f);
    const f32 brake = -0.01f * k;
    c->eye_velocity.y *= 0.97f;
    c->eye_velocity.x += brake * w.x;
    c->eye_velocity.z += brake * w.z;
    if (brake < 0.0f) {
        c->eye_velocity.x += 0.5f * brake * w.z;
        c->eye_velocity.z += 0.5f * brake * w.x;
    }
    c->eye = vec3_add(c->eye, c->eye_velocity);
    follow_look(c, b, 0.3f);

    // The horizontal distance moves 8 % per tick toward 2.
    const f32 dx = c->eye.x - c->look.x, dz = c->eye.z - c->look.z;
    const f32 l = std::sqrt(dx * dx + dz * dz);
    if (l > 1.1920929e-7f) {
        // At distance 10 the new distance is 9.36, so k2 is 0.936. The check above keeps the
        // division away from zero.
        const f32 k2 = (l + 0.08f * (2.0f - l)) / l;
        c->eye.x = c->look.x + dx * k2;
        c->eye.z = c->look.z + dz * k2;
        if (!(b->flags & BALL_FLAG_REVERSED_GRAVITY)) c->eye.y += 0.01f * (c->look.y - c->eye.y);
    }
    camera_aim(c);
}

void camera_mode_goal_follow_init(camera* c, ball* b) {
    if (camera_frozen()) return;
    c->mode = 22;
    camera_mode_goal_follow(c, b);
}

void camera_mode_goal_follow(camera* c, ball* b) {
    if (camera_frozen()) return;
    // Nothing feeds this velocity, so the eye coasts to a stop: a starting speed of 1 carries it
    // about 11.5 units in all.
    c->eye_velocity = vec3_scale(c->eye_velocity, 0.92f);
    c->eye = vec3_add(c->eye, c->eye_velocity);
    // Subtracting the previous velocity damps the look point: a gap of 10 with an old velocity of
    // 1 gives a step of 0.9.
    c->look_velocity = vec3_scale(vec3_sub(vec3_sub(b->position, c->look), c->look_velocity), 0.1f);
    c->look = vec3_add(c->look, c->look_velocity);
    camera_aim(c);
}
