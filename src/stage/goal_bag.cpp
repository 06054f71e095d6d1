// Goal bags: a ball hanging from a pivot above each goal. It swings with the
// tilted gravity, never through the goal's top bar, and splits open with a
// burst of confetti when a ball reaches the goal.
#include "effect/effect.h"
#include "core/math/math_angle.h"
#include "core/math/math_mtx.h"
#include "core/mode/mode.h"
#include "core/os/game_rand.h"
#include "render/model_disp.h"
#include "render/qeload_format.h"
#include "stage/goal_tape.h"
#include "stage/info.h"
#include "stage/stage_draw_util.h"
#include "stage/stcoli.h"
#include "stage/stobj_frames.h"
#include "stage/stobj_types.h"
#include "stage/world.h"
#include "world/ball_record.h"
#include "world/look_target.h"

#include <algorithm>
#include <cmath>

using namespace stobj_frames;

// Moves each goal's bag as a pendulum of fixed length and runs its opening and closing.
// goal_bag_init hangs it, goal_bag_main advances the flaps and the swing every tick, and
// goal_bag_collide bounces a ball off it and feeds the hit back into the swing. goal_bag_open
// starts the split and goal_bag_restore undoes it. The object's offset is the unit direction from
// pivot to bag and offset_speed its change per tick, both in the group's frame, while bag->state
// tells whether the bag counts as open.
s32 (*goal_bag_effect_hook)(const effect_entry* desc);

namespace {

constexpr u32 INFO_DECIDED = 0x20;
constexpr f32 BAR_HEIGHT = 3.55f;
// Without the closed bag's model: a bag of this size hanging below its pivot.
constexpr f32 BAG_RADIUS = 0.5f;

goal_bag* bag_of(const stobj* obj) {
    return static_cast<goal_bag*>(const_cast<void*>(obj->source));
}

f32 model_radius(const gcmf_model* m) {
    return m ? m->radius : BAG_RADIUS;
}
vec3 model_centre(const gcmf_model* m) {
    return m ? v3(m->centre) : vec3{0, -BAG_RADIUS, 0};
}

f32 random01() {
    return f32(game_rand()) / f32(GAME_RAND_MAX);
}

bool in_competition_game() {
    return mode.game_kind == GAME_KIND_COMPETITION && main_mode == MD_GAME;
}

// A marked piece carries the current player (its owner and view bit), as
// the ball's own effects do.
void effect(s16 kind, const vec3& pos, const s16 rot[3], const vec3& vel, bool marked) {
    if (!goal_bag_effect_hook) return;
    effect_entry e = {};
    e.kind = kind;
    e.pos = pos;
    e.vel = vel;
    for (s32 i = 0; i < 3; i++)
        e.rot[i] = rot[i];
    // With no current ball the piece goes out unmarked, with player and view_mask left at zero.
    if (marked && nowball) {
        e.player = nowball->player;
        e.view_mask = u16(1u << (nowball->player & 7));
    }
    goal_bag_effect_hook(&e);
}

// A point riding the bag's group: where it was a tick ago, in world space.
vec3 group_motion_world(s32 g, const vec3& local) {
    // The same local point through the current and previous matrices, so the difference is how far
    // the group carried it this tick.
    return vec3_sub(from_local(group_current(g), local), from_local(group_previous(g), local));
}

// The object's rotation from its hanging direction.
void rotation_follow(stobj* obj) {
    // Takes out the yaw first, so the other two angles are measured in the yawed frame. A bag
    // hanging straight down gives half a turn from ang_atan2, and subtracting 0x8000 makes that
    // zero tilt.
    mtx_a_from_rot_y(s16(-obj->rot[1]));
    vec3 d;
    mtx_a_tf_vec(&obj->offset, &d);
    obj->rot[0] = s16(ang_atan2(d.z, d.y) - 0x8000);
    obj->rot[2] = ang_atan2(d.x, std::sqrt(d.y * d.y + d.z * d.z));
}

void confetti_burst(stobj* obj, const goal_bag* bag, const ball_contact* rec) {
    s32 count = 160;
    if (in_competition_game()) {
        if (mode.player_count == 4) count = 70;
        if (mode.player_count == 3) count = 100;
        if (mode.player_count == 2) count = 130;
    }
    const mtx& gm = group_current(obj->group);
    vec3 centre = from_local(gm, obj->centre);
    gcmf_model* piece = stage_common_model(82);
    // Pieces start at one to two times this distance from the centre. With a bag radius of 0.5 and
    // a piece radius of 0.1 that is 0.2 to 0.4, inside the bag. The model's radius is used because
    // goal_bag_open has already halved the object's.
    f32 spread = 0.5f * (model_radius(obj->model) - model_radius(piece));
    vec3 vel = from_local_dir(gm, rec ? rec->vel : vec3{0, 0, 0});
    vel = vec3_add(vel, group_motion_world(obj->group, obj->centre));
    (void)bag;
    for (s32 i = 0; i < count; i++) {
        mtx_a_from_translate_v(&centre);
        mtx_a_rotate_y(s16(game_rand() & 0xFFFF));
        mtx_a_rotate_x(s16(game_rand() & 0xFFFF));
        vec3 pos;
        mtx_a_tf_point_xyz(&pos, 0, 0, spread * (1.0f + random01()));
        s16 rot[3] = {s16(game_rand() & 0x7FFF), s16(game_rand() & 0x7FFF),
                      s16(game_rand() & 0x7FFF)};
        // Every other piece carries the current player.
        effect(EFFECT_CONFETTI, pos, rot, vel, (i & 1) != 0);
    }
}

} // namespace

