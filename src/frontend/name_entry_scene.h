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
void name_entry_dest();
// The scene state without the language's offset (states 23 on run as 0 on).
s8 name_entry_scene_phase();
// The board pictures of the entry mode and state, from the 2-D pass (the
// draw of the scene's sprite 0).
struct sprite;
void name_entry_board_draw(sprite* s);
