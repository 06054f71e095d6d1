// The story's world select: one open world at a time (left and right turn
// to the others open), its entries listed with their numbers, names and
// difficulty, those cleared marked, the world's progress, and beside the
// list the cursor entry's floor picture. A or Start plays the entry, B
// leaves the story for the selection menu (saving first once a floor was
// played). Coming back after a floor, the progress is saved to the card
// before the choice is taken.
#pragma once
#include "frontend/preview.h"
#include "platform/types.h"

constexpr s32 STORY_SELECT_ROWS_SHOWN = 7;
constexpr s32 STORY_SELECT_NAME_BYTES = 48;

struct story_select_work {
    s32 timer;   // ticks on the screen
    s32 world;   // the world shown
    s32 entry;   // the cursor
    s32 top;     // the first entry shown
    u8 chosen;   // a floor or the way back is chosen: the mode change follows
    u8 saving;   // the quiet save of the story's progress runs
    u8 save_job; // module_end_save's word
    u8 waiting;  // what was chosen during the save: 1 play, 2 back
    // The shown rows' names, read as the list moves.
    s32 named_world;
    s32 named_top;
    char names[STORY_SELECT_ROWS_SHOWN][STORY_SELECT_NAME_BYTES];
    // The cursor entry's picture: its stage (-1 none) and whether its file
    // is open.
    s32 preview_stage;
    s32 preview_opened;
    preview_pic preview;
};
extern story_select_work story_select;

// A world the select lists: open, or any with the debug all-open switches.
bool story_select_world_listed(s32 world);
// Shuts the screen: its sprite and picture (the module's end does too).
void story_select_end();

// The select's answers to the pause menu: a card job runs (the menu
// would open under the card's screens, and the press that answers them
// would act on both), and the select still waits for its choice.
s32 story_select_card_busy();
s32 story_select_waits_for_choice();

// The picture (maingame_story_select_draw.cpp).
void story_select_sprite_create();
void story_select_sprite_kill();

// The texts, one a language (maingame_story_select_text.cpp).
enum story_select_text : s32 {
    STORY_SELECT_TEXT_TITLE,
    STORY_SELECT_TEXT_WORLD,
    STORY_SELECT_TEXT_PROGRESS,
    STORY_SELECT_TEXT_COMPLETE,
    STORY_SELECT_TEXT_CLEAR,
    STORY_SELECT_TEXT_HELP,
    STORY_SELECT_TEXT_SAVING,
    STORY_SELECT_TEXT_COUNT
};
const char* story_select_text_of(s32 text, s32 language);