void goal_bag_open(s32 goal_index, ball_contact* rec) {
    if (goal_index < 0 || goal_index >= GOAL_TAPE_MAX) return;
    goal_bag* bag = &goal_bags[goal_index];
    stobj* obj = bag->object;
    // A bag that is already open is left alone, so a second call adds no confetti or sound.
    if (!obj || bag->state != 0) return;
    bag->state = 1;
    obj->state = 2;
    // The open bag collides as a sphere of half the size, its centre half as far from the pivot;
    // goal_bag_restore puts the full values back.
    obj->radius = 0.5f * model_radius(obj->model);
    obj->centre_offset = vec3_scale(model_centre(obj->model), 0.5f);
    if (rec) obj->offset_speed = vec3_add(obj->offset_speed, vec3_scale(rec->vel, 0.5f));
    stobj_sound(22);
    stobj_sound(295);
    // Keeps the time of the first opening, which goal_bag_restore compares with t.
    if (bag->open_timer == -1) bag->open_timer = info.timer;
    confetti_burst(obj, bag, rec);
}

void goal_bag_restore(s32 t) {
    for (goal_bag& bag : goal_bags) {
        // A bag whose recorded time is above t stays open; one at or below it is closed at once,
        // without the closing motion.
        if (!bag.object || bag.state == 0 || bag.open_timer > t) continue;
        bag.state = 0;
        bag.opening = 0.0f;
        bag.opening_speed = 0.0f;
        bag.open_timer = -1;
        bag.object->radius = model_radius(bag.object->model);
        bag.object->centre_offset = model_centre(bag.object->model);
        bag.object->state = 1;
    }
}

void goal_bag_init(stobj* obj) {
    gcmf_model* m = stage_common_model(74);
    obj->state = 1;
    obj->flags |= STOBJ_FLAG_COLLIDE | STOBJ_FLAG_ROT_YXZ;
    obj->model = m;
    obj->radius = model_radius(m);
    obj->centre_offset = model_centre(m);
    obj->position = obj->home;
    // Starts almost upright but leaning a little. The swing drops the part of gravity along this
    // direction, so an exactly upright bag would have nothing to tip it over.
    obj->offset = unit(vec3{0, 1.0f, 0.1f});
    obj->offset_speed = {0, 0, 0};
    if (goal_bag* bag = bag_of(obj)) {
        bag->object = obj;
        bag->open_timer = -1;
        bag->opening = 0.0f;
        bag->opening_speed = 0.0f;
    }
}

