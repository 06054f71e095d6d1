// The selection menu's own record and the services its screens share. The
// menu is a row of screens: the players (who joins on which pad), the games,
// the split layout of a three-player competition, the party games and the
// records; B goes back one screen, and from the first to the title.
#pragma once
#include "platform/types.h"

enum sel_ngc_screen : s32 {
    SEL_SCREEN_PLAYERS,
    SEL_SCREEN_GAMES,
    SEL_SCREEN_LAYOUT,
    SEL_SCREEN_PARTY,
    SEL_SCREEN_RECORDS,
};

// The rows of the games screen (which of them a count of players is offered
// is sel_ngc_game_rows' answer).
enum sel_ngc_game : s32 {
    SEL_GAME_NORMAL,
    SEL_GAME_COMPETITION,
    SEL_GAME_STORY,
    SEL_GAME_PRACTICE,
    SEL_GAME_PARTY,
    SEL_GAME_RECORDS,
    SEL_GAME_OPTIONS,
    SEL_GAME_KINDS
};

constexpr s32 SEL_NGC_PLAYERS_MAX = 4;

// The resident selection word that keeps, while a game plays, the row of the
// games screen the menu was left by (a sel_ngc_game; the title's entry
// resets it to the normal game).
constexpr s32 SEL_NGC_WORD_LEFT_BY = 0;
// The resident selection word that keeps the normal game's course: the
// course_run + 1 (the title's entry sets it to 1, the Beginner course).
constexpr s32 SEL_NGC_WORD_COURSE = 1;

struct sel_ngc_work {
    s32 timer;                    // ticks on the current screen
    s32 chosen;                   // a game is chosen: the menu waits for the mode change
    s32 screen;                   // sel_ngc_screen
    s32 row;                      // the cursor on the current screen
    s32 players;                  // players who joined
    s8 pads[SEL_NGC_PLAYERS_MAX]; // each joined player's pad, in joining order
    s32 one_pad;                  // only one pad was plugged in: the players screen was passed by
    s32 refused;                  // ticks left of the "not in this build" note
    s32 back;                     // B took the menu back to the title
    // The stage behind the menu (sel_ngc_stage.cpp): selection stage indices
    // as sel_load_stage takes them.
    s32 stage_up;    // a stage stands behind the menu
    s32 stage_shown; // its index
    s32 stage_next;  // the index the cursor asks for, read ahead
    s32 stage_rest;  // ticks the cursor has rested on it
    s32 stage_cut;   // it replaced another: the preview skips its opening shot
};
extern sel_ngc_work sel_ngc;

// Presses on the menu: on the players screen those of every pad, after it
// those of the joined players' pads.
bool sel_ngc_pressed(u16 buttons);
// -1 up, +1 down, 0 neither, on the same pads.
s32 sel_ngc_vertical();
s32 sel_ngc_horizontal();
// The menu's sounds: a move of the cursor, a choice, a step back or a refusal.
void sel_ngc_sound_move();
void sel_ngc_sound_choose();
void sel_ngc_sound_cancel();
// B on the first screen: back to the title.
void sel_ngc_back_to_title();
// Changes screen with the cursor on its first row.
void sel_ngc_go(s32 screen);

// The players screen (sel_ngc_players.cpp).
bool sel_ngc_pad_plugged(s32 pad);
// Sets up who plays when the menu comes up: after a game the players are
// those of the game, while their pads are still plugged in.
void sel_ngc_players_enter(bool again);
void sel_ngc_players_tick();
// Past the players screen only the joined players' pads drive the menu:
// true when none of them is plugged in any more but another pad is (who
// plays is then asked again).
bool sel_ngc_players_gone();

// The games screen and the games it starts (sel_ngc_games.cpp).
s32 sel_ngc_game_rows(s32 players, s32* rows);
// The games that play a course (the normal game and the competition): left
// and right on their rows choose it.
bool sel_ngc_game_plays_course(s32 game);
void sel_ngc_games_tick();
void sel_ngc_layout_tick();
// Back on the games screen with the cursor on a game's row.
void sel_ngc_back_to_games(s32 game);
// The one-player game on the chosen stage at once (the developer start).
void sel_ngc_developer_stage();
// The joined players into the records the game reads: count, the state
// bytes, the pads of the players and the mapping switch.
void sel_ngc_set_players(s32 count, s32 in_play);

