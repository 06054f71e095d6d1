// The worlds' particles: the bubble emitter and its bubbles, the bonus
// room's fireworks and their sparks, the cloud sea's rolling puffs, the
// storm's rain splashes and the fire worlds' embers. Most are billboards
// drawn with depth test but no depth writes, so they never hide one another.
#include "background/bg_worlds.h"
#include "effect/effect_kinds.h"
#include "core/math/math_angle.h"
#include "core/math/math_mtx.h"
#include "core/math/math_vec.h"
#include "core/os/game_rand.h"
#include "render/gx_state.h"
#include "render/model_disp.h"
#include "render/model_helpers.h"
#include "render/qeload_format.h"
#include "render/world_draw.h"
#include "stage/stcoli_format.h"
#include "world/view_frustum.h"

#include <algorithm>
#include <cmath>

gcmf_model* bg_wat_bubble;

gcmf_model* bg_wat_bubble_model() {
    return bg_type == 3 ? bg_wat_bubble : nullptr;
}

namespace {

constexpr u32 CLIP_PASS = 0x4;

bool clip_pass() {
    return (draw_pass_flags & CLIP_PASS) != 0;
}


f32 len(const vec3& v) {
    return std::sqrt(vec3_dot(v, v));
}

bool in_last(const effect_entry* e, s32 ticks) {
    return e->life >= 0 && e->life < ticks;
}

// Matrix A = the view at pos with the rotation reset (faces the eye).
void billboard(const vec3& pos) {
    mtx_a_from_mtx_b_translate_v(&pos);
    mtx_a_identity_rot();
}

// The depth-tested draw without depth writes the particles share.
void soft_draw(gcmf_model* m, f32 cull, f32 opacity, void (*opaque)(gcmf_model*),
               void (*faded)(gcmf_model*)) {
    effect_depth_scope depth(GX_CMP_LEQUAL);
    effect_load_matrix();
    model_disp_set_cull_scale(cull);
    if (opacity < 1.0f) {
        model_disp_set_alpha(opacity);
        faded(m);
    } else {
        opaque(m);
    }
}


// Matrix A = translate x rotZ x rotY x rotX (x scale) of a scenery object.
void object_frame(const bg_object& o, bool scaled) {
    mtx_a_from_translate(o.pos[0], o.pos[1], o.pos[2]);
    mtx_a_rotate_z(o.rot[2]);
    mtx_a_rotate_y(o.rot[1]);
    mtx_a_rotate_x(o.rot[0]);
    if (scaled) mtx_a_scale(o.scale[0], o.scale[1], o.scale[2]);
}

// Bubble sizes: now and full (the middle element unused).
f32& bubble_now(effect_entry* e) {
    return e->scale[0];
}
f32& bubble_full(effect_entry* e) {
    return e->scale[2];
}

} // namespace

// Kind 6: sits on a water-world object and lets a bubble go every 16 ticks.
void effect6_init(effect_entry* e) {
    e->flags |= 1;
    e->timer = 0;
    auto* o = static_cast<bg_object*>(e->model.get());
    if (!o || !o->model) return;
    object_frame(*o, false);
    const vec3 c = bg_model_centre(o->model.get());
    mtx_a_tf_point(&c, &e->pos);
}

