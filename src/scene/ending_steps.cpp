/*
 * Lets the ending's step handlers steer the sequence: they change step by writing a request, count
 * on the frame timer, and write actor flags and the camera rig into the work area. work()
 * dereferences that area without a check, so helpers that touch the rig or the actors need it to
 * exist. A course's set-up runs in two halves, the stage first, then the cameras and music once
 * the actors are in their slots.
 */
#include "scene/ending_steps.h"

#include "ball/ape.h"
#include "ball/camera.h"
#include "core/mode/event.h"
#include "core/mode/mode.h"
#include "core/os/frame_clock.h"
#include "render/light.h"
#include "render/screen_fade.h"
#include "render/world_draw.h"
#include "scene/ending_actor.h"
#include "scene/ending_camera.h"
#include "scene/ending_obj.h"
#include "sound/sound.h"
#include "sound/sound_request.h"
#include "stage/stage_load.h"

namespace ending_steps {

namespace {

constexpr s32 ENDING_STAGE = 198;
constexpr s32 MUSIC_ENDING = 68;
constexpr s32 LABEL_FLAKES = 558;

} // namespace

s32 player_char() {
    return ending_character(mode.current_player);
}

void row_by_character(const s32 (&rows)[4], s32 character) {
    SoundReq(u32(rows[character & 3]));
}

// Started at 2, the second call requests the step; at 0 every further call repeats the request.
void timeline_end(s16 next) {
    if (mode.timer != 0) --mode.timer;
    if (mode.timer == 0) request(next);
}

// Takes one tick more than timeline_end: started at 2, the third call reaches -1 and requests.
void timeline_below_zero(s16 next) {
    if (--mode.timer < 0) request(next);
}

void hold() {
    ++mode.timer;
}

void rig_eye(s16 mode_, vec3 at, vec3 velocity) {
    ending_camera_rig& r = work().rig;
    r.eye_mode = mode_;
    r.eye = at;
    r.eye_velocity = velocity;
}

void rig_target(s16 mode_, vec3 at, vec3 velocity) {
    ending_camera_rig& r = work().rig;
    r.target_mode = mode_;
    r.target = at;
    r.target_velocity = velocity;
}

void rig_eye_follow(s16 actor, vec3 offset) {
    ending_camera_rig& r = work().rig;
    r.eye_mode = ENDING_RIG_FOLLOW;
    r.eye_actor = actor;
    r.eye_actor_part = 5;
    r.eye_offset = offset;
}

void rig_target_follow(s16 actor, vec3 offset) {
    ending_camera_rig& r = work().rig;
    r.target_mode = ENDING_RIG_FOLLOW;
    r.target_actor = actor;
    r.target_actor_part = 5;
    r.target_offset = offset;
}

// n must not be 0, as it divides each axis.
vec3 toward(const vec3& from, const vec3& goal, f32 n) {
    return {(goal.x - from.x) / n, (goal.y - from.y) / n, (goal.z - from.z) / n};
}

vec3 actor_point(s32 slot, vec3 offset) {
    vec3 out;
    ending_actor_frame_point(&work().actors[slot & 3], &offset, &out);
    return out;
}

// Clearing comes first, so a bit in both masks ends up set.
void character_flags(s32 slot, u32 set, u32 clear) {
    if (ape* a = work().actors[slot & 3].character) a->flags = (a->flags & ~clear) | set;
}

// Motion 18 is asked for as motion 0 of set 1, motion 17 as motion 17 of set 7.
bool character_plays(s32 slot, s32 motion) {
    const ape* a = work().actors[slot & 3].character;
    if (!a) return true;
    // The driver plays motions from 18 up in set 1, the others in set 7.
    return motion >= 18 ? ape_is_motion(a, 1, motion - 18) : ape_is_motion(a, 7, motion);
}

void show_actor(s32 slot, bool shown) {
    if (ape* a = work().actors[slot & 3].character) {
        if (shown) a->flags &= ~u32(APE_FLAG_HIDDEN);
        else a->flags |= APE_FLAG_HIDDEN;
    }
}

void course_stage(s16 next, s32 timer) {
    request(next);
    mode.timer = timer;
    // The running events end before the load, and the listed ones start after it.
    event_dest_all();
    load_stage(ENDING_STAGE, 1);
    for (s32 id : {EVENT_STAGE, EVENT_STOBJ, EVENT_ITEM, EVENT_OBJ_COLLISION, EVENT_CAMERA,
                   EVENT_SPRITE, EVENT_SOUND, EVENT_EFFECT, EVENT_REND_EFC, EVENT_BACKGROUND,
                   EVENT_VIBRATION})
        event_init(id);
    light_reset(ENDING_STAGE);
    scene_hook();
}

void course_cameras_and_music(s32 owner_slot) {
    camera_enable_for_players();
    ending_camera_restart();
    if (ape* a = work().actors[owner_slot & 3].character) a->player = s8(mode.current_player);
    fade_screen(FADE_IN | 0x100, 0x000000, 30);
    bgm_ctrl(MUSIC_ENDING, 0);
}

void flakes(s32 limit) {
    const s32 t = mode.timer;
    if (t <= 0 || t >= limit) return;
    // With a limit of 300 the chance is 0.5 at timer 150 and grows as the timer runs down.
    if (ending_rand() < 1.0f - f32(t) / f32(limit)) ending_obj_spawn_kind4(1);
    if (game_tick_counter % 90 == 0) SoundReqID(LABEL_FLAKES);
}

} // namespace ending_steps
