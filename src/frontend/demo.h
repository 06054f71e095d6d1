// The attract demo: under the demo movie a demo stage runs with the normal
// events, driven by a demo clock. The world tilt, ball mode 21 and camera
// modes 29/30 take their input from the demo's curves and records, and two
// timelines of commands schedule fades, sounds, stage loads, characters,
// overlay sprites and camera records.
#pragma once
#include "core/math/math_types.h"
#include "platform/types.h"

struct ape;

struct demo_camera_path {
    vec3 eye_target;
    vec3 look_target;
    f32 speed;
    f32 acceleration;
    f32 third; // the speed cap, or the acceleration's factor
    u32 spare;
    s16 pitch_limit;
    s16 yaw_limit;
};

struct demo_character {
    ape* a;
    u8 active;
    u8 spare;
    f32 scale;
    u32 word;
};

constexpr s32 DEMO_CHARACTERS = 5;

struct demo_state_record {
    u8 running;
    u8 preloaded;
    u8 end_requested;
    u8 unit;          // completed 23-tick units
    u8 previous_unit; // the unit before the last advance
    u8 frame;         // ticks within the unit, 0-22
    s16 stage_id;
    u32 pending_loads;
    u8 character_setup[3];
    demo_character characters[DEMO_CHARACTERS];
    u8 camera_selector;
    demo_camera_path camera_record;
    // The held directions of the eye and the look point (yaw, pitch), taken
    // on their first step after a record is copied (bits 0 and 1 of base_set).
    s16 base_angles[2][2];
    u8 base_set;
    u8 camera_flags;
};

// Bits of demo_state.camera_flags.
enum : u8 {
    DEMO_CAMERA_PATH_A = 0x1,
    DEMO_CAMERA_PATH_B = 0x2,
    DEMO_CAMERA_CURVES_OFF = 0x4,
    DEMO_CAMERA_HOLD_ANGLES = 0x8,
    DEMO_CAMERA_CAP_SPEED = 0x10,
    DEMO_CAMERA_FOLLOW = 0x20,
};

// The command rows of the two timelines (12 bytes each as designed).
struct demo_event {
    // Due when the mode timer, counted up by the demo, equals time.
    struct timer {
        s32 time;
        s8 command;
        s8 argument;
        s32 parameter;
    };
    // Due, once, at 23 x unit + frame 60-Hz frames of the demo clock.
    struct clock {
        u8 unit;
        u8 frame;
        s8 command;
        s8 argument;
        s32 parameter;
        u8 done;
    };
};
using demo_timer_event = demo_event::timer;
using demo_clock_event = demo_event::clock;

enum : s8 {
    DEMO_CMD_FADE,
    DEMO_CMD_SOUND,
    DT_STAGE,
    DEMO_CMD_CHARA,
    DEMO_CMD_MISC,
    DEMO_CMD_CAMERA,
    DEMO_CMD_COUNT
};

constexpr s32 DEMO_UNIT_TICKS = 23;
constexpr s8 DEMO_MESSAGE_SPRITE = 58;
constexpr s32 DEMO_STAGE_FIRST = 398;

extern demo_state_record demo_state;
extern s32 demo_start_wait;
extern u8 demo_movie_ended;

// The timelines and the demo's data.
constexpr s32 DEMO_TIMER_EVENTS = 4;
constexpr s32 DEMO_CLOCK_EVENTS = 38;
extern const demo_timer_event demo_timer_events[DEMO_TIMER_EVENTS];
extern demo_clock_event demo_clock_events[DEMO_CLOCK_EVENTS];
constexpr s32 DEMO_PATHS = 2;
extern const demo_camera_path demo_camera_paths_a[DEMO_PATHS];
extern const demo_camera_path demo_camera_paths_b[DEMO_PATHS];
constexpr s32 DEMO_START_POINTS = 4;
extern const vec3 demo_start_points[DEMO_START_POINTS];
extern const s16 demo_start_yaws[DEMO_START_POINTS];
struct keyframe_row;
extern const keyframe_row* const demo_tilt_curves[2];
extern const keyframe_row* const demo_camera_curves[6];

typedef void (*demo_command_fn)(s32 argument, s32 parameter);
extern const demo_command_fn demo_commands[DEMO_CMD_COUNT];
// Runs one command (numbers outside the table are ignored).
void demo_command_run(s32 command, s32 argument, s32 parameter);
// Told of every command before it runs; true keeps the command from running
// (tests follow the timelines without a disc).
extern bool (*demo_command_watch)(s32 command, s32 argument, s32 parameter);

// Starts reading the demo's stage ahead.
void demo_preload();
// True once the demo's stage is there.
bool demo_stage_ready();
void demo_init();
// One tick of the demo: 1 on the tick on which it ends.
s32 demo_main();
// Releases the demo's resources; as the sub-mode destructor it re-arms
// itself while the demo's sub-modes are current.
void demo_exit();
// Called by the attract draw: notes that the movie has stopped.
s32 demo_movie_end();

// The demo clock in ticks (23 x unit + frame).
inline s32 demo_clock() {
    return DEMO_UNIT_TICKS * demo_state.unit + demo_state.frame;
}

// The overlay sprites.
void demo_mes_create();
void demo_mask_create();

// The hooks of the world tilt, ball mode 21 and camera modes 29/30.
struct world;
struct ball;
struct camera;
void demo_world_tilt(world* w);
void demo_ball_main(ball* b);
void demo_camera_init(camera* c);
void demo_camera_main(camera* c, ball* b);
// Installs the hooks (the main loop's start).
void demo_hooks_install();
