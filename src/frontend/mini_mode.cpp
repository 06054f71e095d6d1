/*
 * Runs the party games and test screens of MD_MINI as a chain of sub-modes. sub_mode_mini calls
 * the handler of the current sub-mode; the menu's handler turns a chosen row into a sub-mode
 * request and a game kind. mini_rel_init then finds the module for that sub-mode, loads and links
 * it, and from there the frames and draws reach the game through the hook pointers. mini_rel_dest
 * undoes the link once the sub-mode moves to one that is not a party game's. mini_linked and
 * mini_module_slot describe the one module that can be linked at a time, so each link must be
 * undone before the next.
 */
#include "frontend/mini_mode.h"

#include "ball/commend.h"
#include "core/debug/debug_mode.h"
#include "core/debug/debug_text.h"
#include "core/memory/alloc.h"
#include "core/memory/pool.h"
#include "core/mode/event.h"
#include "core/mode/mode.h"
#include "core/module/module_registry.h"
#include "core/module/overlay.h"
#include "core/os/frame_clock.h"
#include "core/os/os.h"
#include "core/pad/pad.h"
#include "frontend/fe_sound.h"
#include "frontend/name_entry.h"
#include "render/bitmap.h"
#include "render/screen_fade.h"

#include <cstring>

mini_hook_fn mini_main_hook;
mini_frame_fn mini_frame_runner;
mini_hook_fn mini_draw_hook;
mini_hook_fn mini_draw2d_hook;
s16 mini_menu_cursor;
u8 mini_from_selection;
u8 mini_linked;
rel_module mini_module_slot;
mini_ending_client mini_ending_hooks;

// sub_mode_mini uses these two values as the ends of its range, so a sub-mode added or removed in
// a way that shifts them stops the build here.
static_assert(SMD_MINI_SELECT_INIT == 168 && SMD_MINI_DMY12 == 209);

// The row with sub_mode 0 must stay last, as mini_rel_find has no other end. The name serves both
// to load the overlay and to look up its entry points. A row with has_entry 0, such as rel_sam, is
// found but makes mini_rel_init panic.
const mini_rel_entry mini_rel_table[] = {
    {SMD_MINI_BOWLING_INIT, 14, 1, "bowling"},    {SMD_MINI_BILLIARDS_INIT, 2, 1, "bill"},
    {SMD_MINI_SHOOTING_INIT, 15, 1, "shooting"},  {SMD_MINI_REL_SAMPLE_INIT, 1, 0, "rel_sam"},
    {SMD_MINI_RACE2_INIT, 3, 1, "race2"},         {SMD_MINI_GOLF2_INIT, 16, 1, "golf2"},
    {SMD_MINI_FIGHT2_INIT, 1, 1, "fight2"},       {SMD_MINI_PILOT2_INIT, 4, 1, "pilot2"},
    {SMD_MINI_FUTSAL_INIT, 5, 1, "futsal"},       {SMD_MINI_BOAT_INIT, 6, 1, "boat"},
    {SMD_MINI_DOGFIGHT_INIT, 13, 1, "dogfight"},  {SMD_MINI_BASEBALL_INIT, 9, 1, "baseball"},
    {SMD_MINI_TENNIS_INIT, 10, 1, "tennis"},      {0, 0, 0, ""},
};

