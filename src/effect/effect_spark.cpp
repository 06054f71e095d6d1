// Sparks (kind 2): struck off a scraping ball and out of goal tapes. They
// fly without touching anything and are drawn as a coloured 3-D line from
// where they are back one and a half steps along their motion, cooling
// from yellow to red in their last 24 ticks.
#include "effect/effect_kinds.h"
#include "core/math/math_mtx.h"
#include "core/math/math_vec.h"
#include "render/gx_state.h"
#include "render/line3d.h"
#include "render/model_disp.h"
#include "world/view_frustum.h"

#include <algorithm>
#include <cmath>

namespace {

// The clamp comes first because converting a float outside the range of u8 is undefined.
u8 channel(f32 k, f32 c) {
    return u8(std::clamp(k * c, 0.0f, 255.0f));
}

} // namespace

void effect2_init(effect_entry* e) {
    e->flags |= 2;
    e->state = 0;
    e->life = s32(15.0f + 45.0f * effect_rand01());
    e->timer = 0;
    // Black counts as no colour given and is replaced by the default yellow.
    if (e->color[0] == 0.0f && e->color[1] == 0.0f && e->color[2] == 0.0f) {
        e->color[0] = 0.9f;
        e->color[1] = 0.8f;
        e->color[2] = 0.4f;
    }
    e->view_mask = u16(1u << (e->player & 15));
    e->scale[0] = 1.0f;
}

void effect2_main(effect_entry* e) {
    vec3 g = effect_gravity(0);
    // Gravity is added first, then drag takes 0.8 percent off the sum.
    e->vel = {(e->vel.x + 0.008f * g.x) * 0.992f, (e->vel.y + 0.008f * g.y) * 0.992f,
              (e->vel.z + 0.008f * g.z) * 0.992f};
    e->pos = {e->pos.x + e->vel.x, e->pos.y + e->vel.y, e->pos.z + e->vel.z};
    // Green and blue fade faster than red: over 24 ticks red keeps about 38 percent, green 3.5 and
    // blue 2.7, which turns the spark red.
    if (e->life >= 0 && e->life < 24) {
        e->color[0] *= 0.96f;
        e->color[1] *= 0.87f;
        e->color[2] *= 0.86f;
        e->scale[0] = f32(e->life) / 24.0f;
    }
    f32& height = effect_work_of(e).last;
    height = std::max(0.0f, height - 0.125f);
}

void effect2_draw(effect_entry* e) {
    // The old position goes through the old view, so the line also shows the camera's own motion.
    vec3 a = effect_through(effect_previous_view(), e->prev_pos);
    vec3 b = effect_to_view(e->pos);
    // Init does not set prev_pos, so the first call only sets the timer and draws no line.
    if (e->timer == 0) {
        e->timer = 1;
        return;
    }
    // Runs from the head through the old point and half a step beyond: head at 0 and old point at
    // -2 put the tail at -3.
    vec3 tail = {1.5f * a.x - 0.5f * b.x, 1.5f * a.y - 0.5f * b.y, 1.5f * a.z - 0.5f * b.z};
    vec3 mid = {0.5f * (b.x + tail.x), 0.5f * (b.y + tail.y), 0.5f * (b.z + tail.z)};
    vec3 d = {b.x - tail.x, b.y - tail.y, b.z - tail.z};
    if (!view_point_visible_vs(&mid, 0.5f * std::sqrt(vec3_dot(d, d)))) return;
    const f32* c = e->color;
    line3d_point head = {b.x, b.y, b.z, channel(255, c[0]), channel(255, c[1]), channel(255, c[2]), 255};
    line3d_point end = {tail.x, tail.y, tail.z, channel(96, c[0]), channel(88, c[1]), channel(8, c[2]), 255};
    // The line thickens near the eye: 1.5 from depth 3 on, 3.5 at depth 1 and 4.5 at the eye.
    f32 w = b.z < -3.0f ? 1.5f : b.z > 0.0f ? 4.5f : 4.5f + b.z;
    line3d_mode_set(u8(s32(6.0f * w)));
    // Both ends are already in view space.
    mtx_a_identity();
    line3d_req(&head, &end);
    f32 height = effect_work_of(e).last;
    if (height > 0.0f && height < 0.5f) effect_queue_sorted(e, effect2_glow_draw);
}

void effect2_glow_draw(effect_entry* e) {
    gcmf_model* glow = effect_set_model(EFCMDL_GLOW);
    if (!glow) return;
    const effect_work& w = effect_work_of(e);
    f32 h = w.last;
    mtx_a_from_mtx_b_translate_v(&w.a);
    mtx_a_rotate_y(w.angle[1]);
    mtx_a_rotate_x(w.angle[0]);
    // The glow shrinks from a quarter at height 0 to nothing at 0.5, the height at which the draw
    // stops queueing it, so it does not pop.
    f32 s = (0.25f - 0.5f * h) * e->scale[0];
    mtx_a_scale_uniform(s);
    f32 k = 0.5f / (1.0f + 2.0f * h);
    effect_colour_scope tint(e->color[0] * k, e->color[1] * k, e->color[2] * k);
    effect_depth_scope depth(GX_CMP_LEQUAL);
    effect_load_matrix();
    model_draw(glow);
}
