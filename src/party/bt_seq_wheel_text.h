// The wheel text panel of the baseball game: eleven messages of three lines
// in the six languages, drawn by the panel's line sprites.
#pragma once
#include "party/bt_seq.h"

constexpr s32 BT_WHEEL_MESSAGES = 11;
constexpr s32 BT_WHEEL_LINES = 3 * BT_WHEEL_MESSAGES;
// The line number of a line sprite that shows nothing.
constexpr u8 BT_WHEEL_NO_LINE = 0xff;

// Lines by language (English, German, French, Spanish, Italian, Japanese);
// message m is lines 3m, 3m + 1 and 3m + 2.
extern const char* const bt_seq_wheel_text_table[6][BT_WHEEL_LINES];

// Step 56's start: the panel below the screen with the current message.
void bt_seq_wheel_panel_create(bt_seq_state_t& s);
// The current wheel message on the panel's lines and icon (step 57).
void bt_seq_wheel_text_set(bt_seq_state_t& s);
// The draw callback of a line sprite: its line in the current language.
void bt_seq_wheel_text_draw(sprite* s);
// Steps 51-55: the markers of the field map from its pockets and boards.
void bt_seq_field_place(bt_seq_state_t& s);