const mini_menu_row mini_menu_rows[MINI_MENU_ROWS] = {
    {0, 4, 4, "         NEW", "", 0, -1},
    {1, 20, 0, "BASEBALL", "", SMD_MINI_BASEBALL_INIT, GAME_KIND_BASEBALL},
    {1, 20, -2, "TENNIS", "", SMD_MINI_TENNIS_INIT, GAME_KIND_TENNIS},
    {1, 20, -2, "DOGFIGHT", "", SMD_MINI_DOGFIGHT_INIT, GAME_KIND_DOGFIGHT},
    {1, 20, -2, "SHOOTING", "", SMD_MINI_SHOOTING_INIT, GAME_KIND_SHOT},
    {1, 20, -2, "FUTSAL", "", SMD_MINI_FUTSAL_INIT, GAME_KIND_SOCCER},
    {1, 20, -2, "BOAT", "", SMD_MINI_BOAT_INIT, GAME_KIND_BOAT},
    {0, 6, -2, "     RENEWAL", "", 0, -1},
    {1, 22, 0, "BILLIARDS", "", SMD_MINI_BILLIARDS_INIT, GAME_KIND_BILLIARDS},
    {1, 22, -2, "GOLF2", "", SMD_MINI_GOLF2_INIT, GAME_KIND_GOLF},
    {1, 22, -2, "FIGHT2", "", SMD_MINI_FIGHT2_INIT, GAME_KIND_FIGHT},
    {1, 22, -2, "PILOT2", "", SMD_MINI_PILOT2_INIT, GAME_KIND_TARGET},
    {1, 22, -2, "BOWLING", "", SMD_MINI_BOWLING_INIT, GAME_KIND_BOWLING},
    {1, 22, -2, "RACE2", "", SMD_MINI_RACE2_INIT, GAME_KIND_RACE},
    {0, 8, -2, "         ETC", "", 0, -1},
    {1, 24, 0, "NAMEENTRY TEST", "", SMD_MINI_S_ROLL_INIT, 11},
    {1, 24, -2, "ENDING", "", SMD_MINI_ENDING_INIT, -1},
    {1, 24, -2, "RANKING", "", SMD_MINI_RANKING_INIT, -1},
    {1, 24, -2, "COMMEND", "", SMD_MINI_COMMEND_INIT, -1},
};

namespace {

// The line number the double-link panic reports, fixed here so that edits to the file do not
// change it.
constexpr s32 RELOCATION_LINE = 164;
constexpr u8 COLOUR_HEADING = 0x33;
constexpr u8 COLOUR_ROW = 0x57;
constexpr u8 COLOUR_CURSOR = 0xff;
constexpr s32 MINI_LAST_ROW = MINI_MENU_ROWS - 1;
constexpr u8 PLAYER_STATE_IN_PLAY = 2;

// The test screens are reached straight from the title, where nobody has
// been chosen to play (or the attract demo's four players still stand); the
// first pad then plays player 1, so that its Start with Z leads back to the
// menu.
void first_player_default() {
    u8* status = pool_table[POOL_PLAYER].status;
    if (!status) return;
    bool any = false;
    for (s32 p = 0; p < pool_table[POOL_PLAYER].count; ++p)
        any = any || status[p] == PLAYER_STATE_IN_PLAY;
    // Players already in play are left as they are; only when none is does player 1 get the state.
    if (!any) status[0] = PLAYER_STATE_IN_PLAY;
    // A negative entry means no pad is assigned; an existing assignment is kept.
    if (player_pad_map[0] < 0) player_pad_map[0] = 0;
}

void clear_hooks() {
    mini_rel_set_hooks(nullptr, nullptr, nullptr, nullptr, nullptr);
}

// Leaving a party game: its hooks, its module and its heap layout go.
void unlink_party_game() {
    // The hooks may point into the module's code, so they are cleared before it is unlinked.
    // mini_linked drops last, which lets the next mini_rel_init past its check.
    clear_hooks();
    rel_dest(&mini_module_slot);
    heap_layout_change(0);
    mini_linked = 0;
}

// A direction on pad 1: its repeat, as a button or a stick direction, or
// held in either form while trigger R is held.
bool pad1_steps(u16 bit) {
    const pad_record& rec = pad_records[0];
    const pad_words& dirs = pad_dirs[0];
    if ((rec.repeat.button & bit) || (dirs.repeat & bit)) return true;
    // With trigger R held this is true on every call while the direction stays down, so the menu
    // cursor moves a row per frame instead of at the repeat's pace.
    return ((rec.current.button & bit) || (dirs.current & bit)) &&
           (dirs.current & PAD_DIR_TRIGGER_R);
}

bool debug_paused() {
    return debug_flags & (DEBUG_FLAG_PAUSE | DEBUG_FLAG_HOLD);
}

void menu_draw() {
    window_set_color(DEBUG_COLOUR_WHITE);
    window_set_cursor(1, 1);
    window_print("MINI MODE");
    s32 column = 0, line = 0;
    // A triangle wave that pulses the cursor mark: the steps run 0, 1, 2, 3, 2, 1, each for 8
    // frames, 48 frames in all. The levels 0 to 3 become the colours 0x03, 0x57, 0xab and 0xff
    // below.
    u32 level = (frame_counter / 8) % 6;
    if (level >= 4) level = 6 - level;
    for (s32 i = 0; i < MINI_MENU_ROWS; ++i) {
        const mini_menu_row& row = mini_menu_rows[i];
        // Subtracting a value of 0 or less moves right or down: 0 keeps the previous position and
        // -2 adds 2. This must run for headings too, since the next row counts from them.
        column = row.column > 0 ? row.column : column - row.column;
        line = row.line > 0 ? row.line : line - row.line;
        if (i == mini_menu_cursor) {
            window_set_color(u8(level * 0x54 | 0x03));
            window_set_cursor(column - 2, line);
            window_print(">");
        }
        window_set_color(row.kind == 0 ? COLOUR_HEADING
                         : i == mini_menu_cursor ? COLOUR_CURSOR
                                                 : COLOUR_ROW);
        window_set_cursor(column, line);
        window_print(row.label);
    }
    // Puts back the colour the menu began with, so the last row's colour does not carry over to
    // text printed later.
    window_set_color(DEBUG_COLOUR_WHITE);
}

} // namespace

