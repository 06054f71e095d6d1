// The texts and layout tables of the party games' how-to windows, in the six
// languages in language-index order (English, German, French, Spanish,
// Italian, Japanese).
#pragma once
#include "platform/types.h"

constexpr s32 BT_LANGUAGES = 6;
constexpr s32 BT_CALLOUT_FIRST = 34;
constexpr s32 BT_CALLOUT_ROWS = 11; // codes 34..44
constexpr s32 BT_CALLOUT_LINES = 18;

struct bt_callout_text {
    u8 box; // label box picture
    s16 x, y;
    const char* lines[BT_CALLOUT_LINES]; // null ends the list
};
struct bt_callout_row {
    s16 anchor_x, anchor_y;
    s16 target_x, target_y;
    u32 colour;
    bt_callout_text text[BT_LANGUAGES];
};
extern const bt_callout_row bt_callout_table[BT_CALLOUT_ROWS];

struct bt_rule_pair {
    const char* lines[BT_LANGUAGES][2];
};
extern const bt_rule_pair bt_rules_baseball[15];
extern const bt_rule_pair bt_rules_tennis[6];
// Tennis pair 4 with the tie-break on.
extern const bt_rule_pair bt_rules_tennis_tie_break;

extern const char* const bt_howto_titles[2][5][BT_LANGUAGES];
extern const char* const bt_howto_page_words[BT_LANGUAGES];
extern const char* const bt_howto_back_words[2][BT_LANGUAGES];
extern const char* const bt_howto_next_words[BT_LANGUAGES];
// The label boxes' line offsets below the box's top, by box number.
constexpr s32 BT_LABEL_BOXES = 8;
extern const s16 bt_label_box_offsets[BT_LABEL_BOXES][BT_CALLOUT_LINES];
