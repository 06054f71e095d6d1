// The options' Points screen: the play points held and what they buy. One
// list holds the twelve story movies and the extras: a movie open for
// buying or an extra is bought for its price (asked first, refused without
// the points) and saved to the card at once; an owned movie plays from here
// (the theatre), the sound test plays the game's music and the golden ball
// is switched on or off. B goes back to the options' menu.
#pragma once
#include "platform/types.h"

// The list's rows: the movies first, then the extras.
constexpr s32 OPTION_POINT_ROWS = 12 + 2;

enum option_point_step : s32 {
    OPTION_POINT_PICKING, // the list shows, the cursor moves
    OPTION_POINT_ASKING,  // "buy this for N points?"
    OPTION_POINT_SAVING,  // the purchase goes to the card
    OPTION_POINT_JUKEBOX, // the sound test: a tune chosen and played
};

// A line under the list, shown for a while after a choice.
enum option_point_note : s32 {
    OPTION_POINT_NOTE_NONE,
    OPTION_POINT_NOTE_SHORT,  // not enough play points
    OPTION_POINT_NOTE_LOCKED, // the movie is not open for buying yet
    OPTION_POINT_NOTE_ABSENT, // the movie is not on this disc
    OPTION_POINT_NOTE_BOUGHT,
};

struct option_point_work {
    s32 step;
    s32 cursor; // the row picked
    s32 answer; // the buying question: 0 YES, 1 NO
    s32 note;
    s32 note_timer;
    s32 tune;    // the sound test's music row
    s32 playing; // the sound test's row playing, -1 none
    u8 save_job; // the purchase's card job runs
};
extern option_point_work option_point;

// Sub-mode handlers: SMD_OPTION_POINT_INIT and SMD_OPTION_POINT_MAIN.
void option_point_init();
void option_point_main();
// The module's draw during the POINT sub-modes (the screen itself is a
// sprite of the 2-D pass).
void option_point_draw();

// What a row offers, for the draw and the choice.
enum option_point_offer : s32 {
    OPTION_POINT_LOCKED,  // a movie not yet open for buying
    OPTION_POINT_ON_SALE, // open, not owned: its price
    OPTION_POINT_WATCH,   // an owned movie on this disc
    OPTION_POINT_ABSENT,  // a movie this disc does not hold: not shown, not sold
    OPTION_POINT_PLAY,    // the owned sound test
    OPTION_POINT_ON,      // the owned golden ball, switched on
    OPTION_POINT_OFF,     // ... switched off
};
s32 option_point_offer_of(s32 row);
// The row's name, in the current language for the extras.
const char* option_point_row_name(s32 row, s32 language);
// The price of a row's item.
s32 option_point_price(s32 row);

// The picture: the screen's sprite and its texts.
void option_point_sprite_create();
void option_point_sprite_kill();
enum option_point_text : s32 {
    OPTION_POINT_TEXT_TITLE,
    OPTION_POINT_TEXT_HELD,
    OPTION_POINT_TEXT_HELP,
    OPTION_POINT_TEXT_ASK,
    OPTION_POINT_TEXT_YES,
    OPTION_POINT_TEXT_NO,
    OPTION_POINT_TEXT_LOCKED,
    OPTION_POINT_TEXT_WATCH,
    OPTION_POINT_TEXT_ABSENT,
    OPTION_POINT_TEXT_PLAY,
    OPTION_POINT_TEXT_ON,
    OPTION_POINT_TEXT_OFF,
    OPTION_POINT_TEXT_SHORT,
    OPTION_POINT_TEXT_BOUGHT,
    OPTION_POINT_TEXT_JUKEBOX_HELP,
    OPTION_POINT_TEXT_SOUND_TEST,
    OPTION_POINT_TEXT_GOLDEN_BALL,
    OPTION_POINT_TEXT_POINTS, // "%d pts"
    OPTION_POINT_TEXT_COUNT,
};
const char* option_point_text_of(s32 text, s32 language);
// The Sound Test's name of a music row in a language: the floor, game or
// screen the tune belongs to ("" outside the music table).
const char* option_tune_name(s32 row, s32 language);
