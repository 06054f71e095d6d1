// Goal tapes: a rope of eight points across each goal, pinned at both ends.
// A ball pushes the loose points aside; a ball rolling through the goal cuts
// it. The tape object also shows the floor clock.
#include "stage/goal_tape.h"

#include "core/debug/debug_text.h"
#include "core/math/math_angle.h"
#include "core/math/math_mtx.h"
#include "core/mode/mode.h"
#include "core/os/frame_clock.h"
#include "stage/info.h"
#include "stage/stage_probe.h"
#include "stage/stcoli.h"
#include "stage/stobj_frames.h"
#include "stage/stobj_types.h"
#include "stage/world.h"
#include "world/ball_record.h"

#include <cmath>
#include <cstdio>

using namespace stobj_frames;

goal_tape goal_tapes[GOAL_TAPE_MAX];
goal_bag goal_bags[GOAL_TAPE_MAX];
u8 goal_tape_hide;
// Returns a tick count, or a negative number to fall back to the live timer. It may be null.
s32 (*goal_tape_replay_clock_hook)();

namespace {

constexpr f32 TAPE_HALF_WIDTH = 0.875f;
// Slightly shorter than the 0.25 between points of a straight tape (1.75 over seven links), so a
// whole tape is always under a little tension.
constexpr f32 TAPE_REST = 0.225f;
constexpr f32 TAPE_RADIUS = 1.3125f;
// The tape model's bounding-sphere centre: where the rope hangs.
constexpr vec3 TAPE_CENTRE = {0.0f, 0.5f, 0.0f};
constexpr u32 INFO_DECIDED = 0x20;

// The object carries its tape in source. The result can be null, and the callers check for that.
goal_tape* tape_of(const stobj* obj) {
    return static_cast<goal_tape*>(const_cast<void*>(obj->source));
}

// Runs from 1 at point 0 down to 0 at point 7, which puts point 0 at x = +0.875 and point 7 at x =
// -0.875.
f32 point_t(s32 i) {
    return f32(7 - i) / 7.0f;
}

// Links and pins as a whole tape has them.
void link_whole(goal_tape* tape) {
    // A link is recorded on both of its points. The ends are overwritten afterwards because they
    // have no neighbour on the outer side.
    for (s32 i = 0; i < GOAL_TAPE_POINTS; i++)
        tape->points[i].flags = ROPE_LINK_PREV | ROPE_LINK_NEXT;
    tape->points[0].flags = ROPE_PINNED | ROPE_LINK_NEXT;
    tape->points[GOAL_TAPE_POINTS - 1].flags = ROPE_PINNED | ROPE_LINK_PREV;
}

// Back across the goal at height y, normals eased toward facing forward.
void relay(goal_tape* tape, f32 y, f32 keep_velocity) {
    for (s32 i = 0; i < GOAL_TAPE_POINTS; i++) {
        goal_rope_point& p = tape->points[i];
        p.pos = {1.75f * p.t - TAPE_HALF_WIDTH, y, 0.0f};
        p.vel = vec3_scale(p.vel, keep_velocity);
        // Three quarters of the new direction is (0, 0, 1): a normal of (1, 0, 0) becomes (0.25,
        // 0, 0.75) before it is made unit length.
        p.normal = unit(vec3{p.normal.x * 0.25f, p.normal.y * 0.25f, 0.75f + 0.25f * p.normal.z});
    }
    link_whole(tape);
}

// The rope is laid at current_height, so the caller sets that first.
void goal_tape_reinit(goal_tape* tape) {
    tape->broken = 0;
    tape->break_timer = -1;
    relay(tape, tape->current_height, 0.05f);
}

// The object's frame in world space.
mtx world_frame(const stobj* obj) {
    return compose(group_current(obj->group), object_frame(obj));
}

bool in_competition_game() {
    return mode.game_kind == GAME_KIND_COMPETITION && main_mode == MD_GAME;
}

} // namespace

