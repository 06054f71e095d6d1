// The title's start button, and with DIP_DEBUG the debug keys: back to the
// attract mode from anywhere, and the debug start menu on the title.
#include "core/debug/debug_mode.h"
#include "core/debug/debug_text.h"
#include "core/disc/file_request.h"
#include "core/mode/mode.h"
#include "core/pad/pad.h"
#include "frontend/demo.h"
#include "game/mode_main.h"
#include "screens/pause.h"

#include <cstdio>

namespace {

// Must equal the number of cases in debug_menu_act, since a label's index is the entry number
// passed there: index 4, "MINI MODE", runs case 4.
constexpr s32 DEBUG_MENU_ENTRIES = 7;
const char* const debug_menu_labels[DEBUG_MENU_ENTRIES] = {
    "GAME START", "STAGE SELECT", "STORY MODE", "AUTHOR MODE", "MINI MODE", "OPTION", "TEST MODE",
};

// Where the debug start menu's frame sits on the debug text screen.
constexpr s32 DEBUG_MENU_X = 19;
constexpr s32 DEBUG_MENU_Y = 14;
// Columns between the side glyphs. An entry takes a marker and a space before its label, so the
// longest label, "STAGE SELECT", uses 14 of the 16.
constexpr s32 DEBUG_MENU_INNER = 16;

// Glyphs of the debug font's window frame.
constexpr char FRAME_HORIZONTAL = 0x16;
constexpr char FRAME_VERTICAL = 0x17;
constexpr char FRAME_TOP_LEFT = 0x18;
constexpr char FRAME_TOP_RIGHT = 0x19;
constexpr char FRAME_BOTTOM_LEFT = 0x1a;
constexpr char FRAME_BOTTOM_RIGHT = 0x1b;

constexpr u8 COLOUR_WHITE = 255;
constexpr u8 COLOUR_GREEN = 51;

// A mask with several bits matches when any one of them was newly pressed on any pad.
bool any_pad_pressed(u16 buttons) {
    for (s32 p = 0; p < PAD_COUNT; ++p)
        if (pad_records[p].pressed.button & buttons) return true;
    return false;
}

// Only stores the request. mode_main checks the keys before it applies requests, so one made here
// takes effect in the same tick.
void request(s32 md, s32 smd) {
    main_mode_request = md;
    sub_mode_request = smd;
}

// The debug keys rest while a trigger of the first pad is held and while
// debug mode is on or has just ended.
bool debug_keys_blocked() {
    return (pad_dirs[0].current & (PAD_DIR_TRIGGER_L | PAD_DIR_TRIGGER_R)) ||
           (debug_flags & DEBUG_FLAG_ON) || debug_mode_timer != 0;
}

// Start on any pad takes the game back toward the attract mode; true when
// the press was taken.
bool debug_return_to_attract() {
    if (main_mode == MD_ADV || !any_pad_pressed(PAD_BTN_START)) return false;
    // In these states Start alone is refused and Z must be held as well. During SMD_GAME_PLAY_MAIN
    // a plain Start returns false, so mode_check_debug_keys goes on to pause_main.
    bool needs_z = (main_mode == MD_GAME && (mode.flag & 0x400001) && !(mode.flag & 0x1000000)) ||
                   (main_mode == MD_GAME &&
                    (sub_mode == SMD_GAME_PLAY_MAIN || sub_mode == SMD_GAME_ROLL_INIT ||
                     sub_mode == SMD_GAME_ROLL_MAIN)) ||
                   (main_mode == MD_MINI && sub_mode != SMD_MINI_SELECT_MAIN);
    if (needs_z && !(pad_merged.current & PAD_BTN_Z)) return false;
    switch (main_mode) {
    case MD_TEST:
        // Leaving takes two presses: a running test goes back to the test selection by a sub-mode
        // request alone, and only the selection goes on to the logo. MD_MINI works the same way.
        if (sub_mode == SMD_TEST_SELECT_MAIN)
            request(MD_ADV, SMD_ADV_LOGO_INIT);
        else
            sub_mode_request = SMD_TEST_SELECT_INIT;
        break;
    case MD_MINI:
        if (sub_mode == SMD_MINI_SELECT_MAIN)
            request(MD_ADV, SMD_ADV_LOGO_INIT);
        else
            sub_mode_request = SMD_MINI_SELECT_INIT;
        break;
    case MD_AUTHOR:
        // Outside its selection screen the press is not taken: nothing is requested and the debug
        // flags stay as they are.
        if (sub_mode != SMD_AUTHOR_SELECT_MAIN) return false;
        request(MD_ADV, SMD_ADV_LOGO_INIT);
        break;
    case MD_GAME:
        request(MD_ADV, SMD_ADV_LOGO_INIT);
        break;
    default:
        return false;
    }
    // Reached only once a request was made. Clearing the hold flag here lets pause_capture, which
    // runs next in mode_main, drop the still picture in this tick.
    debug_flags &= ~(DEBUG_FLAG_ON | DEBUG_FLAG_PAUSE | DEBUG_FLAG_HOLD);
    return true;
}

// Up or down on pad p: a repeat of the button or the stick, or either held
// while trigger R is.
bool pad_steps(s32 p, u16 bit) {
    const pad_record& rec = pad_records[p];
    const pad_words& dirs = pad_dirs[p];
    // The same bit is tested in the button word and the direction word, so it has to stand for the
    // same direction in both.
    if ((rec.repeat.button & bit) || (dirs.repeat & bit)) return true;
    return ((rec.current.button & bit) || (dirs.current & bit)) &&
           (dirs.current & PAD_DIR_TRIGGER_R);
}

// Gives one yes or no for all pads, so two pads pressing up together move the cursor by one entry,
// not two.
bool any_pad_steps(u16 bit) {
    for (s32 p = 0; p < PAD_COUNT; ++p)
        if (pad_steps(p, bit)) return true;
    return false;
}

// The flags are added to those already set. M_MODE_START_CHOSEN among them makes
// mode_check_start_pause ignore further presses on the title.
void start_from_title(u32 flag) {
    sub_mode_request = SMD_ADV_START_INIT;
    mode.flag |= flag;
}

// Entries 0, 1 and 5 stay in the attract mode and pass their choice on through mode.flag. The
// others change the main mode, so they call demo_exit before making the request.
void debug_menu_act(s32 entry) {
    switch (entry) {
    case 0:
        start_from_title(M_MODE_START_GAME | M_MODE_START_CHOSEN);
        break;
    case 1:
        start_from_title(M_MODE_START_CHOSEN);
        break;
    case 2:
        demo_exit();
        request(MD_GAME, SMD_GAME_SCENARIO_INIT);
        break;
    case 3:
        demo_exit();
        request(MD_AUTHOR, SMD_AUTHOR_SELECT_INIT);
        break;
    case 4:
        demo_exit();
        request(MD_MINI, SMD_MINI_SELECT_INIT);
        break;
    case 5:
        start_from_title(M_MODE_OPTION_MODE | M_MODE_START_CHOSEN);
        break;
    case 6:
        demo_exit();
        request(MD_TEST, SMD_TEST_SELECT_INIT);
        break;
    }
}

void print_frame_line(s32 row, char left, char fill, char right) {
    // Two side glyphs, 16 inner columns and the closing zero: 19 characters.
    char line[DEBUG_MENU_INNER + 3];
    line[0] = left;
    for (s32 i = 1; i <= DEBUG_MENU_INNER; ++i)
        line[i] = fill;
    line[DEBUG_MENU_INNER + 1] = right;
    line[DEBUG_MENU_INNER + 2] = 0;
    window_set_cursor(DEBUG_MENU_X, DEBUG_MENU_Y + row);
    window_print(line);
}

void debug_menu_draw() {
    window_set_color(COLOUR_WHITE);
    print_frame_line(0, FRAME_TOP_LEFT, FRAME_HORIZONTAL, FRAME_TOP_RIGHT);
    for (s32 i = 0; i < DEBUG_MENU_ENTRIES; ++i) {
        // The blank row goes down first because the label is then printed over its inside; the
        // other order would wipe the label.
        print_frame_line(i + 1, FRAME_VERTICAL, ' ', FRAME_VERTICAL);
        bool current = i == mode.debug_menu_cursor;
        char text[DEBUG_MENU_INNER + 1];
        std::snprintf(text, sizeof text, "%c %s", current ? '*' : ' ', debug_menu_labels[i]);
        window_set_color(current ? COLOUR_GREEN : COLOUR_WHITE);
        window_set_cursor(DEBUG_MENU_X + 1, DEBUG_MENU_Y + i + 1);
        window_print(text);
        // Back to white, or the side glyphs of the row after the current entry would come out
        // green.
        window_set_color(COLOUR_WHITE);
    }
    print_frame_line(DEBUG_MENU_ENTRIES + 1, FRAME_BOTTOM_LEFT, FRAME_HORIZONTAL,
                     FRAME_BOTTOM_RIGHT);
}

} // namespace

