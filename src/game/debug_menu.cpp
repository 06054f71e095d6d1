/*
 * Defines the debug menu's pages as tables of items and runs the menu each tick. Most pages are
 * constant tables that point straight at live game variables, while the switch, event and root
 * pages are filled once from other tables. debug_menu_main reads pad 0, uses it for window keys
 * while L is held and otherwise as input to the current window, then draws the open windows. A
 * save asked for on the replay page is carried out at the end of the same call.
 */
#include "game/debug_menu.h"

#include "ball/camera.h"
#include "core/debug/debug_mode.h"
#include "core/debug/debug_text.h"
#include "core/mode/event.h"
#include "core/mode/mode.h"
#include "core/pad/pad.h"
#include "world/ball_record.h"

#include <cstdio>
#include <cstring>
#include <iterator>

// Chosen on the Replay Save page, whose limits keep it to 0-17.
s32 debug_replay_save_id;
// Set to 1 on the page; debug_menu_main acts on it once and clears it.
s8 debug_replay_save_request;
char debug_replay_message[256];

namespace {

// --- Page building blocks ------------------------------------------------------------

constexpr debug_item end_item() {
    // Closes an item list. The windows hold no item count, so each list needs one.
    return {DBG_END, 0, 0, nullptr, nullptr, nullptr};
}
constexpr debug_item heading(s32 column, s32 row, const char* text) {
    return {DBG_HEADING, column, row, text, nullptr, nullptr};
}
// The item's data pointer is not const, hence the cast; the page itself is a constant.
constexpr debug_item go_to(s32 column, s32 row, const char* label, const debug_window* page) {
    return {DBG_GOTO, column, row, label, const_cast<debug_window*>(page), nullptr};
}

// Items of a page built at start-up from tables other parts own.
struct built_page {
    // Room for 71 items and the end item; add drops anything beyond that without a word. 32
    // switches need 1 + 2 x 32 = 65.
    debug_item items[72];
    s32 count = 0;
    void add(const debug_item& item) {
        // One slot is kept for the end item.
        if (count < s32(std::size(items)) - 1) items[count++] = item;
        // Rewritten after each add, so the list is properly closed at every moment.
        items[count] = end_item();
    }
};

// --- Dip Switch ----------------------------------------------------------------------

built_page dip_items;
// The address of the item array is fixed here, while its contents arrive with build_dip_page.
const debug_window dip_page = {1, 1, 50, 27, dip_items.items, 0, 0, 0, 0, 0, 0};

void build_dip_page() {
    dip_items.add(heading(2, 1, "Dip Switch"));
    // Sixteen switches to a column, in groups of four with an empty row between. Bit 22 is sixth
    // in its column, so its row is 3 + 1 x 5 + 2 = 10, and 22 / 16 = 1 puts it in the column at
    // 26.
    auto row_of = [](s32 bit) { return 3 + (bit % 16 / 4) * 5 + bit % 4; };
    // The switch items write 18 spaces before their state: the names go on
    // after them.
    for (const dip_switch_info& s : dip_switch_table)
        dip_items.add({DBG_BIT | DBG_NO_ELEMENT, 2 + 24 * (s.bit / 16), row_of(s.bit),
                       "                  %s", &dip_switch, debug_mask(1u << s.bit)});
    for (const dip_switch_info& s : dip_switch_table)
        dip_items.add({DBG_LABEL, 3 + 24 * (s.bit / 16), row_of(s.bit), s.name, nullptr, nullptr});
}

// --- Event ---------------------------------------------------------------------------

const char* const event_state_names[] = {"STAT_NULL", "STAT_INIT", "STAT_NORMAL",
                                         "STAT_DEST", "STAT_FREEZE", nullptr};
built_page event_items;
const debug_window event_page = {1, 1, 30, EVENT_COUNT + 4, event_items.items, 0, 0, 0, 0, 0, 0};

void build_event_page() {
    event_items.add(heading(2, 1, "Event"));
    // Name and state are pointers into event_table, so the page follows the live state. Each event
    // takes two items, so at most 35 fit beside the heading.
    for (s32 i = 0; i < EVENT_COUNT; ++i) {
        event_items.add({DBG_STRING, 2, 2 + i, "%10s", const_cast<char*>(event_table[i].name),
                         nullptr});
        event_items.add({DBG_NAME | DBG_NO_ELEMENT, 14, 2 + i, "%s", &event_table[i].state,
                         event_state_names});
    }
}

// --- Mode ----------------------------------------------------------------------------

// The main mode fits the signed byte its name item reads; the sub-mode
// numbers go past 127, so its name is copied each frame.
s8 shown_main_mode;
// Filled by debug_menu_main before the windows are drawn.
char shown_sub_mode[48];
const debug_item mode_items[] = {
    heading(2, 1, "Mode"),
    {DBG_MODE_NAME | DBG_NO_ELEMENT, 2, 3, "MAIN %s", &shown_main_mode, nullptr},
    {DBG_STRING, 2, 4, "SUB  %s", shown_sub_mode, nullptr},
    {DBG_SHOW_U32 | DBG_NO_ELEMENT, 2, 5, "FLAG %08X", &mode.flag, nullptr},
    end_item(),
};
const debug_window mode_page = {1, 1, 40, 8, mode_items, 0, 0, 0, 0, 0, 0};

// --- Ball ----------------------------------------------------------------------------

const debug_limits ball_limits = {0, 0, BALL_SLOTS - 1, 1};
// The items point into ball 0. The page passes sizeof(ball), the distance from one record to the
// next, so that the number chosen in the first item can shift them: ball 2 lies 2 x sizeof(ball)
// further on.
const debug_item ball_items[] = {
    heading(2, 1, "Ball"),
    {DBG_ELEMENT, 2, 3, "No.%d", nullptr, &ball_limits},
    {DBG_SHOW_S8, 2, 4, "stat %d", &ball_pool[0].status, nullptr},
    {DBG_SHOW_U8, 2, 5, "mode %d", &ball_pool[0].mode, nullptr},
    {DBG_SHOW_F32, 2, 6, "posx %8.3f", &ball_pool[0].position.x, nullptr},
    {DBG_SHOW_F32, 2, 7, "posy %8.3f", &ball_pool[0].position.y, nullptr},
    {DBG_SHOW_F32, 2, 8, "posz %8.3f", &ball_pool[0].position.z, nullptr},
    {DBG_SHOW_F32, 2, 9, "velx %8.3f", &ball_pool[0].velocity.x, nullptr},
    {DBG_SHOW_F32, 2, 10, "vely %8.3f", &ball_pool[0].velocity.y, nullptr},
    {DBG_SHOW_F32, 2, 11, "velz %8.3f", &ball_pool[0].velocity.z, nullptr},
    end_item(),
};
const debug_window ball_page = {1, 1, 24, 13, ball_items, sizeof(ball), 0, 0, 0, 0, 0};

// --- Ape -----------------------------------------------------------------------------

const debug_limits ape_limits = {0, 0, 63, 1};
// Unlike the ball page this one passes no record size, as its contents come from a page item and
// not from fields at fixed addresses.
const debug_item ape_items[] = {
    heading(2, 1, "Ape"),
    {DBG_ELEMENT, 2, 2, "Slot %d", nullptr, &ape_limits},
    {DBG_APE_PAGE, 2, 3, nullptr, nullptr, nullptr},
    end_item(),
};
const debug_window ape_page = {1, 1, 36, 34, ape_items, 0, 0, 0, 0, 0, 0};

// --- Camera --------------------------------------------------------------------------

const debug_limits camera_limits = {0, 0, CAMERA_COUNT - 1, 1};
// The mode is the one field of the camera page that can be edited, and it changes the live camera.
// These limits hold it to 0-97.
const debug_limits camera_mode_limits = {0, 0, 97, 1};
const debug_item camera_items[] = {
    heading(2, 1, "Camera"),
    {DBG_ELEMENT, 2, 3, "No.%d", nullptr, &camera_limits},
    {DBG_U8, 2, 4, "mode %d", &camera_pool[0].mode, &camera_mode_limits},
    {DBG_SHOW_F32, 2, 5, "eyex %8.3f", &camera_pool[0].eye.x, nullptr},
    {DBG_SHOW_F32, 2, 6, "eyey %8.3f", &camera_pool[0].eye.y, nullptr},
    {DBG_SHOW_F32, 2, 7, "eyez %8.3f", &camera_pool[0].eye.z, nullptr},
    {DBG_SHOW_S16, 2, 8, "fov  %d", &camera_pool[0].fov, nullptr},
    end_item(),
};
const debug_window camera_page = {1, 1, 24, 10, camera_items, sizeof(camera), 0, 0, 0, 0, 0};

// --- Heap Free -----------------------------------------------------------------------

const debug_item heap_items[] = {
    heading(2, 1, "Heap Free"),
    {DBG_HEAP, 2, 3, nullptr, nullptr, nullptr},
    end_item(),
};
const debug_window heap_page = {1, 1, 40, 10, heap_items, 0, 0, 0, 0, 0, 0};

// --- Replay Save ---------------------------------------------------------------------

const debug_limits replay_id_limits = {0, 0, 17, 1};
const debug_limits replay_request_limits = {0, 0, 1, 1};
// The id and the request are single variables, so both are marked as not moving with an element
// number.
const debug_item replay_items[] = {
    heading(2, 1, "Replay Save"),
    {DBG_U32_ALT | DBG_NO_ELEMENT, 2, 3, "ID: %2d", &debug_replay_save_id, &replay_id_limits},
    {DBG_S8 | DBG_NO_ELEMENT, 2, 4, "SAVE", &debug_replay_save_request, &replay_request_limits},
    {DBG_STRING, 2, 5, "%s", debug_replay_message, nullptr},
    {DBG_MEMCARD_PAGE, 2, 7, nullptr, nullptr, nullptr},
    end_item(),
};
const debug_window replay_page = {1, 1, 44, 14, replay_items, 0, 0, 1, 0, 0, 0};

// --- Window Info ---------------------------------------------------------------------

const debug_item window_info_items[] = {
    heading(2, 1, "Window Info"),
    {DBG_SHOW_U32 | DBG_NO_ELEMENT, 2, 3, "windows %d", &debug_window_list_count, nullptr},
    {DBG_SHOW_U32 | DBG_NO_ELEMENT, 2, 4, "current %d", &debug_menu_current, nullptr},
    end_item(),
};
const debug_window window_info_page = {1, 1, 24, 7, window_info_items, 0, 0, 0, 0, 0, 0};

// Pages whose variables are not listed here yet show their name only.
const debug_item empty_items[] = {
    heading(2, 1, "(no items)"),
    end_item(),
};
// Shared by every root entry that page_of does not find.
const debug_window empty_page = {1, 1, 20, 4, empty_items, 0, 0, 0, 0, 0, 0};

// --- Main Menu -----------------------------------------------------------------------

const char* const root_page_names[] = {
    "Dip Switch",   "Mode",         "Event",        "Ball",         "Ape",
    "Camera",       "Sprite",       "Item",         "Light Param",  "Light Group",
    "Fog",          "Sound",        "Bumper Param", "Zarbel Fight", "Zarbel Race2",
    "Zarbel Boat",  "Pilot2",       "Zarbel Shoot", "Dogfight",     "Performance",
    "Heap Free",    "FIFO",         "Input Test",   "Replay Save",  "Change Param",
    "Window Info",
};
// 26 names, which fill two columns of 13 on the root page.
constexpr s32 ROOT_PAGES = s32(std::size(root_page_names));

// Matches by exact spelling. A new page needs its name in root_page_names and in this table; with
// only the first, as for "Fog", the entry opens empty_page.
const debug_window* page_of(const char* name) {
    struct page {
        const char* name;
        const debug_window* window;
    };
    static const page pages[] = {
        {"Dip Switch", &dip_page}, {"Mode", &mode_page},           {"Event", &event_page},
        {"Ball", &ball_page},      {"Ape", &ape_page},             {"Camera", &camera_page},
        {"Heap Free", &heap_page}, {"Replay Save", &replay_page}, {"Window Info", &window_info_page},
    };
    for (const page& p : pages)
        if (strcmp(p.name, name) == 0) return p.window;
    return &empty_page;
}

// The Japanese heading, in the two-byte code the text screen keeps.
const char root_heading_jp[] = "\x83\x81\x83\x43\x83\x93\x83\x81\x83\x6a\x83\x85\x81\x5b";

built_page root_items;

void build_root_page() {
    root_items.add(heading(2, 1, "Main Menu"));
    root_items.add(heading(14, 1, root_heading_jp));
    // Thirteen entries to a column: number 15, "Zarbel Boat", goes to column 2 + 15 = 17 and row 3
    // + 2 = 5. The last, number 25, lands on row 15, inside the page's height of 17.
    for (s32 i = 0; i < ROOT_PAGES; ++i)
        root_items.add(go_to(2 + 15 * (i / 13), 3 + i % 13, root_page_names[i],
                             page_of(root_page_names[i])));
}

void build_pages() {
    static bool built = false;
    // A second pass would append every item again after the first set, so the work is done once.
    if (built) return;
    built = true;
    build_dip_page();
    build_event_page();
    build_root_page();
    // These pointers let the shared window code reach the ape and memory card pages and the replay
    // id.
    debug_pages.ape_info = debug_ape_info_page;
    debug_pages.memcard_data = debug_memcard_data_page;
    debug_pages.replay_save_id = &debug_replay_save_id;
}

// --- Pad 0 ---------------------------------------------------------------------------

struct menu_pad {
    // Buttons and directions are separate bit sets: test the first three fields with PAD_BTN bits
    // and the two below with PAD_DIR bits.
    u16 held, pressed, repeat;
    u16 dir_held, dir_repeat;
};

menu_pad read_pad() {
    const pad_record& p = pad_records[0];
    return {p.current.button, p.pressed.button, p.repeat.button, pad_dirs[0].current,
            pad_dirs[0].repeat};
}

// An event on repeat, or while held together with trigger R.
bool event_of(u16 repeat, u16 held, u16 bit, bool r_held) {
    // Without R an event follows the pad's repeat rate. With R it comes on every call for as long
    // as the bit is held.
    return (repeat & bit) || (r_held && (held & bit));
}

debug_window_input_state input_of(const menu_pad& p) {
    // R counts as held from either its button bit or its trigger bit, and L is read the same way
    // in debug_menu_main.
    const bool r = (p.held & PAD_BTN_R) || (p.dir_held & PAD_DIR_TRIGGER_R);
    debug_window_input_state in{};
    // The cross key moves the cursor, the stick the window, the second
    // stick its size.
    in.up = event_of(p.repeat, p.held, PAD_BTN_UP, r);
    in.down = event_of(p.repeat, p.held, PAD_BTN_DOWN, r);
    in.move_up = event_of(p.dir_repeat, p.dir_held, PAD_DIR_UP, r);
    in.move_down = event_of(p.dir_repeat, p.dir_held, PAD_DIR_DOWN, r);
    in.move_left = event_of(p.dir_repeat, p.dir_held, PAD_DIR_LEFT, r);
    in.move_right = event_of(p.dir_repeat, p.dir_held, PAD_DIR_RIGHT, r);
    in.size_up = event_of(p.dir_repeat, p.dir_held, PAD_DIR_SUB_UP, r);
    in.size_down = event_of(p.dir_repeat, p.dir_held, PAD_DIR_SUB_DOWN, r);
    in.size_left = event_of(p.dir_repeat, p.dir_held, PAD_DIR_SUB_LEFT, r);
    in.size_right = event_of(p.dir_repeat, p.dir_held, PAD_DIR_SUB_RIGHT, r);
    // A raises the value of the chosen item and B lowers it, with the same repeat and R rule as
    // the movements.
    in.increase = event_of(p.repeat, p.held, PAD_BTN_A, r);
    in.decrease = event_of(p.repeat, p.held, PAD_BTN_B, r);
    return in;
}

} // namespace

