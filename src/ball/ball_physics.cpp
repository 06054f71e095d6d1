// One ball's physics step: gravity turned by the player's world tilt, the
// stage collision, rolling from the displacement, and the landing flags.
#include "ball/ball.h"
#include "core/math/math_angle.h"
#include "core/math/math_mtx.h"
#include "core/math/math_proj.h"
#include "core/math/math_quat.h"
#include "core/math/math_vec.h"
#include "core/mode/mode.h"
#include "core/mode/sub_mode_list.h"
#include "core/os/frame_clock.h"
#include "core/pad/vibration.h"
#include "stage/stage_coli.h"
#include "stage/stage_event.h"
#include "stage/stcoli.h"
#include "stage/world.h"
#include "world/ball_record.h"

#include <cmath>

namespace {

constexpr f32 EPSILON = 1.1920929e-7f; // 2^-23
constexpr f32 ROLL_GAIN = 10430.381f;  // angle units per radian, as the spin uses it
constexpr f32 ROLL_ANGLE = 10430.378f; // 65536 / 2 pi
constexpr f32 PI = 3.14159265f;

// The mask keeps the index inside the table as long as WORLD_COUNT is a power of two; a larger
// player number wraps round instead of reading past the end.
world& player_world(const ball* b) {
    return world_records[b->player & (WORLD_COUNT - 1)];
}

// Gravity before the tilt: direction flags and the weakening toward the camera.
vec3 base_gravity(const ball* b, bool weakening) {
    vec3 g = {0.0f, -b->gravity, 0.0f};
    // Reversal is tested first, so it wins when both direction flags are set.
    if (b->flags & BALL_FLAG_REVERSE_GRAVITY)
        g.y = b->gravity;
    else if (b->flags & BALL_FLAG_NO_GRAVITY)
        g.y = 0.0f;
    if (!weakening) return g;
    f32 h2 = b->velocity.x * b->velocity.x + b->velocity.z * b->velocity.z;
    // Guards the division for a ball that has no level motion; such a ball keeps its full gravity.
    if (h2 > EPSILON) {
        f32 inv = 1.0f / std::sqrt(h2);
        f32 dx = b->velocity.x * inv, dz = b->velocity.z * inv;
        s16 yaw = world_camera_yaw_hook ? world_camera_yaw_hook(b->player) : 0;
        f32 s, c;
        ang_sin_cos(yaw, &s, &c);
        // d is the negated cosine between the level travel direction and (sin yaw, cos yaw), which
        // points from the view back to the camera. With yaw 0 and travel along +z, d is -1 and
        // gravity drops to 0.35 of itself; at 60 degrees off that line d is -0.5 and the factor is
        // 0.675. Motion away from the camera gives a positive d and changes nothing.
        f32 d = -(dz * c + dx * s);
        if (d < 0.0f) g = vec3_scale(g, 1.0f - 0.65f * std::fabs(d));
    }
    return g;
}

// Velocity is updated before position, so this tick's gravity already moves the ball in this tick.
void integrate(ball* b, vec3 g) {
    b->velocity = vec3_add(b->velocity, g);
    b->position = vec3_add(b->position, b->velocity);
}

// The contact normal in the stage frame.
vec3 contact_normal_world(const ball_contact* c) {
    // Only groups above 0 need their normal turned by the group's current matrix; any other
    // contact's normal is returned as stored.
    if (c->impact_group <= 0 || !coli_group_states) return c->contact_normal;
    vec3 n;
    mtx_a_push();
    mtx_a_from_mtx(&coli_group_states[c->impact_group].current);
    mtx_a_tf_vec(&c->contact_normal, &n);
    mtx_a_pop();
    return n;
}

// Takes the motion of a moving collision group out of the displacement.
void ball_contact_surface_motion(const ball* b, const ball_contact* c, vec3* d) {
    const coli_group_state& g = coli_group_states[c->impact_group];
    vec3 p, n, q2, local;
    mtx_a_push();
    mtx_a_from_mtx(&g.current);
    mtx_a_tf_point(&c->contact_point, &p);
    mtx_a_tf_vec(&c->contact_normal, &n);
    vec3 e = vec3_sub(p, b->position);
    vec3 q = {b->position.x + e.x * n.x, b->position.y + e.y * n.y, b->position.z + e.z * n.z};
    mtx_a_rigid_inv_tf_point(&q, &local);
    mtx_a_from_mtx(&g.previous);
    mtx_a_tf_point(&local, &q2);
    mtx_a_pop();
    *d = vec3_sub(*d, vec3_sub(q, q2));
}

// The Y, X, Z order must match the order in which ball_impact_flags extracts these angles.
void ball_rotation_matrix(const ball* b) {
    mtx_a_from_rot_y(b->rotation[1]);
    mtx_a_rotate_x(b->rotation[0]);
    mtx_a_rotate_z(b->rotation[2]);
}

s16 clamp_s16(f32 v) {
    // Only NaN differs from itself. It has to be caught first, because it fails both range tests
    // and its conversion to s16 is undefined.
    if (!(v == v)) return 0;
    if (v > 32767.0f) return 32767;
    if (v < -32768.0f) return -32768;
    return s16(v);
}

} // namespace