// In the game and mini modes this only runs the pause. On the title a press counts once
// M_MODE_READY is set and no start has been chosen yet.
void mode_check_start_pause() {
    if (main_mode == MD_GAME || main_mode == MD_MINI) {
        pause_main();
        return;
    }
    if (main_mode != MD_ADV) return;
    if ((mode.flag & M_MODE_START_CHOSEN) || sub_mode != SMD_ADV_TITLE_MAIN ||
        !(mode.flag & M_MODE_READY))
        return;
    if (any_pad_pressed(PAD_BTN_START | PAD_BTN_A)) {
        file_request_flush();
        // Cursor 0 starts the game; any other position opens the options.
        start_from_title(mode.cursor != 0 ? M_MODE_OPTION_MODE | M_MODE_START_CHOSEN
                                          : M_MODE_START_GAME | M_MODE_START_CHOSEN);
    }
}

void mode_check_debug_keys() {
    // Comes first, so that a Start taken as the way back to the attract mode is not read again by
    // pause_main in the same tick.
    if (!debug_keys_blocked() && debug_return_to_attract()) return;
    if (main_mode == MD_GAME || main_mode == MD_MINI) {
        pause_main();
        mode.debug_menu_open = 0;
        return;
    }
    if (main_mode != MD_ADV) return;
    // When the menu acted, the tick ends here; otherwise the Start that chose an entry would also
    // start the game in the loop below. It stands before the blocked test because an open menu is
    // still drawn while the keys rest.
    if (mode.debug_menu_open && mode_debug_keys_sub()) return;
    if (debug_keys_blocked()) return;
    switch (sub_mode) {
    case SMD_ADV_DEMO_INIT:
    case SMD_ADV_DEMO_MAIN:
    case SMD_ADV_START_MAIN:
    case SMD_ADV_PROG_INIT:
    case SMD_ADV_PROG_MAIN:
        return;
    }
    for (s32 p = 0; p < PAD_COUNT; ++p) {
        u16 pressed = pad_records[p].pressed.button;
        // Both buttons must be newly pressed in the same tick on the same pad. The menu first
        // appears on the next tick, as its drawing has already been passed over in this one.
        if ((pressed & (PAD_BTN_A | PAD_BTN_B)) == (PAD_BTN_A | PAD_BTN_B))
            mode.debug_menu_open = 1;
        if (pressed & PAD_BTN_START) {
            file_request_flush();
            start_from_title(M_MODE_START_GAME | M_MODE_START_CHOSEN);
            // Start wins over an A and B press seen earlier in this loop, and the break keeps a
            // later pad from opening the menu again.
            mode.debug_menu_open = 0;
            break;
        }
    }
}

// Moves the cursor, then acts or closes, then draws, so the frame shows this tick's cursor. The
// cursor wraps: up from 0 gives 6, down from 6 gives 0.
bool mode_debug_keys_sub() {
    if (!debug_keys_blocked()) {
        if (any_pad_steps(PAD_BTN_UP))
            mode.debug_menu_cursor =
                mode.debug_menu_cursor == 0 ? DEBUG_MENU_ENTRIES - 1 : mode.debug_menu_cursor - 1;
        if (any_pad_steps(PAD_BTN_DOWN))
            mode.debug_menu_cursor =
                mode.debug_menu_cursor == DEBUG_MENU_ENTRIES - 1 ? 0 : mode.debug_menu_cursor + 1;
        if (any_pad_pressed(PAD_BTN_START | PAD_BTN_A)) {
            mode.debug_menu_open = 0;
            file_request_flush();
            debug_menu_act(mode.debug_menu_cursor);
            return true;
        }
        if (any_pad_pressed(PAD_BTN_B)) mode.debug_menu_open = 0;
    }
    if (mode.debug_menu_open) debug_menu_draw();
    return false;
}
