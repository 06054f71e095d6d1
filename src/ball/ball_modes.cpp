// The ball modes: holding, start placement and release, play, the goal float
// and launch, fall-out and respawn, and the module and demo forwarders.
#include "ball/ape.h"
#include "ball/ape_in_ball.h"
#include "ball/ball.h"
#include "ball/ball_effect.h"
#include "ball/ball_modes.h"
#include "ball/camera.h"
#include "core/math/math_angle.h"
#include "core/math/math_mtx.h"
#include "core/math/math_quat.h"
#include "core/mode/mode.h"
#include "core/os/frame_clock.h"
#include "stage/info.h"
#include "stage/stage_coli.h"
#include "stage/stage_event.h"
#include "stage/stage_load.h"
#include "stage/stcoli.h"
#include "stage/world.h"
#include "world/ball_record.h"
#include "world/ball_services.h"

#include <cmath>

namespace {

// Runs a ball as a state machine: b->mode is an index into ball_mode_table, and a handler moves
// the ball on by writing the next index. Placement handlers mostly put the ball at the stage start
// and park it in a mode that does nothing; the ready handlers then throw it so that it arrives as
// mode.timer runs out, and pass it to normal play. Goal and float start handlers run once and pass
// to their per-tick partners, fall-out leads through a wait to a respawn, and replay ends in
// normal play. Holding does not end by itself, so other code must set the release mode.
constexpr s32 SOUND_LAUNCH = 294;
constexpr s32 SOUND_READY = 30;
constexpr s32 SOUND_FALL_OUT = 29;
constexpr s32 SOUND_FALL_OUT_LAST = 81;
constexpr s32 SOUND_FALL = 21;
constexpr u32 INFO_FLAG_REPLAY_TIME = 0x10;

struct start_point {
    vec3 pos;
    s16 rot[3];
};

// Without a stage or a start record the result is the origin with no rotation, so callers need no
// check of their own.
start_point stage_start_point() {
    start_point s = {{0, 0, 0}, {0, 0, 0}};
    if (stage_def && stage_def->start.get()) {
        const stage_start* p = stage_def->start.get();
        s.pos = {p->pos[0], p->pos[1], p->pos[2]};
        for (int i = 0; i < 3; ++i)
            s.rot[i] = p->rot[i];
    }
    return s;
}

// The angles are stored x, y, z but applied y, x, z; another order would give a different
// orientation from the same numbers. The push and pop keep the caller's matrix A intact.
void set_model(mtx* m, const vec3& pos, const s16 rot[3]) {
    mtx_a_push();
    mtx_a_from_translate_v(&pos);
    mtx_a_rotate_y(rot[1]);
    mtx_a_rotate_x(rot[0]);
    mtx_a_rotate_z(rot[2]);
    mtx_a_to_mtx(m);
    mtx_a_pop();
}

void ape_facing_yaw(ape* a, s16 yaw) {
    if (!a) return;
    mtx_a_push();
    mtx_a_from_rot_y(yaw);
    quat_from_mtx_a(&a->facing);
    mtx_a_pop();
}

// Clears the motion state a placement leaves behind.
void clear_motion(ball* b, bool clear_launch = true) {
    b->bottom_offset = {0, 0, 0};
    b->bottom_offset_length = 0;
    b->speed = 0;
    // float_setup passes false here because launch_check reads this flag afterwards; clearing it
    // would cancel a pending launch.
    if (clear_launch && b->ape_ptr) b->ape_ptr->flags &= ~APE_FLAG_GOAL_SPIN;
    b->tick_rotation = {0, 0, 0, 1};
    b->roll = b->tick_rotation;
}

void rc_set(ball* b, s32 state) {
    if (b->ape_ptr) ape_rc_set(b->ape_ptr, state);
}

// Turns a floating ball into one that is launched upward once the ape has the goal spin flag. The
// first test makes this happen once, so the sound is not requested again on every tick.
void launch_check(ball* b) {
    if (b->flags & BALL_FLAG_REVERSE_GRAVITY) return;
    if (!b->ape_ptr || !(b->ape_ptr->flags & APE_FLAG_GOAL_SPIN)) return;
    b->flags &= ~(BALL_FLAG_NO_GRAVITY | BALL_FLAG_DAMPED);
    b->flags |= BALL_FLAG_REVERSE_GRAVITY;
    ball_sound_request(SOUND_LAUNCH);
}

void float_setup(ball* b, u8 next) {
    b->mode = next;
    b->flags |= BALL_FLAG_NO_GRAVITY | BALL_FLAG_DAMPED;
    if (b->flags & (BALL_FLAG_GOAL | BALL_FLAG_BONUS_CLEAR)) b->flags |= BALL_FLAG_SPARKLE;
    clear_motion(b, false);
}

// The goal reaction's grade by the share of the time limit left.
s32 goal_grade(const ball*) {
    f32 t = info.timer, l = info.time_limit;
    if (t > 0.8f * l) return 0;
    if (t > 0.6f * l) return 1;
    if (t > 0.4f * l) return 2;
    if (t > 0.2f * l) return 3;
    return 4;
}

s32 goal_reaction_param(const ball* b) {
    // 8 lies outside the grades 0 to 4, so a bonus clear cannot be mistaken for a time grade.
    if (b->flags & BALL_FLAG_BONUS_CLEAR) return 8;
    return goal_grade(b);
}

// Straight ahead from the start yaw a: (-sin a, 0, -cos a).
vec3 start_forward(s16 a) {
    f32 s, c;
    ang_sin_cos(a, &s, &c);
    return {-s, 0.0f, -c};
}

void drop_place(ball* b, bool reaction) {
    ball_reset_floor(b);
    start_point s = stage_start_point();
    // The height is the distance fallen from rest in 0.4 seconds, 24 ticks at 60 per second, so a
    // ball released without speed reaches the start point after that time.
    f32 t = 0.4f * f32(tick_rate);
    b->position = {s.pos.x, s.pos.y + 0.5f * b->gravity * t * t, s.pos.z};
    b->previous_position = b->position;
    mtx_a_push();
    mtx_a_from_translate_v(&b->position);
    mtx_a_to_mtx(&b->model);
    mtx_a_pop();
    b->flags |= BALL_FLAG_PLACED;
    if (b->ape_ptr) b->ape_ptr->flags |= APE_FLAG_HIDDEN;
    // Velocity is not cleared here; ball_mode_hold, which is mode 0, zeroes it on each call.
    b->mode = 0;
    clear_motion(b);
    if (reaction) rc_set(b, RC_GAMESTART);
}

void ready(ball* b, u8 next) {
    start_point s = stage_start_point();
    b->previous_position = b->position;
    f32 t = f32(mode.timer);
    if (t > 0.0f)
        b->velocity = {0, (s.pos.y - b->position.y) / t + 0.5f * b->gravity * t, 0};
    else
        b->velocity = {0, 0, 0}; // no time left: drop from where it is
    // A full turn is 0x10000, so this is an eighth of a turn about x, and the yaw is a quarter
    // turn less than the stage's start yaw.
    b->rotation[0] = 0x2000;
    b->rotation[1] = s16(s.rot[1] - 0x4000);
    b->rotation[2] = 0;
    set_model(&b->model, b->position, b->rotation);
    b->previous_model = b->model;
    // Undoes the placed and hidden flags that drop_place set.
    b->flags &= ~BALL_FLAG_PLACED;
    b->flags |= BALL_FLAG_READY;
    if (b->ape_ptr) b->ape_ptr->flags &= ~APE_FLAG_HIDDEN;
    ball_sound_request(SOUND_READY);
    b->mode = next;
    b->bottom_offset = {0, 0, 0};
    b->bottom_offset_length = 0;
    b->speed = 0;
    if (b->ape_ptr) b->ape_ptr->flags &= ~APE_FLAG_GOAL_SPIN;
    // Unlike after clear_motion, only roll is identity here; tick_rotation takes the orientation
    // of the new model matrix.
    b->roll = {0, 0, 0, 1};
    mtx_a_push();
    mtx_a_from_mtx(&b->model);
    quat_from_mtx_a(&b->tick_rotation);
    mtx_a_pop();
    rc_set(b, RC_GAMESTART);
}

// Moves the ball and its ape together. Velocity, previous_position and the model matrix are left
// to the caller.
void place_at(ball* b, vec3 pos) {
    b->position = pos;
    if (b->ape_ptr) {
        b->ape_ptr->position = pos;
        b->ape_ptr->motion_vec = {0, 0, 0};
    }
    clear_motion(b);
}

} // namespace