void mini_rel_set_hooks(mini_hook_fn main, mini_hook_fn draw, mini_hook_fn draw2d,
                        ball_module_fn ball_hook, camera_module_fn camera_hook) {
    // All five pointers are assigned on every call, so no hook of an earlier game survives a new
    // set, and clear_hooks can use the same path.
    mini_main_hook = main;
    mini_draw_hook = draw;
    mini_draw2d_hook = draw2d;
    ball_mode_module_hook = ball_hook;
    camera_mode_module_hook = camera_hook;
}

void mini_rel_set_hooks_no2d(mini_hook_fn main, mini_hook_fn draw, ball_module_fn ball_hook,
                             camera_module_fn camera_hook) {
    mini_rel_set_hooks(main, draw, nullptr, ball_hook, camera_hook);
}

void sub_mode_mini() {
    const s32 s = sub_mode;
    // The check comes before the table is indexed. A sub-mode outside the range prints an error
    // and runs nothing, while a null handler inside it is skipped silently.
    if (s < SMD_MINI_SELECT_INIT || s > SMD_MINI_DMY12) {
        window_set_cursor(10, 10);
        window_printf("sub_mode: error %d in Mini", s);
        return;
    }
    if (mode_handler_fn handler = sub_mode_handler_table[s]) handler();
}

s32 mini_menu_next(s32 row) {
    // Steps at least once, then on past headings: from BOAT (6) over RENEWAL (7) to BILLIARDS (8),
    // and from the last row (18) through 0 to BASEBALL (1). The loop ends only because the table
    // has selectable rows.
    do
        row = row >= MINI_LAST_ROW ? 0 : row + 1;
    while (mini_menu_rows[row].kind == 0);
    return row;
}

s32 mini_menu_prev(s32 row) {
    // Row 0 is treated as past the top: from row 1 the step gives 0, which wraps to 18. From row 8
    // it meets the heading at 7 and goes on to 6.
    do
        row = row - 1 <= 0 ? MINI_LAST_ROW : row - 1;
    while (mini_menu_rows[row].kind == 0);
    return row;
}

void mini_back_to_menu() {
    // mini_from_selection is only read here; mini_select_init clears it.
    if (mini_from_selection) {
        main_mode_request = MD_SEL;
        sub_mode_request = SMD_SEL_NGC_REINIT;
        return;
    }
    sub_mode_request = SMD_MINI_SELECT_INIT;
}

