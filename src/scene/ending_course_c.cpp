// Course C: all four characters drop into the plaza, the player's one
// talks, a prop falls among them, the plaza's pieces stand up, the four
// line up and pose, the prop spins away and the last shots close on the
// player's character.
#include "ball/ape.h"
#include "ball/camera.h"
#include "core/math/math_mtx.h"
#include "core/math/math_vec.h"
#include "core/mode/mode.h"
#include "render/screen_fade.h"
#include "scene/ending_actor.h"
#include "scene/ending_camera.h"
#include "scene/ending_obj.h"
#include "scene/ending_prop.h"
#include "scene/ending_steps.h"
#include "scene/ending_text.h"
#include "sound/sound_request.h"

#include <cmath>

using namespace ending_steps;

namespace {

constexpr u32 APE_FLAG_LIT = 0x40;

// The eye circling the plaza while the characters drop in.
vec3 circling(f32 z) {
    vec3 p;
    mtx_a_push();
    // The angle comes straight from the timer, at 4 units of 65536 a tick: a timer of 180 gives
    // 720, about 4 degrees, and it shrinks to 0 with the countdown.
    mtx_a_from_rot_y(s16(4 * mode.timer));
    mtx_a_tf_point_xyz(&p, 0.0f, 20.0f, z);
    mtx_a_pop();
    return p;
}

// The slot of a character: course C puts character k in slot k.
s32 slot_of_player() {
    return player_char();
}

void restart_eye_glide(vec3 at, vec3 goal, f32 ticks) {
    // The restart makes the cameras jump to the new point; without it they would spring across
    // from the old shot.
    ending_camera_restart();
    rig_eye(ENDING_RIG_GLIDE, at, toward(at, goal, ticks));
}

// Both timers at 0 start the long white fade; the sequence ends when the
// page timer runs out after it.
bool closing_fade() {
    if (mode.timer != 0) return false;
    // timer2 must be 0 when a step that uses this opens, or the fade is skipped: a leftover 5
    // would request step 31 on the fifth call. True is returned just on the tick the fade starts,
    // so a caller can hang one-time work on it.
    if (mode.timer2 == 0) {
        mode.timer2 = 120;
        fade_screen(FADE_OUT, ENDING_WHITE, 120);
        return true;
    }
    if (--mode.timer2 == 0) request(31);
    return false;
}

// One of the three shots of step 28: a cut just outside the actor, drifting
// in and up until the shot ends.
void shot_on(s32 slot, s32 ticks) {
    ending_camera_restart();
    const vec3 p = work().actors[slot].position;
    const f32 len = std::sqrt(p.x * p.x + p.z * p.z);
    // The eye stands 1.25 beyond the actor on the line from the vertical axis. An actor at x 3, z
    // 4 has len 5, so the offset is 0.75, 1.0 and the eye sits at 3.75, 5. An actor on the axis
    // has no such direction, and the +z fallback avoids dividing by zero.
    const vec3 out = len > 0.0f ? vec3{1.25f * p.x / len, 0.0f, 1.25f * p.z / len}
                                : vec3{0.0f, 0.0f, 1.25f};
    const vec3 eye = {p.x + out.x, p.y, p.z + out.z};
    const f32 n = f32(ticks);
    // Over the shot x gives back half its offset, y rises 0.5 and z ends 1 in front of the actor,
    // whichever side the eye began on. Nothing here stops the drift; the calling step zeroes the
    // velocity.
    rig_eye(ENDING_RIG_GLIDE, eye, {-0.5f * out.x / n, 0.5f / n, (p.z + 1.0f - eye.z) / n});
    rig_target_follow(s16(slot), {});
}

} // namespace