// --- The handlers -------------------------------------------------------------------

void ball_mode_hold(ball* b) {
    b->velocity = {0, 0, 0};
    b->angular_velocity[0] = b->angular_velocity[1] = b->angular_velocity[2] = 0;
}
void ball_mode_reset_drop(ball* b) {
    ball_reset(b);
    drop_place(b, true);
}
void ball_mode_drop_place(ball* b) {
    drop_place(b, true);
}
void ball_mode_ready(ball* b) {
    ready(b, 4);
}
void ball_mode_normal(ball* b) {
    ball_physics_chain(b);
}
// float_setup must come before launch_check. It switches gravity off and damping on, and a launch
// clears both; in the other order they would stay set, because launch_check returns early once
// gravity is reversed.
void ball_mode_goal(ball* b) {
    float_setup(b, 6);
    if (b->ape_ptr) ape_rc_set_param(b->ape_ptr, RC_GOAL, goal_reaction_param(b));
    launch_check(b);
    ball_physics_chain(b);
}
void ball_mode_float_goal(ball* b) {
    launch_check(b);
    ball_physics_chain(b);
}
// --- Replay playback -----------------------------------------------------------------

namespace {

// The replay slot that holds the ball's player, -1 for the slots no player
// record covers.
s32 replay_slot_of(const ball* b) {
    if (b->player < 0 || b->player >= 4) return -1;
    return replay_playback.slot[b->player];
}

// The recorded frame at the play position. A slot with nothing recorded
// answers with the ball as it stands.
replay_ball_frame replay_frame(const ball* b) {
    // The frame is filled from the ball first, so it is complete even if no query is installed or
    // the player has no slot.
    replay_ball_frame f;
    f.position[0] = b->position.x;
    f.position[1] = b->position.y;
    f.position[2] = b->position.z;
    const f32 dir[3] = {b->surface_direction.x, b->surface_direction.y, b->surface_direction.z};
    for (int i = 0; i < 3; ++i) {
        f.rotation[i] = b->rotation[i];
        // The clamp keeps the scaled value within s16: 1.0 becomes 32767, and
        // ball_mode_replay_step divides by the same number.
        f.direction[i] = s16(std::fmin(std::fmax(dir[i], -1.0f), 1.0f) * 32767.0f);
    }
    f.flags = u32(b->flags);
    f.impact_speed = b->impact_speed;
    s32 slot = replay_slot_of(b);
    if (slot >= 0 && ball_replay.get_ball) ball_replay.get_ball(slot, &f, replay_playback.position);
    return f;
}

} // namespace

