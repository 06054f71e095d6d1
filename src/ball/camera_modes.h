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
// The head of a replay as the replay player keeps it (24 bytes).
struct camera_replay_head {
    u16 flags; // REPLAY_HEAD_GOAL: the recording ends in a goal
    u16 stage;
    u8 course, floor, character, spare;
    char name[4];
    f32 demo_priority;
    u8 extra[8];
};
static_assert(sizeof(camera_replay_head) == 24);
constexpr u16 REPLAY_HEAD_GOAL = 0x1;
// What the replay player tells the replay cameras; a null member reads as
// nothing recorded (position 0, no frames, an empty head).
struct camera_replay_source {
    f32 (*position)();              // frames back from the newest, counting down to 0
    f32 (*frame_count)(s32 player); // the last playable frame index of the player's replay
    void (*head)(s32 player, camera_replay_head* out);
};
extern camera_replay_source camera_replay_hooks;
// Above 0: the director's shots keep the eye at least this far from the
// ball's centre (a shot that starts or passes inside the ball is pushed out
// along its line to the ball). The goal replay sets it; 0 films as ever.
extern f32 camera_replay_nearest;
// The director's row of each camera.
struct replay_director_row {
    s32 running; // the camera mode the running shot is in
    s32 last;    // the shot chosen last
    camera_replay_head head;
};
static_assert(sizeof(replay_director_row) == 32);
extern replay_director_row replay_director_state[CAMERA_COUNT];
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
// The overview sphere of the current stage: its own row or the stage's
// bounding sphere, radius at least 31.25. out = {centre x, y, z, radius}.
void stage_view_sphere(f32 out[4]);
void camera_mode_fly_in_init(camera* c, ball* b);         // 10
void camera_mode_fly_in(camera* c, ball* b);              // 11
void camera_mode_orbit_init(camera* c, ball* b);          // 12
void camera_mode_orbit(camera* c, ball* b);               // 13
// One tick of mode 13's orbit whatever holds the cameras: the pause menu's
// View stage turns its own camera while the game stands.
void camera_orbit_turn(camera* c);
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
// The line-up of characters after a course, as the camera films it (null
// members: no line-up, nothing filmed).
struct camera_lineup_source {
    s32 (*count)();
    void (*slot_pos)(s32 slot, vec3* out);
    void (*bounds)(vec3* out);
    bool (*is_idle)();
    void (*frame)(mtx* out); // the line-up's frame
};
extern camera_lineup_source camera_lineup_hooks;
// The author camera of the cut-scene player.
struct camera_author_record {
    s16 roll;
    s16 fov;
    vec3 eye;
    vec3 look;
};
extern camera_author_record camera_author;
// The attract demo's own camera (null: the camera holds).
typedef void (*camera_demo_init_fn)(camera* c);
extern camera_demo_init_fn camera_demo_init_hook;
extern camera_mode_fn camera_demo_main_hook;
// The ape the scripted look-at films; set by loadable modules.
struct ape;
extern ape* camera_script_ape;
// The selection module's bytes the stage preview reads: the preview byte of
// the game settings (0 or less: open with the sway fading in) and the hold
// byte (nonzero: the shot does not run out). Both read 0 until the
// selection module installs a reader.
typedef s32 (*camera_byte_fn)();
extern camera_byte_fn camera_preview_byte_hook;
extern camera_byte_fn camera_preview_hold_hook;
s32 camera_preview_byte();
s32 camera_preview_hold();
// The stage preview rows of the selection menu: row 0 stage 3, row 1 stage
// 201, rows 2 to 13 the menu's stages in order.
struct stage_preview_row {
    f32 eye_base[3];
    f32 look_base[3];
    f32 eye_offset[3];
    f32 look_offset[3];
    f32 eye_spread;
    f32 look_spread;
    f32 sway;
    s16 pitch_upper;
    s16 pitch_lower;
};
static_assert(sizeof(stage_preview_row) == 64);
constexpr s32 STAGE_PREVIEW_ROWS = 14;
extern const stage_preview_row stage_preview_table[STAGE_PREVIEW_ROWS];
extern const s32 stage_preview_stages[STAGE_PREVIEW_ROWS];
// The rows mode 81 reads: the table above unless a test lends its own.
extern const stage_preview_row* stage_preview_rows;
// The row of a stage; row 0 when the stage has none.
s32 stage_preview_row_of(s32 stage);
// Tries mode 81 makes at a new shot before it keeps the last good one.
constexpr s32 PREVIEW_SHOT_TRIES = 64;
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