void ball_move(ball* b) {
    // Must be saved before integrate, since ball_rotate_by_motion takes the tick's displacement
    // from it.
    b->previous_position = b->position;
    b->speed = std::sqrt(vec3_dot(b->velocity, b->velocity));
    b->flags &= ~BALL_FLAG_IMPACT;
    // The previous flags are asked because this tick's collision has not run yet.
    bool weakening = !(b->flags & BALL_FLAG_NO_CAMERA_WEAKENING) &&
                     b->sub_mode != SMD_ADV_INFO_MAIN && (b->previous_flags & BALL_FLAG_TOUCHING);
    vec3 g = base_gravity(b, weakening);
    const world& w = player_world(b);
    vec3 turned;
    mtx_a_push();
    mtx_a_from_rot_x(w.tilt_x);
    mtx_a_rotate_z(w.tilt_z);
    // The inverse transform turns gravity against the tilt: the stage stays level for the
    // collision code and gravity leans instead.
    mtx_a_rigid_inv_tf_vec(&g, &turned);
    mtx_a_pop();
    integrate(b, turned);
}

void ball_gravity_world(ball* b) {
    vec3 g = base_gravity(b, (b->previous_flags & BALL_FLAG_TOUCHING) != 0);
    vec3 down = {0.0f, -1.0f, 0.0f};
    vec3 to = player_world(b).gravity;
    quat q;
    // The arc from straight down to the world's gravity vector is applied to g, so a reversed,
    // zeroed or weakened g is carried along with it.
    quat_from_two_dirs(&q, &down, &to);
    vec3 turned;
    mtx_a_push();
    mtx_a_from_quat(&q);
    mtx_a_tf_vec(&g, &turned);
    mtx_a_pop();
    integrate(b, turned);
}

void ball_move_world_gravity(ball* b) {
    b->previous_position = b->position;
    b->speed = std::sqrt(vec3_dot(b->velocity, b->velocity));
    b->flags &= ~BALL_FLAG_IMPACT;
    ball_gravity_world(b);
}

void ball_collide_stage(ball* b, ball_contact* c) {
    ball_contact_init(b, c);
    if (stage_def) {
        stage_coli_handler_groups(0, u16(b->player), c);
        stage_coli_ball(c, stage_def);
    }
    ball_contact_apply(b, c);
    // Points into the surface. Without a hit it keeps the direction of the last one.
    if (c->flags & COLI_HIT) b->surface_direction = vec3_scale(contact_normal_world(c), -1.0f);
}

void ball_physics_step(ball* b, ball_contact* c) {
    ball_move(b);
    ball_collide_stage(b, c);
}

namespace {

// Grip: the surface holds back the tangential slide of the displacement d
// (normal n); what it holds back goes into the velocity and, about the arm
// (in the ball's frame; matrix A holds the ball's rotation), into the spin,
// eased towards by 0.15. k: the spin per unit of turning.
void ball_contact_grip(ball* b, vec3 n, vec3 d, vec3 arm_l, f32 k) {
    f32 t = vec3_dot(d, n);
    vec3 normal_part = vec3_scale(n, t);
    // The part along the normal passes whole and the slide keeps 0.92 of itself, so a slide of 1.0
    // puts -0.08 into the velocity.
    vec3 d2 = vec3_add(normal_part, vec3_scale(vec3_sub(d, normal_part), 0.92f));
    vec3 delta = vec3_sub(d2, d);
    b->velocity = vec3_add(b->velocity, delta);
    vec3 tau_w = vec3_scale(delta, -50.0f), tau;
    mtx_a_rigid_inv_tf_vec(&tau_w, &tau);
    vec3 w2 = vec3_cross(arm_l, tau);
    f32 target[3] = {w2.x * k, w2.y * k, w2.z * k};
    for (int i = 0; i < 3; ++i) {
        // This is the rolling spin that ball_rotate_by_motion has just stored, not last tick's
        // result: a rolling spin of 0 with a target of 1000 gives 150.
        f32 now = b->angular_velocity[i];
        b->angular_velocity[i] = clamp_s16(now + 0.15f * (f32(clamp_s16(target[i])) - now));
    }
}

} // namespace