void ball_mode_replay_step(ball* b) {
    b->previous_position = b->position;
    // The play position counts down and is shared by all balls, so only the ball of the playback's
    // player moves it; otherwise several balls would speed the replay up.
    if (b->player == replay_playback.player) replay_playback.position -= 1.0f;
    replay_ball_frame f = replay_frame(b);
    b->position = {f.position[0], f.position[1], f.position[2]};
    // Speed and spin are worked out from the change between frames, so code that reads them sees a
    // moving ball. The s16 cast lets an angle cross the half turn: 0x7FF0 to 0x8010 counts as
    // 0x20.
    b->velocity = {b->position.x - b->previous_position.x, b->position.y - b->previous_position.y,
                   b->position.z - b->previous_position.z};
    for (int i = 0; i < 3; ++i) {
        b->angular_velocity[i] = s16(f.rotation[i] - b->rotation[i]);
        b->rotation[i] = f.rotation[i];
    }
    b->surface_direction = {f32(f.direction[0]) / 32767.0f, f32(f.direction[1]) / 32767.0f,
                            f32(f.direction[2]) / 32767.0f};
    // A recording holds only the low 32 flag bits; the upper ones keep their live values.
    b->flags = (b->flags & ~0xFFFFFFFFull) | f.flags | BALL_FLAG_REPLAY_DRIVEN;
    b->impact_speed = f.impact_speed;
    // Compared with previous_flags so that the goal reaction starts on the change and not on every
    // frame with the flag set.
    bool goal_now = (b->flags & BALL_FLAG_GOAL) && !(b->previous_flags & BALL_FLAG_GOAL);
    if (goal_now && b->ape_ptr) ape_rc_set_param(b->ape_ptr, RC_GOAL, goal_grade(b));
    // When the frames run out or replay time ends, normal physics takes over with the velocity
    // just derived.
    if (replay_playback.position <= 0.0f || !(info.flags & INFO_FLAG_REPLAY_TIME)) b->mode = 4;
    set_model(&b->model, b->position, b->rotation);
    ++b->physics_ticks;
}

