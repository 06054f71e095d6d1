// The mode machine. The game is always in one main mode and one sub-mode;
// handlers ask for a change by writing a request word, and mode_main applies
// it at its next run (once per tick, before the events), links and unlinks
// the main modes that live in loadable modules, and runs the handler in charge.
#pragma once
#include "core/mode/sub_mode_list.h"
#include "core/module/module_reloc.h"
#include "platform/types.h"

#include <array>

enum main_mode_id : s32 {
    MD_ADV,    // attract and title
    MD_SEL,    // selection
    MD_GAME,   // main game (module)
    MD_TEST,   // test mode (module)
    MD_MINI,   // party games
    MD_OPTION, // options (module)
    MD_AUTHOR, // story playback
    MD_EXOPT,  // extra options (module)
    MD_COUNT
};
constexpr s32 MD_REQUEST_NONE = MD_COUNT;

#define SUB_MODE_ENUM(name) name,
enum sub_mode_id : s32 { SUB_MODE_LIST(SUB_MODE_ENUM) SMD_COUNT };
#undef SUB_MODE_ENUM
static_assert(SMD_COUNT == 266);
constexpr s32 SMD_REQUEST_NONE = SMD_COUNT;

// The game kind word of the mode record.
enum game_kind_id : s32 {
    GAME_KIND_NONE = -1,
    GAME_KIND_CHALLENGE = 0,
    GAME_KIND_COMPETITION = 1,
    GAME_KIND_PRACTICE = 2,
    GAME_KIND_RACE = 3,
    GAME_KIND_FIGHT = 4,
    GAME_KIND_TARGET = 5,
    GAME_KIND_BILLIARDS = 6,
    GAME_KIND_BOWLING = 7,
    GAME_KIND_GOLF = 8,
    GAME_KIND_SHOT = 9,
    GAME_KIND_BOAT = 10,
    GAME_KIND_SOCCER = 12,
    GAME_KIND_DOGFIGHT = 13,
    GAME_KIND_STORY = 14,
    GAME_KIND_BASEBALL = 15,
    GAME_KIND_TENNIS = 16,
};

// Bits of mode.flag.
enum : u32 {
    M_MODE_START_GAME = 0x1,   // the title's start chose a game (with 0x2)
    M_MODE_START_CHOSEN = 0x2, // the title's start was taken
    M_MODE_READY = 0x4,        // the sub-mode's ready bit; on the title: start is taken
    M_MODE_TURNS = 0x100,      // per-player turn records are in use
    M_MODE_MODULE = 0x200,     // the main mode's module is to be or is linked
    M_MODE_RETRY = 0x4000,        // the pause menu's Retry: the party game starts over
    M_MODE_STAGE_SELECT = 0x8000, // practice left by the pause menu's Stage select
    M_MODE_OPTION_MODE = 0x40000,
    M_MODE_LEAVE_LOOP = 0x200000, // the main loop ends after this frame
    M_MODE_MODULE_TIME = 0x400000, // the module gives the floor's time limit
};

struct mode_record {
    s32 timer;  // the current sub-mode's countdown or count-up, in ticks
    s32 course; // 0 Beginner, 1 Advanced, 2 Expert
    u32 flag;
    s32 cursor;         // menu cursor; on the title non-zero sends start to the options
    s32 timer2;         // second timer
    u8 debug_menu_open; // the debug start menu
    s32 debug_menu_cursor;
    s32 player_count;   // player views
    s32 game_kind;      // game_kind_id
    s16 game_sub_kind;  // the word beside the game kind
    s32 current_player; // 0-3
    s32 players_in_play;
    s32 sub_state;
    u32 widescreen;
    u8 split_layout;        // three-player split-screen layout, 0-3
    s16 pad_map;            // 1: players map to pads through the player pad table
    rel_module module_slot; // the linked mode module (null prolog when none)
};

extern mode_record mode;
// The character (0-3) each player plays.
extern s32 player_chara_table[4];
extern s32 main_mode;
extern s32 main_mode_request;
extern s32 sub_mode;
extern s32 sub_mode_request;
extern const char* main_mode_name;
extern const char* sub_mode_name;

extern const char* const mode_names[MD_COUNT];
extern const char* const sub_mode_names[SMD_COUNT];

typedef void (*mode_handler_fn)();
typedef void (*sub_mode_dest_fn)(const char* new_name, s32 new_sub_mode);
// The one-shot destructor registered by the current sub-mode (null: none).
extern sub_mode_dest_fn sub_mode_dest;

// The resident handlers of the main modes (null for the module modes, which
// run through their module) and of the sub-modes. The sub-modes of the main
// game are dispatched by its module; their rows here are empty.
extern mode_handler_fn main_mode_handler_table[MD_COUNT];
extern const std::array<mode_handler_fn, SMD_COUNT> sub_mode_handler_table;

// The per-tick function of the linked mode module (null while none).
extern mode_handler_fn rel_frame_hook;
// The main-game module's answer to which story stage comes next (null while
// it is not linked).
typedef s32 (*mode_next_stage_fn)();
extern mode_next_stage_fn mode_story_next_stage_hook;

// Non-zero keeps a held game from being captured and shown still (only
// loadable modules set it).
extern u8 mode_capture_inhibit;

// Once per main-loop run: attract mode, first logo, no requests.
void mode_init();
// Registers the one-shot destructor run at the next sub-mode change.
void set_sub_mode_dest(sub_mode_dest_fn fn);

