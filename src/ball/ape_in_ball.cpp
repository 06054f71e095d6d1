// The ape inside its ball: pose, motion choice, placement, head turn and the
// look-target offers.
#include "ball/ape_in_ball.h"

#include "ball/ape.h"
#include "ball/ball.h"
#include "ball/ball_effect.h"
#include "ball/pose.h"
#include "ball/skeleton.h"
#include "core/debug/debug_mode.h"
#include "core/math/math_angle.h"
#include "core/math/math_mtx.h"
#include "core/math/math_quat.h"
#include "core/math/math_vec.h"
#include "core/mode/mode.h"
#include "core/os/frame_clock.h"
#include "stage/info.h"
#include "stage/stage_probe.h"
#include "world/ball_record.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// This is single-precision epsilon. Lengths and components at or below it count as zero, so they
// are never divided by.
constexpr f32 TINY = 1.1920929e-7f;
constexpr u32 INFO_REPLAY_TIME = 0x10;
constexpr u32 INFO_BONUS = 0x40;
constexpr u16 NODE_HEAD_LOOK = 0x4;

// Units per tick for one km/h.
f32 per_kmh() {
    // One km/h is 1000 units in 3600 seconds, spread over the ticks. At 60 ticks a second this
    // gives 1/216, about 0.0046 units per tick, and at 50 it gives 1/180.
    return 1.0f / (60.0f * 60.0f * f32(tick_rate) / 1000.0f);
}

// A vector too short to have a direction comes back as zero instead of being divided by its
// length. Callers test for that zero and put a default in its place.
vec3 unit(const vec3& v) {
    f32 l = vec3_len(v);
    return l > TINY ? vec3{v.x / l, v.y / l, v.z / l} : vec3{0, 0, 0};
}

// Works on the shared matrix A, so the push and pop keep whatever the caller had there.
vec3 rotate(const quat& q, const vec3& v) {
    vec3 out;
    mtx_a_push();
    mtx_a_from_quat(&q);
    mtx_a_tf_vec(&v, &out);
    mtx_a_pop();
    return out;
}

// v taken into the frame of q.
vec3 unrotate(const quat& q, const vec3& v) {
    // Negating x, y and z inverts only a unit quaternion, which is why the pose steps keep
    // normalizing the facing.
    quat inv = {-q.x, -q.y, -q.z, q.w};
    return rotate(inv, v);
}

// The callers rely on b acting first: a turn about world axes goes on the left of the facing, a
// turn in the ape's own frame on the right.
quat mul(const quat& a, const quat& b) {
    quat out;
    quat_mul(&out, &a, &b);
    return out;
}

quat axis_angle(const vec3& axis, s16 angle) {
    quat q;
    quat_from_axis_angle(&q, &axis, angle);
    return q;
}

quat arc(const vec3& from, const vec3& to) {
    quat q;
    quat_from_two_dirs(&q, &from, &to);
    return q;
}

quat yaw_quat(s16 yaw) {
    quat q;
    mtx_a_push();
    mtx_a_from_rot_y(yaw);
    quat_from_mtx_a(&q);
    mtx_a_pop();
    return q;
}

void turn_yaw(ape* a, s16 angle) {
    a->facing = mul(yaw_quat(angle), a->facing);
}

bool in_replay_time() {
    return (info.flags & INFO_REPLAY_TIME) != 0;
}

s32 goal_node(ape* a, ball* b) {
    if (main_mode == MD_ADV && sub_mode == SMD_ADV_INFO_MAIN) {
        // The limit is 90 ticks at 60 a second and 75 at 50. While the timer is at or below it,
        // every call also turns the ape by 0xE38, about 20 degrees where 65536 is a full turn.
        if (mode.timer > s32(90 * tick_rate / 60)) return 0;
        a->flags |= APE_FLAG_GOAL_HANDSHAKE;
        turn_yaw(a, 0xE38);
        return 1;
    }
    if (sub_mode == SMD_GAME_NAMEENTRY_MAIN) return 2;
    if (info.flags & INFO_BONUS) return 0;
    return ape_goal_variant(a, b);
}

