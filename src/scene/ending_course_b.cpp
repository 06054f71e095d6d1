// Course B: the character launches from the plaza, three quick shots catch
// it in the air, it talks, then looks about while the picture cross-fades
// into its own sight and flakes and hoppers fill the scene.
#include "ball/ape.h"
#include "effect/effect.h"
#include "core/math/math_mtx.h"
#include "core/mode/mode.h"
#include "core/os/game_rand.h"
#include "render/screen_fade.h"
#include "scene/ending_actor.h"
#include "scene/ending_camera.h"
#include "scene/ending_obj.h"
#include "scene/ending_steps.h"
#include "scene/ending_text.h"
#include "sound/sound_request.h"

using namespace ending_steps;

namespace {

constexpr u32 MOTION_HELD = 0x1000;
constexpr u32 MOTION_HELD_B = 0x2000;
constexpr u32 MOTION_TURN = 0x4000;
constexpr s32 EFFECT_BODY = 19;
constexpr s32 MOTION_SPIN = 4;
constexpr s32 MOTION_LOOK = 7;

// A hold until the character plays the motion, then its motion flag. A
// slot without a character has nothing to wait for.
bool wait_for_motion(s32 motion) {
    if (!character_plays(0, motion)) {
        hold();
        return false;
    }
    character_flags(0, MOTION_HELD, 0);
    return true;
}

s16 small_turn() {
    return s16(s32(game_rand() & 2047) - 1024);
}

// A cut to a random point at distance about D around actor 0, gliding to a
// second point a little further round in n ticks.
void random_shot(f32 distance, f32 ticks) {
    character_flags(0, 0, MOTION_HELD | MOTION_HELD_B);
    effect_kill_kind(EFFECT_BODY);
    ending_camera_restart();
    const f32 d = distance * (0.9f + 0.2f * ending_rand());
    const vec3 at = work().actors[0].position;
    vec3 first, second;
    mtx_a_push();
    mtx_a_from_rot_y(s16(game_rand() & 0x7fff));
    mtx_a_rotate_x(s16(game_rand() & 0x7fff));
    mtx_a_tf_vec_xyz(&first, 0.0f, 0.0f, d);
    mtx_a_rotate_y(small_turn());
    mtx_a_rotate_x(small_turn());
    mtx_a_tf_vec_xyz(&second, 0.0f, 0.0f, d);
    mtx_a_pop();
    const vec3 eye = {at.x + first.x, at.y + first.y, at.z + first.z};
    const vec3 goal = {at.x + second.x, at.y + second.y, at.z + second.z};
    rig_eye(ENDING_RIG_GLIDE, eye, toward(eye, goal, ticks));
}

// The picture's weight against the character's own sight, and where it
// looks, by the timeline.
void overlay_by_timer(s32 t) {
    f32& alpha = work().overlay_alpha;
    if (t > 360 && t < 420) alpha = 0.5f + 0.5f * f32(t - 360) / 60.0f;
    else if (t > 240 && t < 300) alpha = 0.5f + 0.5f * (1.0f - f32(t - 240) / 60.0f);
    if (t > 240 && t < 420) work().overlay_look = 0.6f + 0.2f * f32(t - 240) / 180.0f;
}

} // namespace

void ending_step_b_setup() {
    course_stage(8, 390);
    ending_actor_set(0, player_char());
    ending_actor& a = work().actors[0];
    a.state = 6;
    a.counter = 210;
    rig_eye(ENDING_RIG_GLIDE, {-1.0f, 20.0f, -1.0f}, {0.0f, 10.0f / 90.0f, 0.0f});
    rig_target(ENDING_RIG_GLIDE, {0.0f, 0.0f, 0.0f});
    SoundReqID(562);
    course_cameras_and_music(0);
}

void ending_step_b_launch() {
    const s32 t = mode.timer;
    ending_actor& a = work().actors[0];
    switch (t) {
    case 375:
        rig_target_follow(0, {});
        row_by_character({237, 278, 366, 372}, player_char());
        break;
    case 300: rig_eye_follow(0, {0.0f, 0.0f, -2.0f}); break;
    case 105:
    case 66:
    case 59: a.motion_request = MOTION_SPIN; break;
    case 104:
    case 65:
    case 58: wait_for_motion(MOTION_SPIN); break;
    case 75:
    case 74:
    case 64:
    case 63:
    case 57:
    case 56: hold(); break;
    case 67: random_shot(1.25f, 11.0f); break;
    case 60: random_shot(10.0f, 60.0f); break;
    default: break;
    }
    timeline_end(9);
    if (mode.timer == 0) ending_state.flags &= ~ENDING_FLAG_BODIES_STILL;
}

void ending_step_b_talk_open() {
    mode.timer = 60;
    ending_text_open(11, 320, 160);
    rig_eye_follow(0, {1.5f, 0.0f, 0.3f});
    rig_target_follow(0, {0.0f, 0.0f, 0.3f});
    work().actors[0].motion_request = 6;
    character_flags(0, 0, MOTION_HELD);
    work().actors[0].voice_timer = 0;
    request(10);
}

void ending_step_b_talk() {
    ending_actor_voice(0);
    if (mode.timer != 0) --mode.timer;
    if (ending_text_pages(11, 160)) request(11);
}

void ending_step_b_look_open() {
    mode.timer = 540;
    work().actors[0].motion_request = MOTION_LOOK;
    character_flags(0, 0, MOTION_TURN);
    request(12);
}

void ending_step_b_look() {
    const s32 t = mode.timer;
    if (t == 539 && wait_for_motion(MOTION_LOOK)) rig_target_follow(0, {});
    if (t == 538) hold();
    if (t == 420) ending_state.flags |= ENDING_FLAG_POV;
    if (t == 270) ending_obj_spawn_kind6(1, 240);
    if (t == 240) ending_state.flags &= ~ENDING_FLAG_POV;
    if (t == 30) {
        fade_screen(FADE_OUT, ENDING_WHITE, 30);
        SoundReqID(559);
    }
    overlay_by_timer(t);
    flakes(300);
    vec3& v = work().rig.eye_velocity;
    v = {v.x * 0.99f, v.y * 0.99f, v.z * 0.99f};
    timeline_end(31);
}
