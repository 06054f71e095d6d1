#include "scene/effect19.h"

#include "effect/effect.h"
#include "effect/effect_kinds.h"
#include "core/math/math_float.h"
#include "core/math/math_mtx.h"
#include "render/light.h"
#include "render/model_disp.h"
#include "scene/ending_state.h"

namespace {

constexpr s32 EFFECT19_KIND = 19;

// The damping direction in the body's own frame: the kind's parameters that
// follow the spin and the previous position.
vec3& effect19_n(effect_entry* e) {
    return e->surf_pos;
}

s16 effect19_angle(f32 v) {
    return s16(u16(u32(math_trunc_s32(v))));
}

// The deferred draw of one body, with the light group current when queued.
struct effect19_request {
    effect_entry* effect;
    s32 light_group;
};
effect19_request effect19_pending[EFFECT_POOL_SIZE];

void effect19_deferred(effect_entry* e) {
    const effect19_request& r = effect19_pending[e->slot & (EFFECT_POOL_SIZE - 1)];
    light_group_set(r.light_group);
    effect_place(e->pos, e->rot);
    effect_load_matrix();
    if (gcmf_model* m = effect_model_of(e)) model_draw(m);
}

const effect_ops effect19_ops = {effect19_init, effect19_main, effect19_draw, nullptr};

} // namespace

void effect19_install() {
    effect_kind_set(EFFECT19_KIND, &effect19_ops);
}

void effect19_remove() {
    effect_kind_set(EFFECT19_KIND, nullptr);
}

void effect19_init(effect_entry* e) {
    e->life = 3600;
    e->view_mask = 0xFFFF;
}

void effect19_main(effect_entry* e) {
    if (ending_state.flags & ENDING_FLAG_BODIES_STILL) return;
    // A = Ry Rx Rz; a pure rotation, so its transpose takes the velocity
    // into the body's frame.
    mtx_a_push();
    mtx_a_from_rot_y(e->rot[1]);
    mtx_a_rotate_x(e->rot[0]);
    mtx_a_rotate_z(e->rot[2]);
    mtx a;
    mtx_a_to_mtx(&a);
    mtx_a_pop();
    const vec3 v = e->vel;
    const f32* r0 = a[0];
    const f32* r1 = a[1];
    const f32* r2 = a[2];
    // Row vectors: world = local x A, so local = world x A^T.
    vec3 l = {v.x * r0[0] + v.y * r0[1] + v.z * r0[2], v.x * r1[0] + v.y * r1[1] + v.z * r1[2],
              v.x * r2[0] + v.y * r2[1] + v.z * r2[2]};
    const vec3& n = effect19_n(e);
    const f32 d = n.x * l.x + n.y * l.y + n.z * l.z;
    const f32 k = d < 0.0f ? -0.3f * d : -0.05f * d;
    l = {l.x + k * n.x, l.y + k * n.y, l.z + k * n.z};
    l = {0.99f * l.x, 0.99f * l.y, 0.99f * l.z};
    e->vel = {l.x * r0[0] + l.y * r1[0] + l.z * r2[0], l.x * r0[1] + l.y * r1[1] + l.z * r2[1],
              l.x * r0[2] + l.y * r1[2] + l.z * r2[2]};
    e->vel.y += -0.0048999959f;
    e->pos = {e->pos.x + e->vel.x, e->pos.y + e->vel.y, e->pos.z + e->vel.z};
    e->rot[0] = effect19_angle(6144.0f * e->vel.y + 0.96f * f32(e->rot[0]));
    e->rot[1] = effect19_angle(6144.0f * e->vel.z + 0.96f * f32(e->rot[1]));
    e->rot[2] = effect19_angle(6144.0f * e->vel.x + 0.96f * f32(e->rot[2]));
}

void effect19_draw(effect_entry* e) {
    effect19_pending[e->slot & (EFFECT_POOL_SIZE - 1)] = {e, light_group_current()};
    effect_queue_sorted(e, effect19_deferred);
}
