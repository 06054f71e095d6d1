// The options module's replay menu: the card's replays listed, one picked,
// loaded and shown from the card, or deleted. Shared by the module's files.
#pragma once
#include "platform/types.h"
#include "save/memcard.h"

// The most replay folders the menu lists (more than a card of 8 MB holds
// at the smallest replay's 62 KB).
constexpr s32 OPTION_REPLAY_RECORDS = 160;

enum option_replay_step : s32 {
    OPTION_REPLAY_LISTING,  // the list job runs
    OPTION_REPLAY_PICKING,  // the list shows, the cursor moves
    OPTION_REPLAY_ASKING,   // "delete this replay?"
    OPTION_REPLAY_DELETING, // the delete job runs
    OPTION_REPLAY_LOADING,  // the load job runs
    OPTION_REPLAY_LEAVING,  // back to the options' menu
};

struct option_replay_work {
    s32 step;
    s32 count;  // records listed
    s32 cursor; // the record picked
    s32 answer; // the delete question: 0 YES, 1 NO
    s32 timer;
    s32 refused; // ticks left of "cannot be shown"
    s32 listed;  // the list is still good (kept across a showing)
    u8* load_buffer;
    u32 load_size;
    mc_replay_list_record records[OPTION_REPLAY_RECORDS];
};
extern option_replay_work option_replay;

// The record a data file of that many bytes needs to be shown: a header, the
// replay's head and some packed bytes, and no more than a card can give.
bool option_replay_size_ok(u32 file_size);

// Sub-mode handlers.
void option_replay_init();
void option_replay_main();
void option_replay_play_init();
void option_replay_play_main();

// The picture: the menu's sprite.
void option_replay_sprite_create();
void option_replay_sprite_kill();
// A text of the menu in the current language (see option_replay_draw.cpp).
enum option_replay_text : s32 {
    OPTION_TEXT_TITLE,
    OPTION_TEXT_EMPTY,
    OPTION_TEXT_DAMAGED,
    OPTION_TEXT_HELP,
    OPTION_TEXT_ASK_DELETE,
    OPTION_TEXT_YES,
    OPTION_TEXT_NO,
    OPTION_TEXT_REFUSED,
    OPTION_TEXT_COUNT,
};
const char* option_replay_text_of(s32 text, s32 language);
