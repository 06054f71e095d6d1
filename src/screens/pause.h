// The pause menu of the game and party-game modes: Start (or a player's pad
// pulled out) holds the game and opens a list of items that the pausing
// player picks from. The logic lives here; the picture is the pause-menu
// sprite (id 4), which draws from this state.
#pragma once
#include "platform/types.h"

struct sprite;

// Bits of pause_state.flags.
enum : u32 {
    PAUSE_FLAG_ACTION = 0x1,       // an item was chosen: input goes to its action
    PAUSE_FLAG_FORBIDDEN = 0x2,    // pausing is forbidden (set by the modules)
    PAUSE_FLAG_REPLAY = 0x4,       // this floor's replay can be saved
    PAUSE_FLAG_GUIDE = 0x8,        // guide on (the party-game module keeps it)
    PAUSE_FLAG_GUIDE_SWITCH = 0x10, // left or right on the Guide item
    PAUSE_FLAG_CONTINUED = 0x20,   // closed with continue in a party game
};

// The actions a chosen item runs.
enum : s32 {
    PAUSE_ACTION_NONE = -1,
    PAUSE_ACTION_CONTINUE = 0,
    PAUSE_ACTION_EXIT = 1,
    PAUSE_ACTION_VIEW = 2,
    PAUSE_ACTION_SAVE_REPLAY = 3,
    PAUSE_ACTION_HOWTO = 4,
    PAUSE_ACTION_EXIT_MODULE = 5,
    PAUSE_ACTION_STAGE_SELECT = 6,
    PAUSE_ACTION_CARD_SAVE = 7,
    PAUSE_ACTION_SAVE_AFTER_NEWS = 8,
};

// The menu sprite's states (its parameter 1).
enum : s32 {
    PAUSE_MENU_SHOWN = 1,
    PAUSE_MENU_TO_STAGE_SELECT = 2, // the shade turns white
    PAUSE_MENU_LEAVING = 3,
    PAUSE_MENU_GAME_OVER = 4, // becomes 5 at once, with "GAME OVER"
    PAUSE_MENU_FADING = 5,
    PAUSE_MENU_HOWTO = 6, // hidden behind the how-to screen
};

constexpr s32 PAUSE_MENU_KINDS = 8;
constexpr s32 PAUSE_MAX_ITEMS = 6;

struct pause_record {
    s32 countdown; // ticks until the chosen item runs
    u32 flags;
    s32 cursor;
    s32 item_count;
    s32 menu_kind; // 0-7
    s8 owner_pad;
    s8 menu_player; // the player the picture shows
    s16 shooter_pad; // billiards: written by its module
    s32 action;
    s8 cursor_lock;
    s8 input_lock;
    s8 news_step;
    s32 roll_word; // the roll sub-modes' menu word (the main-game module's)
};
extern pause_record pause_state;

// Items per menu kind.
extern const s32 pause_item_counts[PAUSE_MENU_KINDS];
// The text of item row i of the list the picture shows now (menu kind, and
// the replay flag), in a language 0-5.
const char* pause_item_text(s32 kind, bool replay, s32 item, s32 language);

// The module entries the menu calls: the story exit and the how-to screen,
// which the menu creates and steps while it is open (null while there is
// none). Our main game leaves the story exit empty on purpose: the sub-mode
// that follows the exit saves the game, ends the story game (its next start
// takes up the progress the card keeps) and leaves for the selection, so
// nothing is left for it to do.
extern void (*pause_story_exit_hook)(s32 how);
// The main-game module's two answers for its story scenario (sub-mode 87):
// the menu stays shut while the first answers non-zero or the second
// answers zero. Empty while no module answers: nothing holds the menu then.
struct pause_scenario_checks {
    s32 (*busy)() = nullptr;  // non-zero: the scenario has work the menu must not cover
    s32 (*ready)() = nullptr; // zero: the scenario's screen is not up to be paused
};
extern pause_scenario_checks pause_scenario;
struct pause_howto_client {
    void (*create)() = nullptr;
    void (*step)(u8* status, sprite* s) = nullptr;
};
extern pause_howto_client pause_howto;

// The front end's calls the menu makes, filled in by the game's top (an
// empty one does nothing): leaving to the selection, reading a stage ahead
// for it, and the treasure news shown before a save (the last game's points
// added, the news window opened and asked whether it is still open, the
// points cleared, and the unlock news waiting).
struct pause_front_call_hooks {
    void (*sel_exit)(s32 reason) = nullptr;
    void (*sel_load_stage)(s8 index, u8 how) = nullptr;
    void (*otakara_add_points)() = nullptr;
    void (*otakara_msg_open)(s32 mode, s32 x, s32 y) = nullptr;
    s32 (*otakara_msg_active)() = nullptr;
    void (*otakara_clear_last_points)() = nullptr;
    u32 (*otakara_news)() = nullptr;
};
extern pause_front_call_hooks pause_front_calls;

// Set by the game's top: true once when the player turned away from the
// game (its window lost the focus). Asked only when the menu could open now,
// so a turn away while play cannot be paused opens it at the first moment it
// can.
extern bool (*pause_turned_away_hook)();

void pause_reset();
void pause_main();
bool pause_request();
bool pause_allowed();
bool pause_pad_owner(s32 pad);
// True in the tick the pad was pulled out.
bool pause_pad_pulled_out(s32 pad);
void pause_open(sprite* menu);
void pause_cursor(sprite* menu);
void pause_menu_proc(sprite* menu);
void pause_action(sprite* menu);
void pause_howto_open(sprite* menu);

// The pause-menu sprite: created by the menu and stepped by it every tick
// (sprites stand still while the game is held).
sprite* screen_pause_menu();
void pause_menu_step(u8* status, sprite* s);
