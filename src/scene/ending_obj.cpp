/*
 * Runs a fixed pool of records in ending_state.work->objects as small state machines. The spawn
 * functions claim free records and set a kind; ending_obj_update then parts overlapping objects,
 * runs the handler for each live record's kind, and applies motion, keep-away and floor rules as
 * the record's flags ask. Kinds 4, 6 and 8 are one-tick start states that become 5, 7 and 9, while
 * kind 2 turns into 3 once its countdown runs out. ending_obj_draw works from the resulting
 * position, angle, scale and alpha. Without a work area the spawn, update and draw calls do
 * nothing.
 */
#include "scene/ending_obj.h"

#include "background/background.h"
#include "ball/camera.h"
#include "core/math/math_angle.h"
#include "core/math/math_proj.h"
#include "core/math/math_vec.h"
#include "core/os/frame_clock.h"
#include "stage/stcoli.h"
#include "stage/stcoli_format.h"
#include "effect/effect.h"
#include "core/math/math_mtx.h"
#include "core/mode/mode.h"
#include "core/os/game_rand.h"
#include "render/common_sets.h"
#include "render/model_disp.h"
#include "render/qeload.h"
#include "render/qeload_format.h"
#include "scene/ending_actor.h"
#include "scene/ending_state.h"
#include "stage/stage_draw_util.h"
#include "world/view_frustum.h"

#include <cmath>

