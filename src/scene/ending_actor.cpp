/*
 * Moves, poses and draws the ending's characters, one to a slot of the work area. Step handlers
 * steer a slot by writing fields such as its state, counter and motion_request;
 * ending_actor_update turns the state into a position and angles, and ending_actor_drive, the
 * callback given to ball_ape_attach, carries these over to the ape. A node in a callback list
 * draws the character itself, while ending_actor_draw adds held items and shadows. A slot must be
 * filled by ending_actor_set before its state does anything.
 */
#include "scene/ending_actor.h"

#include "ball/ape.h"
#include "ball/ape_in_ball.h"
#include "ball/ball_ape.h"
#include "ball/camera.h"
#include "effect/effect.h"
#include "core/debug/debug_mode.h"
#include "core/math/math_angle.h"
#include "core/math/math_mtx.h"
#include "core/math/math_quat.h"
#include "core/memory/timer_list.h"
#include "core/mode/mode.h"
#include "core/os/game_rand.h"
#include "render/common_sets.h"
#include "render/model_color.h"
#include "render/model_disp.h"
#include "stage/stage_draw.h"
#include "scene/ending_camera.h"
#include "scene/ending_obj.h"
#include "scene/ending_state.h"
#include "sound/sound_request.h"
#include "stage/stage_draw_util.h"
#include "stage/stage_probe.h"

