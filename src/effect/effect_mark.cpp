// Marks of a moment on the stage: the twinkle (kind 4), a pulsing glint
// that drifts down and settles on the floor; the impact ring (kind 10),
// spreading from where the ball struck hard; the popping bit (kind 20),
// hopping out of a module's centre point, bouncing and blinking away.
#include "effect/effect_kinds.h"
#include "core/math/math_mtx.h"
#include "core/math/math_vec.h"
#include "core/math/math_proj.h"
#include "core/mode/mode.h"
#include "core/os/frame_clock.h"
#include "core/os/game_rand.h"
#include "render/gx_state.h"
#include "render/model_disp.h"
#include "world/camera_record.h"
#include "world/loaded_stage.h"
#include "world/stage_probe_result.h"

#include <cmath>

namespace {

// Stands in for the lens when there is no current camera, and is the lens at which the twinkle's
// size correction is neutral.
constexpr f32 TAN_30 = 0.577350f;

// The current size of a twinkle or ring. The ring also keeps the size it grows toward in scale[1].
f32& size_now(effect_entry* e) {
    return e->scale[0];
}

void end_now(effect_entry* e) {
    *effect_status(e) = EFFECT_ENDING;
}

// Matrix A = a translation to a view-space point (no rotation).
void face_eye_at(const vec3& v) {
    mtx_a_from_translate_v(&v);
}

} // namespace

// --- Twinkle ------------------------------------------------------------------------------

void effect4_init(effect_entry* e) {
    bool demo = sub_mode == SMD_ADV_DEMO_MAIN;
    f32 m = demo ? 8.0f : 1.0f;
    f32 k = demo ? 3.0f : 1.0f;
    // Lives 60 to 74 ticks and pulses with a period of 10 to 13, so twinkles made together fall
    // out of step.
    e->life = 60 + (game_rand() & 0x7fff) % 15;
    e->timer = 10 + (game_rand() & 3);
    e->pos.x += m * 0.75f * (effect_rand01() - 0.5f);
    e->pos.y += m * 0.75f * (effect_rand01() - 0.5f);
    e->pos.z += m * 0.75f * (effect_rand01() - 0.5f);
    // Probed after the scatter, so the floor is the one under the final position. With no hit the
    // floor is set 100 below.
    stage_probe_result r{};
    e->surf_pos.y = effect_stage_probe(&e->pos, &r, nullptr) & 1 ? r.point.y : e->pos.y - 100.0f;
    // Five times the fall per tick in the main step, so the twinkle rises for a few ticks before
    // it sinks.
    e->vel.y = 0.0040833335f;
    e->state = 0;
    e->view_mask = u16(1u << (e->player & 15));
    size_now(e) = mode.game_kind == GAME_KIND_COMPETITION ? 0.45f : 0.1875f * k;
}

// Once landed (state 1) a twinkle stays on the floor and shrinks there every
// tick, whatever its remaining upward speed.
void effect4_main(effect_entry* e) {
    e->vel.y -= 0.00081666675f;
    e->pos.y += e->vel.y;
    f32 floor = e->surf_pos.y + 0.5f * size_now(e);
    // The state must latch: shrinking lowers the floor height, and the position test alone would
    // count the twinkle as airborne again.
    if (e->state == 0 && e->pos.y >= floor) return;
    e->state = 1;
    e->pos.y = floor;
    // From 0.1875 the size goes 0.1375, 0.0875, 0.0375, so it ends on the third tick after
    // landing.
    size_now(e) -= 0.05f;
    if (size_now(e) <= 0.05f) end_now(e);
}

