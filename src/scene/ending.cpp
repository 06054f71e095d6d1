/*
 * Runs the ending as a machine of numbered steps. ending_init allocates the zeroed work area that
 * actors, objects, prop and camera rig share; ending_main then takes any requested step, calls its
 * handler from ending_step_table and only afterwards moves what the handler set up. The handlers
 * here cue events by comparing mode.timer with fixed values and name the step to follow.
 * ending_draw draws the result, and ending_dest frees the work area when the sub-mode leaves the
 * ending. Without a work area ending_main and ending_draw do nothing.
 */
#include "scene/ending.h"

#include "ball/ape.h"
#include "ball/camera.h"
#include "core/debug/debug_mode.h"
#include "core/math/math_mtx.h"
#include "core/mode/event.h"
#include "core/mode/mode.h"
#include "core/os/frame_clock.h"
#include "core/os/game_rand.h"
#include "core/os/os.h"
#include "core/memory/alloc.h"
#include "background/background.h"
#include "effect/effect.h"
#include "render/camera_select.h"
#include "render/light.h"
#include "render/model_disp.h"
#include "render/model_helpers.h"
#include "render/ordering_table.h"
#include "render/world_draw.h"
#include "stage/stage_draw.h"
#include "stage/stage_draw_util.h"
#include "render/screen_fade.h"
#include "scene/effect19.h"
#include "scene/ending_actor.h"
#include "scene/ending_camera.h"
#include "scene/ending_obj.h"
#include "scene/ending_prop.h"
#include "scene/ending_steps.h"
#include "scene/ending_text.h"
#include "screens/face_icon.h"
#include "sound/sound.h"
#include "sound/sound_request.h"
#include "stage/stage_load.h"

#include <cstdio>
#include <cstring>

ending_state_record ending_state;