namespace {

// Where the capsule settles on the character's drop point.
const vec3 CAPSULE_GOAL = {0.1502f, 20.07f, -60.0f};
constexpr s32 COMMON_MODEL_CAPSULE = 77;
// Height of the plane that land() rests objects on; their lowest point, not their centre, is meant
// to meet it.
constexpr f32 FLOOR_Y = -0.4f;
// Hoppers come down onto the camera with this many ticks of push.
constexpr s32 HOP_PUSH_TICKS = 15;

// What the update pass reads of the current player's camera.
struct view_facts {
    const camera* cam;
    vec3 forward; // the view's (0, 0, -1) in the world
};

// The mask keeps the result in 0 to 0x7fff, so the angle is never negative.
s16 rnd_angle() {
    return s16(game_rand() & 0x7fff);
}

// Stage pieces can have uneven scales, so drawing takes the largest axis to keep the bounding
// sphere big enough.
f32 largest(const vec3& v) {
    return std::fmax(v.x, std::fmax(v.y, v.z));
}

// Reads only scale.x, so it is exact for evenly scaled objects. An object with no model gets 0,
// which makes ending_obj_separate pass it over.
f32 radius_of(const ending_object& o) {
    const gcmf_model* m = o.model;
    return m ? m->radius * o.scale.x : 0.0f;
}

// The first n free records, as kind with the countdown and flags.
void spawn(s32 n, s16 kind, s16 countdown, u32 flags) {
    // Counts down over taken records too, so the model depends on the slot's place and not on how
    // many were spawned: with 512 records the first slot gets model 6, the next model 5.
    s32 scan = ENDING_OBJECTS;
    for (ending_object& o : ending_state.work->objects) {
        if (n <= 0) break;
        const s32 counter = scan--;
        if (o.active) continue;
        o = {};
        o.active = 1;
        o.kind = kind;
        o.countdown = countdown;
        o.flags = flags;
        o.scale = {1.0f, 1.0f, 1.0f};
        o.model = ending_bg_model(counter & 1 ? 5 : 6);
        --n;
    }
}

// Starts the capsule at the camera rig's target, so that kind9_tick can carry the target along
// without a jump. The countdown set at the spawn is left as it is.
void kind8_start(ending_object& o) {
    o.kind = 9;
    o.flags = ENDING_OBJ_STILL | ENDING_OBJ_NO_DAMP;
    o.alpha = 0.0f;
    o.scale = {0.4f, 0.4f, 0.4f};
    for (s16& a : o.angle) a = rnd_angle();
    o.spin[0] = s16(256.0f * (ending_rand() - 0.5f));
    o.spin[1] = s16(16.0f * (ending_rand() - 0.5f));
    o.spin[2] = s16(4096.0f * (ending_rand() - 0.5f));
    o.position = ending_state.work->rig.target;
}

// The capsule floats where the camera looks, then comes down onto the drop
// point as its countdown ends. Its flags keep the shared rules off, so it
// moves itself.
void kind9_tick(ending_object& o) {
    if (o.countdown > 0) --o.countdown;
    // The camera target takes the position from before this tick's move, so it trails the capsule
    // by one step.
    ending_state.work->rig.target = o.position;
    // Dividing the remaining way by the ticks left gives a steady speed: at countdown 59 the step
    // is 1/60 of the way, at 58 it is 1/59 of the rest, which is the same length. At 0 the divisor
    // is 1 and the capsule is exactly on the goal.
    if (o.countdown < 60) {
        const f32 n = f32(o.countdown + 1);
        o.velocity = {(CAPSULE_GOAL.x - o.position.x) / n, (CAPSULE_GOAL.y - o.position.y) / n,
                      (CAPSULE_GOAL.z - o.position.z) / n};
        // From arrival on, the spin acts as a damped spring: it keeps 92% of itself and is pulled
        // against the angle, so the capsule swings upright to angle zero.
        if (o.countdown == 0)
            for (u32 i = 0; i < 3; ++i) o.spin[i] = s16(0.92f * o.spin[i] - 0.1f * o.angle[i]);
    } else {
        // Until the last 60 ticks x and y close 2.5% of their gap per tick, while z stands still;
        // the whole approach in depth is left to the final stretch.
        o.velocity = {0.025f * (CAPSULE_GOAL.x - o.position.x),
                      0.025f * (CAPSULE_GOAL.y - o.position.y), 0.0f};
    }
    o.position = {o.position.x + o.velocity.x, o.position.y + o.velocity.y,
                  o.position.z + o.velocity.z};
    for (u32 i = 0; i < 3; ++i) o.angle[i] = s16(o.angle[i] + o.spin[i]);
    effect_entry e{};
    e.kind = EFFECT_TWINKLE;
    e.player = s16(mode.current_player);
    e.pos = o.position;
    effect_create(&e);
    // Easing toward 1.1 rather than 1 lets alpha really pass 1, after 23 ticks from 0, and
    // ending_obj_draw then takes its opaque path.
    o.alpha += 0.1f * (1.1f - o.alpha);
}

// Pins the capsule to actor 0 with a fixed offset that is not turned with the actor. The offset
// matches CAPSULE_GOAL for an actor at (0, 20, -60), so the change from kind 9 shows no jump
// there.
void kind10_tick(ending_object& o) {
    const ending_actor& a0 = ending_state.work->actors[0];
    o.position = {a0.position.x + 0.1502f, a0.position.y + 0.07f, a0.position.z};
    for (u32 i = 0; i < 3; ++i) o.angle[i] = a0.angle[i];
}

f32 rnd_half() {
    return ending_rand() - 0.5f;
}

// A decoration piece's goal: its source place, swung by the clock while
// the clock runs, never below the source's height.
vec3 kind2_goal(const ending_object& o, s32 n) {
    // The source points into the stage's own list, so that list must outlive the object. With no
    // source the piece's present position serves as its home.
    const stage_prop* src = static_cast<const stage_prop*>(o.source.get());
    vec3 home = src ? vec3{src->pos[0], src->pos[1], src->pos[2]} : o.position;
    const f32 clock = ending_state.work->clock;
    if (clock <= 0.0f) return home;
    const f32 h = home.y;
    const s32 tick = s32(game_tick_counter);
    // The lean grows with both height and clock, so low pieces barely move and high ones swing
    // widely.
    const f32 lean = 1024.0f * h * clock;
    vec3 g;
    mtx_a_push();
    // The piece circles the world's Y axis once in 64 counts of the tick counter and leans at
    // twice that rate. Adding n shifts the phase per record, so neighbours do not move in step;
    // 0x4000 is a quarter turn, setting the z lean against the x lean.
    mtx_a_from_rot_y(s16(1024 * tick + n));
    mtx_a_rotate_x(s16(lean * ang_sin(u16(2048 * tick + n))));
    mtx_a_rotate_z(s16(lean * ang_sin(u16(2048 * tick + n + 0x4000))));
    mtx_a_tf_point_xyz(&g, home.x + 0.25f * h * clock, home.y, home.z);
    mtx_a_pop();
    if (g.y < home.y) g.y = home.y;
    return g;
}

void kind2_tick(ending_object& o, s32 n) {
    const vec3 d = vec3_sub(kind2_goal(o, n), o.position);
    // Velocity is worked out afresh from the gap each tick, so nothing builds up while the piece
    // follows its goal; it matters later as the starting speed on release.
    o.velocity = {0.1f * d.x, 0.1f * d.y, 0.05f * d.z};
    o.spin[0] = o.spin[1] = o.spin[2] = 0;
    // Standing pieces keep the shared motion off: the piece moves itself.
    if (o.flags & ENDING_OBJ_STILL) o.position = vec3_add(o.position, o.velocity);
    // Zero means no release is due and the piece goes on swinging. A countdown of 1 drops to 0
    // here and falls through to the release below.
    if (o.countdown <= 0 || --o.countdown > 0) return;
    o.kind = 3;
    // Clearing these two flags hands the piece to shared_motion, which runs later in the same tick
    // and adds damping and gravity.
    o.flags &= ~u32(ENDING_OBJ_STILL | ENDING_OBJ_NO_DAMP);
    o.flags |= ENDING_OBJ_NEAR_FADE | ENDING_OBJ_FLOOR | ENDING_OBJ_KEEP_AWAY;
    // Records with an odd scan number alone join the pairwise push, which keeps the pair loop in
    // ending_obj_separate shorter.
    if (n & 1) o.flags |= ENDING_OBJ_PUSHES;
    // The burst points away from the world origin, with the upward part stretched fourfold and
    // raised by 0.05. A piece straight above the origin with want at 0.026 gains 0.154 upward.
    const f32 len = vec3_len(o.position);
    const f32 want = 0.001f + 0.05f * ending_rand();
    const vec3 dir = len > 0.0f ? vec3_scale(o.position, want / len) : vec3{0.0f, want, 0.0f};
    o.velocity = vec3_add(o.velocity, {dir.x, 0.05f + 4.0f * dir.y, dir.z});
    for (s16& s : o.spin) s = s16(s + s16(2048.0f * rnd_half()));
}

// A flake is placed somewhere ahead of the camera and above it.
void kind4_start(ending_object& o, const view_facts& v) {
    o.kind = 5;
    vec3 d;
    mtx_a_push();
    mtx_a_from_rot_y(rnd_angle());
    mtx_a_rotate_x(rnd_angle());
    mtx_a_tf_vec_xyz(&d, 0.0f, 0.0f, 30.0f * ending_rand());
    mtx_a_pop();
    d.y += 60.0f;
    const f32 ahead = vec3_dot(d, v.forward);
    // Removing the backward part moves the flake onto the plane through the eye, so it does not
    // start behind the camera.
    if (ahead < 0.0f) d = vec3_sub(d, vec3_scale(v.forward, ahead));
    const f32 len = vec3_len(d);
    // The random offset plus the 60 of height can come to 90, yet kind5_tick fades flakes out
    // beyond 80, so longer offsets are shortened to a random length.
    if (len > 80.0f) d = vec3_scale(d, 80.0f * ending_rand() / len);
    o.position = vec3_add(v.cam->eye, d);
    o.velocity = {0.2f * rnd_half(), -0.2f * ending_rand(), 0.2f * rnd_half()};
    for (s16& a : o.angle) a = rnd_angle();
    for (s16& s : o.spin) s = s16(2048.0f * rnd_half());
    const f32 k = 0.3f * (1.0f + ending_rand());
    o.scale = {k, k, k};
    o.alpha = 0.0f;
}

void kind5_tick(ending_object& o, const view_facts& v) {
    vec3 in_view;
    mtx_a_push();
    mtx_a_from_mtx(&v.cam->view);
    mtx_a_tf_point(&o.position, &in_view);
    mtx_a_pop();
    // View space looks along negative z, so this is more than 5 units behind the eye.
    if (in_view.z > 5.0f) { // behind the camera: placed again next tick
        o.kind = 4;
        o.alpha = 0.0f;
        return;
    }
    if (vec3_len(vec3_sub(o.position, v.cam->eye)) <= 80.0f) {
        o.alpha += 0.1f * (1.1f - o.alpha);
    } else {
        // The aim of -0.1 lies below zero so that alpha crosses it in finite time, 15 ticks from
        // 1; the flake is then sent back to kind 4 while unseen.
        o.alpha += 0.15f * (-0.1f - o.alpha);
        if (o.alpha < 0.0f) o.kind = 4;
    }
}

void kind6_start(ending_object& o) {
    o.kind = 7;
    o.flags |= ENDING_OBJ_STILL | ENDING_OBJ_NO_DAMP;
    o.alpha = 0.0f;
    const f32 k = 2.0f * (1.0f + 0.5f * ending_rand());
    o.scale = {k, k, k};
    for (s16& a : o.angle) a = rnd_angle();
    for (s16& s : o.spin) s = s16(s + s16(4096.0f * rnd_half()));
    o.velocity = {0.0f, -0.2f * ending_rand(), 0.0f};
    o.offset.x = ending_rand() - 0.5f;
    o.offset.z = ending_rand() - 0.5f;
    const f32 c = f32(o.countdown);
    // Start height chosen so that the fall in kind7_tick ends on the countdown. With c = 100 and a
    // velocity of -0.1 it is 40 + 10 = 50; after 99 ticks 0.5 is left, and tick 100 goes below
    // zero.
    o.offset.y = 0.004f * c * c - c * o.velocity.y;
}

// A hopper falls onto the camera, pushes it as it lands and bounces.
void kind7_tick(ending_object& o, const view_facts& v) {
    for (s16& s : o.spin) s = s16(s32(f32(s) * 0.99f));
    o.velocity.y -= 0.008f;
    o.offset.y += o.velocity.y;
    if (o.offset.y <= 0.0f) {
        // The camera must get the velocity before it is reversed below, since the downward speed
        // is the push. The bounce keeps an eighth of it: -0.8 becomes 0.1.
        camera_add_offset(mode.current_player & 3, HOP_PUSH_TICKS, &o.velocity);
        o.offset.y = 0.0f;
        if (o.velocity.y < 0.0f) o.velocity.y *= -0.125f;
        for (s16& s : o.spin) s = s16(s + s16(4096.0f * rnd_half()));
    }
    const vec3& eye = v.cam->eye;
    // The offset is kept relative to the eye, so the hopper follows a moving camera. Its resting
    // height grows with its size: 6.4 above the eye at scale 2.
    o.position = {eye.x + o.offset.x, eye.y + 3.2f * o.scale.x + o.offset.y, eye.z + o.offset.z};
    for (u32 i = 0; i < 3; ++i) o.angle[i] = s16(o.angle[i] + o.spin[i]);
    o.alpha += 0.1f * (1.1f - o.alpha);
}

// Pushes an object out of a sphere toward its surface; an object exactly at
// the centre goes straight up.
void keep_out(ending_object& o, const vec3& centre, f32 radius, f32 pull) {
    const vec3 d = vec3_sub(o.position, centre);
    const f32 len = vec3_len(d);
    if (len >= radius) return;
    const vec3 dir = len > 0.0f ? vec3_scale(d, 1.0f / len) : vec3{0.0f, 1.0f, 0.0f};
    // Only a share of the gap is closed per tick, so objects are eased out. At distance 1 from the
    // centre of a radius 3 sphere with pull 0.05, the object moves 0.1 and gains 0.02 of velocity.
    const vec3 to_surface = vec3_sub(vec3_add(centre, vec3_scale(dir, radius)), o.position);
    o.position = vec3_add(o.position, vec3_scale(to_surface, pull));
    o.velocity = vec3_add(o.velocity, vec3_scale(to_surface, 0.01f));
}

// Two spheres are fixed and the third follows actor 3. Each radius is widened by the object's own,
// so its surface and not just its centre is kept outside.
void keep_away(ending_object& o) {
    const f32 r = radius_of(o);
    keep_out(o, {0.0f, 0.0f, 0.0f}, 2.0f + r, 0.025f);
    keep_out(o, {0.0f, 1.0f, 3.0f}, 1.5f + r, 0.05f);
    keep_out(o, ending_state.work->actors[3].position, 1.0f + r, 0.05f);
}

// Lands on the floor plane, tumbling by where the floor touches it.
void land(ending_object& o, s32 n) {
    vec3 tip, up;
    mtx_a_push();
    mtx_a_from_rot_y(o.angle[1]);
    mtx_a_rotate_x(o.angle[0]);
    mtx_a_rotate_z(o.angle[2]);
    mtx_a_tf_vec_xyz(&tip, 0.7071f, 0.7071f, 0.0f);
    mtx_a_rigid_inv_tf_vec_xyz(&up, 0.0f, 1.0f, 0.0f);
    mtx_a_pop();
    // The resting height varies with the tilt, from 0.3 to 1 of the radius: with radius 1 and
    // tip.y at 0.5 it is 0.65, which puts the centre at 0.25.
    const f32 low = radius_of(o) * (0.3f + 0.7f * std::fabs(tip.y));
    if (o.position.y >= FLOOR_Y + low) return;
    o.position.y = FLOOR_Y + low;
    const f32 vn = o.velocity.y;
    // The object has been lifted out of the floor already; one that is not falling gets no bounce
    // or tumble.
    if (!(vn < 0.0f)) return;
    for (s16& s : o.spin) s = s16(s32(f32(s) * 0.96875f));
    // The tilt of the object decides which way the landing turns it, and n shifts that a little
    // per record. Harder landings turn it more.
    const s16 a = ang_atan2(-up.z, up.y);
    o.spin[0] = s16(o.spin[0] + s16((256.0f + 256.0f * std::fabs(vn)) *
                                     ang_sin(u16(a + (n & 0x1FFF) - 0xFFF + 0x4000))));
    if (vn < -0.1f)
        for (s16& s : o.spin) s = s16(s + s16(16384.0f * (0.1f + vn) * rnd_half()));
    o.velocity = {0.9f * o.velocity.x, -0.6f * vn, 0.9f * o.velocity.z};
}

// NO_DAMP and STILL work separately. With both clear, damping and gravity balance at a falling
// speed of 0.8 per tick. Spin is cut to a whole number after damping, so small spins die out
// completely.
void shared_motion(ending_object& o) {
    if (!(o.flags & ENDING_OBJ_NO_DAMP)) {
        o.velocity = {o.velocity.x * 0.99f, o.velocity.y * 0.99f, o.velocity.z * 0.99f};
        for (s16& s : o.spin) s = s16(s32(f32(s) * 0.984375f));
    }
    if (!(o.flags & ENDING_OBJ_STILL)) {
        o.velocity.y -= 0.008f;
        o.position = {o.position.x + o.velocity.x, o.position.y + o.velocity.y,
                      o.position.z + o.velocity.z};
        for (u32 i = 0; i < 3; ++i) o.angle[i] = s16(o.angle[i] + o.spin[i]);
    }
}

} // namespace