s32 time_over_node(ball* b) {
    if (mode.game_kind == GAME_KIND_COMPETITION) {
        if (!(b->flags & BALL_FLAG_GOAL)) return 0;
        // The clamp keeps the loop inside ball_pool whatever the player count says.
        s32 n = std::clamp(mode.player_count, 0, BALL_SLOTS);
        for (s32 i = 0; i < n; ++i) {
            const ball& o = ball_pool[i];
            if (&o == b || o.status == BALL_FREE) continue;
            // Looks for the ball that finished one place ahead with a goal time less than 30 away.
            // With goal times 500 and 480 the node is 1; with 500 and 470 the gap is exactly 30
            // and the node stays 0.
            if (o.finish_order == b->finish_order - 1 && std::abs(o.goal_time - b->goal_time) < 30)
                return 1;
        }
        return 0;
    }
    if (info.flags & INFO_BONUS) return 1;
    return (info.floor & 1) ? 0 : 1;
}

// The head's forward in its parent joint's frame when it looks straight ahead.
constexpr vec3 HEAD_REST = {0, 0, -1};

// The body joint the look turns: the rig's joint named "head", or -1.
s32 head_joint(const ape* a) {
    if (!a->body) return -1;
    for (u32 j = 0; j < a->body->joint_count; ++j) {
        const pose_joint& pj = a->body->joints[j];
        // A joint without a valid parent is passed over, so a caller may index the joints by the
        // parent of the result unchecked.
        if (pj.name && pj.parent < a->body->joint_count && std::strcmp(pj.name, "head") == 0)
            return s32(j);
    }
    return -1;
}

// The turn of a joint's matrix without its scale.
quat joint_turn(const mtx& m) {
    // Rows 0 to 2 hold the axes and row 3 the position. The work is done on a copy, since scale
    // and position must go before a quaternion can be read from the matrix.
    mtx r = m;
    for (s32 row = 0; row < 3; ++row) {
        vec3 v = unit({r[row][0], r[row][1], r[row][2]});
        r[row][0] = v.x, r[row][1] = v.y, r[row][2] = v.z;
    }
    r[3][0] = r[3][1] = r[3][2] = 0.0f;
    quat q;
    mtx_a_push();
    mtx_a_from_mtx(&r);
    quat_from_mtx_a(&q);
    mtx_a_pop();
    quat_normalize(&q);
    return q;
}

// Replaces the turn of a joint's matrix, keeping its scale and position.
void set_joint_turn(mtx& m, const quat& q) {
    mtx r;
    mtx_a_push();
    mtx_a_from_quat(&q);
    mtx_a_to_mtx(&r);
    mtx_a_pop();
    for (s32 row = 0; row < 3; ++row) {
        // The old row length is the scale along that axis, so it has to be read before the row is
        // overwritten. Row 3, the position, is not touched.
        f32 l = vec3_len({m[row][0], m[row][1], m[row][2]});
        for (s32 col = 0; col < 3; ++col)
            m[row][col] = r[row][col] * l;
    }
}

s32 rolling_node(ape* a, ball* b) {
    if (!a->skel) return 0;
    f32 kmh = ball_kmh(vec3_len(b->velocity));
    // Searches from the fastest node down and takes the first whose threshold lies below the
    // speed, so thresholds must rise with the node number. With thresholds 0, 10 and 20 on nodes 0
    // to 2, 15 km/h gives node 1, and so does exactly 20.
    for (s32 n = 12; n >= 0; --n) {
        motion_node* node = motion_node_at(a->skel, 2, u32(n));
        if (node && node->speed_threshold < kmh) return n;
    }
    return 0;
}

} // namespace

// The result is never null: a null ape or a player number outside the table gets the ball of slot
// 0.
ball* ape_ball(const ape* a) {
    s32 p = a ? a->player : 0;
    return &ball_pool[p >= 0 && p < BALL_SLOTS ? p : 0];
}

vec3 ape_forward(const ape* a) {
    return rotate(a->facing, {0, 0, -1});
}

void ape_face_direction(ape* a, const vec3* dir) {
    if (!a || !dir) return;
    // A vertical direction has no yaw, so the facing stays as it was. Otherwise the whole facing
    // is replaced, and any tilt it had is lost.
    if (std::fabs(dir->x) <= TINY && std::fabs(dir->z) <= TINY) return;
    // rotY(yaw) takes (0, 0, -1) to (-sin yaw, 0, -cos yaw).
    a->facing = yaw_quat(ang_atan2(-dir->x, -dir->z));
}

