#include "scene/ending_obj.h"

#include "background/background.h"
#include "background/effect.h"
#include "core/math/math_mtx.h"
#include "core/mode/mode.h"
#include "core/os/game_rand.h"
#include "render/common_sets.h"
#include "render/model_disp.h"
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

s16 rnd_angle() {
    return s16(game_rand() & 0x7fff);
}

f32 largest(const vec3& v) {
    return std::fmax(v.x, std::fmax(v.y, v.z));
}

f32 radius_of(const ending_object& o) {
    const gcmf_model* m = o.model;
    return m ? m->radius * o.scale.x : 0.0f;
}

// The first n free records, as kind with the countdown and flags.
void spawn(s32 n, s16 kind, s16 countdown, u32 flags) {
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
    ending_state.work->rig.target = o.position;
    if (o.countdown < 60) {
        const f32 n = f32(o.countdown + 1);
        o.velocity = {(CAPSULE_GOAL.x - o.position.x) / n, (CAPSULE_GOAL.y - o.position.y) / n,
                      (CAPSULE_GOAL.z - o.position.z) / n};
        if (o.countdown == 0)
            for (u32 i = 0; i < 3; ++i) o.spin[i] = s16(0.92f * o.spin[i] - 0.1f * o.angle[i]);
    } else {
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
    o.alpha += 0.1f * (1.1f - o.alpha);
}

void kind10_tick(ending_object& o) {
    const ending_actor& a0 = ending_state.work->actors[0];
    o.position = {a0.position.x + 0.1502f, a0.position.y + 0.07f, a0.position.z};
    for (u32 i = 0; i < 3; ++i) o.angle[i] = a0.angle[i];
}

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
    if (!bg_gma || n < 0 || u32(n) >= bg_gma->count) return nullptr;
    return bg_gma->entries[n].model;
}

void ending_obj_spawn_kind6(s32 n, s32 countdown) {
    if (ending_state.work) spawn(n, 6, s16(countdown), 0);
}

void ending_obj_spawn_kind4(s32 n) {
    if (ending_state.work) spawn(n, 4, 0, ENDING_OBJ_NEAR_FADE | ENDING_OBJ_FLOOR);
}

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
        const f32 ra = 0.5f * radius_of(a);
        for (s32 j = i + 1; j < ENDING_OBJECTS; ++j) {
            ending_object& b = objs[j];
            if (!b.active || !(b.flags & ENDING_OBJ_PUSHES)) continue;
            const f32 rb = 0.5f * radius_of(b);
            const f32 reach = ra + rb;
            const f32 dx = b.position.x - a.position.x, dy = b.position.y - a.position.y,
                      dz = b.position.z - a.position.z;
            if (std::fabs(dx) >= reach || std::fabs(dy) >= reach || std::fabs(dz) >= reach) continue;
            const f32 d = std::sqrt(dx * dx + dy * dy + dz * dz);
            // A zero radius pushes nothing; two centres at one point have no
            // direction to part in.
            if (d >= reach || ra <= 0.0f || rb <= 0.0f || d <= 0.0f) continue;
            // Half way toward touching, the overlap shared by the radii.
            const f32 half = 0.5f * (reach - d) / d;
            const f32 sa = half * ra / reach, sb = half * rb / reach;
            const vec3 ca = {-dx * sa, -dy * sa, -dz * sa};
            const vec3 cb = {dx * sb, dy * sb, dz * sb};
            a.position = {a.position.x + ca.x, a.position.y + ca.y, a.position.z + ca.z};
            b.position = {b.position.x + cb.x, b.position.y + cb.y, b.position.z + cb.z};
            const f32 ka = 0.25f / ra, kb = 0.25f / rb;
            a.velocity = {a.velocity.x + ca.x * ka, a.velocity.y + ca.y * ka, a.velocity.z + ca.z * ka};
            b.velocity = {b.velocity.x + cb.x * kb, b.velocity.y + cb.y * kb, b.velocity.z + cb.z * kb};
        }
    }
}

void ending_obj_update() {
    if (!ending_state.work) return;
    ending_obj_separate();
    for (ending_object& o : ending_state.work->objects) {
        if (!o.active) continue;
        switch (o.kind) {
        case 8: kind8_start(o); break;
        case 9: kind9_tick(o); break;
        case 10: kind10_tick(o); break;
        default: break;
        }
        shared_motion(o);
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
        mtx_a_pop();
    }
}