void effect4_draw(effect_entry* e) {
    gcmf_model* m = effect_set_model(EFCMDL_GLINT);
    // A timer of zero would divide by zero in the pulse below.
    if (!m || e->timer <= 0) return;
    vec3 v = effect_to_view(e->pos);
    if (!(v.z < -1.1920929e-07f)) return;
    // A sawtooth from 0 to just under 1 that drives both size and alpha: life 63 with timer 10
    // gives 0.3.
    f32 f = f32(e->life % e->timer) / f32(e->timer);
    f32 t = camera_current ? camera_current->tan_half_fov : TAN_30;
    // Growing with the root of the depth softens the perspective: four times as far away it is
    // drawn twice as large, so it looks half the size instead of a quarter.
    f32 s = size_now(e) * (0.25f + 0.75f * f) * std::sqrt(-v.z * t / TAN_30);
    face_eye_at(v);
    mtx_a_scale_uniform(s);
    effect_depth_scope depth(GX_CMP_LEQUAL);
    effect_load_matrix();
    model_disp_set_cull_scale(s);
    model_disp_set_alpha(f);
    model_draw_sorted_scaled(m);
}

// --- Impact ring --------------------------------------------------------------------------

void effect10_init(effect_entry* e) {
    const effect_work& w = effect_work_of(e);
    e->life = 12;
    // The creator must set w.last beforehand. A value of 0.4 gives a final size of 2 and a
    // starting size of 0.5.
    f32 s = std::sqrt(std::fabs(10.0f * w.last));
    size_now(e) = 0.25f * s;
    e->scale[1] = s;
    e->color[0] = 1.0f;
    e->view_mask = u16(1u << (e->player & 15));
    e->model = effect_set_model(bg_type == 5 ? EFCMDL_RING_SUNSET : EFCMDL_RING);
}

void effect10_main(effect_entry* e) {
    vec3 n = effect_work_of(e).a;
    mtx_to_angles(&n, &e->rot[0], &e->rot[1]);
    e->rot[0] = s16(e->rot[0] + 32768);
    size_now(e) += 0.1f * (e->scale[1] - size_now(e));
    // The factors chain into an even fade as life counts down: 6/7 at life 7, then 5/6 more makes
    // 5/7, reaching 0 at life 1.
    if (e->life > 0 && f32(e->life) < 7.5f) e->color[0] *= f32(e->life - 1) / f32(e->life);
}

void effect10_draw(effect_entry* e) {
    gcmf_model* m = effect_model_of(e);
    if (!m) return;
    vec3 p = effect_to_view(e->pos);
    f32 d = std::sqrt(vec3_dot(p, p));
    if (!(p.z < -0.1f)) return;
    f32 b = e->color[0];
    if (d > 16.0f) {
        // Fades with distance, from full at 16 through half at 20 to nothing at 24. Anything below
        // one 8-bit colour step is not drawn.
        f32 k = 0.125f * (24.0f - d);
        if (d > 24.0f || b * k < 1.0f / 255.0f) return;
        b *= k;
    }
    vec3 wn = effect_work_of(e).a;
    vec3 nv = {wn.x * mtx_b[0][0] + wn.y * mtx_b[1][0] + wn.z * mtx_b[2][0],
               wn.x * mtx_b[0][1] + wn.y * mtx_b[1][1] + wn.z * mtx_b[2][1],
               wn.x * mtx_b[0][2] + wn.y * mtx_b[1][2] + wn.z * mtx_b[2][2]};
    f32 ln = std::sqrt(vec3_dot(nv, nv));
    if (ln <= 0.0f || d <= 0.0f) return;
    // The cosine between the surface normal and the line of sight. Above zero the surface faces
    // away from the eye, so nothing is drawn.
    f32 c = vec3_dot(nv, p) / (ln * d);
    if (c > 0.0f) return;
    effect_depth_scope depth(GX_CMP_GEQUAL);
    effect_colour_scope tint(b, b, b);
    // Pushes the ring back along the line of sight and enlarges it by the same factor, so it looks
    // unchanged on screen. Lying behind the surface with the depth test reversed, it shows only
    // where something nearer covers it. At distance 10 and size 1, q is 1.2 and s is 2.4.
    f32 q = (d + 2.0f * size_now(e)) / d;
    vec3 pq = {p.x * q, p.y * q, p.z * q};
    f32 s = 2.0f * size_now(e) * q;
    mtx_a_from_mtx_b();
    mtx_a[3][0] = pq.x, mtx_a[3][1] = pq.y, mtx_a[3][2] = pq.z;
    mtx_a_rotate_y(e->rot[1]);
    mtx_a_rotate_x(e->rot[0]);
    mtx_a_scale_uniform(s);
    effect_load_matrix();
    model_disp_set_cull_scale(s);
    model_draw_sorted_scaled(m);
    face_eye_at(pq);
    mtx_a_scale_uniform(0.6f * s);
    // Dims the part that faces the eye at grazing angles: c of -0.1 gives half brightness, and at
    // -0.2 the factor reaches 1, so there is no jump.
    if (c > -0.2f) model_disp_set_color(b * -5.0f * c, b * -5.0f * c, b * -5.0f * c, tint.saved[3]);
    effect_load_matrix();
    model_disp_set_cull_scale(0.6f * s);
    model_draw_sorted_scaled(m);
}