void ball_mode_replay_start(ball* b) {
    b->physics_ticks = 0;
    // Set before the step below, which may already change it to 4 when the replay is at its end.
    b->mode = 10;
    b->flags &=
        ~(BALL_FLAG_NO_GRAVITY | BALL_FLAG_REVERSE_GRAVITY | BALL_FLAG_DAMPED | BALL_FLAG_PLACED);
    if (b->ape_ptr) b->ape_ptr->flags &= ~APE_FLAG_HIDDEN;
    replay_ball_frame f = replay_frame(b);
    // Placing the ball on a recorded frame first makes the step's velocity the difference of two
    // recorded positions instead of the jump from wherever the ball was.
    b->position = {f.position[0], f.position[1], f.position[2]};
    if (b->ape_ptr) b->ape_ptr->position = b->position;
    clear_motion(b);
    if (b->ape_ptr) b->ape_ptr->facing = b->roll;
    ball_mode_replay_step(b);
    vec3 along = {b->velocity.x, 0.0f, b->velocity.z};
    // A ball without horizontal movement gives no direction to face, so the stage's start yaw is
    // used.
    if (along.x == 0.0f && along.z == 0.0f) along = start_forward(stage_start_point().rot[1]);
    ape_face_direction(b->ape_ptr, &along);
    s32 slot = replay_slot_of(b);
    bool from_start = slot == REPLAY_COMPACT_SLOT && ball_replay.frame_count &&
                      replay_playback.position == ball_replay.frame_count(slot);
    rc_set(b, from_start ? RC_GAMESTART : RC_MOVE);
    b->previous_model = b->model;
}