gcmf_model* ending_bg_model(s32 n) {
    return n < 0 ? nullptr : qeModelAt(bg_gma, u32(n));
}

void ending_obj_spawn_kind6(s32 n, s32 countdown) {
    if (ending_state.work) spawn(n, 6, s16(countdown), 0);
}

void ending_obj_spawn_kind4(s32 n) {
    if (ending_state.work) spawn(n, 4, 0, ENDING_OBJ_NEAR_FADE | ENDING_OBJ_FLOOR);
}

// Takes the first free record and makes nothing if none is free. Alpha, flags and spin are set by
// kind8_start on the next update.
void ending_obj_spawn_capsule(s32 countdown) {
    if (!ending_state.work) return;
    for (ending_object& o : ending_state.work->objects) {
        if (o.active) continue;
        o = {};
        o.active = 1;
        o.kind = 8;
        o.countdown = s16(countdown);
        o.scale = {1.0f, 1.0f, 1.0f};
        o.model = common_model(COMMON_MODEL_CAPSULE);
        return;
    }
}

void ending_obj_capsule_ride() {
    if (!ending_state.work) return;
    for (ending_object& o : ending_state.work->objects) {
        // Kind 8 is accepted too, as the ride may begin before the capsule's first update. Leaving
        // kind 9 also ends the twinkles and its hold on the camera target.
        if (!o.active || (o.kind != 8 && o.kind != 9)) continue;
        o.kind = 10;
        o.alpha = 1.0f;
        return;
    }
}

