// The options' menu and its settings screens, shared by the module's files:
// one panel with a title, rows that are either a choice (Left and Right turn
// its value, which takes effect at once) or an action (A), the cursor lit,
// and the buttons' help. Every screen is a table of rows; the menu's own
// rows lead to the screens, and B leads back to the menu with the cursor on
// the entry left.
#pragma once
#include "platform/types.h"

struct sprite;

// The texts of the menu and its screens (see option_text.cpp).
enum option_text_id : s32 {
    OPT_TEXT_OPTIONS,
    OPT_TEXT_SOUND,
    OPT_TEXT_CONTROLLERS,
    OPT_TEXT_MEMCARD,
    OPT_TEXT_POINTS,
    OPT_TEXT_RANKING,
    OPT_TEXT_AUTOSAVE,
    OPT_TEXT_LAYOUT,
    OPT_TEXT_REPLAYS,
    OPT_TEXT_MENU_HELP,
    OPT_TEXT_SCREEN_HELP,
    OPT_TEXT_OUTPUT,
    OPT_TEXT_STEREO,
    OPT_TEXT_MONO,
    OPT_TEXT_EFFECTS_VOLUME,
    OPT_TEXT_CONTROLS_CHART,
    OPT_TEXT_VIBRATION,
    OPT_TEXT_PAD_1,
    OPT_TEXT_PAD_2,
    OPT_TEXT_PAD_3,
    OPT_TEXT_PAD_4,
    OPT_TEXT_OFF,
    OPT_TEXT_ON,
    OPT_TEXT_SAVE_DATA,
    OPT_TEXT_LOAD_DATA,
    OPT_TEXT_CARD_IN,
    OPT_TEXT_CARD_NONE,
    OPT_TEXT_SAVED,
    OPT_TEXT_LOADED,
    OPT_TEXT_NOT_DONE,
    OPT_TEXT_AUTOSAVE_NOTE_ON,
    OPT_TEXT_AUTOSAVE_NOTE_OFF,
    OPT_TEXT_THREE_PLAYERS,
    OPT_TEXT_LAYOUT_1,
    OPT_TEXT_LAYOUT_2,
    OPT_TEXT_LAYOUT_3,
    OPT_TEXT_LAYOUT_4,
    OPT_TEXT_WIDESCREEN,
    OPT_TEXT_WIDE_OFF,
    OPT_TEXT_WIDE_ON,
    OPT_TEXT_RANKING_HELP,
    OPT_TEXT_CHART_HELP,
    OPT_TEXT_CHART_KEYBOARD,
    OPT_TEXT_CHART_GAMEPAD,
    OPT_TEXT_CHART_TILT,
    OPT_TEXT_CHART_CHOOSE,
    OPT_TEXT_CHART_BACK,
    OPT_TEXT_CHART_PAUSE,
    OPT_TEXT_CHART_ZOOM,
    OPT_TEXT_CHART_MAP,
    OPT_TEXT_ARROW_KEYS,
    OPT_TEXT_LEFT_STICK,
    OPT_TEXT_RIGHT_STICK,
    OPT_TEXT_COUNT,
};
// A text in the language the game shows (English for an unknown one).
const char* option_text(s32 id);
const char* option_text_in(s32 id, s32 language);

// A row of a screen. values 0 makes it an action: A calls act. Otherwise it
// is a choice of values values: the value texts are first_text onwards
// (-1: the value's number, 0 to values - 1), get reads the setting and set
// changes it.
struct option_row {
    s32 label;
    s32 values;
    s32 first_text;
    s32 (*get)();
    void (*set)(s32 value);
    void (*act)();
};

struct option_screen {
    s32 title;
    const option_row* rows;
    s32 count;
    s32 help;
    // Drawn under the rows (a note, the card's state, a chart); may be null.
    void (*extra_draw)(const sprite* s, f32 top);
};

// The state of the open screen: one global record beside the replay menu's.
struct option_menu_work {
    const option_screen* screen;
    s32 row;        // the cursor's row on the open screen
    s32 menu_row;   // the menu's cursor, kept while a screen is open
    s32 visiting;   // the menu was opened (cleared when the options are left)
    s32 leaving;    // ticks of the fade out of the options
    s32 note;       // a text shown under the rows (-1 none)
    s32 note_ticks; // how long it stays
};
extern option_menu_work option_menu;

// The menu's sounds: a move, a choice, back.
constexpr s32 OPTION_SOUND_MOVE = 111;
constexpr s32 OPTION_SOUND_PICK = 110;
constexpr s32 OPTION_SOUND_BACK = 112;

// Opens a screen (its sprite made, the cursor on row) and the per-tick
// handling: up and down move, left and right turn a choice, A acts. True
// when B was pressed (the caller leaves the screen).
void option_screen_open(const option_screen* screen, s32 row);
bool option_screen_tick();
void option_screen_close();
// A note under the rows for a while.
void option_screen_note(s32 text);

// Sub-mode handlers of the menu and its screens.
void option_select_init();
void option_select_main();
void option_sound_init();
void option_sound_main();
void option_pad_init();
void option_pad_main();
void option_pad_menu_init();
void option_pad_menu_main();
void option_pad_vib_init();
void option_pad_vib_main();
void option_memcard_init();
void option_memcard_main();
void option_ranking_init();
void option_ranking_main();
void option_autosave_init();
void option_autosave_main();
void option_separate_init();
void option_separate_main();
// Back to the menu from a screen (the cursor stays on its entry).
void option_back_to_menu();
// A screen opened again by a fresh load of the options (the theatre's
// showing comes back to Play points so): the menu counts as visited with its
// cursor on that screen's entry, and the picture fades in from black.
void option_menu_resume(s32 init_sub_mode);