void ball_mode_place_yaw_light(ball* b) {
    ball_reset_floor(b);
    place_at(b, stage_start_point().pos);
    s16 yaw = s16(stage_light_anim_out.yaw + 0x2000);
    b->rotation[1] = yaw;
    ape_facing_yaw(b->ape_ptr, yaw);
    // Mode 12 is an empty handler, so the ball stays exactly as placed until other code changes
    // the mode. ball_mode_place_high does the same with mode 14.
    b->mode = 12;
}
void ball_mode_place_high(ball* b) {
    ball_reset_floor(b);
    start_point s = stage_start_point();
    place_at(b, {s.pos.x, s.pos.y + 10.0f, s.pos.z});
    ape_facing_yaw(b->ape_ptr, s.rot[1]);
    b->mode = 14;
}
void ball_mode_drop_high(ball* b) {
    ball_reset_floor(b);
    start_point s = stage_start_point();
    b->velocity = {0, 0, 0};
    b->flags |= BALL_FLAG_SPARKLE;
    // Goes straight to normal play, so the ball falls from 10 units above the start instead of
    // waiting there.
    b->mode = 4;
    place_at(b, {s.pos.x, s.pos.y + 10.0f, s.pos.z});
    ape_facing_yaw(b->ape_ptr, 0);
}
// Does not write b->mode, so it places the ball anew on each call. The start point is used for one
// timer value only, 5160 at 60 ticks per second; at other values the ball is put at the fixed
// point, facing along the start yaw.
void ball_mode_place_attract(ball* b) {
    ball_reset_floor(b);
    start_point s = stage_start_point();
    bool on_start = mode.timer == s32(5160 * tick_rate / 60);
    vec3 pos = on_start ? s.pos : vec3{14.5f, 2.5f, -20.0f};
    b->previous_position = pos;
    mtx_a_push();
    mtx_a_from_translate_v(&pos);
    mtx_a_to_mtx(&b->model);
    mtx_a_pop();
    place_at(b, pos);
    if (!on_start) ape_facing_yaw(b->ape_ptr, s.rot[1]);
}
void ball_mode_pull_to_eye(ball* b) {
    if (camera_current) {
        vec3 d = {camera_current->eye.x - b->position.x, 0, camera_current->eye.z - b->position.z};
        f32 len = std::sqrt(d.x * d.x + d.z * d.z);
        if (len > 0.0f) {
            // Dividing by the length makes the pull equally strong at any distance: an offset of
            // (3, 4) adds 0.000384 and 0.000512. The length test avoids dividing by zero directly
            // under the eye.
            b->velocity.x += d.x / len * 0.00064f;
            b->velocity.z += d.z / len * 0.00064f;
        }
    }
    ball_physics_chain(b);
}
void ball_mode_second_start(ball* b) {
    ball_reset_floor(b);
    b->flags |= BALL_FLAG_PLACED;
    if (stage_def && stage_def->start2.get()) {
        stage_start* s = stage_def->start2.get();
        b->position = b->previous_position = {s->pos[0], s->pos[1], s->pos[2]};
        s16 rot[3] = {s->rot[0], s->rot[1], s->rot[2]};
        // These two stages replace the recorded rotation with a yaw of about minus an eighth of a
        // turn. The tilt about x is added further down and so applies to them too.
        if (stage_id == 311 || stage_id == 318) {
            rot[0] = 0;
            rot[1] = s16(0xE001);
            rot[2] = 0;
        }
        for (int i = 0; i < 3; ++i)
            b->rotation[i] = rot[i];
    }
    // Both positions rise together, so the lift does not look like movement. Without a second
    // start the ball is lifted from where it already is.
    b->position.y += 0.32f;
    b->previous_position.y += 0.32f;
    b->rotation[0] = s16(b->rotation[0] + 0x2000);
    set_model(&b->model, b->position, b->rotation);
    b->previous_model = b->model;
    b->mode = 0;
    clear_motion(b);
    mtx_a_push();
    mtx_a_from_mtx(&b->model);
    quat roll;
    quat_from_mtx_a(&roll);
    mtx_a_pop();
    if (b->ape_ptr) {
        b->ape_ptr->flags |= APE_FLAG_NO_BODY_OFFSET;
        b->ape_ptr->facing = roll;
    }
    // Must follow clear_motion, which resets both to identity.
    b->roll = b->tick_rotation = roll;
}
void ball_mode_fallout(ball* b) {
    b->fall_out_countdown = 60;
    // The mask keeps the index within the records for any player number, provided WORLD_COUNT is a
    // power of two. The camera pool is guarded by a range test instead.
    world_records[b->player & (WORLD_COUNT - 1)].countdown = 90;
    if (b->player >= 0 && b->player < CAMERA_COUNT) camera_pool[b->player].mode = 4;
    ball_sound_request(b->lives == 1 ? SOUND_FALL_OUT_LAST : SOUND_FALL_OUT);
    ball_sound_request(SOUND_FALL);
    b->mode = 20;
}
void ball_mode_fallout_wait(ball* b) {
    ball_physics_chain(b);
    // The ball keeps falling under physics meanwhile. From 60, this returns 59 times and the
    // respawn happens on the 60th call.
    if (--b->fall_out_countdown > 0) return;
    start_point s = stage_start_point();
    // Same drop height as drop_place at 60 ticks per second, but with the 24 ticks fixed, so it
    // does not follow tick_rate.
    b->position = {s.pos.x, s.pos.y + 0.5f * b->gravity * 24.0f * 24.0f, s.pos.z};
    b->previous_position = b->position;
    b->velocity = {0, 0, 0};
    b->physics_ticks = 0;
    b->roll = {0, 0, 0, 1};
    b->service_timer = 30;
    world_records[b->player & (WORLD_COUNT - 1)].countdown = 30;
    vec3 ahead = start_forward(s.rot[1]);
    ape_face_direction(b->ape_ptr, &ahead);
    if (b->player >= 0 && b->player < CAMERA_COUNT) camera_pool[b->player].mode = 75;
    b->flags &= ~BALL_FLAG_FALLEN_OUT;
    // Play resumes in ball_mode_normal2, which takes its gravity from the world, and not in mode
    // 4.
    b->mode = 32;
}
void ball_mode_demo(ball* b) {
    if (ball_demo_hook) ball_demo_hook(b);
}
// Serves several table entries, so the hook has to look at b->mode to tell them apart. Without a
// hook the ball is left untouched.
void ball_mode_module(ball* b) {
    if (ball_mode_module_hook) ball_mode_module_hook(b);
}
void ball_mode_float_start(ball* b) {
    float_setup(b, 28);
    launch_check(b);
    ball_physics_chain(b);
}
// Moves the ball without calling ball_collide_stage. The contact is therefore filled by
// ball_contact_init, and this must come before the rotation and impact steps that read it.
void ball_mode_float(ball* b) {
    launch_check(b);
    ball_contact c;
    ball_move(b);
    ball_contact_init(b, &c);
    ball_rotate_by_motion(b, &c);
    ball_impact_flags(b, &c);
    ++b->physics_ticks;
}
void ball_mode_reset_drop2(ball* b) {
    ball_reset(b);
    drop_place(b, false);
}
void ball_mode_drop_place2(ball* b) {
    drop_place(b, false);
}
void ball_mode_ready2(ball* b) {
    ready(b, 32);
}
void ball_mode_normal2(ball* b) {
    ball_contact c;
    ball_move_world_gravity(b);
    ball_collide_stage(b, &c);
    ball_rotate_by_motion(b, &c);
    ball_impact_flags(b, &c);
    // Handlers that do not go through ball_physics_chain advance this count themselves;
    // ball_fx_trail times its twinkles by it.
    ++b->physics_ticks;
}