// One index k runs through all groups and pairs a goal's tape with its bag. goal_tape_break uses
// the same index for both, so the two tables must be filled in step.
void goal_tape_setup(coli_header* groups, s32 count) {
    for (goal_tape& t : goal_tapes)
        t = goal_tape{};
    for (goal_bag& b : goal_bags)
        b = goal_bag{};
    s32 k = 0;
    for (s32 g = 0; g < count; g++) {
        const stage_list<stage_goal>& goals = groups[g].goals;
        for (u32 i = 0; i < goals.count; i++) {
            if (k >= GOAL_TAPE_MAX) {
                // No tape and no bag beyond the table; the rest of this
                // group's goals are skipped.
                window_set_cursor(16, 16);
                char text[48];
                std::snprintf(text, sizeof text, "Warning!!! Goal Tape Max(%d) Over!!!\n",
                              GOAL_TAPE_MAX);
                window_print(text);
                break;
            }
            const stage_goal& goal = goals.items.get()[i];
            stobj t{};
            t.type = STOBJ_GOAL_TAPE;
            t.position = v3(goal.pos);
            for (s32 a = 0; a < 3; a++)
                t.rot[a] = goal.rot[a];
            t.scale = {1, 1, 1};
            t.group = s8(g);
            t.source = &goal_tapes[k];
            stobj_create(&t);

            goal_bag& bag = goal_bags[k];
            bag.goal_pos = v3(goal.pos);
            for (s32 a = 0; a < 3; a++)
                bag.goal_rot[a] = goal.rot[a];
            bag.goal_kind = goal.kind;
            bag.goal_last = goal.pad;
            stobj b{};
            b.type = (mode.flag & 0x10) ? STOBJ_GOAL_BAG_ALT : STOBJ_GOAL_BAG;
            // The 2.8 offset is turned by the goal's rotation, so the bag of a tilted goal sits
            // along the goal's own up axis, not straight above it.
            b.home = vec3_add(v3(goal.pos), from_local_dir(rotation_zyx(goal.rot), vec3{0, 2.8f, 0}));
            for (s32 a = 0; a < 3; a++)
                b.rot[a] = goal.rot[a];
            b.scale = {1, 1, 1};
            b.group = s8(g);
            b.source = &bag;
            stobj_create(&b);
            k++;
        }
    }
}

void goal_tape_init(stobj* obj) {
    goal_tape* tape = tape_of(obj);
    obj->state = 0;
    obj->flags |= STOBJ_FLAG_COLLIDE;
    obj->model = nullptr; // the tape is drawn as strips
    obj->radius = TAPE_RADIUS;
    obj->centre_offset = TAPE_CENTRE;
    if (!tape) return;
    tape->object = obj;
    tape->break_timer = -1;
    // The ground under the tape, in tape space.
    mtx frame = world_frame(obj);
    vec3 centre = from_local(frame, obj->centre_offset);
    stage_probe_result hit{};
    // Used when the probe finds nothing, or finds a surface at or above the rope's centre. A hit
    // at height -0.1 gives -0.098, the 0.002 holding the tape just off the surface.
    tape->ground_height = 0.002f;
    if (stage_coli_probe(&centre, &hit, nullptr)) {
        f32 h = to_local(frame, hit.point).y;
        if (h < obj->centre_offset.y) tape->ground_height = h + 0.002f;
    }
    for (s32 i = 0; i < GOAL_TAPE_POINTS; i++) {
        goal_rope_point& p = tape->points[i];
        p.t = point_t(i);
        p.pos = {1.75f * p.t - TAPE_HALF_WIDTH, obj->centre_offset.y, 0.0f};
        p.normal = {0, 0, 1};
        p.vel = {0, 0, 0};
        p.rest = TAPE_REST;
    }
    link_whole(tape);
    tape->current_height = obj->centre_offset.y;
    tape->target_height = obj->centre_offset.y;
}

