// The geometric judgements of INFO: goal and wormhole crossings (a segment
// through a square standing in the goal's frame) and the fall-out tests.
#include "core/math/math_mtx.h"
#include "core/pad/pad.h"
#include "stage/coli_geom.h"
#include "stage/info.h"
#include "stage/info_internal.h"
#include "stage/stage_coli.h"
#include "stage/stcoli.h"
#include "world/ball_record.h"

#include <cmath>

namespace {

// The square of a goal or wormhole: centred `lift` above its origin in its
// own frame, turned with it.
coli_rect square_of(const f32 pos[3], const s16 rot[3], f32 lift, f32 size) {
    // Replaces matrix A, so a caller can't keep its own transform there. The centre turns with the
    // goal: an unturned goal at height 2 with a lift of 1.5 has it at 3.5, while a tilted one has
    // it off to the side.
    mtx_a_from_translate(pos[0], pos[1], pos[2]);
    mtx_a_rotate_z(rot[2]);
    mtx_a_rotate_y(rot[1]);
    mtx_a_rotate_x(rot[0]);
    vec3 c;
    mtx_a_tf_point_xyz(&c, 0.0f, lift, 0.0f);
    coli_rect r{};
    r.centre[0] = c.x;
    r.centre[1] = c.y;
    r.centre[2] = c.z;
    r.rot[0] = rot[0];
    r.rot[1] = rot[1];
    r.rot[2] = rot[2];
    r.width = size;
    r.height = size;
    return r;
}

// Walks every entry of one list kind over the collision groups in order with
// its running index; fn returns true to stop.
template <class T, class L, class F> bool each_entry(L list_of, F fn) {
    if (!stage_def || !stage_def->groups) return false;
    // The index runs on across groups: with 2, 0 and 3 entries, the first entry of the third group
    // is number 2. It is the same numbering info_set_goal_hit takes apart again.
    s32 running = 0;
    for (u32 g = 0; g < stage_def->group_count; ++g) {
        const stage_list<T>& list = list_of(stage_def->groups[g]);
        if (list.count == 0 || !list.items) continue;
        for (u32 i = 0; i < list.count; ++i, ++running)
            if (fn(s32(g), running, list.items[i])) return true;
    }
    return false;
}

bool crossing_test(ball* b, f32 lift, f32 size, s32* running_out, s32* group_out, u8* kind_out,
                   bool goals) {
    ball_contact rec;
    info_contact_of(b, &rec);
    auto test = [&](s32 g, s32 running, const f32 pos[3], const s16 rot[3]) {
        // One record is carried through the groups and converted only when the group changes, so
        // entries of the same group share the conversion.
        if (rec.frame_group != g) stage_coli_change_frame(&rec, g);
        coli_rect r = square_of(pos, rot, lift, size);
        // Tests the path from the previous to the current position, so a fast ball can't skip over
        // the square between ticks. The first hit in list order wins, and the outputs are written
        // only on a hit.
        if (!stage_coli_ray_rect(&rec.prev_pos, &rec.pos, &r)) return false;
        *running_out = running;
        // Wormholes pass null for the group and the kind. The goal walk writes the kind without a
        // test, so it needs a real pointer.
        if (group_out) *group_out = g;
        return true;
    };
    if (goals)
        return each_entry<stage_goal>(
            [](const coli_header& h) -> const stage_list<stage_goal>& { return h.goals; },
            [&](s32 g, s32 running, const stage_goal& goal) {
                if (!test(g, running, goal.pos, goal.rot)) return false;
                *kind_out = goal.kind;
                return true;
            });
    return each_entry<stage_wormhole>(
        [](const coli_header& h) -> const stage_list<stage_wormhole>& { return h.wormholes; },
        [&](s32 g, s32 running, const stage_wormhole& w) {
            return test(g, running, w.pos, w.rot);
        });
}

// The first goal of kind k (the goal count when there is none).
s32 first_goal_of_kind(u8 k) {
    // The result counts goals of other kinds too: for kinds 0, 1, 1 a search for 1 gives 1, and a
    // search for 2 gives 3, one past the last goal.
    s32 found = info_goal_total();
    each_entry<stage_goal>(
        [](const coli_header& h) -> const stage_list<stage_goal>& { return h.goals; },
        [&](s32, s32 running, const stage_goal& goal) {
            if (goal.kind != k) return false;
            found = running;
            return true;
        });
    return found;
}

} // namespace

void info_contact_of(ball* b, ball_contact* rec) {
    ball_contact_init(b, rec);
}

bool info_goal_test(ball* b, s32* goal_index, s32* group, u8* kind) {
    return crossing_test(b, 1.5f, 3.0f, goal_index, group, kind, true);
}