void ending_obj_separate() {
    if (!ending_state.work) return;
    ending_object* objs = ending_state.work->objects;
    for (s32 i = 0; i < ENDING_OBJECTS; ++i) {
        ending_object& a = objs[i];
        if (!a.active || !(a.flags & ENDING_OBJ_PUSHES)) continue;
        // Half the model radius is used, so objects may overlap visibly before they push.
        const f32 ra = 0.5f * radius_of(a);
        for (s32 j = i + 1; j < ENDING_OBJECTS; ++j) {
            ending_object& b = objs[j];
            if (!b.active || !(b.flags & ENDING_OBJ_PUSHES)) continue;
            const f32 rb = 0.5f * radius_of(b);
            const f32 reach = ra + rb;
            const f32 dx = b.position.x - a.position.x, dy = b.position.y - a.position.y,
                      dz = b.position.z - a.position.z;
            // A cheap box test that spares most distant pairs the square root.
            if (std::fabs(dx) >= reach || std::fabs(dy) >= reach || std::fabs(dz) >= reach) continue;
            const f32 d = std::sqrt(dx * dx + dy * dy + dz * dz);
            // A zero radius pushes nothing; two centres at one point have no
            // direction to part in.
            if (d >= reach || ra <= 0.0f || rb <= 0.0f || d <= 0.0f) continue;
            // Half way toward touching, the overlap shared by the radii.
            const f32 half = 0.5f * (reach - d) / d;
            // Each object moves in proportion to its radius. With ra 1, rb 3 and d 2, reach is 4,
            // so they move 0.25 and 0.75 and the distance becomes 3, half way to 4.
            const f32 sa = half * ra / reach, sb = half * rb / reach;
            const vec3 ca = {-dx * sa, -dy * sa, -dz * sa};
            const vec3 cb = {dx * sb, dy * sb, dz * sb};
            a.position = {a.position.x + ca.x, a.position.y + ca.y, a.position.z + ca.z};
            b.position = {b.position.x + cb.x, b.position.y + cb.y, b.position.z + cb.z};
            // Dividing by the radius cancels that share, so both gain the same speed in opposite
            // directions: 0.0625 each in the example above.
            const f32 ka = 0.25f / ra, kb = 0.25f / rb;
            a.velocity = {a.velocity.x + ca.x * ka, a.velocity.y + ca.y * ka, a.velocity.z + ca.z * ka};
            b.velocity = {b.velocity.x + cb.x * kb, b.velocity.y + cb.y * kb, b.velocity.z + cb.z * kb};
        }
    }
}