namespace {

const vec3 DROP_IN_TARGETS[ENDING_ACTORS] = {
    {0.0f, 10.0f, 5.5f}, {-1.2f, 10.0f, 5.0f}, {1.2f, 10.0f, 5.0f}, {0.0f, 0.0f, 0.0f}};
// The height of 10 is where the probe for the ground starts; place_on_stage replaces it on
// contact, and state 19 writes 0 instead.
const vec3 LINE_UP_STARTS[ENDING_ACTORS] = {
    {0.0f, 10.0f, 4.0f}, {-0.1f, 10.0f, 5.5f}, {0.1f, 10.0f, 6.5f}, {0.0f, 10.0f, 9.5f}};
struct pose_row {
    vec3 position;
    s16 angle[3];
};
const pose_row CLOSING_POSES[3] = {{{0.7f, -0.4f, 0.7f}, {0, -32768, 0}},
                                   {{-0.675f, 0.0f, 0.75f}, {0, -32768, 0}},
                                   {{0.02f, -0.4f, 1.1f}, {0, -32768, 0}}};
const s16 VOICE_PAIRS[4][2] = {{233, 233}, {258, 258}, {366, 366}, {391, 392}};
const vec3 DROP_POINT = {0.0f, 20.0f, -60.0f};

// One flat array holds the characters' lists end to end, each closed by an entry with a negative
// index; ending_shadow_list counts those marks.
const ending_shadow_point SHADOW_POINTS[] = {
#include "scene/data/ending_shadows.inc"
};
constexpr u32 COMMON_MODEL_SHADOW = 87;

constexpr u32 APE_DROP_CLEARED = 0x1;
constexpr s32 CHARACTER_DRAW_LIST = 7;
// Our characters' models are drawn 0.12 (at their scale) below their
// position and stand on their origin.
constexpr f32 MODEL_BELOW_POSITION = 0.12f;

// The callback-list node that draws each slot's character in the fixed
// overlay pass; -1 none.
s32 draw_nodes[ENDING_ACTORS] = {-1, -1, -1, -1};

int draw_character(u32 slot, int code, callback_list_node*) {
    if (slot >= u32(ENDING_ACTORS)) return 0;
    if (code == TIMER_LIST_REMOVED) {
        draw_nodes[slot] = -1;
        return 0;
    }
    if (!ending_state.work) return 0;
    if (ape* a = ending_state.work->actors[slot].character) ape_draw(a);
    return 0;
}

// ending_main stops on the same flags, but ending_actor_drive is a callback and has to test them
// itself.
bool held() {
    return (debug_flags & (DEBUG_FLAG_PAUSE | DEBUG_FLAG_HOLD)) != 0;
}

ending_actor* actor_of(const ape* a) {
    // A null ape is refused first, as it would match the first empty slot.
    if (!ending_state.work || !a) return nullptr;
    for (ending_actor& x : ending_state.work->actors)
        if (x.character.get() == a) return &x;
    return nullptr;
}

void show(ending_actor& x, bool shown) {
    if (ape* a = x.character) {
        if (shown) a->flags &= ~u32(APE_FLAG_HIDDEN);
        else a->flags |= APE_FLAG_HIDDEN;
    }
}

void effect_at(s32 kind, const vec3& at) {
    effect_entry e{};
    e.kind = s16(kind);
    e.player = s16(mode.current_player);
    e.pos = at;
    effect_create(&e);
}

// The stage contact straight below a point; false without one.
bool contact_below(const vec3& p, f32* y) {
    stage_probe_result r{};
    if (!stage_coli_sphere(&p, &r, nullptr) || !(r.flags & 1)) return false;
    *y = r.point.y;
    return true;
}

void place_on_stage(vec3* p) {
    f32 y = 0.0f;
    if (contact_below(*p, &y)) p->y = y + 0.4f;
}

void hold_item(ending_actor& x, s32 model, vec3 offset, const s16 (&angle)[3]) {
    x.held_model = ending_bg_model(model);
    x.held_offset = offset;
    for (u32 i = 0; i < 3; ++i) x.held_angle[i] = angle[i];
}

void fall_and_land(ending_actor& x) {
    // Drag of 1% against a pull of 0.008 limits the fall to 0.8 a tick, where both are equal.
    x.velocity = {x.velocity.x * 0.99f, x.velocity.y * 0.99f - 0.008f, x.velocity.z * 0.99f};
    x.position = {x.position.x + x.velocity.x, x.position.y + x.velocity.y,
                  x.position.z + x.velocity.z};
    f32 ground = 0.0f;
    // At 0.6 or more above the ground the actor flies free. Nearer than that it is set to 0.4
    // above, the height at which it stands.
    if (!contact_below(x.position, &ground) || ground <= x.position.y - 0.6f) return;
    if (x.velocity.y < -0.1f) SoundReqID(105);
    x.position.y = ground + 0.4f;
    // A hit at -0.5 leaves at +0.3. Rebounds below about 0.21 do not clear the 0.6 on the next
    // tick and are pulled back down, so the bouncing dies out.
    if (x.velocity.y < 0.0f) x.velocity.y *= -0.6f;
    if (x.state == 10) {
        x.state = 11;
        effect_entry e{};
        e.kind = EFFECT_IMPACT_RING;
        e.player = s16(mode.current_player);
        e.pos = {x.position.x, x.position.y - 0.4f, x.position.z};
        e.scale[0] = 1.0f;
        e.scale[1] = 0.2f;
        effect_create(&e);
    }
}

// States come in runs: an opening state (1, 4, 6, 9, 17, 19) sets up once and passes to the next
// number, which then acts each tick. 16 and 21 place the actor and drop to 0, where nothing moves.
// The caller must have checked that the slot has an ape; state 1 uses it untested.
void actor_tick(ending_actor& x, s32 k) {
    ape* a = x.character;
    switch (x.state) {
    case 1: {
        x.state = 2;
        a->flags &= ~u32(APE_DROP_CLEARED | APE_FLAG_HIDDEN);
        x.motion_request = 0;
        x.angle[0] = x.angle[1] = x.angle[2] = 0;
        const f32 c = f32(x.counter);
        // Starts as high as the fall of state 2 covers in counter ticks: 120 gives 0.002 x 14400 =
        // 28.8 above DROP_POINT.
        x.position = {DROP_POINT.x, DROP_POINT.y + 0.002f * c * c, DROP_POINT.z};
        x.velocity = {};
        break;
    }
    case 2:
        x.velocity.y -= 0.004f;
        x.position.y += x.velocity.y;
        if (--x.counter <= 0) {
            x.state = 3;
            // Adding speed before moving makes 120 steps cover 29.04 instead of 28.8, so the last
            // one is set to the exact point.
            x.position = DROP_POINT;
        }
        break;
    case 3:
        // A damped spring toward DROP_POINT, taken over x, y and z as three floats in a row. The
        // downward pull on y shifts its rest by 0.004 / 0.05 = 0.08, to a height of 19.92.
        for (u32 i = 0; i < 3; ++i) {
            f32* v = &x.velocity.x + i;
            f32* p = &x.position.x + i;
            *v *= 0.92f;
            if (i == 1) *v -= 0.004f;
            *v += 0.05f * ((&DROP_POINT.x)[i] - *p);
        }
        x.position = {x.position.x + x.velocity.x, x.position.y + x.velocity.y,
                      x.position.z + x.velocity.z};
        break;
    case 4:
        x.state = 5;
        x.counter = 0;
        break;
    case 5:
        // The counter runs upward here, so the acceleration itself grows: 100 ticks add 0.000075 x
        // 4950, about 0.37, to the speed.
        x.velocity.z += 0.000075f * f32(x.counter);
        x.position.z += x.velocity.z;
        ++x.counter;
        break;
    case 6:
        // The counter is not touched: it must already hold the number of ticks state 7 is to speed
        // upward.
        x.state = 7;
        show(x, true);
        x.motion_request = 3;
        x.angle[0] = x.angle[1] = x.angle[2] = 0;
        x.position = {};
        x.velocity = {};
        break;
    case 7:
        if (x.counter > 0) {
            --x.counter;
            x.velocity.y += 0.0098f;
            effect_at(EFFECT_TWINKLE, x.position);
        } else {
            x.velocity = {x.velocity.x * 0.92f, x.velocity.y * 0.92f, x.velocity.z * 0.92f};
        }
        x.position = {x.position.x + x.velocity.x, x.position.y + x.velocity.y,
                      x.position.z + x.velocity.z};
        x.angle[1] = s16(x.angle[1] - 48);
        break;
    case 8:
        x.velocity.y += 0.0098f;
        x.position.y += x.velocity.y;
        // Hidden on the tick the counter passes below 0, so a counter of 10 climbs for 11 ticks.
        if (--x.counter < 0) {
            x.state = 0;
            show(x, false);
        }
        effect_at(EFFECT_TWINKLE, x.position);
        break;
    case 9: {
        x.state = 10;
        show(x, true);
        x.motion_request = 18;
        x.angle[0] = x.angle[2] = 0;
        // Thirds of a turn set slots 0 to 2 evenly around the origin, 5 away from its vertical
        // axis.
        x.angle[1] = s16(k * 65536 / 3);
        vec3 p;
        mtx_a_push();
        mtx_a_from_rot_y(s16(x.angle[1] + 0x8000));
        mtx_a_tf_point_xyz(&p, 0.0f, 0.0f, -5.0f);
        mtx_a_pop();
        x.position = {p.x, p.y + 30.0f + 5.0f * ending_rand(), p.z};
        x.velocity = {0.0f, -0.2f, 0.0f};
        break;
    }
    case 10: {
        f32 ground = 0.0f;
        // Brakes once the ground is roughly 15 ticks off at the present speed: at -0.6 that is
        // below a height of 8.5. The 0.012 outweighs the 0.008 fall_and_land takes away, which
        // softens the landing.
        if (x.velocity.y < 0.0f && contact_below(x.position, &ground) &&
            (x.position.y - ground + 0.5f) < -15.0f * x.velocity.y)
            x.velocity.y += 0.012f;
        effect_at(EFFECT_TWINKLE, x.position);
        fall_and_land(x);
        break;
    }
    case 11: fall_and_land(x); break;
    case 16: {
        x.state = 0;
        x.motion_request = 12;
        x.position = DROP_IN_TARGETS[k];
        place_on_stage(&x.position);
        x.angle[0] = x.angle[2] = 0;
        x.angle[1] = ang_atan2(x.position.x, x.position.z);
        break;
    }
    case 17: {
        x.state = 18;
        x.motion_request = 13;
        const s32 c = ending_character(mode.current_player);
        // Turns the rows so that the slot numbered like the player's character gets row 0: with c
        // = 1, slots 0, 1, 2 take rows 2, 0, 1. Character 3 leaves the rows in slot order.
        x.position = LINE_UP_STARTS[c == 3 ? k : (k + 3 - c) % 3];
        place_on_stage(&x.position);
        x.angle[0] = x.angle[1] = x.angle[2] = 0;
        const f32 t = mode.timer != 0 ? f32(mode.timer) : 1.0f;
        // Reaches x = 0 as the timer runs out, having moved about 4.5 toward negative z; the
        // random part varies the speed between actors. A timer of 0 counts as 1, so nothing is
        // divided by zero.
        x.velocity = {-x.position.x / t, 0.0f, -4.5f * (1.0f + 0.1f * ending_rand()) / t};
        break;
    }
    case 18:
        x.position = {x.position.x + x.velocity.x, x.position.y + x.velocity.y,
                      x.position.z + x.velocity.z};
        break;
    case 19: {
        x.state = 20;
        x.counter = s16(mode.timer);
        x.motion_request = 13;
        x.position = LINE_UP_STARTS[k];
        x.position.y = 0.0f;
        x.angle[0] = x.angle[1] = x.angle[2] = 0;
        const f32 n = x.counter != 0 ? f32(x.counter) : 1.0f;
        // The speed is fitted to the distance, so slots with the same counter arrive together:
        // from z 9.5 with 121 ticks it is -0.05 a tick.
        x.velocity = {-x.position.x / n, 0.0f, (3.45f - x.position.z) / n};
        break;
    }
    case 20:
        x.position = {x.position.x + x.velocity.x, x.position.y + x.velocity.y,
                      x.position.z + x.velocity.z};
        // Stops on the first tick beyond the line and steps back onto it, since rounding may miss
        // 3.45.
        if (x.position.z < 3.45f) {
            x.state = 0;
            x.motion_request = 9;
            x.position.z = 3.45f;
        }
        break;
    case 21: {
        x.state = 0;
        x.motion_request = 14;
        const pose_row& r = CLOSING_POSES[k < 3 ? k : 0];
        x.position = r.position;
        for (u32 i = 0; i < 3; ++i) x.angle[i] = r.angle[i];
        if (k == 0) hold_item(x, 1, {0.05f, 0.13f, 0.12f}, {-22755, -5461, 17294});
        if (k == 1) hold_item(x, 3, {0.05f, 0.0f, -0.094f}, {8375, -27617, -9961});
        break;
    }
    default: break;
    }
}

} // namespace

