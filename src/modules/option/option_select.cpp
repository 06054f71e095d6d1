// The options' menu: one entry a screen. A opens the entry's screen, B fades
// out and goes back where the options were opened (the title's option
// choice or the selection menu's row).
#include "core/mode/event.h"
#include "core/mode/mode.h"
#include "modules/option/option_menu.h"
#include "render/screen_fade.h"

namespace {

// Drives the top menu of the options and the way in and out of it. Init opens the panel on the
// remembered row, and main ticks it until an entry's act requests that entry's sub mode or B
// starts the fade out. Three fields of option_menu carry the state between calls: menu_row is the
// entry to come back to, visiting tells a fresh visit from a return, and leaving counts the fade
// down. The other screens come back through option_back_to_menu, which keeps visiting set, so the
// menu does not fade in again.
constexpr s32 MENU_FADE_TICKS = 30;

struct menu_entry {
    s32 text;
    s32 sub_mode;
};
constexpr menu_entry entries[] = {
    {OPT_TEXT_SOUND, SMD_OPTION_SOUND_INIT},     {OPT_TEXT_CONTROLLERS, SMD_OPTION_PAD_INIT},
    {OPT_TEXT_MEMCARD, SMD_OPTION_MEMCARD_INIT}, {OPT_TEXT_POINTS, SMD_OPTION_POINT_INIT},
    {OPT_TEXT_RANKING, SMD_OPTION_RANKING_INIT}, {OPT_TEXT_AUTOSAVE, SMD_OPTION_AUTOSAVE_INIT},
    {OPT_TEXT_LAYOUT, SMD_OPTION_SEPARATE_INIT}, {OPT_TEXT_REPLAYS, SMD_OPTION_REPLAY_INIT},
};
constexpr s32 ENTRY_COUNT = s32(sizeof entries / sizeof entries[0]);

// Shared by all rows, so it finds its entry by the cursor. The row is saved first because opening
// the next screen overwrites option_menu.row.
void open_entry() {
    option_menu.menu_row = option_menu.row;
    option_screen_close();
    sub_mode_request = entries[option_menu.menu_row].sub_mode;
}

// Must keep the order of entries: open_entry takes the cursor's row here as its index there.
constexpr option_row rows[ENTRY_COUNT] = {
    {OPT_TEXT_SOUND, 0, 0, nullptr, nullptr, open_entry},
    {OPT_TEXT_CONTROLLERS, 0, 0, nullptr, nullptr, open_entry},
    {OPT_TEXT_MEMCARD, 0, 0, nullptr, nullptr, open_entry},
    {OPT_TEXT_POINTS, 0, 0, nullptr, nullptr, open_entry},
    {OPT_TEXT_RANKING, 0, 0, nullptr, nullptr, open_entry},
    {OPT_TEXT_AUTOSAVE, 0, 0, nullptr, nullptr, open_entry},
    {OPT_TEXT_LAYOUT, 0, 0, nullptr, nullptr, open_entry},
    {OPT_TEXT_REPLAYS, 0, 0, nullptr, nullptr, open_entry},
};
constexpr option_screen menu_screen = {OPT_TEXT_OPTIONS, rows, ENTRY_COUNT, OPT_TEXT_MENU_HELP,
                                       nullptr};

// Only starts the fade; option_select_main changes the mode when the count runs out.
void leave_options() {
    fade_screen(FADE_OUT, 0x000000, MENU_FADE_TICKS);
    option_menu.leaving = MENU_FADE_TICKS;
}

} // namespace

void option_select_init() {
    if (event_get_state(EVENT_SPRITE) == STAT_NULL) event_init(EVENT_SPRITE);
    if (event_get_state(EVENT_SOUND) == STAT_NULL) event_init(EVENT_SOUND);
    // A fresh visit starts on the first entry; coming back from a screen
    // the cursor stands on the entry left.
    if (!option_menu.visiting) {
        option_menu.menu_row = 0;
        option_menu.visiting = 1;
        fade_screen(FADE_IN, 0x000000, MENU_FADE_TICKS);
    }
    option_menu.leaving = 0;
    option_screen_open(&menu_screen, option_menu.menu_row);
    sub_mode_request = SMD_OPTION_SELECT_MAIN;
}

void option_select_main() {
    if (option_menu.leaving > 0) {
        // Input is not read while the count runs. From 30, the first 29 calls return here and the
        // 30th leaves.
        if (--option_menu.leaving > 0) return;
        option_screen_close();
        // Read before the flag is cleared below, since both requests depend on it.
        const bool from_title = mode.flag & M_MODE_OPTION_MODE;
        option_menu.visiting = 0;
        mode.flag &= ~u32(M_MODE_OPTION_MODE | M_MODE_START_CHOSEN);
        main_mode_request = from_title ? MD_ADV : MD_SEL;
        sub_mode_request = from_title ? SMD_ADV_TITLE_REINIT : SMD_SEL_NGC_REINIT;
        return;
    }
    if (option_screen_tick()) leave_options();
}

// For a screen entered without passing through the menu: the cursor is set to that screen's entry,
// so B leads to a menu standing on it. When the menu was visited already, only the events are
// checked, and neither the row nor the fade is touched.
void option_menu_resume(s32 init_sub_mode) {
    if (event_get_state(EVENT_SPRITE) == STAT_NULL) event_init(EVENT_SPRITE);
    if (event_get_state(EVENT_SOUND) == STAT_NULL) event_init(EVENT_SOUND);
    if (option_menu.visiting) return;
    option_menu.visiting = 1;
    // A sub mode that matches no entry leaves menu_row as it was.
    for (s32 i = 0; i < ENTRY_COUNT; ++i)
        if (entries[i].sub_mode == init_sub_mode) option_menu.menu_row = i;
    fade_screen(FADE_IN, 0x000000, MENU_FADE_TICKS);
}

void option_back_to_menu() {
    option_screen_close();
    sub_mode_request = SMD_OPTION_SELECT_INIT;
}