void ending_step_c_setup() {
    course_stage(14, 180);
    for (s32 k = 0; k < ENDING_ACTORS; ++k) ending_actor_set(k, k);
    for (s32 k = 0; k < 3; ++k) work().actors[k].state = 9;
    // Slot 3 does not get the drop state of the other three; when it is the player's it is shown
    // at a fixed place instead.
    if (player_char() == 3) {
        ending_actor& a = work().actors[3];
        a.motion_request = 18;
        show_actor(3, true);
        a.position = {-20.38f, -2.34f, -20.39f};
    }
    rig_eye(ENDING_RIG_GLIDE, circling(10.0f));
    rig_target(ENDING_RIG_GLIDE, {0.0f, 0.0f, 0.0f});
    course_cameras_and_music(slot_of_player());
}

void ending_step_c_drop_in() {
    work().rig.eye = circling(12.0f);
    timeline_end(15);
}

void ending_step_c_talk_open() {
    const s32 c = slot_of_player();
    mode.timer = 300;
    ending_camera_restart();
    rig_eye(ENDING_RIG_GLIDE, actor_point(c, {-2.0f, -0.2f, -2.0f}));
    rig_target(ENDING_RIG_GLIDE, actor_point(c, {0.0f, 0.2f, 0.0f}));
    ending_actor& a = work().actors[c];
    a.look_mode = 1;
    ending_text_open(8, 320, 322);
    a.voice_timer = 0;
    a.motion_request = c == 3 ? 12 : 11;
    for (ending_actor& x : work().actors) x.flags |= ENDING_ACTOR_SHADOW;
    request(16);
}

void ending_step_c_talk() {
    const s32 c = slot_of_player();
    // Runs from -2 at timer 300 to +2 at 0, starting at the offset the opening step used. If the
    // text outlasts the timer the eye stays at +2, since the pages, not the timer, end this step.
    const f32 across = -4.0f * (f32(mode.timer) / 300.0f - 0.5f);
    work().rig.eye = actor_point(c, {across, -0.2f, -2.0f});
    ending_actor_voice(c);
    if (mode.timer != 0) --mode.timer;
    if (ending_text_pages(8, 322)) request(17);
}

void ending_step_c_prop_open() {
    mode.timer = 480;
    ending_prop_start(1, 60);
    ending_actor& a = work().actors[slot_of_player()];
    // A copy of the eye as it is now; the actor does not track the camera afterwards.
    a.look_point = camera_pool[0].eye;
    a.look_mode = 2;
    request(18);
}

void ending_step_c_prop() {
    const s32 t = mode.timer;
    // This step's shots concern slots 0-2, so a player's character 3 is mapped to slot 0.
    const s32 c3 = player_char() % 3;
    const vec3 prop = work().prop.base_position;
    if (t == 479) {
        // 119 ticks carry the glide from 479 exactly to the cut at 360.
        restart_eye_glide({0.0f, 0.0f, 6.5f}, {0.0f, 1.5f, 6.0f}, 119.0f);
        rig_target(ENDING_RIG_GLIDE, prop);
    }
    // The look point tracks the prop while it moves, then keeps the last position it was given.
    if (t > 420 && t < 479) work().rig.target = prop;
    if (t == 420) {
        character_flags(slot_of_player(), 0, APE_FLAG_LIT);
        SoundReqID(564);
    }
    if (t == 360) {
        for (s32 k = 0; k < 3; ++k) work().actors[k].motion_request = 8;
        row_by_character({229, 296, 331, 229}, c3);
        const vec3 eye = actor_point(c3, {1.0f, 3.0f, -4.0f});
        restart_eye_glide(eye, {eye.x, 8.0f, eye.z}, 360.0f);
        rig_target(ENDING_RIG_GLIDE, actor_point(c3, {0.0f, 0.2f, 0.0f}));
    }
    if (t == 300) {
        ending_obj_spawn_kind6(1, 270);
        ending_camera_rig& r = work().rig;
        // Adding 1/300 of the distance each tick doubles the eye's distance from the axis by timer
        // 0. The y velocity is left alone, so the climb to 8 begun at 360 still finishes on time.
        r.eye_velocity.x = r.eye.x / 300.0f;
        r.eye_velocity.z = r.eye.z / 300.0f;
        r.target_velocity = toward(r.target, {0.0f, 40.0f, 0.0f}, 300.0f);
    }
    if (t == 120) {
        for (s32 k = 0; k < 3; ++k) {
            ending_actor& a = work().actors[k];
            a.state = 16;
            a.look_mode = 2;
            a.look_point = {0.0f, 4.0f, 0.0f};
            a.motion_request = 12;
        }
    }
    if (t == 30) {
        // The 30-tick fade fills the rest of the timer, and the next step opens by fading in from
        // the same white.
        fade_screen(FADE_OUT, ENDING_WHITE, 30);
        SoundReqID(559);
    }
    flakes(420);
    timeline_below_zero(19);
}