// Works in two passes: the first applies links, gravity and turning to the loose points, the
// second damps and moves them, with the pinned ends eased in between. After a cut, state 1 leads
// in a competition game to 3, then 4, then a fresh tape; elsewhere it returns to 0 and the tape
// stays cut.
void goal_tape_main(stobj* obj) {
    goal_tape* tape = tape_of(obj);
    if (!tape) return;
    switch (obj->state) {
    case 4:
    case 5:
        obj->state = 0;
        // The new tape starts 0.25 low and rises to its target at 1/60 per call, which takes about
        // 15 calls.
        tape->current_height = obj->centre_offset.y - 0.25f;
        tape->target_height = obj->centre_offset.y;
        goal_tape_reinit(tape);
        break;
    case 3:
        obj->timer--;
        // Once the decided bit is set the tape is left as it is, and no new one is laid.
        if (obj->timer < 0) obj->state = (info.flags & INFO_DECIDED) ? 0 : 4;
        break;
    case 1:
    case 2:
        if (in_competition_game()) {
            obj->state = 3;
            obj->timer = 90;
        } else {
            obj->state = 0;
        }
        break;
    default:
        break;
    }
    mtx frame = world_frame(obj);
    bool moving = group_moves(obj->group);
    vec3 d = {0, 0, 0};
    if (moving) {
        vec3 now = from_local(group_current(obj->group), obj->position);
        vec3 before = from_local(group_previous(obj->group), obj->position);
        // Previous place minus current place, so d points against the group's motion and cut ends
        // trail behind it.
        d = to_local_dir(frame, vec3_sub(before, now));
    }
    vec3 g = vec3_scale(to_local_dir(frame, global_gravity), 0.004f);

    goal_rope_point* pts = tape->points;
    for (s32 i = 0; i < GOAL_TAPE_POINTS; i++) {
        goal_rope_point& p = pts[i];
        if (p.flags & ROPE_PINNED) continue;
        vec3 s = {0, 0, 0};
        for (s32 side = 0; side < 2; side++) {
            bool linked = side == 0 ? (p.flags & ROPE_LINK_PREV) && i > 0
                                    : (p.flags & ROPE_LINK_NEXT) && i < GOAL_TAPE_POINTS - 1;
            if (!linked) continue;
            const goal_rope_point& n = pts[side == 0 ? i - 1 : i + 1];
            s = vec3_add(s, n.normal);
            // A link's rest length is kept on its lower-numbered point, so both ends work with the
            // same value.
            f32 rest = side == 0 ? n.rest : p.rest;
            vec3 to = vec3_sub(n.pos, p.pos);
            f32 len = length(to);
            vec3 u = len > 0.0f ? vec3_scale(to, 1.0f / len) : vec3{0, 0, 0};
            // A link that is too short is corrected at once: the point moves out to the rest
            // length and loses its speed along the link. A stretched link only adds speed, so a
            // length of 0.25 pulls by 1.05 * 0.025 = 0.02625. Points are updated in place, so each
            // one sees the new state of the point before it.
            if (len <= rest) {
                p.pos = vec3_sub(n.pos, vec3_scale(u, rest));
                p.vel = vec3_sub(p.vel, vec3_scale(u, vec3_dot(p.vel, u)));
            } else {
                p.vel = vec3_add(p.vel, vec3_scale(u, 1.05f * (len - rest)));
            }
        }
        p.vel = vec3_add(p.vel, g);
        // The cast goes through s32 so that a large angle wraps; converting an out-of-range float
        // straight to s16 is undefined.
        mtx_a_from_rot_y(s16(s32(49152.0f * (p.vel.x + p.vel.z))));
        mtx_a_rotate_x(s16(s32(98304.0f * p.vel.y)));
        vec3 turned;
        mtx_a_tf_vec(&p.normal, &turned);
        // s holds the sum of the linked neighbours' normals, and drawing the normal a little
        // toward it smooths the bend along the rope.
        p.normal = unit(vec3_add(turned, vec3_scale(vec3_sub(s, turned), 0.075f)));
    }

    f32 step = 0.016666668f;
    // fmin and fmax stop the last step exactly on the target, so the height cannot swing back and
    // forth around it.
    if (tape->current_height < tape->target_height)
        tape->current_height = std::fmin(tape->current_height + step, tape->target_height);
    else if (tape->current_height > tape->target_height)
        tape->current_height = std::fmax(tape->current_height - step, tape->target_height);
    pts[0].pos.y = tape->current_height;
    pts[GOAL_TAPE_POINTS - 1].pos.y = tape->current_height;

    for (s32 i = 0; i < GOAL_TAPE_POINTS; i++) {
        goal_rope_point& p = pts[i];
        if (p.flags & ROPE_PINNED) continue;
        // A point is loose once at least one of its links is cut. With d at zero the first branch
        // would equal the plain 0.85 damping, so the two differ only by the drag from the group's
        // motion.
        bool loose =
            (p.flags & (ROPE_LINK_PREV | ROPE_LINK_NEXT)) != (ROPE_LINK_PREV | ROPE_LINK_NEXT);
        if (moving && loose)
            p.vel = vec3_add(p.vel, vec3_scale(vec3_sub(d, p.vel), 0.14999998f));
        else
            p.vel = vec3_scale(p.vel, 0.85f);
        p.pos = vec3_add(p.pos, p.vel);
        // A point on the ground stops falling, and its normal tips a tenth of the way toward
        // straight up on each call, so a fallen tape gradually turns flat.
        if (p.pos.y < tape->ground_height) {
            p.pos.y = tape->ground_height;
            p.vel.y = 0.0f;
            p.normal.x *= 0.9f;
            p.normal.z *= 0.9f;
            p.normal.y += (1.0f - p.normal.y) * 0.1f;
            p.normal = unit(p.normal);
        }
    }
}