void effect6_main(effect_entry* e) {
    auto* o = static_cast<bg_object*>(e->model.get());
    if (!o || !o->model) return;
    const gcmf_model* om = o->model.get();
    object_frame(*o, true);
    const vec3 c = bg_model_centre(om);
    mtx_a_tf_point(&c, &e->pos);
    e->vel = {e->pos.x - e->prev_pos.x, e->pos.y - e->prev_pos.y, e->pos.z - e->prev_pos.z};
    ++e->timer;
    if (e->timer & 15) return;
    gcmf_model* bubble = bg_wat_bubble_model();
    if (!bubble) return;
    effect_entry d = {};
    d.kind = EFFECT_BUBBLE;
    d.model = bubble;
    const f32 radius = om->radius;
    vec3 off = {bg_world_rand() - 0.5f, 0.0f, bg_world_rand() - 0.5f};
    const f32 length = radius * bg_world_rand();
    // A zero offset has no direction to stretch along: it stays at the centre.
    if (off.x != 0.0f || off.z != 0.0f) vec_set_len(&off, &off, length);
    vec3 turned;
    mtx_a_tf_vec(&off, &turned);
    d.pos = {e->pos.x + turned.x, e->pos.y + turned.y, e->pos.z + turned.z};
    d.vel.x = -2.5f * e->vel.x * (1.0f + bg_world_rand());
    d.vel.y = -2.5f * e->vel.y * (1.0f + bg_world_rand());
    d.vel.z = -2.5f * e->vel.z * (1.0f + bg_world_rand());
    d.scale[0] = radius * o->scale[0] * (1.0f + bg_world_rand());
    for (s16& r : d.rot)
        r = bg_world_rand_angle();
    d.life = s32(60.0f * (1.0f + 2.0f * bg_world_rand()));
    effect_create(&d);
}

void effect6_draw(effect_entry*) {}

// Kind 7: a bubble rising and wobbling, growing in and fading out.
void effect7_init(effect_entry* e) {
    effect_work_of(e).last = 0.0f;
    bubble_full(e) = e->scale[0];
    bubble_now(e) = 0.0f;
}

void effect7_main(effect_entry* e) {
    e->vel.y += 0.012f;
    mtx_a_from_rot_y(e->rot[1]);
    mtx_a_rotate_x(e->rot[0]);
    mtx_a_rotate_z(e->rot[2]);
    vec3 up;
    mtx_a_tf_vec_xyz(&up, 0.0f, 1.0f, 0.0f);
    const f32 along = 0.15f * vec3_dot(up, e->vel);
    e->vel = {(e->vel.x - along * up.x) * 0.98f, (e->vel.y - along * up.y) * 0.98f,
              (e->vel.z - along * up.z) * 0.98f};
    e->pos = {e->pos.x + e->vel.x, e->pos.y + e->vel.y, e->pos.z + e->vel.z};
    // The wobble scales with 1 / size: a bubble not yet grown has none.
    if (bubble_now(e) > 0.0f) {
        const f32 k = 1.0f / (0.25f * bubble_now(e));
        const vec3& v = e->vel;
        e->rot[0] = effect_angle_wrap(f32(e->rot[0]) + 16384.0f * v.x * k);
        e->rot[1] = effect_angle_wrap(f32(e->rot[1]) + 1024.0f * k * (v.x + v.z) + 16384.0f * v.y * k);
        e->rot[2] = effect_angle_wrap(f32(e->rot[2]) + 16384.0f * k * (v.z + v.y));
    }
    f32& opacity = effect_work_of(e).last;
    if (in_last(e, 15)) {
        opacity *= 0.9f;
        bubble_now(e) *= 0.99f;
    } else {
        opacity += 0.25f * (1.0f - opacity);
        bubble_now(e) += 0.1f * (bubble_full(e) - bubble_now(e));
    }
}

void effect7_draw(effect_entry* e) {
    gcmf_model* m = effect_model_of(e);
    if (!m) return;
    const f32 s = bubble_now(e);
    billboard(e->pos);
    mtx_a_rotate_z(effect_angle_wrap(2048.0f * ang_sin(u16(e->rot[2])) - 1024.0f));
    mtx_a_scale(s, s, 1.0f);
    const vec3 c = bg_model_centre(m);
    if (!view_point_visible(&c, m->radius, s)) return;
    soft_draw(m, s, effect_work_of(e).last, model_draw_alpha, model_draw_sorted);
}

// Kind 11: a firework climbing across one player's view, throwing sparks
// while it is bright.
void effect11_init(effect_entry* e) {
    e->life = s32(60.0f * (0.75f + 0.5f * bg_world_rand()));
    e->view_mask = u16(1u << (e->player & 15));
    effect_work_of(e).last = 1.0f;
}

