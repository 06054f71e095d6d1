/*
 * Animates and draws a two-part prop, a base and a body, from one record in the ending's work
 * area. State 1 sets up a drop and leads through 2, the fall, to 3, where the landed body turns
 * about its y axis; 4 leads through 5, a spell of shaking, to 6, where the body drops away alone.
 * Nothing here goes from 3 to 4, so that step needs a call to ending_prop_start.
 */
#include "scene/ending_prop.h"

#include "core/math/math_mtx.h"
#include "core/os/game_rand.h"
#include "render/model_disp.h"
#include "scene/ending_obj.h"
#include "scene/ending_actor.h"
#include "scene/ending_state.h"
#include "stage/stage_draw_util.h"

namespace {

constexpr s32 MODEL_BODY = 4;
constexpr s32 MODEL_BASE = 7;

void kick(ending_prop& p) {
    p.shake = {p.shake.x + 0.1f * (ending_rand() - 0.5f), p.shake.y + 0.1f * (ending_rand() - 0.5f),
               p.shake.z + 0.1f * (ending_rand() - 0.5f)};
}

// The body is placed after the floor clamp, so it keeps its exact offset from the base on the
// landing tick too.
void fall(ending_prop& p) {
    p.base_velocity.y -= 0.002f;
    p.base_position.y += p.base_velocity.y;
    if (p.base_position.y <= 0.0f) {
        p.base_position.y = 0.0f;
        p.base_velocity = {};
        p.state = 3;
        kick(p);
    }
    p.body_position = {p.base_position.x + 0.4f, p.base_position.y, p.base_position.z + 2.95f};
}

void spins_by(ending_prop& p, f32 x, f32 y, f32 z) {
    p.spin[0] = s16(f32(p.spin[0]) * x);
    p.spin[1] = s16(f32(p.spin[1]) * y);
    p.spin[2] = s16(f32(p.spin[2]) * z);
}

void turn(ending_prop& p) {
    for (u32 i = 0; i < 3; ++i) p.angle[i] = s16(p.angle[i] + p.spin[i]);
}

} // namespace

// Position, angles and spin are kept, so a start in state 4 goes on from where the body stood.
void ending_prop_start(s16 state, s16 counter) {
    if (!ending_state.work) return;
    ending_prop& p = ending_state.work->prop;
    p.active = 1;
    p.state = state;
    p.counter = counter;
}

void ending_prop_update() {
    if (!ending_state.work) return;
    ending_prop& p = ending_state.work->prop;
    if (!p.active) return;
    switch (p.state) {
    case 1: {
        p.state = 2;
        p.base_velocity = {0.0f, -0.1f, 0.0f};
        const f32 c = f32(p.counter);
        // This height makes the fall last counter ticks. For 100 it is 20: after 99 ticks 19.8 is
        // covered, and tick 100 lands. The call to fall() below is the first of them.
        p.base_position = {0.0f, 0.001f * c * c + 0.1f * c, 0.0f};
        fall(p);
        break;
    }
    case 2: fall(p); break;
    case 3:
        if (ending_state.flags & ENDING_FLAG_PROP_HOLD) {
            // Eases toward -0x4000 by 1/128 of the gap per tick, starting with -128 from angle 0.
            p.spin[1] = s16((-0x4000 - s32(p.angle[1])) >> 7);
            p.angle[1] = s16(p.angle[1] + p.spin[1]);
        } else {
            // Once released, the body is pulled back to angle 0 and rebounds there with 0.4 of its
            // spin, so 3000 becomes -1200. Hits above 0x800 also shake it.
            p.spin[1] = s16(p.spin[1] + s16(-0.05f * f32(p.angle[1])));
            p.angle[1] = s16(p.angle[1] + p.spin[1]);
            if (p.angle[1] > 0) {
                p.angle[1] = 0;
                if (p.spin[1] > 0) {
                    if (p.spin[1] > 0x800) kick(p);
                    p.spin[1] = s16(-0.4f * f32(p.spin[1]));
                }
            }
        }
        break;
    case 4:
        p.state = 5;
        p.counter = 60;
        p.spin[0] = s16(p.spin[0] + s16(768.0f * (ending_rand() - 0.5f)));
        p.spin[1] = s16(p.spin[1] + s16(768.0f * (ending_rand() - 0.5f)));
        p.spin[2] = s16(p.spin[2] + s16(2304.0f * (ending_rand() - 0.5f)));
        kick(p);
        break;
    case 5:
        spins_by(p, 0.8f, 0.8f, 0.9f);
        turn(p);
        // Starting from 60, the test passes on the 61st tick of this state.
        if (--p.counter < 0) {
            p.state = 6;
            p.spin[0] = s16(p.spin[0] + s16(2304.0f * (ending_rand() - 0.5f)));
            p.spin[1] = s16(p.spin[1] + s16(2304.0f * ending_rand()));
            p.spin[2] = s16(p.spin[2] + s16(2304.0f * (ending_rand() - 0.5f)));
            kick(p);
        }
        break;
    case 6:
        // Drag and gravity level the fall off at 0.05 per tick. There is no floor and no next
        // state.
        p.body_velocity = {p.body_velocity.x * 0.98f, p.body_velocity.y * 0.98f - 0.001f,
                           p.body_velocity.z * 0.98f};
        p.body_position = {p.body_position.x + p.body_velocity.x,
                           p.body_position.y + p.body_velocity.y,
                           p.body_position.z + p.body_velocity.z};
        spins_by(p, 0.95f, 0.95f, 0.95f);
        turn(p);
        break;
    default: break;
    }
    // Flipping the sign while losing 15% each tick makes the shake rattle and fade.
    p.shake = {p.shake.x * -0.85f, p.shake.y * -0.85f, p.shake.z * -0.85f};
}

void ending_prop_draw() {
    if (!ending_state.work || !ending_state.work->prop.active) return;
    const ending_prop& p = ending_state.work->prop;
    if (gcmf_model* base = ending_bg_model(MODEL_BASE)) {
        mtx_a_push();
        mtx_a_from_mtx_b();
        mtx_a_translate_v(&p.base_position);
        stage_load_matrix();
        model_draw_alpha(base);
        mtx_a_pop();
    }
    if (gcmf_model* body = ending_bg_model(MODEL_BODY)) {
        mtx_a_push();
        mtx_a_from_mtx_b();
        mtx_a_translate_v(&p.body_position);
        // Shake is added only for drawing, so it never drifts into body_position.
        mtx_a_translate_v(&p.shake);
        mtx_a_rotate_y(p.angle[1]);
        mtx_a_rotate_x(p.angle[0]);
        mtx_a_rotate_z(p.angle[2]);
        stage_load_matrix();
        model_draw_alpha(body);
        mtx_a_pop();
    }
}
