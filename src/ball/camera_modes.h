// The camera mode functions of camera_mode_table, each called as (camera,
// ball of the same index) by CAMERA main. Set-up modes reset and place the
// camera and name the mode that runs it from the next tick.
#pragma once
#include "ball/camera.h"

// Play cameras.
void camera_mode_stage_start(camera* c, ball* b);      // 0
void camera_mode_play(camera* c, ball* b);             // 1
void camera_mode_fall_out(camera* c, ball* b);         // 4
void camera_mode_start_point_init(camera* c, ball* b); // 31
void camera_mode_start_point(camera* c, ball* b);      // 32
void camera_mode_intro_init(camera* c, ball* b);       // 33
void camera_mode_intro(camera* c, ball* b);            // 34
void camera_mode_side_axis_init(camera* c, ball* b);   // 35
void camera_mode_side_axis(camera* c, ball* b);        // 36
void camera_mode_side_goal(camera* c, ball* b);        // 37
void camera_mode_play_start_yaw0(camera* c, ball* b);  // 43
void camera_mode_restart(camera* c, ball* b);          // 75
void camera_mode_play_rate(camera* c, ball* b);        // 76

// Goal cameras.
// The recorded position of a player's ball that many frames back from the
// newest; false (or no hook) while nothing is recorded, and the goal cameras
// take the ball's own position.
typedef bool (*camera_replay_ball_fn)(s32 player, f32 frames_back, vec3* out);
extern camera_replay_ball_fn camera_replay_ball_hook;
void camera_mode_goal_drift_init(camera* c, ball* b);  // 14
void camera_mode_goal_drift(camera* c, ball* b);       // 15
void camera_mode_goal_choice(camera* c, ball* b);      // 16
void camera_mode_goal_shot(camera* c, ball* b);        // 17
void camera_mode_goal_approach(camera* c, ball* b);    // 18
void camera_mode_goal_side(camera* c, ball* b);        // 19
void camera_mode_goal_random(camera* c, ball* b);      // 20
void camera_mode_goal_follow_init(camera* c, ball* b); // 21
void camera_mode_goal_follow(camera* c, ball* b);      // 22, 23, 24

// Replay cameras.
void camera_mode_replay_far_init(camera* c, ball* b);      // 5
void camera_mode_replay_near_init(camera* c, ball* b);     // 7
void camera_mode_replay_shot(camera* c, ball* b);          // 8
void camera_mode_replay_director(camera* c, ball* b);      // 44
void camera_mode_replay_director_shot(camera* c, ball* b); // 45
void camera_mode_replay_travel_init(camera* c, ball* b);   // 46
void camera_mode_replay_travel(camera* c, ball* b);        // 47
void camera_mode_replay_ride_init(camera* c, ball* b);     // 48
void camera_mode_replay_ride(camera* c, ball* b);          // 49

// Overview, fly-in and orbit cameras.
void camera_mode_fly_in_init(camera* c, ball* b);         // 10
void camera_mode_fly_in(camera* c, ball* b);              // 11
void camera_mode_orbit_init(camera* c, ball* b);          // 12
void camera_mode_orbit(camera* c, ball* b);               // 13
void camera_mode_fly_in_fixed(camera* c, ball* b);        // 38
void camera_mode_overview3_init(camera* c, ball* b);      // 68
void camera_mode_overview3(camera* c, ball* b);           // 69
void camera_mode_below_init(camera* c, ball* b);          // 72
void camera_mode_below(camera* c, ball* b);               // 73
void camera_mode_tour_init(camera* c, ball* b);           // 82
void camera_mode_tour(camera* c, ball* b);                // 83
void camera_mode_close_orbit_init(camera* c, ball* b);    // 89
void camera_mode_close_orbit(camera* c, ball* b);         // 90
void camera_mode_stage_overview_init(camera* c, ball* b); // 91
void camera_mode_stage_overview(camera* c, ball* b);      // 92

// Scripted, fixed and test cameras.
void camera_mode_test(camera* c, ball* b);              // 2
void camera_mode_hold(camera* c, ball* b);              // 3
void camera_mode_second_start_init(camera* c, ball* b); // 25
void camera_mode_second_start(camera* c, ball* b);      // 26
void camera_mode_logo_init(camera* c, ball* b);         // 27
void camera_mode_demo_init(camera* c, ball* b);         // 29
void camera_mode_demo(camera* c, ball* b);              // 30
void camera_mode_ape_script_init(camera* c, ball* b);   // 41
void camera_mode_ape_script(camera* c, ball* b);        // 42
void camera_mode_circle_init(camera* c, ball* b);       // 50
void camera_mode_circle(camera* c, ball* b);            // 51
void camera_mode_fixed_far(camera* c, ball* b);         // 52
void camera_mode_no_tilt_reset(camera* c, ball* b);     // 54
void camera_mode_front_init(camera* c, ball* b);        // 56
void camera_mode_front(camera* c, ball* b);             // 57
void camera_mode_aim_only(camera* c, ball* b);          // 62
void camera_mode_fixed_near(camera* c, ball* b);        // 63
void camera_mode_down(camera* c, ball* b);              // 66
void camera_mode_lineup_init(camera* c, ball* b);       // 70
void camera_mode_lineup(camera* c, ball* b);            // 71
void camera_mode_preview_init(camera* c, ball* b);      // 80
void camera_mode_preview(camera* c, ball* b);           // 81
void camera_mode_author_init(camera* c, ball* b);       // 84
void camera_mode_author(camera* c, ball* b);            // 85
void camera_mode_fixed_raised(camera* c, ball* b);      // 87