bool info_wormhole_test(ball* b, s32* wormhole_index) {
    return crossing_test(b, 2.0f, 4.0f, wormhole_index, nullptr, nullptr, false);
}

s32 info_goal_total() {
    s32 n = 0;
    each_entry<stage_goal>(
        [](const coli_header& h) -> const stage_list<stage_goal>& { return h.goals; },
        [&](s32, s32, const stage_goal&) {
            ++n;
            return false;
        });
    return n;
}

s32 info_goal_count_kind(ball*, u8* kind) {
    // The later tests win, so 0x4 beats 0x2 and 0x2 beats 0x8. With none held the kind is 0.
    u8 k = 0;
    u16 held = pad_merged.current;
    if (held & 0x8) k = 2;
    if (held & 0x2) k = 1;
    if (held & 0x4) k = 0;
    *kind = k;
    return first_goal_of_kind(k);
}

void info_set_goal_hit(ball* b, s32 goal_index, s32 group, s32 kind) {
    info.goal_index = s16(goal_index);
    info.goal_group = s16(group);
    info.goal_kind = u8(kind);
    info.goal_velocity[0] = b->velocity.x;
    info.goal_velocity[1] = b->velocity.y;
    info.goal_velocity[2] = b->velocity.z;
    info.time_at_goal = info.timer;
    // Group 0 needs no correction, so the ball's plain velocity stands.
    if (group <= 0 || !stage_def || u32(group) >= stage_def->group_count) return;
    // A goal on a moving group: the velocity is kept relative to the goal.
    const coli_header& h = stage_def->groups[group];
    // Turns the running index into one inside the group: with 2 goals in group 0, goal 3 of group
    // 1 is local entry 3 - 2 = 1.
    s32 first = 0;
    for (s32 g = 0; g < group; ++g)
        first += s32(stage_def->groups[g].goals.count);
    s32 local = goal_index - first;
    if (local < 0 || u32(local) >= h.goals.count) return;
    const stage_goal& goal = h.goals.items[local];
    const coli_group_state& st = coli_group_states[group];
    // The goal's origin is placed by last tick's matrix and by this one's. Adding before minus now
    // takes the goal's own motion away: a ball at 0.5 along x through a goal that moved from 5.0
    // to 5.2 keeps 0.3.
    vec3 p{goal.pos[0], goal.pos[1], goal.pos[2]}, before, now;
    mtx_a_from_mtx(&st.previous);
    mtx_a_tf_point(&p, &before);
    mtx_a_from_mtx(&st.current);
    mtx_a_tf_point(&p, &now);
    info.goal_velocity[0] += before.x - now.x;
    info.goal_velocity[1] += before.y - now.y;
    info.goal_velocity[2] += before.z - now.z;
}

bool ball_fallout_test(ball* b) {
    if (!stage_def) return false;
    // A ball exactly at the height is still in. The height is optional, and without it only the
    // boxes decide.
    if (stage_def->fallout_height && b->position.y < *stage_def->fallout_height) return true;
    if (!stage_def->groups) return false;
    for (u32 g = 0; g < stage_def->group_count; ++g) {
        const coli_header& h = stage_def->groups[g];
        if (h.fallout_boxes.count == 0 || !h.fallout_boxes.items) continue;
        // Starts again from the stage position for each group, so one group's transform never
        // builds on another's. Group 0 is the stage frame and needs none.
        vec3 p = b->position;
        if (g > 0) {
            mtx_a_from_mtx(&coli_group_states[g].current);
            vec3 q = p;
            mtx_a_rigid_inv_tf_point(&q, &p);
        }
        for (u32 i = 0; i < h.fallout_boxes.count; ++i) {
            const stage_fallout_box& box = h.fallout_boxes.items[i];
            // Matrix A may be reused here because p is already in the group's frame. The inverse
            // transform then brings p into the box's own frame, where the test is a plain
            // comparison per axis.
            mtx_a_from_translate(box.centre[0], box.centre[1], box.centre[2]);
            mtx_a_rotate_z(box.rot[2]);
            mtx_a_rotate_y(box.rot[1]);
            mtx_a_rotate_x(box.rot[0]);
            // A point on the surface is inside: a size of 4 holds -2 to 2 on that axis, and a
            // negative size works like its positive value.
            vec3 l;
            mtx_a_rigid_inv_tf_point(&p, &l);
            // Inside the unit box scaled by size: |c / size| <= 0.5, kept
            // free of a division so a flat box holds only its own plane.
            if (std::fabs(l.x) <= 0.5f * std::fabs(box.size[0]) &&
                std::fabs(l.y) <= 0.5f * std::fabs(box.size[1]) &&
                std::fabs(l.z) <= 0.5f * std::fabs(box.size[2]))
                return true;
        }
    }
    return false;
}