void effect11_main(effect_entry* e) {
    e->vel.y -= 0.016f;
    e->pos = {e->pos.x + e->vel.x, e->pos.y + e->vel.y, e->pos.z + e->vel.z};
    e->rot[2] = s16(e->rot[2] + 1024);
    f32& opacity = effect_work_of(e).last;
    if (opacity > 0.5f && (e->life & 1) == 0) {
        effect_entry d = {};
        d.kind = EFFECT_FIREWORK_SPARK;
        d.player = e->player;
        d.pos = e->pos;
        d.vel.x = 2.0f * (bg_world_rand() - 0.5f) + 0.25f * e->vel.x;
        d.vel.y = 2.0f * (bg_world_rand() - 0.5f) + 0.25f * e->vel.y;
        d.vel.z = 2.0f * (bg_world_rand() - 0.5f) + 0.25f * e->vel.z;
        d.scale[0] = opacity * (0.25f + 0.25f * bg_world_rand());
        effect_create(&d);
    }
    if (in_last(e, 15)) opacity = f32(e->life) / 15.0f;
}

void effect11_draw(effect_entry* e) {
    const bg_bns_work* w = bg_bns_work_of();
    if (!w) return;
    gcmf_model* star = w->shotstar.get();
    if (!star) return;
    if (clip_pass() && plane_dist_a(&e->pos) < -star->radius) return;
    const f32 opacity = effect_work_of(e).last;
    mtx_a_from_mtx_b_translate_v(&e->pos);
    const f32 z = mtx_a[3][2];
    if (!(z < -0.1f)) return;
    mtx_a_push();
    mtx_a_rotate_y(e->rot[1]);
    mtx_a_rotate_x(e->rot[0]);
    mtx_a_rotate_z(e->rot[2]);
    effect_load_matrix();
    model_disp_set_alpha(opacity);
    model_draw_sorted_scaled(star);
    mtx_a_pop();
    gcmf_model* glow = w->starlight.get();
    if (!glow || !(z < -30.0f)) return;
    // Pulled 26 nearer along the line of sight: the same place on screen,
    // in front of the scenery it passes.
    const f32 f = (26.0f + z) / z;
    mtx_a[3][0] *= f;
    mtx_a[3][1] *= f;
    mtx_a[3][2] *= f;
    mtx_a_identity_rot();
    mtx_a_scale_uniform(0.5f + 0.5f * opacity);
    effect_colour_scope tint(0.75f * opacity, 0.75f * opacity, 0.75f * opacity);
    effect_load_matrix();
    model_draw_alpha(glow);
}

// Kind 12: a firework's spark.
void effect12_init(effect_entry* e) {
    e->life = s32(60.0f * (0.5f + 0.25f * bg_world_rand()));
    e->view_mask = u16(1u << (e->player & 15));
    effect_work_of(e).last = 1.0f;
}

void effect12_main(effect_entry* e) {
    e->vel = {e->vel.x * 0.99f, e->vel.y * 0.99f, e->vel.z * 0.99f};
    e->pos = {e->pos.x + e->vel.x, e->pos.y + e->vel.y, e->pos.z + e->vel.z};
    if (in_last(e, 15)) effect_work_of(e).last = f32(e->life) / 15.0f;
}

void effect12_draw(effect_entry* e) {
    gcmf_model* m = effect_set_model(EFCMDL_GLINT);
    if (!m) return;
    const f32 s = 52.68f * e->scale[0] * effect_work_of(e).last;
    if (clip_pass() && plane_dist_a(&e->pos) < -(s * m->radius)) return;
    billboard(e->pos);
    mtx_a_scale_uniform(s);
    model_disp_set_cull_scale(s);
    const vec3 v = effect_to_view(e->pos);
    mtx_a_rotate_z(effect_angle_wrap(655.0f * v.y + 325.0f * v.x));
    effect_load_matrix();
    model_draw_scaled(m);
}

