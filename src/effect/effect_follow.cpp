// Effects tied to a ball or a camera: the banana pick-up
// (kind 3) that rises over the ball and hands over to the banana flying to
// the counter (kind 1); the name entry's letter pop (16) and ring letter
// (15).
#include "effect/effect_kinds.h"
#include "core/math/math_angle.h"
#include "core/math/math_mtx.h"
#include "core/math/math_vec.h"
#include "core/math/math_proj.h"
#include "core/mode/mode.h"
#include "core/os/frame_clock.h"
#include "render/model_disp.h"
#include "render/qeload_format.h"
#include "world/ball_record.h"
#include "world/camera_record.h"
#include "render/world_draw.h"

#include <algorithm>
#include <cmath>

namespace {

void end_now(effect_entry* e) {
    *effect_status(e) = EFFECT_ENDING;
}

// Gives null for a player outside the ball pool, so callers must test the result before using it.
ball* ball_of(s32 player) {
    return player >= 0 && player < BALL_SLOTS ? &ball_pool[player] : nullptr;
}

// The banana draw: at once, or queued by depth while bananas sort.
void banana_draw(gcmf_model* m) {
    // Loads matrix A as it stands, so the caller must have finished placing, turning and scaling
    // it.
    effect_load_matrix();
    if (draw_pass_flags & DRAW_PASS_SORTED_BANANAS)
        model_draw_sorted(m);
    else
        model_draw(m);
}

// Matrix A = the view at pos, turned about y to face the eye, plus turn.
void face_eye_about_y(const vec3& pos, s16 turn) {
    // Without a current camera the yaw stays 0 and only the extra turn is applied. The eye's
    // height plays no part, so the model stays upright.
    s16 yaw = 0;
    if (camera_current) {
        const vec3& eye = camera_current->eye;
        yaw = ang_atan2(eye.x - pos.x, eye.z - pos.z);
    }
    mtx_a_from_mtx_b_translate_v(&pos);
    mtx_a_rotate_y(s16(yaw + turn));
}

// Keeps w.a as the offset from the followed point. Each tick x and z shrink to 80 percent (1.0,
// 0.8, 0.64) and y closes a fifth of its gap to rise_to. The position is rebuilt from `at` every
// time, so the effect moves with the ball without lagging behind it.
void follow(effect_entry* e, const vec3& at, f32 rise_to) {
    effect_work& w = effect_work_of(e);
    w.a.x *= 0.8f;
    w.a.z *= 0.8f;
    w.a.y += 0.2f * (rise_to - w.a.y);
    e->pos = {at.x + w.a.x, at.y + w.a.y, at.z + w.a.z};
}

} // namespace

// --- Banana pick-up -----------------------------------------------------------------------

void effect3_init(effect_entry* e) {
    effect_work& w = effect_work_of(e);
    e->timer = 30;
    const ball* b = ball_of(e->player);
    if (!b) {
        end_now(e);
        return;
    }
    vec3 at = nowball ? nowball->position : b->position;
    w.a = {e->pos.x - at.x, e->pos.y - at.y, e->pos.z - at.z};
    // Half the starting scale is the goal that the main step eases toward.
    w.b = {0.5f * e->scale[0], 0.5f * e->scale[1], 0.5f * e->scale[2]};
    w.angle[1] = 4096;
}

void effect3_main(effect_entry* e) {
    effect_work& w = effect_work_of(e);
    const ball* b = ball_of(e->player);
    if (!b) {
        end_now(e);
        return;
    }
    if (--e->timer != 0) {
        // The height goal climbs from about 0.77 at timer 29 to about 1.23 at timer 1.
        follow(e, b->position, 0.75f + 0.5f * f32(30 - e->timer) / 30.0f);
        // Closes an eighth of the gap to the goal spin per tick: from 0 it goes to 512, then to
        // 960.
        e->spin[1] = s16(e->spin[1] + ((w.angle[1] - e->spin[1]) >> 3));
        e->rot[1] = s16(e->rot[1] + e->spin[1]);
        e->scale[0] += 0.2f * (w.b.x - e->scale[0]);
        e->scale[1] += 0.2f * (w.b.y - e->scale[1]);
        e->scale[2] += 0.2f * (w.b.z - e->scale[2]);
        return;
    }
    // The copy hands over position, attitude, spin, scale and player, so the flying banana starts
    // exactly as the pick-up last looked.
    effect_entry fly = *e;
    fly.kind = EFFECT_BANANA_FLY;
    fly.life = 0;
    effect_create(&fly);
    e->life = 1;
}

