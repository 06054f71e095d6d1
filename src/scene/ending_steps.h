// What the step handlers of the three courses share: requests, timelines,
// the rig, the course set-up, and the handlers the step table lists.
#pragma once
#include "core/math/math_types.h"
#include "platform/types.h"
#include "scene/ending_state.h"

namespace ending_steps {

constexpr u32 ENDING_WHITE = 0xFFFFFF;

inline ending_work_area& work() {
    return *ending_state.work;
}
inline void request(s16 step) {
    ending_state.step_request = step;
}
// The current player's character 0-3.
s32 player_char();
// A sound row chosen by a character 0-3.
void row_by_character(const s32 (&rows)[4], s32 character);
// A timeline tick: the timer counts down while not 0 and the next step is
// requested when it reaches 0.
void timeline_end(s16 next);
// The timelines that run out below 0: the timer counts down every tick.
void timeline_below_zero(s16 next);
// Adds one to the frame timer so that the coming decrement leaves it where
// it stands.
void hold();

void rig_eye(s16 mode, vec3 at, vec3 velocity = {});
void rig_target(s16 mode, vec3 at, vec3 velocity = {});
void rig_eye_follow(s16 actor, vec3 offset);
void rig_target_follow(s16 actor, vec3 offset);
// The velocity that takes a point to a goal in n ticks.
vec3 toward(const vec3& from, const vec3& goal, f32 n);
// A point in an actor's frame.
vec3 actor_point(s32 slot, vec3 offset);
// The character's flag word (motion flags); zero without a character.
void character_flags(s32 slot, u32 set, u32 clear);
// Whether the slot's character plays motion m now (what the holds wait
// on); a slot without a character has nothing to wait for and answers true.
bool character_plays(s32 slot, s32 motion);
void show_actor(s32 slot, bool shown);

// The stage, the events and the lights every course starts with.
void course_stage(s16 next, s32 timer);
// What follows the actors in every course's set-up.
void course_cameras_and_music(s32 owner_slot);
// Each tick below the limit: a chance of (1 - timer / limit) of one more
// flake, and the flakes' sound every 90 ticks of the global counter.
void flakes(s32 limit);

} // namespace ending_steps

// Course B.
void ending_step_b_setup();
void ending_step_b_launch();
void ending_step_b_talk_open();
void ending_step_b_talk();
void ending_step_b_look_open();
void ending_step_b_look();
// Course C.
void ending_step_c_setup();
void ending_step_c_drop_in();
void ending_step_c_talk_open();
void ending_step_c_talk();
void ending_step_c_prop_open();
void ending_step_c_prop();
void ending_step_c_plaza_open();
void ending_step_c_plaza();
void ending_step_c_line_up_open();
void ending_step_c_line_up();
void ending_step_c_pose();
void ending_step_c_wave_open();
void ending_step_c_wave();
void ending_step_c_shots_open();
void ending_step_c_shots();
void ending_step_c_last_open();
void ending_step_c_last();