// Kind 13: a puff rolling off its generator's floor disc, then falling,
// slowing and swelling.
namespace {
f32& puff_radius(effect_entry* e) {
    return effect_work_of(e).a.x;
}
} // namespace

void effect13_init(effect_entry* e) {
    e->life = s32(120.0f * (1.0f + 0.5f * bg_world_rand()));
    effect_work_of(e).last = 0.0f;
    e->state = 0;
}

void effect13_main(effect_entry* e) {
    const gcmf_model* m = effect_model_of(e);
    f32& size = e->scale[0];
    const f32 r0 = 0.5f * (m ? m->radius : 0.0f) * size;
    if (e->state == 0) {
        const f32 dx = e->pos.x - e->surf_pos.x, dz = e->pos.z - e->surf_pos.z;
        if (std::sqrt(dx * dx + dz * dz) > puff_radius(e) + r0) e->state = 1;
        e->vel = {e->vel.x * 0.996f, e->vel.y * 0.996f, e->vel.z * 0.996f};
    } else {
        size *= 1.005f;
        e->vel = {e->vel.x * 0.98f, e->vel.y * 0.99f, e->vel.z * 0.98f};
    }
    e->vel.y -= 0.08f;
    e->pos = {e->pos.x + e->vel.x, e->pos.y + e->vel.y, e->pos.z + e->vel.z};
    if (e->state == 0 && e->pos.y < e->surf_pos.y) {
        e->pos.y = e->surf_pos.y;
        if (e->vel.y < 0.0f) e->vel.y *= -0.5f;
    }
    // The roll's rate divides by the puff's radius: a puff of no size keeps
    // the spin it has.
    if (r0 != 0.0f) {
        f32 w = (384.0f + 768.0f * len(e->vel)) / r0;
        if (e->slot & 1) w = -w;
        e->spin[2] = effect_angle_wrap(f32(e->spin[2]) + 0.1f * (w - f32(e->spin[2])));
    }
    e->rot[2] = s16(e->rot[2] + e->spin[2]);
    f32& opacity = effect_work_of(e).last;
    if (in_last(e, 30)) {
        opacity = f32(e->life) / 30.0f;
        size *= 1.03f;
    } else {
        opacity += 0.15f * (1.0f - opacity);
    }
}

void effect13_draw(effect_entry* e) {
    gcmf_model* m = effect_model_of(e);
    const f32 opacity = effect_work_of(e).last;
    if (!m || clip_pass() || !(opacity > 0.0f)) return;
    const f32 s = e->scale[0];
    billboard(e->pos);
    mtx_a_rotate_z(e->rot[2]);
    mtx_a_scale_uniform(s);
    soft_draw(m, s, opacity, model_draw_scaled, model_draw_sorted_scaled);
}

// Kind 14: a rain splash spreading on the surface it fell on and sliding
// with it.
namespace {
f32& splash_growth(effect_entry* e) {
    return e->scale[1];
}
vec3& splash_accel(effect_entry* e) {
    return effect_work_of(e).b;
}
} // namespace

void effect14_init(effect_entry* e) {
    f32 life = 15.0f + 30.0f * bg_world_rand();
    effect_work_of(e).last = 1.0f;
    e->scale[0] = 0.0f;
    splash_growth(e) = (1.0f + bg_world_rand()) / 60.0f;
    const vec3 n = e->surf_normal;
    e->vel = e->surf_vel;
    splash_accel(e) = {0.008f * n.y * n.x, -0.008f + 0.008f * n.y * n.y, 0.008f * n.y * n.z};
    life *= 1.0f - 5.0f * std::fabs(vec3_dot(n, e->surf_vel));
    const f32 f = 1.0f / (1.0f + 3.0f * len(e->surf_vel));
    life *= f;
    splash_growth(e) *= f;
    e->life = life > 6.0f ? s32(life) : 6;
}