// The run a course is played on (sel_ngc_course.cpp, a course_run): the
// three courses, their extra runs and the master run once a player has
// reached them, and the Ultimate course once the three courses are cleared
// (one player's). Left and right on the rows of the games that play a
// course choose among those offered.
bool sel_ngc_course_offered(s32 run);
// The run the normal game or the competition starts (an offered one).
s32 sel_ngc_course_chosen();
// To the next (d 1) or the previous (d -1) offered run; false when there
// is no other.
bool sel_ngc_course_step(s32 d);

// The party games and the records (sel_ngc_party.cpp).
struct sel_ngc_party_row {
    s32 text;     // sel_ngc_text
    u16 sub_mode; // the game's INIT sub-mode; 0 when not in this build
    s8 game_kind;
    s8 stage; // the selection stage shown behind the menu on its row
};
constexpr s32 SEL_NGC_PARTY_ROWS = 12;
extern const sel_ngc_party_row sel_ngc_party_rows[SEL_NGC_PARTY_ROWS];
void sel_ngc_party_tick();
void sel_ngc_records_enter();
void sel_ngc_records_tick();
void sel_ngc_options();

// How to play (sel_ngc_howto.cpp): the game kind whose pages Y opens on the
// current row (GAME_KIND_NONE when it has none); the how-to's tick, true
// while the pages are up and take the menu's input; closing them.
s32 sel_ngc_howto_kind();
bool sel_ngc_howto_tick();
void sel_ngc_howto_close();
bool sel_ngc_howto_open();

// The stage behind the menu (sel_ngc_stage.cpp): put up as the menu comes
// up, changed once the cursor rests on a row with another stage, drawn
// before the menu's sprite, filmed by the stage preview camera, whose shot
// the hold keeps while the stage is covered.
constexpr s32 SEL_NGC_STAGE_KEEP = -100;
void sel_ngc_stage_enter();
void sel_ngc_stage_tick();
s32 sel_ngc_stage_cut();
s32 sel_ngc_stage_hold();
void sel_ngc_stage_draw();

// The picture (sel_ngc_draw.cpp).
void sel_ngc_sprite_create();
void sel_ngc_sprite_kill();

// The texts, one a language (sel_ngc_text.cpp).
enum sel_ngc_text : s32 {
    SEL_TEXT_PLAYERS_TITLE,
    SEL_TEXT_PRESS_START,
    SEL_TEXT_JOINED,
    SEL_TEXT_NO_PAD,
    SEL_TEXT_PLAYERS_HELP,
    SEL_TEXT_GAMES_TITLE,
    SEL_TEXT_ONE_PLAYER,
    SEL_TEXT_PLAYERS,
    SEL_TEXT_NORMAL,
    SEL_TEXT_COMPETITION,
    SEL_TEXT_STORY,
    SEL_TEXT_PRACTICE,
    SEL_TEXT_PARTY,
    SEL_TEXT_RECORDS,
    SEL_TEXT_OPTIONS,
    SEL_TEXT_GAMES_HELP,
    SEL_TEXT_LAYOUT_TITLE,
    SEL_TEXT_LAYOUT_HELP,
    SEL_TEXT_PARTY_TITLE,
    SEL_TEXT_RACE,
    SEL_TEXT_GOLF,
    SEL_TEXT_TENNIS,
    SEL_TEXT_BASEBALL,
    SEL_TEXT_BILLIARDS,
    SEL_TEXT_BOWLING,
    SEL_TEXT_FIGHT,
    SEL_TEXT_TARGET,
    SEL_TEXT_SHOOTING,
    SEL_TEXT_FUTSAL,
    SEL_TEXT_BOAT,
    SEL_TEXT_DOGFIGHT,
    SEL_TEXT_NOT_BUILT,
    SEL_TEXT_RECORDS_HELP,
    SEL_TEXT_COURSE_HELP,
    SEL_TEXT_HOWTO_HELP,
    SEL_TEXT_COUNT
};
const char* sel_ngc_text_of(s32 text, s32 language);
// The game row's text.
s32 sel_ngc_game_text(s32 game);