void effect3_draw(effect_entry* e) {
    gcmf_model* m = effect_model_of(e);
    if (!m) return;
    effect_place(e->pos, e->rot);
    mtx_a_scale(e->scale[0], e->scale[1], e->scale[2]);
    // Matrix A already holds the scale, so the test is given 1.0.
    if (!effect_model_in_view(m, 1.0f)) return;
    banana_draw(m);
}

// --- Banana to the counter ----------------------------------------------------------------

namespace {

const camera* camera_of(s32 player) {
    return player >= 0 && player < CAMERA_COUNT ? &camera_pool[player] : nullptr;
}

} // namespace

// Offsets grow with tan_half_fov, so the target keeps its place on screen when the lens changes.
// With tan_half_fov 0.5 and no lens shift it is about (1.06, 0.84, -2). Without a camera it falls
// back to the middle of the view.
vec3 effect1_target(s32 player) {
    const camera* c = camera_of(player);
    if (!c) return {0, 0, -2.0f};
    f32 t2 = 2.0f * c->tan_half_fov;
    return {(127.0f / 120.0f - c->lens_shift_x) * t2, (101.0f / 120.0f - c->lens_shift_y) * t2, -2.0f};
}

void effect1_init(effect_entry* e) {
    // Gives 15 to 22 ticks of flight.
    e->life = s32(60.0f * (0.25f + 0.125f * effect_rand01()));
    // One bit per player: player 2 gives 4. The mask of 15 keeps the shift inside the 16-bit
    // field.
    e->view_mask = u16(1u << (e->player & 15));
    const camera* c = camera_of(e->player);
    if (!c) {
        end_now(e);
        return;
    }
    // From here on pos is in camera space, so the flight holds its course on screen while the
    // camera moves. The main step and the draw both count on this.
    e->pos = effect_through(c->view, e->pos);
    const vec3 v = e->vel;
    e->vel = {v.x * c->view[0][0] + v.y * c->view[1][0] + v.z * c->view[2][0],
              v.x * c->view[0][1] + v.y * c->view[1][1] + v.z * c->view[2][1],
              v.x * c->view[0][2] + v.y * c->view[1][2] + v.z * c->view[2][2]};
    // Folds the view's rotation into the banana's attitude, so it looks the same once drawn
    // without the view matrix. The translation is cleared because only the rotation is wanted, and
    // push and pop keep the caller's matrix A.
    mtx_a_push();
    mtx_a_from_mtx(&c->view);
    mtx_a[3][0] = mtx_a[3][1] = mtx_a[3][2] = 0.0f;
    mtx_a_rotate_y(e->rot[1]);
    mtx_a_rotate_x(e->rot[0]);
    mtx_a_rotate_z(e->rot[2]);
    mtx_a_to_angles_yxz(e->rot);
    mtx_a_pop();
}

void effect1_main(effect_entry* e) {
    const camera* c = camera_of(e->player);
    if (!c || e->life <= 0) {
        end_now(e);
        return;
    }
    vec3 target = effect1_target(e->player);
    f32 n = f32(e->life);
    // Covers the remaining way in the remaining ticks: 10 units off with life 5 moves 2, then 8
    // units with life 4 moves 2 again. At life 1 it lands on the target, even if that has shifted
    // meanwhile.
    e->vel = {(target.x - e->pos.x) / n, (target.y - e->pos.y) / n, (target.z - e->pos.z) / n};
    e->pos = {e->pos.x + e->vel.x, e->pos.y + e->vel.y, e->pos.z + e->vel.z};
    const gcmf_model* m = effect_model_of(e);
    if (m && m->radius > 0.0f) {
        // Dividing by the radius gives models of different sizes the same final size. The scale
        // arrives on the same tick as the position.
        f32 size = 0.053333335f * 2.0f * c->tan_half_fov / m->radius;
        e->scale[0] += (size - e->scale[0]) / n;
        e->scale[1] = e->scale[2] = e->scale[0];
    }
    e->spin[1] = s16(e->spin[1] - (e->spin[1] >> 7));
    for (s32 i = 0; i < 3; ++i)
        e->rot[i] = s16(e->rot[i] + e->spin[i]);
}

