// What the name-entry scene keeps besides the shared work record: its camera
// move, the intro's flags and the decoration balls. Read by its draw.
#pragma once
#include "core/math/math_types.h"
#include "core/pad/pad.h"
#include "platform/types.h"

constexpr s32 NAME_ENTRY_DECORATIONS = 39;

struct name_entry_decoration {
    vec3 position;
    vec3 previous;
    s16 rotation[3];
    s16 model; // stage model index of its letter, -1 none
};

struct name_entry_scene_record {
    s32 camera_target; // the key the camera moves to
    vec3 eye_step;
    vec3 look_step;
    u8 intro_skipped;
    u8 button_shown_pressed; // the intro shows the A button pressed
    u8 panel_made;           // the Ultimate results panel of this state
    u8 panel_released;       // A took it away
    name_entry_decoration decorations[NAME_ENTRY_DECORATIONS];
};
extern name_entry_scene_record name_entry_scene;

// The entering player's pad (a player without one in the pad table reads
// the pad of its own number).
const pad_record& name_entry_scene_pad();
// State 0 with a new rank, else the board alone for 5 seconds.
void name_entry_state_reset();
// The scene state without the language's offset (states 23 on run as 0 on).
s8 name_entry_scene_phase();
// The board pictures of the entry mode and state, from the 2-D pass (the
// draw of the scene's sprite 0).
struct sprite;
void name_entry_board_draw(sprite* s);

// The camera keys a party board's entry uses, and the scene's camera moves:
// a snap to a key, a move set up over a number of ticks and stepped a tick
// at a time, a snap to the move's key, and the circling around the board.
enum : s32 {
    NAME_ENTRY_KEY_START = 0,
    NAME_ENTRY_KEY_1 = 1,
    NAME_ENTRY_KEY_2 = 2,
    NAME_ENTRY_KEY_ENTRY = 4,
    NAME_ENTRY_KEY_BOARD = 6,
};
s32 name_entry_scene_camera_id();
void name_entry_camera_put(s32 key);
void name_entry_camera_move(s32 key, s32 duration);
void name_entry_camera_step();
void name_entry_camera_snap();
void name_entry_camera_orbit(s32 count);
// One tick of the intro (lines, wheel show, A to skip); true once over.
bool name_entry_intro_main();
void name_entry_decorations_place();
// The scene's 3-D draw, with or without the effect pass.
void name_entry_scene_draw_view(bool effects);