void ending_step_c_plaza_open() {
    mode.timer = 360;
    fade_screen(FADE_IN, ENDING_WHITE, 30);
    // Clearing must come before the spawn, or the new stage objects would be wiped along with the
    // old ones.
    ending_obj_clear_all();
    ending_obj_spawn_from_stage();
    static const vec3 LOOK_AT[3] = {{0.0f, 0.0f, 5.5f}, {-1.2f, 0.0f, 5.0f}, {1.2f, 0.0f, 5.0f}};
    restart_eye_glide({0.0f, 0.5f, 5.0f}, {0.0f, 2.1f, 2.0f}, 120.0f);
    const vec3 look = LOOK_AT[player_char() % 3];
    // The starting look point depends on the player's character, but all three glide to the same
    // end point in 120 ticks.
    rig_target(ENDING_RIG_GLIDE, look, toward(look, {0.0f, 0.4f, 6.0f}, 120.0f));
    // The random value is below 1, so truncation gives 1 to 120. A 0 would never sound, because
    // the countdown skips timers that are not positive.
    for (s32 k = 0; k < 3; ++k) work().actors[k].voice_timer = s16(1.0f + 120.0f * ending_rand());
    request(20);
}

void ending_step_c_plaza() {
    if (mode.timer == 240) {
        restart_eye_glide({-0.4f, -0.35f, 4.0f}, {-0.6f, -0.3f, 14.8f}, 240.0f);
        const vec3 look = {0.0f, 2.0f, 2.0f};
        rig_target(ENDING_RIG_GLIDE, look, toward(look, {0.0f, 2.5f, 2.0f}, 240.0f));
    }
    // Slot k holds character k in this course.
    static const s32 ROWS[3] = {233, 258, 364};
    for (s32 k = 0; k < 3; ++k) {
        ending_actor& a = work().actors[k];
        // Each timer fires once on reaching 0 and then stays there.
        if (a.voice_timer > 0 && --a.voice_timer == 0) SoundReq(u32(ROWS[k]));
    }
    timeline_below_zero(21);
}

void ending_step_c_line_up_open() {
    mode.timer = 720;
    // All four are hidden for the opening shot; the line-up step shows slots 0-2 at 599 and slot 3
    // at 480.
    for (s32 k = 0; k < ENDING_ACTORS; ++k) show_actor(k, false);
    restart_eye_glide({0.0f, 0.2f, 5.0f}, {0.0f, 0.2f, 4.5f}, 120.0f);
    const vec3 look = {0.0f, 0.2f, 3.5f};
    rig_target(ENDING_RIG_GLIDE, look, toward(look, {0.0f, 0.25f, 3.5f}, 120.0f));
    request(22);
}