// --- Popping bit --------------------------------------------------------------------------

namespace {

// For this kind the model field holds a pointer to the centre point, not a model. The draw
// therefore takes its cube from the effect set.
const vec3* centre_of(const effect_entry* e) {
    return static_cast<const vec3*>(e->model.get());
}

// Matrix A = base x the bit's frame: at the centre, turned to its direction.
void bit_frame(const effect_entry* e, const vec3& c) {
    mtx_a_translate_v(&c);
    // 6553 is about a tenth of a full turn, so the timer picks one of ten directions around the
    // centre.
    mtx_a_rotate_y(s16(effect_work_of(e).angle[1] + e->timer * 6553));
}

} // namespace

void effect20_init(effect_entry* e) {
    e->flags |= 2;
    e->life = 80;
    e->view_mask = u16(1u << (e->player & 15));
    e->pos = {0, -0.2f, 0};
    e->vel = {0, 0.15f, -0.05f};
    for (s32 i = 0; i < 3; ++i)
        e->rot[i] = e->spin[i] = 0;
    e->state = 0;
    if (!centre_of(e)) end_now(e);
}

void effect20_main(effect_entry* e) {
    const vec3* c = centre_of(e);
    if (!c) {
        end_now(e);
        return;
    }
    e->pos = {e->pos.x + e->vel.x, e->pos.y + e->vel.y, e->pos.z + e->vel.z};
    e->vel.y -= 0.0098f;
    vec3 world;
    // Builds the frame without the view to get the bit's place in the stage, leaving the caller's
    // matrix A intact.
    mtx_a_push();
    mtx_a_identity();
    bit_frame(e, *c);
    mtx_a_tf_point(&e->pos, &world);
    mtx_a_pop();
    // State bit 2 latches once the bit is more than 10 from the middle in x. From then on it no
    // longer bounces, and bit 1 marks that it has dropped below floor level.
    if (world.x < -10.0f || world.x > 10.0f) e->state |= 2;
    if (!(e->state & 1) && e->pos.y < -0.25f) {
        if (!(e->state & 2)) {
            e->pos.y = -0.25f;
            // Each bounce keeps 60 percent of the speed and draws a new random spin.
            e->vel.y *= -0.6f;
            e->spin[0] = s16((game_rand() & 0x7fff) >> 4);
            e->spin[1] = s16((game_rand() & 0x7fff) >> 5);
            e->spin[2] = s16((game_rand() & 0x7fff) >> 5);
        } else {
            e->state |= 1;
        }
    }
    for (s32 i = 0; i < 3; ++i)
        e->rot[i] = s16(e->rot[i] + e->spin[i]);
}

void effect20_draw(effect_entry* e) {
    const vec3* c = centre_of(e);
    gcmf_model* m = effect_set_model(EFCMDL_CUBE);
    if (!c || !m) return;
    // In its last 30 ticks it is shown for two ticks and hidden for two.
    if (e->life >= 0 && e->life < 30 && (game_tick_counter & 2)) return;
    mtx_a_from_mtx_b();
    bit_frame(e, *c);
    mtx_a_translate_v(&e->pos);
    mtx_a_rotate_y(e->rot[1]);
    mtx_a_rotate_x(e->rot[0]);
    mtx_a_rotate_z(e->rot[2]);
    mtx_a_scale_uniform(0.65f);
    effect_load_matrix();
    model_disp_set_cull_scale(0.65f);
    model_draw_scaled(m);
}