void effect14_main(effect_entry* e) {
    const vec3 a = splash_accel(e);
    const vec3 s = e->surf_vel;
    vec3& v = e->vel;
    v = {v.x + a.x, v.y + a.y, v.z + a.z};
    v = {v.x + 0.1f * (s.x - v.x), v.y + 0.1f * (s.y - v.y), v.z + 0.1f * (s.z - v.z)};
    e->pos = {e->pos.x + v.x, e->pos.y + v.y, e->pos.z + v.z};
    splash_growth(e) *= 0.96f;
    e->scale[0] += splash_growth(e);
    if (in_last(e, 15)) effect_work_of(e).last *= f32(e->life) / f32(e->life + 1);
}

void effect14_draw(effect_entry* e) {
    gcmf_model* m = effect_model_of(e);
    if (!m || clip_pass()) return;
    mtx_a_from_mtx_b_translate_v(&e->pos);
    const f32 z = mtx_a[3][2];
    const f32 v = 0.5f * (6.0f + z);
    // Only splashes in front of the near distance: at the eye the pull
    // below would divide by zero.
    if (v < 0.0f || !(z < -0.1f)) return;
    const f32 k = (0.1f + z) / z;
    mtx_a[3][0] *= k;
    mtx_a[3][1] *= k;
    mtx_a[3][2] *= k;
    mtx_a_rotate_y(e->rot[1]);
    mtx_a_rotate_x(e->rot[0]);
    mtx_a_rotate_z(e->rot[2]);
    mtx_a_rotate_x(-16384);
    const f32 s = e->scale[0] * k;
    mtx_a_scale_uniform(s);
    effect_depth_scope depth(GX_CMP_LEQUAL);
    effect_load_matrix();
    model_disp_set_cull_scale(s);
    model_disp_set_alpha(std::min(v, 1.0f) * effect_work_of(e).last);
    model_draw_scaled(m);
}

// Kind 22: an ember rising from a fire, flickering and reddening as it dies.
void effect22_init(effect_entry* e) {
    e->scale[1] = e->scale[0];
    e->scale[0] = 0.0f;
}

void effect22_main(effect_entry* e) {
    vec3& v = e->vel;
    v.y += 0.024f;
    v = {v.x * 0.99f, v.y * 0.99f, v.z * 0.99f};
    const f32 s = len(v);
    e->pos.x += v.x + s * (bg_world_rand() - 0.5f);
    e->pos.y += v.y + s * (bg_world_rand() - 0.5f);
    e->pos.z += v.z + s * (bg_world_rand() - 0.5f);
    e->spin[2] = s16(f32(e->spin[2]) * 0.98f);
    e->rot[2] = s16(e->rot[2] + e->spin[2]);
    e->scale[0] += 0.1f * (e->scale[1] - e->scale[0]);
    effect_work_of(e).last = 0.1f + 0.9f * bg_world_rand();
    if (in_last(e, 15)) {
        const f32 q = f32(e->life) / f32(e->life + 1);
        e->color[0] *= q;
        e->color[1] *= q * q;
        e->color[2] *= q * q;
    }
}

void effect22_draw(effect_entry* e) {
    gcmf_model* m = effect_model_of(e);
    if (!m) return;
    const f32 flicker = effect_work_of(e).last;
    const f32 s = e->scale[0] * (0.8f + 0.2f * flicker);
    billboard(e->pos);
    mtx_a_rotate_z(e->rot[2]);
    mtx_a_scale_uniform(s);
    const vec3 c = bg_model_centre(m);
    if (!view_point_visible(&c, m->radius, s)) return;
    effect_colour_scope tint(e->color[0] * flicker, e->color[1] * flicker, e->color[2] * flicker);
    effect_depth_scope depth(GX_CMP_LEQUAL);
    effect_load_matrix();
    model_disp_set_cull_scale(s);
    model_draw_sorted(m);
}