void effect1_draw(effect_entry* e) {
    gcmf_model* m = effect_model_of(e);
    if (!m) return;
    // The position is already in camera space, so no view matrix goes in. The turns must stay in
    // y, x, z order to match the angles taken in init.
    mtx_a_from_translate_v(&e->pos);
    mtx_a_rotate_y(e->rot[1]);
    mtx_a_rotate_x(e->rot[0]);
    mtx_a_rotate_z(e->rot[2]);
    mtx_a_scale(e->scale[0], e->scale[1], e->scale[2]);
    if (!effect_model_in_view(m, 1.0f)) return;
    banana_draw(m);
}

// --- Letter pop ---------------------------------------------------------------------------

void effect16_init(effect_entry* e) {
    effect_work& w = effect_work_of(e);
    e->state = 0;
    e->timer = 60;
    const ball* b = ball_of(mode.current_player);
    // Without a ball the letter uses the origin and carries on, unlike the banana pick-up, which
    // ends.
    vec3 at = b ? b->position : vec3{0, 0, 0};
    w.a = {e->pos.x - at.x, e->pos.y - at.y, e->pos.z - at.z};
    w.b = {0.5f * e->scale[0], 0.5f * e->scale[1], 0.5f * e->scale[2]};
    w.angle[1] = 16384;
}

void effect16_main(effect_entry* e) {
    effect_work& w = effect_work_of(e);
    f32 h;
    if (e->state == 0) {
        h = 1.5f * (1.0f - f32(e->timer) / 60.0f);
        if (--e->timer < 0) {
            e->state = 1;
            // The width goal lies just below zero so that the easing really crosses it; with a
            // goal of 0 the test that ends the effect would not fire. From a width of 0.5 it
            // crosses on the 11th easing step.
            w.b.x = -0.05f;
        }
    } else {
        h = 2.0f;
        if (e->scale[0] < 0.0f) {
            end_now(e);
            return;
        }
    }
    const ball* b = ball_of(mode.current_player);
    follow(e, b ? b->position : vec3{0, 0, 0}, h);
    e->scale[0] += 0.2f * (w.b.x - e->scale[0]);
    e->scale[1] += 0.2f * (w.b.y - e->scale[1]);
    e->scale[2] += 0.2f * (w.b.z - e->scale[2]);
    // Wraps within half a turn, 16 ticks per sweep. The draw takes off 16384, so the letter swings
    // from edge-on through facing the eye to nearly edge-on, then starts again without showing its
    // back.
    w.angle[1] = s16((w.angle[1] + 2048) & 0x7fff);
}

void effect16_draw(effect_entry* e) {
    gcmf_model* m = effect_model_of(e);
    if (!m) return;
    face_eye_about_y(e->pos, s16(effect_work_of(e).angle[1] - 16384));
    mtx_a_scale(e->scale[0], e->scale[1], e->scale[2]);
    effect_load_matrix();
    model_disp_set_cull_scale(e->scale[1]);
    model_draw_scaled(m);
}

// --- Ring letter --------------------------------------------------------------------------

void effect15_init(effect_entry* e) {
    e->state = 0;
    e->scale[0] = 1.0f; // width factor
    e->scale[1] = 0.0f; // height
}

void effect15_main(effect_entry* e) {
    f32& width = e->scale[0];
    f32& height = e->scale[1];
    if (e->state == 0) {
        // Init leaves the timer alone, so the value given at creation is the delay before the
        // letter grows. The change from state 1 to state 2 is not made in this function.
        if (--e->timer < 0) e->state = 1;
    } else if (e->state == 1) {
        height += 0.1f * (1.0f - height);
    } else if (e->state == 2) {
        height += 0.2f * (4.0f - height);
        // A full width of 1 runs out in about 16 ticks, while the height stretches toward 4.
        width -= 1.0f / 15.0f;
        if (width < 0.0f) end_now(e);
    }
}

void effect15_draw(effect_entry* e) {
    gcmf_model* m = effect_model_of(e);
    if (!m) return;
    f32 width = e->scale[0], height = e->scale[1];
    face_eye_about_y(e->pos, 0);
    // Narrows the letter as it grows taller: at width 1, height 0 gives 3, height 1 gives 1 and
    // height 4 gives a third. The added 0.5 also keeps the divisor above zero at height 0.
    f32 sx = 1.5f * width / (0.5f + height);
    mtx_a_scale(sx, height, 1.0f);
    effect_load_matrix();
    model_disp_set_cull_scale(std::max(sx, height));
    model_draw_scaled(m);
}