void ending_step_c_line_up() {
    const s32 t = mode.timer;
    const s32 c3 = player_char() % 3;
    ending_camera_rig& r = work().rig;
    if (t == 690) {
        ending_state.flags |= ENDING_FLAG_PROP_HOLD;
        SoundReqID(565);
    }
    if (t == 600)
        for (s32 k = 0; k < 3; ++k) work().actors[k].state = 17;
    if (t == 599) {
        for (s32 k = 0; k < 3; ++k) show_actor(k, true);
        // 383 ticks run from 599 to 216, where the next move takes over.
        restart_eye_glide({-2.0f, 0.3f, 5.0f}, {-2.5f, 0.4f, 4.5f}, 383.0f);
        rig_target_follow(s16(c3), {});
    }
    if (t == 480) {
        show_actor(3, true);
        work().actors[3].state = 19;
    }
    if (t == 216) {
        // There is no restart here, so the camera bends smoothly into the new path. 156 ticks
        // would end at timer 60.
        r.eye_velocity = toward(r.eye, {2.0f, 0.3f, 3.5f}, 156.0f);
        rig_target_follow(3, {});
        SoundReq(410);
    }
    if (t == 138) {
        // Halfway through that move only the z goal changes, from 3.5 to 4.5; the 78 ticks left
        // still end at timer 60, where the velocity is cleared.
        r.eye_velocity = toward(r.eye, {2.0f, 0.3f, 4.5f}, 78.0f);
        rig_target_follow(3, {});
    }
    if (t == 60) {
        ending_state.flags &= ~ENDING_FLAG_PROP_HOLD;
        SoundReqID(566);
        r.eye_mode = ENDING_RIG_GLIDE;
        r.eye_velocity = {};
    }
    timeline_below_zero(23);
}

void ending_step_c_pose() {
    mode.timer = 300;
    for (s32 k = 0; k < 3; ++k) {
        ending_actor& a = work().actors[k];
        a.state = 21;
        a.look_mode = 0;
        a.flags &= ~u16(ENDING_ACTOR_SHADOW);
    }
    // This is where the line-up's last glide ended, so the camera holds its place without a
    // restart.
    rig_eye(ENDING_RIG_GLIDE, {2.0f, 0.3f, 4.5f});
    rig_target_follow(3, {});
    SoundReqID(568);
    SoundReq(380);
    request(24);
}

void ending_step_c_wave_open() {
    mode.timer = 480;
    mode.timer2 = 0;
    // Passing the prop's own counter back in starts the new phase from the present count, not a
    // fresh one.
    ending_prop_start(4, work().prop.counter);
    request(26);
}

void ending_step_c_wave() {
    const s32 t = mode.timer;
    ending_camera_rig& r = work().rig;
    if (t == 465) {
        ending_camera_restart();
        const vec3 eye = {0.0f, -0.34f, 5.0f};
        // Placed mode puts the camera exactly on the rig, with no spring lag. The 165 ticks last
        // from 465 to 300, where the velocity is cleared.
        rig_eye(ENDING_RIG_PLACED, eye, toward(eye, {0.0f, -0.25f, 7.8f}, 165.0f));
        rig_target_follow(3, {0.0f, 0.0f, 0.6f});
    }
    // Only the mode changes; the velocity the camera recorded while placed lets the spring take
    // over without a jolt.
    if (t == 405) r.eye_mode = ENDING_RIG_GLIDE;
    if (t == 390) ending_obj_wave();
    if (t == 300) r.eye_velocity = {};
    if (t == 210) {
        r.eye_velocity = toward(r.eye, {0.0f, 0.7f, 4.2f}, 60.0f);
        // While the rig followed actor 3 its own target was not updated, so the glide must begin
        // from where the camera really looks. The mask keeps the index within 0-3.
        const vec3 look = camera_pool[mode.current_player & 3].look;
        rig_target(ENDING_RIG_GLIDE, look, toward(look, {0.0f, 0.1f, 0.0f}, 120.0f));
    }
    if (t == 150) {
        // Second of two 60-tick legs, 210 to 150 and 150 to 90; the look point's 120-tick glide
        // spans both and stops with them.
        r.eye_velocity = toward(r.eye, {0.0f, -0.4f, 2.6f}, 60.0f);
        SoundReq(239);
        SoundReq(259);
        SoundReq(366);
    }
    if (t == 90) {
        r.eye_velocity = {};
        r.target_velocity = {};
    }
    // Player's character 3 skips the three shots and goes straight to its own closing step.
    timeline_end(player_char() == 3 ? 29 : 27);
}