void ape_pose_follow_roll(ape* a) {
    ball* b = ape_ball(a);
    f32 c = tick_rate == 50 ? 0.7162854f : 0.65f;
    // This is a reference, so the damping below changes the ball's own tick_rotation, and the
    // later test of q.w sees the damped turn.
    quat& q = b->tick_rotation;
    // A ball that has not run a second pass yet has no tick rotation.
    if (q.x == 0.0f && q.y == 0.0f && q.z == 0.0f && q.w == 0.0f) q.w = 1.0f;
    // Dividing w and multiplying the rest by c scales the tangent of the half angle by c squared,
    // 0.4225 at 60 ticks. A ball turn of 10 degrees therefore moves the ape by about 4.2, so it
    // lags behind the ball.
    q.w /= c;
    q.x *= c;
    q.y *= c;
    q.z *= c;
    quat_normalize(&q);
    quat_normalize(&a->facing);
    a->facing = mul(q, a->facing);
    quat_normalize(&a->facing);

    f32 k = per_kmh();
    if (!(b->flags & BALL_FLAG_IMPACT)) {
        f32 v = vec3_len(b->velocity);
        f32 bo = vec3_len(b->bottom_offset);
        // Above 7 km/h, an impact is a bottom offset under a hundredth of bottom_offset_length, or
        // under a third of it while the velocity is also below two thirds of b->speed.
        if (v > 7.0f * k && (100.0f * bo < b->bottom_offset_length ||
                             (3.0f * bo < b->bottom_offset_length && 1.5f * v < b->speed)))
            b->flags |= BALL_FLAG_IMPACT;
    }
    bool snap = (a->flags & APE_FLAG_SNAP_UPRIGHT) != 0;
    // A w of 0.9941 is a damped turn of about 12.5 degrees in one tick. Beyond that the ape
    // tumbles with the ball and is not righted, unless the snap flag asks for it.
    if (!snap && q.w < 0.9941f) return;
    vec3 up = {0, 1, 0};
    vec3 u = unit(unrotate(a->facing, up));
    // One minus the cosine of the tilt: 0.01 is about 8 degrees. At 60 ticks a tilt of 30 degrees
    // steps through 25, 20, 15, 10 and 5, and the last part closes in one go.
    f32 off = 1.0f - u.y;
    if (off > 0.01f && !snap) {
        // Almost upside down, the cross product nearly vanishes and gives no usable axis, so the
        // ape is turned about its own x axis.
        vec3 axis = off > 1.999f ? vec3{1, 0, 0} : vec3_cross(up, u);
        s16 step = tick_rate == 50 ? s16(1092) : s16(910); // 6 or 5 degrees
        a->facing = mul(a->facing, axis_angle(axis, step));
    } else {
        a->facing = mul(a->facing, arc(up, u));
    }
    quat_normalize(&a->facing);
}

void ape_pose_turn_to_travel(ape* a) {
    ball* b = ape_ball(a);
    vec3 v = {b->velocity.x, 0, b->velocity.z};
    // Below 0.06 km/h the direction of travel means little, and following it would make a resting
    // ape twitch.
    if (vec3_len(v) < 0.06f * per_kmh()) return;
    vec3 d = unit(unrotate(a->facing, unit(v)));
    vec3 fwd = {0, 0, -1};
    // In the ape's frame forward is -z, so this holds within about 7 degrees of the travel
    // direction, and the rest closes at once. Otherwise the ape turns 4 degrees a call, whatever
    // the tick rate.
    if (d.z <= -0.992f) {
        a->facing = mul(a->facing, arc(fwd, d));
    } else {
        // With the travel straight behind, the cross product is zero, so the turn goes about the
        // ape's vertical axis.
        vec3 axis = 1.0f - d.z <= 1e-8f ? vec3{0, 1, 0} : vec3_cross(fwd, d);
        a->facing = mul(a->facing, axis_angle(axis, 728));
    }
    quat_normalize(&a->facing);
}

