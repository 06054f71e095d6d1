// The worlds' larger pieces in the effect pool: the space field's drifting
// and tumbling rocks, and the flattened water copies the cloud sea and the
// ending draw under their islands. The pool gives them per-view drawing and
// their end when the EFFECT event stops.
#include "background/bg_worlds.h"
#include "effect/effect_kinds.h"
#include "core/math/math_mtx.h"
#include "core/math/math_vec.h"
#include "core/os/game_rand.h"
#include "render/gx_state.h"
#include "render/light.h"
#include "render/model_disp.h"
#include "render/model_helpers.h"
#include "render/qeload_format.h"
#include "render/world_draw.h"
#include "stage/coli_geom.h"
#include "stage/stcoli_format.h"
#include "world/view_frustum.h"

#include <cmath>

namespace {


// The steady spin plus a decaying kick.
void tumble(effect_entry* e) {
    const effect_work& w = effect_work_of(e);
    for (s32 i = 0; i < 3; ++i) {
        e->spin[i] = s16(e->spin[i] - (e->spin[i] >> 6));
        e->rot[i] = s16(e->rot[i] + w.angle[i] + e->spin[i]);
    }
}

// Matrix A = the view at the rock, turned and sized; false when out of view.
bool place_rock(effect_entry* e, gcmf_model* m) {
    const f32 size = e->scale[0];
    effect_place(e->pos, e->rot);
    mtx_a_scale_uniform(size);
    const vec3 c = bg_model_centre(m);
    if (!view_point_visible(&c, m->radius, size)) return false;
    effect_load_matrix();
    model_disp_set_cull_scale(size);
    return true;
}

} // namespace

f32 bg_spa_core_radius() {
    const bg_spa_work* w = bg_spa_work_of();
    return w ? w->core_radius : BG_SPA_CORE_RADIUS;
}

// Kind 8: a rock that arrives fading in, may pass the core and bounce off
// it, and leaves fading out.
void effect8_init(effect_entry* e) {
    e->state = 0;
    e->timer = 300;
    effect_work_of(e).a.x = e->scale[0] * e->scale[0];
}

void effect8_main(effect_entry* e) {
    effect_work& w = effect_work_of(e);
    const f32 size = e->scale[0];
    const f32 d2 = vec3_dot(e->pos, e->pos);
    const f32 near = 90000.0f * w.a.x;
    const s16 was = e->state;
    if (was == 0) {
        if (--e->timer < 0) e->state = 2;
        if (d2 < near) e->state = 1;
    } else if (was == 1) {
        if (d2 > near) e->state = 2;
    }
    if ((was == 0 || was == 1) && w.last < 1.0f) w.last += 1.0f / 90.0f;
    if (e->state == 2) {
        if (d2 < near) e->state = 1;
        w.last -= 1.0f / 90.0f;
        if (w.last < 0.0f) {
            w.last = 0.0f;
            *effect_status(e) = EFFECT_ENDING;
        }
    }
    e->vel = {e->vel.x + 0.005f * (w.b.x - e->vel.x), e->vel.y + 0.005f * (w.b.y - e->vel.y),
              e->vel.z + 0.005f * (w.b.z - e->vel.z)};
    e->pos = {e->pos.x + e->vel.x, e->pos.y + e->vel.y, e->pos.z + e->vel.z};
    tumble(e);

    const f32 radius = bg_spa_core_radius();
    const f32 reach = 20.0f + 9.5f * size + radius;
    const f32 now2 = vec3_dot(e->pos, e->pos);
    if (!(e->pos.y < 10.0f + 9.5f * size) || !(now2 < reach * reach)) return;
    vec3 probe;
    vec_set_len(&e->prev_pos, &probe, radius);
    if (probe.y > -10.0f) probe.y = -10.0f;
    if (!coli_segment_test(&e->prev_pos, &e->pos, &probe, 9.5f * size, 20.0f)) return;
    vec3 n = {e->pos.x - probe.x, e->pos.y - probe.y, e->pos.z - probe.z};
    // Touching dead centre gives no normal to bounce along.
    if (vec_normalize_len(&n) == 0.0f) return;
    const f32 v = vec3_dot(e->vel, n);
    if (!(v < 0.0f)) return;
    // The kick divides by the size: a rock of no size only bounces.
    if (size != 0.0f) {
        for (s16& s : e->spin)
            s = effect_angle_wrap(f32(s) + (4096.0f * v / size) * (effect_rand01() - 0.5f));
    }
    e->vel = {e->vel.x - 2.0f * v * n.x, e->vel.y - 2.0f * v * n.y, e->vel.z - 2.0f * v * n.z};
}

void effect8_draw(effect_entry* e) {
    gcmf_model* m = effect_model_of(e);
    if (!m) return;
    if ((draw_pass_flags & 0x4) && plane_dist_a(&e->pos) < -(m->radius * e->scale[0])) return;
    if (!place_rock(e, m)) return;
    const f32 opacity = effect_work_of(e).last;
    if (opacity < 1.0f) {
        model_disp_set_alpha(opacity);
        model_draw_sorted(m);
    } else {
        model_draw_alpha(m);
    }
}

// Kind 9: a rock that stays in place and tumbles.
void effect9_init(effect_entry*) {}

void effect9_main(effect_entry* e) {
    tumble(e);
}

void effect9_draw(effect_entry* e) {
    gcmf_model* m = effect_model_of(e);
    if (m && place_rock(e, m)) model_draw_alpha(m);
}

// Kinds 17 and 21: the water lying flat 20 below an island, drawn with the
// background's light group.
namespace {
void flat_copy(effect_entry* e, gcmf_model* water, mtx* keep, model_material_hook hook) {
    auto* o = static_cast<bg_object*>(e->model.get());
    if (!o || !water || !(o->flags & bg_view_mask())) return;
    bg_world_object_matrix(&bg_world_flat_view(), *o);
    mtx normal;
    mtx_a_to_mtx(&normal);
    if (keep) mtx_copy(&normal, keep);
    mtx_a_translate(0.0f, -20.0f, 0.0f);
    mtx_a_scale(1.0f, 0.0f, 1.0f);
    GXLoadPosMtxImm(&mtx_a, 0);
    GXLoadNrmMtxImm(&normal, 0);
    PushLightGroup();
    light_group_load(bg_state.light_group_bg);
    model_material_hook saved = model_disp_set_material_hook(hook);
    model_draw_culled(water);
    model_disp_set_material_hook(saved);
    PopLightGroup();
}
} // namespace

void effect17_init(effect_entry*) {}
void effect17_main(effect_entry*) {}
void effect17_draw(effect_entry* e) {
    bg_mst_work* w = bg_mst_work_of();
    if (!w) return;
    flat_copy(e, w->water.get(), &w->island, w->water_hook);
}

void effect21_init(effect_entry*) {}
void effect21_main(effect_entry*) {}
void effect21_draw(effect_entry* e) {
    const bg_ending_work* w = bg_ending_work_of();
    if (w) flat_copy(e, w->water.get(), nullptr, model_disp.material_hook);
}