void goal_bag_main(stobj* obj) {
    goal_bag* bag = bag_of(obj);
    if (!bag) return;
    f32& open = bag->opening;
    f32& speed = bag->opening_speed;
    auto clamp_open = [&](bool at_zero_closes) {
        if (open < 0.0f) {
            open = 0.0f;
            if (at_zero_closes) return true;
            // The flaps rebound from either stop with half their speed.
            if (speed < 0.0f) speed *= -0.5f;
        } else if (open > 1.0f) {
            open = 1.0f;
            if (speed > 0.0f) speed *= -0.5f;
        }
        return false;
    };
    switch (obj->state) {
    case 2:
    case 3:
        obj->state = 4;
        // In a competition game the bag starts closing after 120 ticks, unless INFO_DECIDED is set
        // by then. Elsewhere -1 fails the test for a running timer and the bag stays open.
        obj->timer = in_competition_game() ? 120 : -1;
        speed = 0.05f + 0.1f * random01();
        break;
    case 4:
        if (obj->timer > 0) {
            obj->timer--;
            if (obj->timer == 0 && !(info.flags & INFO_DECIDED)) obj->state = 5;
        }
        speed = (speed + 0.005f) * 0.99f;
        open += speed;
        clamp_open(false);
        break;
    case 5:
    case 6:
        obj->state = 7;
        obj->timer = 60;
        speed = 0.05f + 0.1f * random01();
        break;
    case 7:
        obj->timer--;
        speed = (speed - 0.005f) * 0.99f;
        open += speed;
        if (open < 0.0f) {
            open = 0.0f;
            // Counts as closed from the first touch, so goal_bag_open can split it again while the
            // flaps still bounce. They come to rest at the first touch after the 60 ticks have run
            // out.
            bag->state = 0;
            bag->open_timer = -1;
            if (obj->timer < 0) {
                obj->state = 1;
                speed = 0.0f;
            } else if (speed < 0.0f) {
                speed *= -0.5f;
            }
        } else {
            clamp_open(false);
        }
        break;
    default:
        break;
    }

    // The swing.
    vec3& dir = obj->offset;
    vec3& swing = obj->offset_speed;
    bool moving = group_moves(obj->group);
    vec3 g = moving ? to_local_dir(group_current(obj->group), global_gravity) : global_gravity;
    swing = vec3_add(swing, vec3_scale(g, 0.008f));
    if (moving) {
        vec3 motion =
            to_local_dir(group_current(obj->group), group_motion_world(obj->group, obj->centre));
        // Draws the swing 2% of the way towards the group's own motion, so a moving group drags
        // the bag along. With no motion this equals the 0.98 damping below.
        swing = vec3_add(swing, vec3_scale(vec3_sub(motion, swing), 0.019999981f));
    } else {
        swing = vec3_scale(swing, 0.98f);
    }
    // The goal's top bar: the line through (0, 3.55, 0) of the goal's frame
    // along its x axis.
    mtx goal;
    frame_zyx(goal, bag->goal_pos, bag->goal_rot);
    vec3 bar_point = from_local(goal, vec3{0, BAR_HEIGHT, 0});
    vec3 bar_axis = from_local_dir(goal, vec3{1, 0, 0});
    f32 r = obj->radius;
    vec3 end = vec3_add(obj->position, vec3_scale(dir, r));
    vec3 rel = vec3_sub(end, bar_point);
    // Without the part along the bar this is the shortest way from the bar to the bag, so dist is
    // the distance to the line.
    vec3 off = vec3_sub(rel, vec3_scale(bar_axis, vec3_dot(rel, bar_axis)));
    f32 dist = length(off);
    // Closer than r means overlap: with r 0.5 and dist 0.3 the bag is pushed out by 0.2. A dist of
    // zero has no direction to push in and would divide by zero.
    if (dist < r && dist > 0.0f) {
        vec3 n = vec3_scale(off, 1.0f / dist);
        end = vec3_add(end, vec3_scale(n, r - dist));
        // Pushing the end out changes its distance from the pivot, so just the new direction is
        // kept.
        dir = unit(vec3_sub(end, obj->position));
        f32 into = vec3_dot(swing, n);
        // Taking away 1.5 times the inward speed leaves a rebound at half of it: -0.2 becomes 0.1.
        if (into < 0.0f) swing = vec3_sub(swing, vec3_scale(n, 1.5f * into));
    }
    // Keeps the part of the swing across the direction; with the normalising below, the bag stays
    // at a fixed distance from its pivot.
    swing = vec3_sub(swing, vec3_scale(dir, vec3_dot(swing, dir)));
    dir = unit(vec3_add(dir, swing));
    rotation_follow(obj);

    // Mirrors the pivot through the bag's centre, giving a point on the far side of the bag.
    vec3 look = vec3_sub(vec3_scale(obj->centre, 2.0f), obj->position);
    look = from_local(group_current(obj->group), look);
    ape_look_target_offer(5, &look, 1.0f);
}