void ball_rotate_by_motion(ball* b, ball_contact* c) {
    // A negative impact speed marks a contact. Without one the spin and the roll carry on
    // unchanged, unless the ball is damped.
    if (c->impact_speed < 0.0f) {
        vec3 d = vec3_sub(b->position, b->previous_position);
        if (c->impact_group > 0 && coli_group_states) ball_contact_surface_motion(b, c, &d);
        vec3 n = contact_normal_world(c);
        vec3 arm = vec3_scale(n, -b->radius);
        vec3 arm_l, m;
        vec3 neg_d = vec3_scale(d, -1.0f);
        mtx_a_push();
        ball_rotation_matrix(b);
        mtx_a_rigid_inv_tf_vec(&arm, &arm_l);
        mtx_a_rigid_inv_tf_vec(&neg_d, &m);
        vec3 w = vec3_cross(arm_l, m);
        // Dividing the cross product by the squared radius gives displacement over radius. A 0.1
        // roll of a ball of radius 0.5 has a product of 0.05, hence 0.2 radians or about 2086
        // angle units. A zero radius gives no spin.
        f32 k = b->radius > EPSILON ? ROLL_GAIN / (b->radius * b->radius) : 0.0f;
        b->angular_velocity[0] = clamp_s16(w.x * k);
        b->angular_velocity[1] = clamp_s16(w.y * k);
        b->angular_velocity[2] = clamp_s16(w.z * k);
        // Has to run before the pop, because it reads the ball's rotation from matrix A.
        if (b->flags & BALL_FLAG_DAMPED) ball_contact_grip(b, n, d, arm_l, k);
        mtx_a_pop();
        f32 len = std::sqrt(vec3_dot(w, w));
        // Protects both divisions; when it fails, b->roll keeps its last value.
        if (b->radius > EPSILON && len != 0.0f) {
            vec3 axis = vec3_scale(w, 1.0f / len);
            // This angle is 2/pi of the spin above: about 1328 units where the spin is 2086.
            s16 angle = clamp_s16(ROLL_ANGLE * 2.0f * len / (PI * b->radius * b->radius));
            quat_from_axis_angle(&b->roll, &axis, angle);
        }
    } else if (b->flags & BALL_FLAG_DAMPED) {
        b->velocity = vec3_scale(b->velocity, 0.95f);
        // In the air a damped ball's roll shrinks towards the identity: x, y and z lose 5% a tick
        // while w grows. Past 0.99972 it snaps to the identity, so a w of 0.96 becomes about 1.01
        // and is replaced on the next tick.
        if (b->roll.w <= 0.99972f) {
            b->roll.w /= 0.95f;
            b->roll.x *= 0.95f;
            b->roll.y *= 0.95f;
            b->roll.z *= 0.95f;
        } else {
            b->roll = {0, 0, 0, 1};
        }
    }
}

void ball_impact_flags(ball* b, ball_contact* c) {
    mtx roll;
    mtx_a_push();
    mtx_a_from_quat(&b->roll);
    mtx_a_to_mtx(&roll);
    // The roll is multiplied onto the last model matrix, reduced to three angles, and the model is
    // rebuilt from those and the new position. Since b->roll is applied on every call, an undamped
    // ball keeps turning in the air.
    mtx_a_from_mtx(&b->model);
    mtx_a_mul_right(&roll);
    s16 angles[3];
    mtx_a_to_angles_yxz(angles);
    b->rotation[0] = angles[0];
    b->rotation[1] = angles[1];
    b->rotation[2] = angles[2];
    mtx_a_from_translate_v(&b->position);
    mtx_a_rotate_y(b->rotation[1]);
    mtx_a_rotate_x(b->rotation[0]);
    mtx_a_rotate_z(b->rotation[2]);
    mtx_a_to_mtx(&b->model);
    mtx_a_pop();

    f32 impact = c->impact_speed;
    b->impact_speed = impact;
    bool touching = (b->flags & BALL_FLAG_TOUCHING) != 0;
    if (touching && impact < -0.11f) b->flags |= BALL_FLAG_HARD_LANDING;
    if (impact < -0.15f) b->flags |= BALL_FLAG_IMPACT;
    // Impact speeds are negative, so lower means harder. One bit from 27 to 31 is chosen for the
    // landing sound, with 28 the hardest: -0.16 sets bit 29. In the stage's first 240 frames bit
    // 27 replaces the grading, except in game kind 4.
    if (touching && impact < -0.055f) {
        u64 bit;
        if (mode.game_kind != 4 && stage_state.frame < 240)
            bit = 27;
        else if (impact < -0.187f)
            bit = 28;
        else if (impact < -0.143f)
            bit = 29;
        else if (impact < -0.099f)
            bit = 30;
        else
            bit = 31;
        b->flags |= 1ull << bit;
    }
    if (!(b->flags & (BALL_FLAG_NO_SPARKS | BALL_FLAG_NO_RUMBLE)) && b->impact_speed < -0.11f) {
        s32 k = mode.game_kind;
        if (k == 8)
            vibration_request(b->player, 1, s32(0.5f * f32(tick_rate)));
        else if (k != 5)
            vibration_request(b->player, 1, s32((0.2f - impact) * f32(tick_rate)));
    }
}

// The order is binding: the move saves the old position, the collision fills c, the rotation reads
// both, and the flags step uses the resulting roll. The tick count gates the voice in fights.
void ball_physics_chain(ball* b) {
    ball_contact c;
    ball_move(b);
    ball_collide_stage(b, &c);
    ball_rotate_by_motion(b, &c);
    ball_impact_flags(b, &c);
    ++b->physics_ticks;
}