void mini_select_init() {
    // Whoever reaches this menu gets it back at a game's end, even if an earlier game came from
    // the selection menu.
    mini_from_selection = 0;
    event_dest_all();
    bitmap_free_all_groups();
    fe_streams_stop();
    first_player_default();
    // Starting from the heading at row 0 gives the first selectable row, 1.
    mini_menu_cursor = s16(mini_menu_next(0));
    sub_mode_request = SMD_MINI_SELECT_MAIN;
}

void mini_select_main() {
    // A game may leave its last picture covered in black (a ranking board
    // does): the list and the games started from it are drawn uncovered.
    // The cover goes in one frame, through the fade's own draw, which also
    // ends the covered screen's capture.
    if (fade_get_type() == FADE_HOLD) fade_screen(FADE_IN, 0x000000, 2);
    // Returns before the drawing as well as the input, so the list is not printed on a paused
    // frame.
    if (debug_paused()) return;
    if (pad1_steps(PAD_BTN_DOWN)) mini_menu_cursor = s16(mini_menu_next(mini_menu_cursor));
    if (pad1_steps(PAD_BTN_UP)) mini_menu_cursor = s16(mini_menu_prev(mini_menu_cursor));
    if (pad_records[0].pressed.button & PAD_BTN_A) {
        const mini_menu_row& row = mini_menu_rows[mini_menu_cursor];
        // The two requests belong together: the sub-mode picks the module, and mini_rel_init later
        // reads game_kind to tell whether the game has already finished. Rows without a game store
        // -1.
        sub_mode_request = row.sub_mode;
        mode.game_kind = row.game_kind;
    }
    menu_draw();
}

const mini_rel_entry* mini_rel_find(s32 init_sub_mode) {
    for (const mini_rel_entry* e = mini_rel_table; e->sub_mode != 0; ++e)
        if (e->sub_mode == init_sub_mode) return e;
    return nullptr;
}

void mini_rel_init() {
    // There is a single module slot, so a link while another module still holds it stops the
    // program.
    if (mini_linked) OSPanic("mini_mode.cpp", RELOCATION_LINE, "multiple relocation");
    event_dest_all();
    bitmap_free_all_groups();
    const mini_rel_entry* entry = mini_rel_find(sub_mode);
    // A sub-mode without a module, or a module without entry points, is a
    // fault of the tables: say which rather than call nothing.
    if (!entry)
        OSPanic("mini_mode.cpp", __LINE__, "no party-game module for sub-mode %s",
                sub_mode_names[sub_mode]);
    if (!entry->has_entry)
        OSPanic("mini_mode.cpp", __LINE__, "party-game module %s has no entry points", entry->name);
    heap_layout_change(entry->heap_layout);
    LoadOverlayBin(entry->name);
    // Set before the link because baseball and tennis play inside rel_link, and the module counts
    // as linked all that time.
    mini_linked = 1;
    rel_link(module_entry(entry->name), &mini_module_slot);
    // Other games go on in mini_rel_main, so the module must stay until the sub-mode's destructor
    // removes it.
    if (mode.game_kind != GAME_KIND_BASEBALL && mode.game_kind != GAME_KIND_TENNIS) {
        set_sub_mode_dest(mini_rel_dest);
        return;
    }
    // Baseball and tennis ran their whole game in the prolog.
    unlink_party_game();
    // Z held as the game ends replaces whatever the game requested with the MD_ADV logo; otherwise
    // its own request stands.
    if (pad_records[0].current.button & PAD_BTN_Z) {
        main_mode_request = MD_ADV;
        sub_mode_request = SMD_ADV_LOGO_INIT;
    }
}

void mini_rel_main() {
    if (mini_main_hook) mini_main_hook();
}

