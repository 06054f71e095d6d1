// The handlers of `ball_mode_table`, one per mode byte (modes 12 and 14 do
// nothing). Placement modes write the next mode themselves; the others keep
// theirs until somebody requests another.
#pragma once

struct ball;

void ball_mode_hold(ball* b);            // 0: velocity and spin 0
void ball_mode_reset_drop(ball* b);      // 1: reset, then as 2
void ball_mode_drop_place(ball* b);      // 2: hold above the start, start reaction
void ball_mode_ready(ball* b);           // 3: release onto the start, then 4
void ball_mode_normal(ball* b);          // 4: the physics chain
void ball_mode_goal(ball* b);            // 5: goal float set-up and reaction, then 6
void ball_mode_float_goal(ball* b);      // 6: launch check, physics
void ball_mode_replay_start(ball* b);    // 7, 9: start playback, then 10
void ball_mode_replay_step(ball* b);     // 8, 10: one tick of playback, 4 at the end
void ball_mode_place_yaw_light(ball* b); // 11: on the start facing the stage light
void ball_mode_place_high(ball* b);      // 13: 10 above the start
void ball_mode_drop_high(ball* b);       // 15: 10 above the start, released at once
void ball_mode_place_attract(ball* b);   // 16: the attract info screen's place
void ball_mode_pull_to_eye(ball* b);     // 17: pulled toward the camera eye
void ball_mode_second_start(ball* b);    // 18: on the stage's second start
void ball_mode_fallout(ball* b);         // 19: fall-out countdowns and sounds, then 20
void ball_mode_fallout_wait(ball* b);    // 20: physics until the respawn, then 32
void ball_mode_demo(ball* b);            // 21: the attract demo's ball hook
void ball_mode_module(ball* b);          // 22-26, 33-35: the module's ball hook
void ball_mode_float_start(ball* b);     // 27: float set-up without a goal, then 28
void ball_mode_float(ball* b);           // 28: launch check, no stage collision
void ball_mode_reset_drop2(ball* b);     // 29: reset, then as 30
void ball_mode_drop_place2(ball* b);     // 30: as 2 without the reaction
void ball_mode_ready2(ball* b);          // 31: as 3, then 32
void ball_mode_normal2(ball* b);         // 32: physics with world-vector gravity