void ape_pose_tip_up(ape* a) {
    quat_normalize(&a->facing);
    if (!(a->flags & APE_FLAG_FALLING)) return;
    vec3 up = {0, 1, 0};
    vec3 f = ape_forward(a);
    quat turn;
    // Brings the ape's forward direction towards world up by 5 degrees a call, closing the last 8
    // or so in one step. Both vectors are in world space, hence the product on the left below.
    if (f.y < 0.99f) {
        vec3 axis = vec3_cross(f, up);
        turn = axis_angle(axis, 910);
    } else {
        turn = arc(f, up);
    }
    a->facing = mul(turn, a->facing);
    quat_normalize(&a->facing);
}

void ape_pose_edge_probe(ape* a) {
    ball* b = ape_ball(a);
    b->flags &= ~BALL_FLAG_NEAR_EDGE;
    stage_probe_result r = {};
    f32 y0 = b->position.y;
    // The reference height is the surface found at the ball, or the ball's centre when nothing is
    // found.
    if (stage_coli_sphere(&b->position, &r, nullptr)) y0 = r.point.y;
    vec3 f = ape_forward(a);
    vec3 fwd = unit({f.x, 0, f.z});
    if (vec3_len(fwd) == 0.0f) fwd = {0, 0, -1};
    // With forward (0, 0, -1) this gives (1, 0, 0).
    vec3 right = {-fwd.z, 0, fwd.x};
    // Ahead, behind, and a little ahead to either side.
    static constexpr f32 probes[4][2] = {{0.3f, 0}, {-0.25f, 0}, {0.1f, -0.2f}, {0.1f, 0.2f}};
    for (s32 i = 0; i < 4; ++i) {
        vec3 p = {b->position.x + probes[i][0] * fwd.x + probes[i][1] * right.x, b->position.y,
                  b->position.z + probes[i][0] * fwd.z + probes[i][1] * right.z};
        stage_probe_result h = {};
        bool hit = stage_coli_sphere(&p, &h, nullptr) != 0;
        // A probe passes when it finds ground no more than one unit below the reference. The first
        // that fails decides: its index goes to the counter, its place is offered as a look
        // target, and the later probes are skipped.
        if (hit && h.point.y >= y0 - 1.0f) continue;
        b->flags |= BALL_FLAG_NEAR_EDGE;
        a->counter = u32(i);
        vec3 look = {p.x, b->position.y - 1.0f, p.z};
        ape_look_target_offer(3, &look, 0.5f);
        return;
    }
}

s32 ape_goal_variant(ape* a, ball* b) {
    s32 base = 8;
    if (info.floors_advanced == 1) {
        f32 t = info.timer, l = info.time_limit;
        // The base is an even node picked by the timer's share of the time limit: 3000 of 3600
        // gives 8, 1800 gives 4. The odd node after it is the variant returned below.
        base = t > 0.8f * l ? 8 : t > 0.6f * l ? 6 : t > 0.4f * l ? 4 : t > 0.2f * l ? 2 : 0;
    }
    // request_motion still holds the last request, so the first call after another motion returns
    // the plain base node.
    if (a->request_motion != 7) return base;
    bool competition = mode.game_kind == GAME_KIND_COMPETITION;
    s32 streak = competition ? b->win_streak : 0;
    if (a->flags & APE_FLAG_CLIP_END) {
        a->flags |= APE_FLAG_GOAL_HANDSHAKE;
        f32 w = competition ? std::min(0.2f * f32(b->win_streak), 3.0f) : 0.0f;
        // Turns 20 degrees at each clip end, and more with a winning streak in competition: a
        // streak of 5 gives 32 degrees, and from 15 on it stays at 56.
        turn_yaw(a, s16((20.0f + 12.0f * w) * 182.04445f));
        return base + 1;
    }
    // Once set, the spin flag keeps later calls on the variant even if the streak no longer meets
    // the test.
    if (streak < a->streak_threshold || (a->flags & APE_FLAG_GOAL_SPIN)) {
        a->flags |= APE_FLAG_GOAL_HANDSHAKE | APE_FLAG_GOAL_SPIN;
        return base + 1;
    }
    return base;
}