void ending_obj_update() {
    if (!ending_state.work) return;
    ending_obj_separate();
    view_facts v{&camera_pool[mode.current_player & 3], {}};
    mtx_a_push();
    mtx_a_from_mtx(&v.cam->view);
    mtx_a_rigid_inv_tf_vec_xyz(&v.forward, 0.0f, 0.0f, -1.0f);
    mtx_a_pop();
    s32 n = ENDING_OBJECTS;
    for (ending_object& o : ending_state.work->objects) {
        // Free records count as well, so the number stays tied to the slot from tick to tick.
        // Phases and odd or even choices built on it would jump otherwise.
        const s32 scan = n--;
        if (!o.active) continue;
        switch (o.kind) {
        case 2: kind2_tick(o, scan); break;
        case 4: kind4_start(o, v); break;
        case 5: kind5_tick(o, v); break;
        case 6: kind6_start(o); break;
        case 7: kind7_tick(o, v); break;
        case 8: kind8_start(o); break;
        case 9: kind9_tick(o); break;
        case 10: kind10_tick(o); break;
        default: break;
        }
        // Motion comes first so that keep-away and floor correct the moved position; the floor
        // goes last and has the final say on height.
        shared_motion(o);
        if (o.flags & ENDING_OBJ_KEEP_AWAY) keep_away(o);
        if (o.flags & ENDING_OBJ_FLOOR) land(o, scan);
    }
}