f32 ending_rand() {
    return f32(game_rand()) / 2147483648.0f;
}

// Fills a slot after emptying whatever it held; a negative character only empties it. If the
// attach fails the slot stays empty and false comes back. State, counter and the actor's position
// are not reset here.
bool ending_actor_set(s32 slot, s32 character) {
    if (!ending_state.work || slot < 0 || slot >= ENDING_ACTORS) return false;
    ending_actor& x = ending_state.work->actors[slot];
    if (x.character) {
        if (draw_nodes[slot] >= 0) timer_list_remove(draw_nodes[slot]);
        ball_ape_detach(slot);
        x.character = nullptr;
    }
    if (character < 0) return true;
    ape* a = ball_ape_attach(slot, character, ending_actor_drive);
    if (!a) return false;
    draw_nodes[slot] = timer_list_add(CHARACTER_DRAW_LIST, draw_character, u32(slot));
    x.character = a;
    a->flags |= APE_FLAG_HIDDEN;
    a->scale = ENDING_CHARACTER_SCALE;
    x.motion = 12;
    x.motion_request = -1;
    a->position = {};
    a->facing = {0.0f, 0.0f, 0.0f, 1.0f};
    return true;
}

void ending_actor_drive(ape* a, s32 message, s32) {
    // Handled before the pause test, so the ape is freed even while the game is held.
    if (message == 3) {
        if (a) ball_ape_free(a);
        return;
    }
    if (held()) return;
    ending_actor* x = actor_of(a);
    if (!x) return;
    // -1 means no request, as 0 is a real motion. A request is used once; the motion then stays.
    if (x->motion_request != -1) {
        x->motion = x->motion_request;
        x->motion_request = -1;
    }
    const s32 m = x->motion;
    // Motions from 18 up are passed with 1 and counted from 0: 18 goes out as 1, 0, 1, while 12
    // goes out as 7, 12, 0.
    if (m >= 18) ball_ape_set_motion(a, 1, m - 18, m - 17, 0.0f);
    else ball_ape_set_motion(a, 7, m, 0, 0.0f);
    ball_ape_update_thunk(a);
    if (x->look_mode == 1) {
        const vec3 eye = camera_pool[mode.current_player & 3].eye;
        ape_head_look_at(a, &eye);
    } else if (x->look_mode == 2) {
        ape_head_look_at(a, &x->look_point);
    }
    mtx_a_push();
    mtx_a_from_translate_v(&x->position);
    mtx_a_rotate_z(x->angle[2]);
    mtx_a_rotate_y(s16(x->angle[1] - 0x4000));
    mtx_a_rotate_x(x->angle[0]);
    // The ending places an actor by a point above the ground it stands on
    // and frames it about that point. The model is put down so that its
    // feet meet that ground, and the body offset (in the model's units)
    // brings the character's frame back up to the actor's point.
    const f32 drop = ENDING_GROUND_BELOW - MODEL_BELOW_POSITION * a->scale;
    a->position = {x->position.x, x->position.y - drop, x->position.z};
    // Divided by the scale because drawing multiplies it back: a drop of 0.3 at scale 0.5 gives
    // 0.6. A scale of 0 gives no offset instead of a division by zero.
    a->body_offset = {0.0f, a->scale > 0.0f ? drop / a->scale : 0.0f, 0.0f};
    quat_from_mtx_a(&a->facing);
    mtx_a_pop();
}