void ending_step_c_shots_open() {
    mode.timer = 630;
    mode.timer2 = 0;
    request(28);
}

void ending_step_c_shots() {
    const s32 t = mode.timer;
    const s32 c = player_char() % 3;
    ending_camera_rig& r = work().rig;
    if (t == 630) {
        ending_state.flags |= ENDING_FLAG_SHOT;
        // The other two come first and the player's character last: for c 1 the order is 0, 2, 1.
        shot_on((c + 2) % 3, 120);
    }
    if (t == 480) shot_on((c + 1) % 3, 120);
    if (t == 330) shot_on(c, 120);
    // Each drift lasts 120 ticks from its cut, then the eye rests for 30 before the next one.
    if (t == 510 || t == 360 || t == 210) r.eye_velocity = {};
    if (t == 180) {
        work().actors[c].motion_request = 16;
        // The 0.3 is in the actor's frame and turns with it; the second offset is in world axes.
        // 114 ticks end at timer 66.
        const vec3 goal = vec3_add(actor_point(c, {0.0f, 0.0f, 0.3f}), {0.0f, -0.3f, 1.0f});
        r.eye_velocity = toward(r.eye, goal, 114.0f);
    }
    if (t == 66) {
        row_by_character({233, 259, 366, 233}, c);
        r.eye_velocity = {};
    }
    // Counting down after the checks lets the first call see 630, and the fade starts on the same
    // tick the timer reaches 0.
    if (mode.timer != 0) --mode.timer;
    closing_fade();
}

void ending_step_c_last_open() {
    mode.timer = 330;
    mode.timer2 = 0;
    request(30);
}

void ending_step_c_last() {
    const s32 t = mode.timer;
    const vec3 p3 = work().actors[3].position;
    if (t == 330) {
        ending_camera_restart();
        // Rises 0.15 and moves 1 along z in 120 ticks, until the stop at 210.
        rig_eye(ENDING_RIG_GLIDE, vec3_add(p3, {0.0f, -0.5f, -2.0f}),
                {0.0f, 0.15f / 120.0f, 1.0f / 120.0f});
        rig_target_follow(3, {0.0f, 0.0f, 0.6f});
        SoundReq(410);
    }
    if (t == 210) work().rig.eye_velocity = {};
    if (t == 180) {
        work().actors[3].motion_request = 17;
        // A cut to the other side of the actor, from z -2 to z +2.5.
        ending_camera_restart();
        rig_eye(ENDING_RIG_GLIDE, vec3_add(p3, {0.0f, 0.5f, 2.5f}));
        rig_target(ENDING_RIG_GLIDE, vec3_add(p3, {0.0f, 0.25f, 0.0f}));
    }
    if (t == 66) SoundReq(393);
    if (mode.timer != 0) --mode.timer;
    if (closing_fade()) {
        // The eye glides out to 8 from the vertical axis at height 4.5.
        const vec3 eye = camera_pool[mode.current_player & 3].eye;
        const f32 len = std::sqrt(eye.x * eye.x + eye.z * eye.z);
        // An eye at x 3, z 4 has len 5 and heads for 4.8, 4.5, 6.4. On the axis there is no
        // direction to extend, so +z is used.
        const vec3 goal = len > 0.0f ? vec3{8.0f * eye.x / len, 4.5f, 8.0f * eye.z / len}
                                     : vec3{0.0f, 4.5f, 8.0f};
        // Starting at the camera's real eye, without a restart, keeps this last move free of a
        // cut; its 120 ticks match the fade.
        rig_eye(ENDING_RIG_GLIDE, eye, toward(eye, goal, 120.0f));
    }
}
