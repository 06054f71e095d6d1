// The letter wheel of the name-entry scenes: five letters on a wheel, turned
// left and right, the middle one taken with A, B deleting the last; the six
// places of the name, each with the small ball that carries its letter. The
// letters come from the current language's letter set.
#pragma once
#include "core/math/math_types.h"
#include "platform/types.h"

struct gcmf_model;

constexpr s32 NAME_ENTRY_PLACES = 6;
constexpr s32 NAME_ENTRY_WINDOW = 5;
constexpr s32 NAME_ENTRY_WINDOW_MIDDLE = 2;
constexpr s32 NAME_ENTRY_LETTERS_MAX = 53;
// The letter codes that are not letters.
constexpr u8 NAME_ENTRY_CODE_END = 0;
constexpr u8 NAME_ENTRY_CODE_DELETE = 8;

// One language's letters: the model name, the character (Latin-1) and the
// letter's index in the name-entry stage's model set (-1: the space).
struct name_entry_letter_set {
    s32 count;
    const char* const* models;
    const u8* codes;
    const s16* stage_models;
};
// English (also Italian and Japanese), German, French, Spanish.
extern const name_entry_letter_set name_entry_letter_sets[4];
const name_entry_letter_set& name_entry_letter_set_of(s32 language);

// The working tables name_entry_letters builds for the current language.
struct name_entry_letter_tables {
    s32 count;
    gcmf_model* model[NAME_ENTRY_LETTERS_MAX];
    u8 code[NAME_ENTRY_LETTERS_MAX];
    s16 stage_model[NAME_ENTRY_LETTERS_MAX];
};
extern name_entry_letter_tables name_entry_letter_table;

struct name_entry_wheel_entry {
    s32 index;
    u8 code;
    gcmf_model* model;
};

// Ball states of a place.
enum : s32 {
    NAME_BALL_PARKED = 0,
    NAME_BALL_ROLLING_IN = 1,
    NAME_BALL_IN_PLACE = 2,
    NAME_BALL_ROLLING_OUT = 3,
};

// How the entry finished.
enum : s32 {
    NAME_FINISH_RUNNING = 0,
    NAME_FINISH_DEFAULT = 1, // the default name was taken at cursor 0
    NAME_FINISH_CLOSED = 2,  // the name was closed before its sixth place
};

struct name_entry_wheel_record {
    name_entry_wheel_entry window[NAME_ENTRY_WINDOW];
    name_entry_wheel_entry accepted; // the middle as last accepted
    s32 target[NAME_ENTRY_WINDOW];
    s16 turn_angle;
    s16 gear_angle;
    u8 idle;
    s8 step_request;
    s32 direction;
    s32 repeat;
    u8 at_end;
    u8 towards_delete;
    u8 rewinding;
    u8 rewind_reached;
    u8 rewind_code;
    s32 rewind_index;
    s32 index_at_delete;
    s32 finish_kind;
    // Per place: the character's reaction state, the ball's state, the
    // stage model the ball carries (-1 none), and where the ball is.
    s32 place_state[NAME_ENTRY_PLACES];
    s32 ball_state[NAME_ENTRY_PLACES];
    s16 ball_model[NAME_ENTRY_PLACES];
    vec3 ball_pos[NAME_ENTRY_PLACES];
    s16 ball_rot_x[NAME_ENTRY_PLACES];
    s16 ball_rot_z[NAME_ENTRY_PLACES];
};
extern name_entry_wheel_record name_entry_wheel;

// The scene state the wheel takes input in (the entry state of the scene
// that runs it); set by the scenes.
extern s32 name_entry_wheel_entry_state;

// Builds the current language's working tables from the loaded model sets.
void name_entry_letters();
// Window on end, space, A, B, C with A in the middle; turn and flags clear.
void name_entry_wheel_reset();
void name_entry_wheel_main();
void name_entry_wheel_input();
void name_entry_wheel_full();
void name_entry_wheel_step();
void name_entry_wheel_confirm();
// The turning of a started turn, once per tick whatever the state.
void name_entry_wheel_turn();
// One tick of the six balls.
void name_entry_wheel_balls();
// Every ball parked, empty.
void name_entry_wheel_balls_park();
// The letter indexes of a default name in the current set.
void name_entry_wheel_take_default();

// Where the balls rest, are parked, and where place p is.
constexpr f32 NAME_BALL_REST_Y = -2.15f;
constexpr f32 NAME_BALL_REST_Z = 1.5f;
inline f32 name_entry_place_x(s32 p) {
    return -2.5f + f32(p);
}
constexpr vec3 NAME_ENTRY_PARK = {0.0f, 2.0f, -4.5f};