void ape_pose_select_motion(ape* a) {
    if (mode.game_kind == GAME_KIND_GOLF) return;
    ball* b = ape_ball(a);
    s32 set = 0, motion = 1, node = 0;
    bool bonus = (info.flags & INFO_BONUS) != 0;
    // The first branch that matches wins, so the order of this chain is the priority of the
    // states. Falling, for example, beats a goal, and an impact beats a nearby edge.
    if (sub_mode == SMD_GAME_RESULT_MAIN || sub_mode == SMD_GAME_RESULT_MENU) {
        ++a->counter;
        set = b->finish_order == 0 ? 4 : 1;
        motion = b->finish_order == 4 ? 8 : 1;
        node = 2;
    } else if (a->flags & APE_FLAG_POSE_A) {
        set = 1, motion = 2, node = 0;
    } else if (a->flags & APE_FLAG_POSE_B) {
        set = 1, motion = 2, node = 1;
    } else if (a->flags & APE_FLAG_POSE_C) {
        set = 1, motion = 2, node = 2;
    } else if (sub_mode == SMD_GAME_EXTRA_WAIT) {
        set = 0, motion = 7, node = 6;
    } else if (a->flags & APE_FLAG_FALLING) {
        set = 0, motion = 5, node = 0;
    } else if ((b->flags & (BALL_FLAG_GOAL | BALL_FLAG_BONUS_CLEAR)) && !in_replay_time()) {
        set = bonus ? 1 : 0;
        motion = bonus ? 0 : 7;
        node = goal_node(a, b);
    } else if (b->flags & BALL_FLAG_READY) {
        set = 0, motion = 0, node = 0;
        a->flags |= APE_FLAG_GOAL_HANDSHAKE;
        // The ready motion holds until its clip ends; clearing the flag lets the next tick fall
        // through to the later branches.
        if (a->flags & APE_FLAG_CLIP_END) b->flags &= ~BALL_FLAG_READY;
    } else if (b->flags & BALL_FLAG_TIME_OVER) {
        set = 0, motion = 8, node = time_over_node(b);
    } else if (b->flags & BALL_FLAG_IMPACT) {
        set = 0, motion = BALL_APE_MOTION_HIT, node = 0;
        ball_fight_speed[b->player & 7] = vec3_len(b->velocity);
    } else if (b->flags & BALL_FLAG_NEAR_EDGE) {
        set = 0, motion = BALL_APE_MOTION_EDGE, node = 1;
    } else if (a->flags & APE_FLAG_STILL) {
        set = 0, motion = 1, node = 0;
        if (main_mode == MD_ADV && sub_mode == SMD_ADV_INFO_MAIN &&
            mode.timer > s32(4920 * tick_rate / 60))
            node = 6;
    } else {
        set = 0, motion = 2, node = rolling_node(a, b);
    }
    ape_set_motion_force(a, set, motion, node);
    // The counter survives only under motion 1 outside the ready screen, so the count on the
    // result screen is wiped when finish_order 4 picks motion 8.
    if (motion != 1 || sub_mode == SMD_GAME_READY_MAIN) a->counter = 0;
}

void ape_place_in_ball(ape* a) {
    if (a->flags & APE_FLAG_NO_PLACE) return;
    ball* b = ape_ball(a);
    // The offset is turned with the facing, so the body shifts along the ape's own down direction
    // and not the world's.
    a->body_offset = rotate(a->facing, {0, -0.12f, 0});
    a->position = b->position;
    a->motion_vec = {0, 0, 0};
}

void ape_in_ball_pose(ape* a) {
    ball* b = ape_ball(a);
    ape_pose_follow_roll(a);
    // After a goal the ape turns to its travel even when still or falling. Otherwise those two
    // states go to the tip, which leaves a still ape's direction alone.
    if ((b->flags & BALL_FLAG_GOAL) || !(a->flags & (APE_FLAG_STILL | APE_FLAG_FALLING)))
        ape_pose_turn_to_travel(a);
    else
        ape_pose_tip_up(a);
}

void ape_in_ball_place(ape* a) {
    ape_place_in_ball(a);
}