namespace {

constexpr s32 ENDING_SOUND_GROUP = 16;

using namespace ending_steps;

// Course A's eye as it sways in front of the character during the talk.
vec3 sway_point() {
    vec3 p;
    mtx_a_push();
    // A step of 64 makes a full turn in 1024 ticks, and the s16 wraps without a jump. The point
    // circles at radius 0.5, so x swings by 0.5 and the height, halved again, stays between 20.5
    // and 21.
    mtx_a_from_rot_z(s16(64 * game_tick_counter));
    mtx_a_tf_point_xyz(&p, 0.0f, 0.5f, 0.0f);
    mtx_a_pop();
    return {p.x, 20.75f + 0.5f * p.y, -61.0f + p.z};
}

// --- Step 0 and course A ------------------------------------------------------------

void step_choose() {
    // The numbers index ending_step_table; a course other than 1 or 2 plays course A.
    request(mode.course == 2 ? 13 : mode.course == 1 ? 7 : 1);
}

void step_a_setup() {
    course_stage(2, 420);
    ending_actor_set(0, player_char());
    work().actors[0].look_mode = 1;
    rig_eye(ENDING_RIG_GLIDE, {0.0f, 20.0f, -64.0f});
    vec3 t;
    mtx_a_push();
    // Fifteen bits give less than half a turn, so the first target lies on one side of the level
    // line, 250 from the axis.
    mtx_a_from_rot_z(s16(game_rand() & 0x7fff));
    mtx_a_tf_point_xyz(&t, 250.0f, 0.0f, 0.0f);
    mtx_a_pop();
    rig_target(ENDING_RIG_GLIDE, {t.x, t.y + 20.0f, t.z + 100.0f});
    course_cameras_and_music(0);
}

void step_a_drop() {
    const s32 t = mode.timer;
    ending_actor& a = work().actors[0];
    if (t == 414) ending_obj_spawn_capsule(234);
    if (t == 308) SoundReqID(560);
    if (t == 240) {
        a.state = 1;
        // The actor's fall lasts counter ticks: started at 240 with 120, it ends as the timer
        // reads 120, the cue for the capsule ride. Change both together.
        a.counter = 120;
    }
    if (t == 180) {
        const vec3& e = work().rig.eye;
        // ending_main adds this once a tick, so in the 180 ticks left the eye arrives at (0, 20,
        // -61). From z -64 that is 3 / 180, about 0.017 a tick.
        work().rig.eye_velocity = {(0.0f - e.x) / 180.0f, (20.0f - e.y) / 180.0f,
                                   (-61.0f - e.z) / 180.0f};
    }
    if (t == 135) row_by_character({235, 259, 323, 372}, player_char());
    if (t == 120) {
        ending_obj_capsule_ride();
        SoundReqID(561);
    }
    if (t == 105) rig_target_follow(0, {});
    timeline_end(3);
}

void step_a_talk_open() {
    mode.timer = 60;
    mode.timer2 = 30;
    ending_camera_restart();
    // Starts the eye where step 4 will put it, so the sway begins without a jump.
    rig_eye(ENDING_RIG_GLIDE, sway_point());
    rig_target_follow(0, {});
    ending_text_open(8, 320, 322);
    work().actors[0].motion_request = 1;
    work().actors[0].voice_timer = 0;
    request(4);
}

void step_a_talk() {
    work().rig.eye = sway_point();
    ending_actor_voice(0);
    // Stops at zero and ends nothing here; the step closes when ending_text_pages reports true.
    if (mode.timer != 0) --mode.timer;
    if (ending_text_pages(8, 322)) request(5);
}

void step_a_leave_open() {
    mode.timer = 360;
    ending_camera_restart();
    rig_eye(ENDING_RIG_GLIDE, {0.0f, 20.0f, -62.0f});
    rig_target_follow(0, {});
    work().actors[0].motion_request = 2;
    request(6);
}

void step_a_leave() {
    const s32 t = mode.timer;
    if (t == 279) row_by_character({184, 259, 322, 396}, player_char());
    if (t == 240) work().actors[0].state = 4;
    // A fade of 30 ticks begun at 30 is complete just as the timeline runs out.
    if (t == 30) fade_screen(FADE_OUT, ENDING_WHITE, 30);
    timeline_end(31);
}

// Asks for no other step, so the sequence stays here, still updated and drawn, until something
// else changes it.
void step_rest() {}

void step_close() {
    request(ENDING_STEP_END);
}

// What ending_dest and a restart do to a held work area.
void ending_release_work() {
    effect19_remove();
    // ending_actor_set needs the work area, so the slots are emptied before it is freed.
    for (s32 slot = ENDING_ACTORS - 1; slot >= 0; --slot)
        if (ending_state.work->actors[slot].character) ending_actor_set(slot, -1);
    OSFreeToHeap(StageHeap, ending_state.work);
    ending_state.work = nullptr;
    ending_pov_release();
}

} // namespace

// Steps are asked for by their position here, such as 7 for ending_step_b_setup, so inserting or
// moving a row means changing the numbers in the handlers.
const ending_step_fn ending_step_table[ENDING_STEP_END] = {
    step_choose,
    step_a_setup,
    step_a_drop,
    step_a_talk_open,
    step_a_talk,
    step_a_leave_open,
    step_a_leave,
    ending_step_b_setup,
    ending_step_b_launch,
    ending_step_b_talk_open,
    ending_step_b_talk,
    ending_step_b_look_open,
    ending_step_b_look,
    ending_step_c_setup,
    ending_step_c_drop_in,
    ending_step_c_talk_open,
    ending_step_c_talk,
    ending_step_c_prop_open,
    ending_step_c_prop,
    ending_step_c_plaza_open,
    ending_step_c_plaza,
    ending_step_c_line_up_open,
    ending_step_c_line_up,
    ending_step_c_pose,
    step_rest,
    ending_step_c_wave_open,
    ending_step_c_wave,
    ending_step_c_shots_open,
    ending_step_c_shots,
    ending_step_c_last_open,
    ending_step_c_last,
    step_close,
};

s32 ending_character(s32 player) {
    const s32 c = face_player_character[player & 3];
    return c >= 0 && c <= 3 ? c : 0;
}