void ending_obj_clear_all() {
    if (!ending_state.work) return;
    // Clearing active is enough, as the spawn functions wipe a record before using it again.
    for (ending_object& o : ending_state.work->objects) o.active = 0;
}

s32 ending_obj_spawn_from_stage() {
    if (!ending_state.work) return 0;
    // Set before the stage is checked, so the flag is on even when no object is made.
    ending_state.flags |= ENDING_FLAG_ORIGIN_MODEL;
    if (!stage_def) return 0;
    const stage_list<stage_prop>& list = stage_def->props;
    const stage_prop* entry = list.items;
    u32 next = 0;
    s32 made = 0;
    for (ending_object& o : ending_state.work->objects) {
        if (next >= list.count || !entry) break;
        if (o.active) continue;
        const stage_prop& e = entry[next++];
        o = {};
        o.active = 1;
        o.kind = 1;
        o.position = {e.pos[0], e.pos[1], e.pos[2]};
        mtx_a_push();
        // The entry's rotation is built in the order z, y, x, while drawing applies y, x, z, so
        // its three angles cannot simply be copied.
        mtx_a_from_rot_z(e.rot[2]);
        mtx_a_rotate_y(e.rot[1]);
        mtx_a_rotate_x(e.rot[0]);
        vec_to_angles_yx(o.angle);
        mtx_a_pop();
        o.scale = {e.vector[0], e.vector[1], e.vector[2]};
        o.alpha = 1.0f;
        o.source = &e;
        o.flags = ENDING_OBJ_STILL | ENDING_OBJ_NO_DAMP;
        o.model = ending_bg_model(e.flags & 1 ? 6 : 5);
        ++made;
    }
    return made;
}