void ending_actor_update() {
    if (!ending_state.work) return;
    for (s32 k = 0; k < ENDING_ACTORS; ++k) {
        ending_actor& x = ending_state.work->actors[k];
        if (x.character) actor_tick(x, k);
    }
}

void ending_actor_voice(s32 slot) {
    if (!ending_state.work || slot < 0 || slot >= ENDING_ACTORS) return;
    ending_actor& x = ending_state.work->actors[slot];
    if (--x.voice_timer >= 0) return;
    const ape* a = x.character;
    const s32 c = a && a->kind >= 0 && a->kind <= 3 ? a->kind : 0;
    SoundReq(u32(VOICE_PAIRS[c][x.voice_count & 1]));
    // The next voice comes after about 192 to 288 calls as the random value goes from 0 to 1. A
    // timer of 0, as step_a_talk_open sets, speaks at the next call.
    x.voice_timer = s16(240.0f * (0.8f + 0.4f * ending_rand()));
    ++x.voice_count;
}

namespace {

void draw_held(const ending_actor& x, const ape* a) {
    mtx_a_push();
    mtx_a_from_mtx_b();
    mtx_a_translate_v(&a->position);
    mtx_a_scale_uniform(a->scale);
    // Applied after the scale, this undoes the drop from ending_actor_drive, so the item hangs
    // from the actor's point and turns with the character.
    mtx_a_translate_v(&a->body_offset);
    mtx_a_mul_quat(&a->facing);
    mtx_a_translate_v(&x.held_offset);
    mtx_a_rotate_z(x.held_angle[2]);
    mtx_a_rotate_y(x.held_angle[1]);
    mtx_a_rotate_x(x.held_angle[0]);
    stage_load_matrix();
    model_disp_set_cull_scale(a->scale);
    model_draw_scaled(x.held_model);
    mtx_a_pop();
}

// Soft shadows: each point of the character's list is carried along the
// stage's shadow direction onto the ground 0.4 below the actor and drawn
// there as a dark disc that fades with the point's height.
void draw_shadow(const ending_actor& x, const ape* a) {
    gcmf_model* disc = common_model(COMMON_MODEL_SHADOW);
    if (!disc) return;
    vec3 light;
    mtx_a_push();
    mtx_a_from_rot_y(stage_shadow_yaw);
    mtx_a_rotate_x(stage_shadow_pitch);
    mtx_a_tf_vec_xyz(&light, 0.0f, 0.0f, -1.0f);
    mtx_a_pop();
    // A direction along the ground never reaches it: no shadow then.
    if (light.y == 0.0f) return;
    const f32 ground = x.position.y - 0.4f;
    model_disp_set_blend(1, 3, 0);
    for (const ending_shadow_point* p = ending_shadow_list(a->kind); p->index >= 0; ++p) {
        const vec3 local = {p->point[0], p->point[1], p->point[2]};
        vec3 at;
        ending_actor_frame_point(&x, &local, &at);
        const f32 h = at.y - ground;
        // At 0.6 the fade below reaches 0, so higher points cast nothing.
        if (h > 0.6f) continue;
        // Slides the point along the light until it has come down by h: with light (0.6, -0.8, 0)
        // and h 0.4, k is -0.5 and x moves by +0.3.
        const f32 k = h / light.y;
        const vec3 down = {at.x - k * light.x, ground, at.z - k * light.z};
        vec3 v;
        mtx_a_push();
        mtx_a_from_mtx_b();
        mtx_a_tf_point(&down, &v);
        mtx_a_pop();
        // In view space the front is negative z. Points at or behind the eye are dropped, which
        // also keeps the division by v.z below from zero; written this way the test drops NaN too.
        if (!(v.z < -0.01f)) continue;
        const f32 f = 1.0f - 1.6667f * h;
        model_disp_set_color(f32(p->red) / 255.0f * f, f32(p->green) / 255.0f * f,
                             f32(p->blue) / 255.0f * f, 1.0f);
        // Pulled a little toward the eye, so it lies over the ground.
        const f32 pull = (0.005f + v.z) / v.z;
        const vec3 near = {v.x * pull, v.y * pull, v.z * pull};
        // Shrunk by the same factor as its distance, so the pull does not change its size on
        // screen; the 0.2 f widens the disc as the point nears the ground.
        const f32 scale = (p->radius + 0.2f * f) * pull;
        mtx_a_push();
        mtx_a_from_translate_v(&near);
        mtx_a_rotate_x(0x4000);
        mtx_a_scale_uniform(scale);
        stage_load_matrix();
        model_disp_set_cull_scale(scale);
        model_draw_sorted_scaled(disc);
        mtx_a_pop();
    }
    // The loop changes colour and blend, so both are set again here. The early returns above come
    // before the first change.
    model_color_apply();
    model_disp_set_blend(1, 3, 1);
}

} // namespace

const ending_shadow_point* ending_shadow_list(s32 character) {
    const s32 c = character >= 0 && character <= 3 ? character : 0;
    const ending_shadow_point* p = SHADOW_POINTS;
    // For character 2 this passes two end marks and stops at the third list.
    for (s32 k = 0; k < c; ++k) {
        while (p->index >= 0) ++p;
        ++p; // past the list's end mark
    }
    return p;
}

void ending_actor_draw() {
    if (!ending_state.work) return;
    for (ending_actor& x : ending_state.work->actors) {
        const ape* a = x.character;
        if (!a) continue;
        if (x.held_model) draw_held(x, a);
        if (x.flags & ENDING_ACTOR_SHADOW) draw_shadow(x, a);
    }
}