void ending_init() {
    // A restart while a work area is held frees it first: the stage heap
    // never holds two.
    if (ending_state.work) ending_release_work();
    ending_state = {};
    ending_state.step = 0;
    // -1 stands for no request, since 0 is itself a step.
    ending_state.step_request = -1;
    event_dest_all();
    void* block = OSAllocFromHeap(StageHeap, ENDING_WORK_SIZE);
    // With no work area ending_main returns false from its first call, and ending_dest is not
    // registered here.
    if (!block) {
        std::fprintf(stderr, "ending: no room for the work area (%u bytes)\n", ENDING_WORK_SIZE);
        ending_state.step = 31;
        return;
    }
    std::memset(block, 0, ENDING_WORK_SIZE);
    ending_state.work = static_cast<ending_work_area*>(block);
    sound_group_load(ENDING_SOUND_GROUP);
    for (ending_object& o : work().objects) o.active = 0;
    work().prop.active = 0;
    ending_camera_install();
    effect19_install();
    // At the viewer's restart the destructor has already registered itself
    // again.
    if (sub_mode_dest != ending_dest) set_sub_mode_dest(ending_dest);
}

bool ending_main() {
    if (!ending_state.work) return false;
    // Held ticks still report true, or the caller would take a pause for the end.
    if (debug_flags & (DEBUG_FLAG_PAUSE | DEBUG_FLAG_HOLD)) return true;
    if (ending_state.step_request != -1) ending_state.step = ending_state.step_request;
    // A step outside the table ends the sequence.
    if (ending_state.step < 0 || ending_state.step > ENDING_STEP_END) ending_state.step = 31;
    if (ending_state.step < ENDING_STEP_END) ending_step_table[ending_state.step]();
    // The updates below need the work area, so it is tested again in case the handler gave it up.
    if (!ending_state.work) return false;
    ending_actor_update();
    ending_obj_update();
    ending_prop_update();
    ending_work_area& w = work();
    if (ending_state.flags & ENDING_FLAG_CLOCK) w.clock += 1.0f / 60.0f;
    ending_camera_rig& r = w.rig;
    // Moved after the handler, so a velocity it sets counts from the same tick.
    r.eye.x += r.eye_velocity.x;
    r.eye.y += r.eye_velocity.y;
    r.eye.z += r.eye_velocity.z;
    r.target.x += r.target_velocity.x;
    r.target.y += r.target_velocity.y;
    r.target.z += r.target_velocity.z;
    return ending_state.step != ENDING_STEP_END;
}

namespace {

bool running_or_frozen(s32 id) {
    const u8 s = event_get_state(id);
    return s == STAT_NORMAL || s == STAT_FREEZE;
}

} // namespace

void ending_draw() {
    if (!ending_state.work) return;
    camera_select(mode.current_player & 3);
    if (world_draw_parts.lights_view_reset) world_draw_parts.lights_view_reset();
    draw_view_hook();
    bg_draw_hook();
    ending_obj_draw();
    if (ending_state.flags & ENDING_FLAG_ORIGIN_MODEL) {
        if (gcmf_model* m = ending_bg_model(8)) {
            mtx_a_push();
            mtx_a_from_mtx_b();
            stage_load_matrix();
            model_draw_scaled(m);
            mtx_a_pop();
        }
    }
    ending_actor_draw();
    ending_prop_draw();
    if (running_or_frozen(EVENT_STAGE)) stage_display();
    if (event_get_state(EVENT_BACKGROUND) == STAT_NORMAL) {
        // The bias is for the background only and goes back to 0 before the effects.
        ot_set_depth_bias(400.0f);
        bg_draw();
        ot_set_depth_bias(0.0f);
    }
    if (event_get_state(EVENT_EFFECT) == STAT_NORMAL) effect_draw();
    // The callback-list pass draws the characters.
    draw_fixed_overlay();
    ot_flush();
    if (ending_state.flags & ENDING_FLAG_POV) ending_draw_pov_overlay();
}

void ending_dest(const char*, s32 new_sub_mode) {
    if (new_sub_mode == SMD_MINI_ENDING_INIT || new_sub_mode == SMD_MINI_ENDING_MAIN ||
        new_sub_mode == SMD_GAME_ENDING_INIT || new_sub_mode == SMD_GAME_ENDING_MAIN) {
        set_sub_mode_dest(ending_dest);
        return;
    }
    if (ending_state.work) ending_release_work();
    else effect19_remove();
    event_dest_all();
    sound_group_pop_temp();
}