void ending_obj_wave() {
    if (!ending_state.work) return;
    vec3 d;
    mtx_a_push();
    mtx_a_from_rot_y(s16(s32(game_rand() & 1023) - 512));
    mtx_a_rotate_z(s16(s32(game_rand() & 0x7fff) - 16384));
    mtx_a_tf_vec_xyz(&d, 0.0f, -1.0f, 0.0f);
    mtx_a_pop();
    for (ending_object& o : ending_state.work->objects) {
        if (!o.active || o.kind != 2 || o.countdown > 0) continue;
        const f32 len = vec3_len(o.position);
        const f32 c = len > 0.0f ? vec3_dot(o.position, d) / len : 0.0f;
        // Pieces lying against d go first and those along it last: with the random value at 0.5, c
        // of -1, 0 and 1 give 1, 61 and 121 ticks. The added 1 matters because kind2_tick takes
        // zero as no release due.
        o.countdown = s16(1.0f + 60.0f * (1.0f + c) * (0.9f + 0.2f * ending_rand()));
    }
}

void ending_obj_draw() {
    if (!ending_state.work) return;
    for (ending_object& o : ending_state.work->objects) {
        gcmf_model* m = o.model;
        if (!o.active || !(o.alpha > 0.0f) || !m || (o.flags & ENDING_OBJ_NL_MODEL)) continue;
        mtx_a_push();
        mtx_a_from_mtx_b();
        mtx_a_translate_v(&o.position);
        mtx_a_rotate_y(o.angle[1]);
        mtx_a_rotate_x(o.angle[0]);
        mtx_a_rotate_z(o.angle[2]);
        mtx_a_scale(o.scale.x, o.scale.y, o.scale.z);
        const vec3 centre = {m->centre[0], m->centre[1], m->centre[2]};
        vec3 c;
        mtx_a_tf_point(&centre, &c);
        const f32 s = largest(o.scale);
        f32 alpha = o.alpha;
        bool drawn = view_point_visible(&c, m->radius, s) != 0;
        if (drawn && (o.flags & ENDING_OBJ_NEAR_FADE)) {
            // Distance from the camera plane to the near side of the bounding sphere. With radius
            // 1, a centre at z -1.5 leaves 0.5 and halves alpha; at -0.5 the object is not drawn.
            const f32 d = -(m->radius * s) - c.z;
            if (d < 0.0f) drawn = false;
            else if (d < 1.0f) alpha *= d;
        }
        if (drawn) {
            stage_load_matrix();
            if (alpha < 1.0f) {
                model_disp_set_alpha(alpha);
                model_draw_sorted(m);
            } else {
                model_draw_alpha(m);
            }
        }
        // Reached for culled objects too, which is why nothing after the push leaves the loop body
        // early.
        mtx_a_pop();
    }
}
