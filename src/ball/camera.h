// Cameras: five records, one per player view (camera i follows ball i), moved
// once per tick by the CAMERA event through a table of camera modes, and made
// current for drawing with their view, projection, viewport and frustum.
#pragma once
#include "core/math/math_types.h"
#include "platform/types.h"

struct ball;

constexpr s32 CAMERA_COUNT = 5;
// The fixed full-screen camera of 2-D and overlay drawing.
constexpr s32 CAMERA_ID_2D = 5;
constexpr s32 CAMERA_MODE_SLOTS = 98;
// Slots from here on have no function.
constexpr s32 CAMERA_MODE_FIRST_EMPTY = 93;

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

// Screen mode 0..3 and its request (-1 none), consumed by CAMERA init.
extern s8 camera_screen_mode;
extern s8 camera_screen_mode_request;
extern f32 camera_screen_width;
extern f32 camera_screen_ratio;
// The field of view and its half tangent of the last projection built.
extern s16 camera_effective_fov;
extern f32 camera_effective_tan;
// Near planes: the one a reset copies, and the billiards one.
extern f32 camera_near_plane;
extern f32 camera_near_plane_billiards;

// Words only loadable modules write: lens kinds 10, 12 and 15.
extern s16 camera_lens_fov;
extern u8 camera_lens_override;
extern f32 camera_lens_override_degrees;
extern f32 camera_lens_override_shift[2];
extern s16 camera_lens_module_fov;

typedef void (*camera_mode_fn)(camera* c, ball* b);
extern camera_mode_fn const camera_mode_table[CAMERA_MODE_SLOTS];

// The camera modes that a linked module runs itself forward the camera and
// its ball to this hook (null: nothing runs).
typedef void (*camera_module_fn)(camera* c, ball* b);
extern camera_module_fn camera_mode_module_hook;

// Where the world tilt of player i comes from (null: level). Camera 4 has
// no world of its own and is never asked.
typedef void (*camera_world_tilt_fn)(s32 player, s16* tilt_x, s16* tilt_z);
extern camera_world_tilt_fn camera_world_tilt_source;

// Play cameras: per camera, ticks the ball's ape has stood idle (up to the
// tick rate); the rate-scaled play camera narrows its dead zone with it.
struct ape;
extern s16 play_idle_counter[CAMERA_COUNT];
// Whether an ape is in its idle reaction (null: never).
typedef bool (*camera_ape_idle_fn)(const ape* a);
extern camera_ape_idle_fn camera_ape_suspended;

// Boot set-up, before any event runs.
void camera_init_all();

// The CAMERA event.
void camera_init();
void camera_main();
void camera_dest(s32 reason);

// Zeroes the record but its mode, view settings and id; eye (0, 0, 10)
// looking at the origin.
void camera_reset(camera* c);
void camera_flags_set_all(u16 bits, s32 on);
void camera_set_mode_mask(u32 mask, u8 mode);
// Every camera without CAMERA_FLAG_LOCKED: this mode and sub-state 0.
void camera_set_mode_all(u8 mode);
// Starts or feeds a shake: the impulse goes into its velocity; negative
// ticks make it endless.
void camera_add_offset(s32 id, s32 ticks, const vec3* impulse);
void camera_enable(s32 id);
void camera_disable(s32 id);
void camera_disable_all();
void camera_enable_for_players();
u8 camera_status(s32 id);

// True while the debug pause or single step holds the cameras.
bool camera_frozen();
// Aims the angles from the eye at the look point; roll 0.
void camera_aim(camera* c);

// Mode slots that forward to camera_mode_module_hook, and the empty ones.
void camera_mode_module(camera* c, ball* b);
void camera_mode_nothing(camera* c, ball* b);

// Adds n ticks to the floor timer (offered to loadable modules).
void info_time_add(s32 n);

// --- Selection, viewports and projection ---------------------------------------

void camera_apply(s32 id);
void camera_apply_view(s32 id);
void camera_select(s32 id);
void camera_select_view(s32 id);
void camera_apply_2d();
void camera_apply_main_projection();
void camera_load_projection(mtx* out, const camera* c, f32 near_plane, f32 far_plane);
void camera_projection_from_fov(mtx* out, s16 fov, f32 aspect, f32 near_plane, f32 far_plane,
                                f32 shift_x, f32 shift_y);
void camera_set_viewport(s32 id, f32 x, f32 y, f32 w, f32 h);
void camera_reset_viewports();
// The split-screen layout for 1..4 players; any other count stops.
void camera_player_init(s32 players);
void camera_screen_metrics();
f32 camera_screen_aspect();
void camera_update_aspect();

// The draw work area's five matrices, as the last selection left them:
// flat view, flat view turned only, view, previous view, previous flat view.
enum : s32 {
    DRAW_WORK_FLAT_VIEW,
    DRAW_WORK_SKY_VIEW,
    DRAW_WORK_VIEW,
    DRAW_WORK_PREVIOUS_VIEW,
    DRAW_WORK_PREVIOUS_FLAT_VIEW,
    DRAW_WORK_MATRICES
};
mtx* camera_draw_work();