namespace {
void mode_empty(ball*) {}
} // namespace

// Null until other code installs it, which is why ball_mode_demo tests it.
ball_module_fn ball_demo_hook;
ball_replay_queries ball_replay;

// The position in this list is the mode number. The handlers write 0, 4, 6, 10, 12, 14, 20, 28 and
// 32 as plain numbers, so inserting or moving an entry would send balls to the wrong handler.
// Replay start and step appear twice, but the start always continues in 10.
const ball_mode_fn ball_mode_table[BALL_MODES] = {
    ball_mode_hold,
    ball_mode_reset_drop,
    ball_mode_drop_place,
    ball_mode_ready,
    ball_mode_normal,
    ball_mode_goal,
    ball_mode_float_goal,
    ball_mode_replay_start,
    ball_mode_replay_step,
    ball_mode_replay_start,
    ball_mode_replay_step,
    ball_mode_place_yaw_light,
    mode_empty,
    ball_mode_place_high,
    mode_empty,
    ball_mode_drop_high,
    ball_mode_place_attract,
    ball_mode_pull_to_eye,
    ball_mode_second_start,
    ball_mode_fallout,
    ball_mode_fallout_wait,
    ball_mode_demo,
    ball_mode_module,
    ball_mode_module,
    ball_mode_module,
    ball_mode_module,
    ball_mode_module,
    ball_mode_float_start,
    ball_mode_float,
    ball_mode_reset_drop2,
    ball_mode_drop_place2,
    ball_mode_ready2,
    ball_mode_normal2,
    ball_mode_module,
    ball_mode_module,
    ball_mode_module,
};
