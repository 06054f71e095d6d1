// The camera records: five, one per player view (camera i follows ball i),
// which the cameras move each tick and the drawers draw through, and the
// record made current last.
#pragma once
#include "core/math/math_types.h"
#include "platform/types.h"

constexpr s32 CAMERA_COUNT = 5;
// The fixed full-screen camera of 2-D and overlay drawing.
constexpr s32 CAMERA_ID_2D = 5;

// Field of view 60 degrees, in angle units.
constexpr s16 CAMERA_DEFAULT_FOV = 10922;
constexpr f32 CAMERA_ASPECT_4_3 = 1.3333334f;
constexpr f32 CAMERA_ASPECT_16_9 = 1.7777778f;
constexpr f32 CAMERA_FAR_PLANE = 20000.0f;

// Camera flags.
enum : u16 {
    CAMERA_FLAG_RESET = 0x1,      // a reset this tick
    CAMERA_FLAG_NO_HEADING = 0x2, // play cameras ignore the ball's heading
    CAMERA_FLAG_SPLIT_TILT = 0x4, // tilt half into the view, half reversed into the flat view
    CAMERA_FLAG_NO_TILT = 0x8,    // the view does not lean with the world
    CAMERA_FLAG_RUN_ALWAYS = 0x10,
    CAMERA_FLAG_LOCKED = 0x20, // camera_set_mode_all leaves the mode alone
    CAMERA_FLAG_EXTRA_PASS = 0x40,
    CAMERA_FLAG_FORCE = 0x80, // runs and draws whatever its status byte says
    CAMERA_FLAG_CUT = 0x100,
};

// Camera status bytes (the camera pool).
enum : u8 { CAMERA_OFF = 0, CAMERA_ON = 2, CAMERA_PARKED = 4 };

// Camera modes the resident program sets by number.
enum : u8 {
    CAMERA_MODE_STAGE_START = 0,
    CAMERA_MODE_PLAY = 1,
    CAMERA_MODE_TEST = 2,
    CAMERA_MODE_HOLD = 3,
    CAMERA_MODE_FALL_OUT = 4,
    CAMERA_MODE_PLAY_START_YAW0 = 43,
    CAMERA_MODE_ENDING = 74,
    CAMERA_MODE_RESTART = 75,
    CAMERA_MODE_PLAY_RATE = 76,
};

struct camera {
    vec3 eye;
    vec3 look;
    s16 pitch, yaw, roll; // the view is built from these and the eye
    u8 mode;
    s8 sub_state;
    f32 scale;
    u16 flags;
    u8 lens_kind;
    f32 lens_shift_x, lens_shift_y; // in half-screens
    s16 fov;                        // vertical, in use
    s16 base_fov;                   // what a reset restores
    f32 aspect;
    f32 tan_half_fov;
    f32 cot_half_fov;
    f32 near_plane, far_plane;
    f32 viewport_x, viewport_y, viewport_w, viewport_h; // fractions of the screen
    s16 timer;
    s16 duration;
    // The current mode's own work area.
    vec3 work_point_a;
    f32 work_f_a[2];
    s32 work_i_a[3];
    vec3 work_point_b;
    f32 work_f_b[2];
    s32 work_i_b[3];
    vec3 eye_velocity;
    vec3 look_velocity;
    vec3 ideal_eye;     // play cameras: 3 behind the look point
    s16 smoothed_pitch; // play cameras: before the tilt-down offset
    vec3 eye_in_ball;   // eye and look point in the ball's yaw frame
    vec3 look_in_ball;
    u8 shake_on;
    s32 shake_ticks; // negative: until reset
    vec3 shake_displacement;
    vec3 shake_velocity;
    s16 last_yaw_step;
    s16 attached_group;
    s16 attached_goal;
    vec3 local_eye;
    vec3 local_look;
    vec3 local_look_velocity;
    mtx view; // world to view, leaning with the world
    mtx previous_view;
    mtx flat_view; // world to view without the lean
    mtx previous_flat_view;
    u32 id;
    u8 default_mode;
};

extern camera camera_pool[CAMERA_COUNT];
// The record made current last (camera 0 while the 2-D camera is).
extern camera* camera_current;
extern s32 camera_current_id;
extern s32 camera_viewport_id;

// The pool status of camera id (CAMERA_OFF for an id out of range).
u8 camera_status(s32 id);