void ape_control_in_ball(ape* a, s32) {
    if (!a || (debug_flags & (DEBUG_FLAG_PAUSE | DEBUG_FLAG_HOLD))) return;
    ball* b = ape_ball(a);
    stage_probe_result r = {};
    bool below = stage_coli_sphere(&b->position, &r, nullptr) != 0;
    // These states are worked out afresh each tick and must be set before the pose and motion
    // steps read them. Falling needs no surface found and a drop faster than 35 km/h, about 0.16
    // units per tick at 60.
    a->flags &= ~(APE_FLAG_STILL | APE_FLAG_FALLING | APE_FLAG_BALL_STATE);
    f32 k = per_kmh();
    if (!below && b->velocity.y < -35.0f * k)
        a->flags |= APE_FLAG_FALLING;
    else if (vec3_len(b->bottom_offset) < 0.06f * k)
        a->flags |= APE_FLAG_STILL;

    ape_in_ball_pose(a);
    ape_pose_edge_probe(a);
    // The order matters: the edge probe sets the flag this reads, the update applies the request
    // made here, and the head look comes last because it measures from the position just placed.
    ape_pose_select_motion(a);
    ape_update(a);
    ape_place_in_ball(a);
    ape_head_look_at(a, &b->look_point);
    // Clearing kind and score lets the next tick's offers compete from nothing; look_point itself
    // keeps its value.
    b->look_kind = 0;
    b->look_score = 0.0f;
}

void ape_head_look_at(ape* a, const vec3* point) {
    if (!a || !a->skel || !point || (debug_flags & (DEBUG_FLAG_PAUSE | DEBUG_FLAG_HOLD)) ||
        (a->flags & APE_FLAG_NO_PLACE))
        return;
    motion_node* node = motion_get_node(a->skel);
    bool looks = node && (node->flags & NODE_HEAD_LOOK);
    // Once the head has settled under a motion without head look, only the rest direction is
    // written and the joint is left to the animation.
    if (!looks && (a->flags & APE_FLAG_HEAD_HELD)) {
        a->look_dir = {HEAD_REST.x, HEAD_REST.y, HEAD_REST.z, 0};
        return;
    }
    // The look is worked out in the frame of the head's parent joint, where
    // the rig faces -z like the ape itself; without a head joint, in the
    // ape's own frame.
    s32 head = head_joint(a);
    quat parent = {0, 0, 0, 1};
    if (head > 0) parent = joint_turn(a->body->joints[a->body->joints[head].parent].world);
    vec3 cur = {a->look_dir.x, a->look_dir.y, a->look_dir.z};
    vec3 to = {point->x - a->position.x, point->y - a->position.y, point->z - a->position.z};
    // The joint matrices do not contain the facing, so it is combined with the parent's turn
    // before the target is taken into that frame.
    vec3 d = unrotate(mul(a->facing, parent), unit(to));
    if (d.z > 0.8f || !looks) {
        // Behind the ape, or a motion that keeps the head still: ahead.
        d = HEAD_REST;
        if (looks) a->flags &= ~APE_FLAG_HEAD_HELD;
    } else if (d.z > -0.09f) {
        // Off to the side: the head keeps its look.
        d = cur;
    }
    // The limits apply before the vector is made unit length again, so they are not final heights:
    // (0, 0.8, -0.6) becomes (0, 0.4, -0.6) and then about (0, 0.55, -0.83).
    d.y = std::clamp(d.y, -0.3f, 0.4f);
    d = unit(d);
    if (vec3_len(d) == 0.0f) d = HEAD_REST;
    if (vec3_len(cur) == 0.0f) cur = HEAD_REST;
    f32 c = vec3_dot(unit(cur), d);
    // Within about 5 degrees of the goal, or with the head held, the look takes the goal at once.
    if (c > 0.996f || (a->flags & APE_FLAG_HEAD_HELD)) {
        cur = d;
        if (!looks) a->flags |= APE_FLAG_HEAD_HELD;
    } else {
        f32 r = looks ? 5.0f : 8.0f;
        // The step grows with the sine of the remaining angle and is capped at 6 degrees. At 30
        // degrees off, a looking head turns 4, while one returning to rest would turn 6.4 and gets
        // 6.
        f32 deg = std::min(r * (0.4f + 0.8f * std::sqrt(std::max(0.0f, 1.0f - c * c))), 6.0f);
        vec3 axis = vec3_cross(unit(cur), d);
        quat turn = axis_angle(axis, s16(deg * 182.04445f));
        cur = unit(rotate(turn, unit(cur)));
    }
    a->look_dir = {cur.x, cur.y, cur.z, a->look_dir.w};
    if (head > 0) set_joint_turn(a->body->joints[head].world, mul(parent, arc(HEAD_REST, cur)));
}