// Each loose point inside the ball is moved out to its surface, and the same shift is added to the
// point's velocity. The ball gets 5 percent of it back the other way: with radius 0.5 and a point
// 0.3 from the centre, the shift is 0.2 and the push 0.01.
void goal_tape_collide(stobj* obj, ball_contact* rec) {
    goal_tape* tape = tape_of(obj);
    if (!tape) return;
    mtx frame = object_frame(obj); // the record is already in the group frame
    vec3 b = to_local(frame, rec->pos);
    f32 r = rec->radius;
    vec3 push = {0, 0, 0};
    bool touched = false;
    for (goal_rope_point& p : tape->points) {
        if (p.flags & ROPE_PINNED) continue;
        vec3 e = vec3_sub(p.pos, b);
        // A cheap box test that rejects most points before the squared distance is needed.
        if (std::fabs(e.x) > r || std::fabs(e.y) > r || std::fabs(e.z) > r) continue;
        if (len2(e) > r * r) continue;
        // A point exactly at the ball's centre has no direction to leave by, so it goes up.
        e = len2(e) > 0.0f ? vec3_scale(unit(e), r) : vec3{0, r, 0};
        vec3 moved = vec3_add(b, e);
        vec3 disp = vec3_sub(moved, p.pos);
        p.pos = moved;
        p.vel = vec3_add(p.vel, disp);
        push = vec3_add(push, vec3_scale(unit(e), -0.05f * length(disp)));
        // The direction is flipped to the side the normal already faces, so easing toward it never
        // turns the tape's front to the back.
        vec3 toward = vec3_dot(e, p.normal) < 0.0f ? vec3_scale(e, -1.0f) : e;
        p.normal = unit(vec3_add(p.normal, vec3_scale(vec3_sub(toward, p.normal), 0.125f)));
        touched = true;
    }
    if (touched) rec->vel = vec3_add(rec->vel, from_local_dir(frame, push));
}

void goal_tape_break(s32 goal_index, ball_contact* contact) {
    // Runs before the tape's own checks, so the bag is told even when the tape is already cut or
    // has no object.
    goal_bag_open(goal_index, contact);
    if (goal_index < 0 || goal_index >= GOAL_TAPE_MAX || !contact) return;
    goal_tape* tape = &goal_tapes[goal_index];
    stobj* obj = tape->object;
    if (!obj || tape->broken) return;
    // Keeps the clock value of the cut, which goal_tape_restore compares with its argument.
    if (tape->break_timer == -1) tape->break_timer = info.timer;
    mtx frame = object_frame(obj);
    vec3 b = to_local(frame, contact->pos);
    vec3 v = to_local_dir(frame, contact->vel);
    // The link whose start point is nearest the ball (the first of equals).
    s32 cut = -1;
    f32 best = 0.0f;
    for (s32 i = 0; i < GOAL_TAPE_POINTS - 1; i++) {
        if (!(tape->points[i].flags & ROPE_LINK_NEXT)) continue;
        f32 d2 = len2(vec3_sub(tape->points[i].pos, b));
        if (d2 > 17.5f * 17.5f || (cut >= 0 && d2 >= best)) continue;
        best = d2;
        cut = i;
    }
    // Both points must drop the link, since goal_tape_main reads each side separately. The two new
    // ends take on the ball's velocity. With no link in reach nothing is cut, but the tape still
    // counts as broken.
    if (cut >= 0) {
        tape->points[cut].flags &= ~ROPE_LINK_NEXT;
        tape->points[cut + 1].flags &= ~ROPE_LINK_PREV;
        tape->points[cut].vel = vec3_add(tape->points[cut].vel, v);
        tape->points[cut + 1].vel = vec3_add(tape->points[cut + 1].vel, v);
    }
    obj->state = 1;
    tape->broken = 1;
}

