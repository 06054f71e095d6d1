// The balls: the BALL event runs each ball's mode (which runs the physics
// step), then its effect, sound and orientation services.
#pragma once
#include "platform/types.h"
#include "world/replay_view.h"

struct ball;
struct ball_contact;
struct ape;
typedef void (*ball_callback_fn)(ape* a, s32 arg);

void ball_init();
void ball_main();
void ball_dest(s32 reason);
void ball_nop();

// The ball modes that a linked selection or party-game module runs itself
// forward the ball to this hook (null: nothing runs). Our stand-in modules
// play no balls of their own and leave it empty, as they leave the pass
// below.
typedef void (*ball_module_fn)(ball* b);
extern ball_module_fn ball_mode_module_hook;
// Run once per tick after the mode pass (only loadable modules set it).
typedef void (*ball_post_mode_fn)();
extern ball_post_mode_fn ball_post_mode_hook;

// Which per-ball services run, chosen by the game kind at BALL init.
enum : u16 {
    BALL_SETUP_SOUND = 0x2,
    BALL_SETUP_LOOK_TARGET = 0x4,
    BALL_SETUP_SPARKS = 0x8,
    BALL_SETUP_LANDING = 0x10,
    BALL_SETUP_TRAIL = 0x20,
    BALL_SETUP_SIZE = 0x40,
    BALL_SETUP_PLAYERS = 0x80,
    BALL_SETUP_GROUND_PROBE = 0x100,
};
// One row per game kind 0-16; other kinds take 0x1FE.
constexpr s32 BALL_SETUP_KINDS = 17;
extern const u16 ball_setup_table[BALL_SETUP_KINDS];
u16 ball_setup_row(s32 game_kind);
// The row in force (null outside BALL init .. dest).
extern const u16* ball_setup;
// The shell colour of a ball played alone: green (3) unless a mode module
// gives another (the main game's golden ball extra).
constexpr u8 BALL_ALONE_COLOUR = 3;
extern u8 ball_alone_colour;

struct ball_param {
    f32 radius;
    f32 gravity; // per tick squared at 60 ticks a second
    f32 restitution;
};
constexpr s32 BALL_TYPES = 2;
extern const ball_param ball_param_table[BALL_TYPES];

// Per-ball callback-list handles (-1 none), removed at BALL dest.
constexpr s32 BALL_NODE_HANDLES = 16;
extern s32 ball_node_handles[BALL_NODE_HANDLES];
// Per-ball fight speed word.
extern f32 ball_fight_speed[8];
// Per-ball views that leave its shell out (bit n: camera n), as an ape's
// camera_hide does for the ape: the game that splits the screen decides
// (balls sharing one start would otherwise fight over the same pixels).
// Cleared for every ball when the BALL event starts.
extern u8 ball_camera_hide[8];

void ball_create(s32 slot, s32 mode, s32 ape_kind, s32 colour, s32 lod, ball_callback_fn callback);
void ball_create_for_players();
void ball_reset(ball* b);
void ball_reset_entry(ball* b);
void ball_reset_floor(ball* b);
void ball_set_params(ball* b, s32 type);
void ball_free(s32 slot);
void ball_free_all();
void ball_apes_clear_launch();
void ball_add_bananas(s32 n);
void ball_size_reset(ball* b);

// The tick rotation and bottom offset of pass 2 (between the previous and the
// current model matrix).
void ball_tick_rotation(ball* b);

// --- The physics step ---------------------------------------------------------------

void ball_move(ball* b);
void ball_move_world_gravity(ball* b);
void ball_gravity_world(ball* b);
void ball_collide_stage(ball* b, ball_contact* c);
void ball_rotate_by_motion(ball* b, ball_contact* c);
void ball_impact_flags(ball* b, ball_contact* c);
void ball_physics_step(ball* b, ball_contact* c);
// The normal chain: move, collide, roll, flags, physics ticks + 1.
void ball_physics_chain(ball* b);

// --- Modes --------------------------------------------------------------------------

constexpr s32 BALL_MODES = 36;
typedef void (*ball_mode_fn)(ball* b);
extern const ball_mode_fn ball_mode_table[BALL_MODES];
// The attract demo's ball driver, run by mode 21 (null: nothing).
extern ball_module_fn ball_demo_hook;

// The playback queries the replay modes read: the replay store's, filled in
// by the game's top, unless a tool or test hands in recordings of its own.
struct ball_replay_queries {
    void (*get_ball)(s32 slot, replay_ball_frame* out, f32 position);
    f32 (*frame_count)(s32 slot);
};
extern ball_replay_queries ball_replay;
