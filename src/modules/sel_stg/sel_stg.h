// The stage select: practice's choice of floor. It lists the floors of one
// run at a time (left and right turn to the other runs a player has
// reached), each with its number and name, and beside them the cursor
// floor's picture; a floor never reached stands locked, its picture hidden. A or Start plays the
// floor at once in practice, B goes back to the selection menu.
#pragma once
#include "frontend/preview.h"
#include "platform/types.h"

constexpr s32 SEL_STG_ROWS_SHOWN = 7;
constexpr s32 SEL_STG_NAME_BYTES = 48;

struct sel_stg_work {
    s32 timer;   // ticks on the screen
    s32 chosen;  // a floor or the way back is chosen: the mode change follows
    s32 run;     // the course_run listed
    s32 floor;   // the cursor: a floor number from 1
    s32 top;     // the first floor shown
    s32 floors;  // the run's floor count
    s32 refused; // ticks left of the "not reached" note
    // The shown rows' stage ids and names, read as the list moves.
    s32 named_top;
    s32 named_run;
    s32 stages[SEL_STG_ROWS_SHOWN];
    char names[SEL_STG_ROWS_SHOWN][SEL_STG_NAME_BYTES];
    // The cursor floor's picture: the stage it shows (-1 none, a locked
    // floor shows none) and whether the picture's file is open.
    s32 preview_stage;
    s32 preview_opened;
    preview_pic preview;
};
extern sel_stg_work sel_stg;

// A floor of a run a player may practise: the first floor of the three
// courses always, any other once it was played.
bool sel_stg_floor_open(s32 run, s32 floor);
// The runs listed: those reached (the Ultimate course is not practised).
bool sel_stg_run_listed(s32 run);
void sel_stg_tick();

// The picture (sel_stg_draw.cpp).
void sel_stg_sprite_create();
void sel_stg_sprite_kill();

// The texts, one a language (sel_stg_text.cpp).
enum sel_stg_text : s32 {
    SEL_STG_TEXT_TITLE,
    SEL_STG_TEXT_FLOOR,
    SEL_STG_TEXT_LOCKED,
    SEL_STG_TEXT_NOT_REACHED,
    SEL_STG_TEXT_HELP,
    SEL_STG_TEXT_COUNT
};
const char* sel_stg_text_of(s32 text, s32 language);