void mini_rel_dest(const char*, s32 new_sub_mode) {
    // The range is tested before the value indexes the handler table; a value outside it unlinks
    // the module.
    if (new_sub_mode >= 0 && new_sub_mode < SMD_COUNT) {
        const mode_handler_fn h = sub_mode_handler_table[new_sub_mode];
        // The step from a game's INIT to its MAIN also ends a sub-mode, but the module is still
        // needed there. The destructor registers itself again and leaves the link alone.
        if (main_mode == MD_MINI && (h == mini_rel_init || h == mini_rel_main)) {
            set_sub_mode_dest(mini_rel_dest);
            return;
        }
    }
    unlink_party_game();
}

void mini_ending_init() {
    sub_mode_request = SMD_MINI_ENDING_MAIN;
    camera_reset_viewports();
    // All four players are made ready, with characters 0 to 3 and a full-screen viewport each,
    // because the viewer can switch current_player to any of them.
    for (s32 p = 0; p < 4; ++p) {
        if (u8* status = pool_table[POOL_PLAYER].status) status[p] = PLAYER_STATE_IN_PLAY;
        player_chara_table[p] = p;
        camera_set_viewport(p, 0.0f, 0.0f, 1.0f, 1.0f);
    }
    if (mini_ending_hooks.init) mini_ending_hooks.init();
}

void mini_ending_main() {
    const u16 pressed = pad_records[0].pressed.button;
    bool changed = false;
    if (pressed & PAD_BTN_LEFT) {
        // Adding 3 modulo 4 steps back by one without going negative: 2 gives 1 and 0 gives 3. The
        // course below does the same with 2 modulo 3.
        mode.current_player = (mode.current_player + 3) % 4;
        changed = true;
    }
    if (pressed & PAD_BTN_RIGHT) {
        mode.current_player = (mode.current_player + 1) % 4;
        changed = true;
    }
    if (pressed & PAD_BTN_DOWN) {
        mode.course = (mode.course + 2) % 3;
        changed = true;
    }
    if (pressed & PAD_BTN_UP) {
        mode.course = (mode.course + 1) % 3;
        changed = true;
    }
    // The tick runs even on a frame that changed the selection; the restart is only requested
    // after it. With no main hook, left is 0 and the viewer goes back to INIT each time.
    const s32 left = mini_ending_hooks.main ? mini_ending_hooks.main() : 0;
    if (changed || left <= 0) sub_mode_request = SMD_MINI_ENDING_INIT;
}

void mini_ending_draw() {
    window_set_cursor(4, 4);
    window_print("ENDING VIEWER");
    window_set_cursor(6, 6);
    window_printf("COURSE[%d]\n", mode.course);
    window_printf("PLAYER[%d]\n", mode.current_player);
    if (mini_ending_hooks.draw) mini_ending_hooks.draw();
}

void mini_nameentry_init() {
    sub_mode_request = SMD_MINI_S_ROLL_MAIN;
    // name_entry_init registers its own destructor, which stays in place from this sub-mode to the
    // MAIN one, so nothing is cleaned up here.
    name_entry_init();
}

void mini_nameentry_main() {
    name_entry_main();
}

void mini_nameentry_draw() {
    name_entry_scene_draw();
}

void mini_rel_draw() {
    if (mini_draw_hook) mini_draw_hook();
}

void mini_rel_draw2d() {
    // mini_mode_draw does not call this, and the hook stays null for a game that set its hooks
    // through mini_rel_set_hooks_no2d.
    if (mini_draw2d_hook) mini_draw2d_hook();
}

void mini_mode_draw() {
    switch (sub_mode) {
    case SMD_MINI_S_ROLL_MAIN:
        mini_nameentry_draw();
        break;
    case SMD_MINI_ENDING_MAIN:
        mini_ending_draw();
        break;
    case SMD_MINI_COMMEND_INIT:
    case SMD_MINI_COMMEND_MAIN:
        commend_test_draw();
        break;
    case SMD_MINI_SELECT_INIT:
    // The menu prints itself from mini_select_main, so nothing is drawn for it here.
    case SMD_MINI_SELECT_MAIN:
        break;
    // Every sub-mode not named above lands here, not just the party games; with no module linked
    // the draw hook is null and nothing is drawn.
    default:
        mini_rel_draw();
        break;
    }
}