void goal_bag_collide(stobj* obj, ball_contact* rec) {
    goal_bag* bag = bag_of(obj);
    vec3 n = unit(vec3_sub(rec->pos, obj->centre));
    // Coinciding centres give no direction, so the ball is pushed out upwards.
    if (len2(n) == 0.0f) n = {0, 1, 0};
    vec3 u = vec3_sub(obj->centre, obj->prev_centre);
    vec3& v = rec->vel;
    // Positive when the ball moves into the bag. An approach of 0.2 gives 0.3, so the ball leaves
    // at 0.1.
    f32 j = -1.5f * vec3_dot(n, v);
    if (j > 0.0f) v = vec3_add(v, vec3_scale(n, j));
    vec3 placed = vec3_add(obj->centre, vec3_scale(n, obj->radius + rec->radius));
    // Shifted by the same amount as pos, so the step between the two stays as it was.
    rec->prev_pos = vec3_add(rec->prev_pos, vec3_sub(placed, rec->pos));
    rec->pos = placed;
    vec3& dir = obj->offset;
    vec3& swing = obj->offset_speed;
    vec3 t = unit(vec3_sub(n, vec3_scale(dir, vec3_dot(n, dir))));
    // v is a reference and already holds the ball's velocity after the bounce, so this is the
    // bag's motion relative to that.
    vec3 w = vec3_sub(vec3_add(u, swing), v);
    f32 tw = vec3_dot(t, w);
    // If the bag moves towards the ball along t, that part is reversed, which comes to swing minus
    // 2 * tw * t.
    if (tw > 0.0f) {
        vec3 w2 = vec3_sub(w, vec3_scale(t, 2.0f * tw));
        swing = vec3_sub(vec3_add(v, w2), u);
    }
    swing = vec3_sub(swing, vec3_scale(dir, vec3_dot(swing, dir)));
    if (bag && bag->state != 0) {
        // A ball moving away from the pivot along the bag's direction slows the opening or pushes
        // the flaps shut.
        f32 k = -2.0f * vec3_dot(dir, v);
        if (k < 0.0f) bag->opening_speed += k;
    }
    if (j > 0.1f) {
        vec3 vel = vec3_scale(vec3_add(u, swing), 0.25f);
        // Harder hits throw more pieces: j of 0.3 gives 20 stars and 15 sparks, and from 0.5 on
        // the caps of 24 and 18 apply.
        s32 counts[2] = {std::min(24, s32(std::floor(16.0f + 16.0f * j))),
                         std::min(18, s32(std::floor(12.0f + 12.0f * j)))};
        const s16 kinds[2] = {EFFECT_STAR, EFFECT_SPARK};
        const mtx& gm = group_current(obj->group);
        vec3 centre = from_local(gm, obj->centre);
        for (s32 k = 0; k < 2; k++) {
            // Spaces the pieces evenly over a full turn of 65536, starting from a random angle.
            s32 step = 65536 / counts[k];
            s32 angle = game_rand() & 0xFFFF;
            for (s32 i = 0; i < counts[k]; i++, angle += step) {
                mtx_a_from_rot_y(s16(angle));
                vec3 out;
                mtx_a_tf_vec_xyz(&out, 0, 0, 1.0f);
                vec3 pv = vec3_add(from_local_dir(gm, vel), vec3_scale(out, 0.02f * random01()));
                s16 rot[3] = {0, s16(angle), 0};
                effect(kinds[k], centre, rot, pv, true);
            }
        }
    }
}