// The root page's record; its items are filled in on first use.
const debug_window debug_menu_root = {1, 1, 30, 17, root_items.items, 0, 0, 0, 0, 0, 0};

// The pages must be built before a window can open on them, so that comes first. The order after
// that is window keys, shown copies, input, drawing and last the replay save.
void debug_menu_main() {
    build_pages();
    const menu_pad p = read_pad();
    const bool l_held = (p.held & PAD_BTN_L) || (p.dir_held & PAD_DIR_TRIGGER_L);
    bool suppress = false;
    if (l_held) {
        // Opening the root page needs the debug switch. The other window keys do not test it.
        if ((dip_switch & DIP_DEBUG) && (p.pressed & PAD_BTN_START)) {
            debug_window_open(&debug_menu_root);
        } else if (!(p.held & PAD_BTN_Y)) {
            if (p.repeat & PAD_BTN_A) {
                debug_window_prev();
                suppress = true;
            }
            if ((p.repeat & PAD_BTN_B) && debug_menu_active) debug_window_cycle();
        } else if ((p.pressed & PAD_BTN_Y) && debug_menu_active) {
            debug_window_close_current();
        }
        // With L held the pad belongs to the window keys above.
        suppress = true;
    }
    shown_main_mode = s8(main_mode);
    // sub_mode indexes the name table, so a value outside it shows "?" instead.
    snprintf(shown_sub_mode, sizeof shown_sub_mode, "%s",
             sub_mode >= 0 && sub_mode < SMD_COUNT ? sub_mode_names[sub_mode] : "?");

    // Only the current window gets input, and none while L is held, so A and B cannot change a
    // value while they switch windows.
    if (debug_menu_active && !suppress) debug_window_input(debug_window_current(), input_of(p));

    // Fetched only now, because the keys and the input above may have opened, closed or switched
    // windows.
    debug_window* current = debug_menu_active ? debug_window_current() : nullptr;
    // Runs from the end of the list to the start, so the window at index 0 is drawn last. Empty
    // slots and inactive windows are skipped.
    for (s32 i = debug_window_list_count - 1; i >= 0; --i) {
        debug_window* w = debug_window_list[i];
        if (w && w->active) debug_menu_window_draw(w, w == current);
    }
    if (current) {
        // Leaves the current window's rectangle and offsets in the shared window state after all
        // windows are drawn. With the menu closed they are zeroed, so nothing of a closed window
        // lingers.
        window_current_rect = {current->x, current->y, current->w, current->h};
        window_current_offset_x = current->offset_x;
        window_current_offset_y = current->offset_y;
    } else {
        window_current_rect = {0, 0, 0, 0};
        window_current_offset_x = window_current_offset_y = 0;
    }

    // Puts the colour back to white, so that one used by a window does not carry over into later
    // text.
    window_set_color(DEBUG_COLOUR_WHITE);
    if (debug_replay_save_request) {
        debug_replay_save_menu(debug_replay_save_id, debug_replay_message);
        // Cleared after the call so that one request saves once. This step does not depend on the
        // menu being open.
        debug_replay_save_request = 0;
    }
}
