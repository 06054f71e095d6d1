// The NAME_ENTRY event: a name entered on a floor. 48 push buttons stand on
// a ring around the ball, each under a floating letter; rolling onto a
// button types its letter (up to three) until the floor ends by its goal or
// its time, and the name goes into the score lists and the course's board.
#pragma once
#include "core/math/math_types.h"
#include "platform/types.h"
#include "stage/stobj.h"

constexpr s32 NAME_RING_CELLS = 48;
constexpr s32 NAME_RING_LETTERS = 3;
constexpr u8 NAME_RING_DELETE = 8;
constexpr f32 NAME_RING_BUTTON_RADIUS = 17.5f;
constexpr f32 NAME_RING_LETTER_RADIUS = 16.5f;
constexpr f32 NAME_RING_LETTER_HEIGHT = 1.5f;

// Display values: where they are and where they head.
struct name_entry_eased {
    f32 now, target;
};

struct name_entry_event_record {
    s32 state; // 0 idle, 1-11
    s32 timer;
    s32 count; // -2 before the entry, -1 the ring lights up, 0-3 letters, 4 done
    char name[NAME_RING_LETTERS + 1];
    s32 place; // the row of the course board the result takes, -1 none
    u8 show;   // the entry line is drawn
    name_entry_eased line_x, line_y, box_y, face_x;
    f32 pendulum_angle, pendulum_speed;
    struct name_entry_letter_cell* hit;
};
extern name_entry_event_record name_entry_event_state;

// One ring position. The button's stage object reads and lights `colour`.
struct name_entry_letter_cell {
    u8 character; // 0 none, NAME_RING_DELETE, else the letter
    s32 effect;   // the floating letter's effect, -1 none
    stobj_block_colour colour;
};
extern name_entry_letter_cell name_entry_letter_cells[NAME_RING_CELLS];

// The ring's constant data: each position's model name (null: no button)
// and character.
struct name_ring_position {
    const char* model;
    u8 character;
};
extern const name_ring_position name_ring_positions[NAME_RING_CELLS];
// The names the entry refuses, and what it stores for them.
extern const char* const name_entry_forbidden[6];
constexpr const char* NAME_ENTRY_REPLACEMENT = "---";

// Position i's turn about the vertical axis (65536 a turn).
s16 name_ring_angle(s32 i);
// Position i's letter model (null when the loaded sets lack it).
struct gcmf_model;
gcmf_model* name_ring_model(s32 i);

// The name as the entry closes it: cut after `count` letters, the default
// holder for an empty one, the replacement for a forbidden one.
void name_entry_close_name(const char* typed, s32 count, char out[NAME_RING_LETTERS + 1]);

// The entry opens when the floor is in play: sub-mode 63, or the ring
// floor's play sub-mode once its clock runs.
bool name_entry_event_floor_in_play();