// The timer holds time left, so a cut at or after moment t has a value of t or less. With t =
// 1200, a tape cut at 1000 is made whole and one cut at 1500 stays cut.
void goal_tape_restore(s32 t) {
    goal_bag_restore(t);
    for (goal_tape& tape : goal_tapes) {
        if (!tape.object || !tape.broken || tape.break_timer > t) continue;
        tape.broken = 0;
        tape.break_timer = -1;
        tape.current_height = tape.object->centre_offset.y;
        tape.target_height = tape.current_height;
        // Velocities are kept in full here, unlike the 0.05 used when a new tape is laid.
        relay(&tape, tape.object->centre_offset.y, 1.0f);
    }
}

s32 goal_clock_from_replay(s32 ticks) {
    if (tick_rate == 50) return s32(std::floor(f64(ticks) * 100.0 / 50.0 + 0.5));
    // Whole ticks leave a fraction of 0, 1/3 or 2/3, so adding 0.3 never reaches the next
    // hundredth: 100 ticks give 166.97 and then 166. It only covers rounding error, while the
    // branch above rounds to nearest.
    return s32(f64(ticks) * 100.0 / 60.0 + 0.3);
}

s32 goal_clock_hundredths() {
    s32 h;
    s32 replay = goal_tape_replay_clock_hook ? goal_tape_replay_clock_hook() : -1;
    if (replay >= 0)
        h = goal_clock_from_replay(replay);
    else
        h = s32(f64(info.timer) * 100.0 / f64(tick_rate > 0 ? tick_rate : 60));
    return h < 0 ? 0 : h;
}

// The lowest digit comes first: 5999 gives 9, 9, 9, 5, 0. Digits beyond the fifth are dropped.
void goal_clock_digits(s32 h, s32 digits[5]) {
    if (h < 0) h = 0;
    for (s32 i = 0; i < 5; i++) {
        digits[i] = h % 10;
        h /= 10;
    }
}

// Splits the rope into runs of linked points. Out needs room for 16 vertices, two per point, and
// runs counts points, not vertices. A whole tape gives one run of 8; a cut between points 3 and 4
// gives two runs of 4.
s32 goal_tape_strip_build(const goal_tape* tape, goal_tape_vertex* out, s32 runs[4],
                          s32* run_count) {
    s32 n = 0, count = 0;
    s32 i = 0;
    while (i < GOAL_TAPE_POINTS) {
        s32 j = i;
        while (j + 1 < GOAL_TAPE_POINTS && (tape->points[j].flags & ROPE_LINK_NEXT))
            j++;
        s32 len = j - i + 1;
        // A single point cannot form a strip and is left out. Eight points hold at most four runs
        // of two or more, so the limit drops nothing.
        if (len >= 2 && count < 4) {
            runs[count++] = len;
            for (s32 k = i; k <= j; k++) {
                const goal_rope_point& p = tape->points[k];
                // Each point becomes an upper and a lower vertex 0.25 apart, with t running along
                // the tape and 1 or 0 across it.
                out[n++] = {vec3_add(p.pos, vec3{0, 0.125f, 0}), p.normal, p.t, 1.0f};
                out[n++] = {vec3_sub(p.pos, vec3{0, 0.125f, 0}), p.normal, p.t, 0.0f};
            }
        }
        i = j + 1;
    }
    *run_count = count;
    return n;
}
