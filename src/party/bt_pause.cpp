/*
 * Drives the pause menu for two games that share this code and differ in one table of sounds and
 * how-to functions. On each tick update() first asks whether a pause is requested and opens the
 * menu; otherwise it moves the cursor, counts a confirmed choice down and runs it when the count
 * reaches zero. The choice lives in pause_state (cursor, action flag, countdown), the outcome in
 * bt_pause_vars.result, and the menu sprite carries its own display state. DEBUG_FLAG_HOLD is set
 * while the menu or the how-to window is up and dropped when a choice runs. bt_countdown_tick must
 * be called separately, or a second pause is refused.
 */
#include "party/bt_pause.h"

#include "ball/commend.h"
#include "core/debug/debug_mode.h"
#include "core/memory/alloc.h"
#include "core/mode/mode.h"
#include "core/os/os.h"
#include "core/pad/pad.h"
#include "frontend/sel_mode.h"
#include "party/bt_howto.h"
#include "party/bt_sound.h"
#include "render/bitmap.h"
#include "render/screen_fade.h"
#include "render/sprite.h"
#include "screens/pause.h"

bt_pause_vars_t bt_pause_vars;

namespace {

// The two games differ only in their sounds and their how-to window.
struct bt_pause_game {
    s32 open_sound;
    s32 move_sound;
    s32 confirm_sound;
    void (*howto_open)();
    void (*howto_input)(u8* status, sprite* s);
};
const bt_pause_game bt_pause_baseball = {108, 107, 109, bt_howto_open_baseball, bt_howto_input_baseball};
const bt_pause_game bt_pause_tennis = {147, 146, 148, bt_howto_open_tennis, bt_howto_input_tennis};

constexpr s32 BT_PAUSE_ITEM_HOWTO = 1;
constexpr s32 BT_PAUSE_ITEM_EXIT = 2;
// Two is the least that works for the how-to item. With 1, the count would run out in the update
// that saw the press, and howto_poll would take the same press as the order to close the window.
constexpr s32 BT_PAUSE_CONFIRM_TICKS = 2;
constexpr s32 BT_PAUSE_STREAM_LOW = 128;
constexpr s32 BT_PAUSE_STREAM_FULL = 255;
constexpr s32 BT_PAUSE_FADE_TICKS = 32;
constexpr s32 BT_PAUSE_SCREEN_FADE_TICKS = 18;
constexpr s8 BT_PAUSE_PLAYER_SPRITE = 115;
constexpr u32 BT_PAUSE_TRIGGER_BITS = PAD_DIR_TRIGGER_L | PAD_DIR_TRIGGER_R;

// The menu's display state sits in the first owner word of its sprite, so menu must not be null
// here.
s32& menu_state(sprite* menu) {
    return menu->owner.words[0];
}

bool pressed(s32 pad, u16 buttons) {
    return (pad_records[pad].pressed.button & buttons) != 0;
}

bool in_range(s32 v, s32 lo, s32 hi) {
    return v >= lo && v <= hi;
}

bool no_pause_sub_mode(s32 s) {
    return in_range(s, SMD_GAME_FIRST_INIT, SMD_GAME_NAMEENTRY_READY_MAIN) ||
           in_range(s, SMD_GAME_ENDING_INIT, SMD_GAME_OVER_POINT_MAIN);
}

// Clearing the action flag is what lets update() call cursor() again, since the confirm that
// opened the window left it set.
void close_howto(const bt_pause_game& g, sprite* menu) {
    bt_se(g.open_sound);
    pause_state.flags &= ~PAUSE_FLAG_ACTION;
    sprite_kill(SPRITE_ID_HOW_TO);
    bitmap_release_group(BMP_HOW);
    if (menu) menu_state(menu) = PAUSE_MENU_SHOWN;
    bt_pause_vars.result = BT_PAUSE_OPEN;
}

void open(const bt_pause_game& g, sprite* menu) {
    debug_flags |= DEBUG_FLAG_HOLD;
    // A pause can be requested over the how-to window when a pad is pulled out; Start cannot do
    // it, as the hold flag is set then. The window is closed first so that the menu starts from
    // its plain state.
    if (bt_pause_vars.result == BT_PAUSE_HOWTO) {
        if (sprite* howto = sprite_find(SPRITE_ID_HOW_TO)) g.howto_input(nullptr, howto);
        close_howto(g, menu);
    }
    if (sprite_find(BT_PAUSE_PLAYER_SPRITE)) {
        sprite_kill(BT_PAUSE_PLAYER_SPRITE);
        if (menu) menu_state(menu) = PAUSE_MENU_SHOWN;
    }

    pause_record& p = pause_state;
    p.owner_pad = 0;
    // With no pad in the first port the search is skipped and pad 0 owns the menu. Otherwise a pad
    // that pressed Start wins and ends the search; failing that, the last pulled-out pad found is
    // taken.
    if (pad_records[0].current.err != PAD_ERR_NO_PAD) {
        for (s32 pad = 0; pad < PAD_COUNT; ++pad) {
            if (pause_pad_pulled_out(pad) && pause_pad_owner(pad)) p.owner_pad = s8(pad);
            if (pad_records[pad].current.err == PAD_ERR_NONE && pressed(pad, PAD_BTN_START)) {
                p.owner_pad = s8(pad);
                break;
            }
        }
    }
    bt_pause_vars.reopen_countdown = BT_PAUSE_REOPEN_TICKS;
    bt_pause_vars.repeat_delay = 0;
    p.menu_player = s8(mode.current_player);
    // With this mapping the menu belongs to the player whose mapped pad is the owner, or to player
    // 0 if none matches.
    if (mode.pad_map == 1) {
        p.menu_player = 0;
        for (s32 i = 0; i < PAD_COUNT; ++i)
            if (player_pad_map[i] == p.owner_pad) {
                p.menu_player = s8(i);
                break;
            }
    }
    p.menu_kind = 0;
    p.cursor = 0;
    bt_pause_vars.result = BT_PAUSE_OPEN;
    p.countdown = 0;
    p.flags &= ~PAUSE_FLAG_ACTION;
    p.item_count = pause_item_counts[0];

    if (!menu) {
        menu = screen_pause_menu();
        // Without its sprite the menu could never be closed: the game goes
        // on as if Start had not been pressed.
        if (!menu) {
            debug_flags &= ~DEBUG_FLAG_HOLD;
            bt_pause_vars.result = BT_PAUSE_RUNNING;
            return;
        }
    } else {
        menu_state(menu) = PAUSE_MENU_SHOWN;
    }
    bt_se(g.open_sound);
    // A nonzero keep_volume leaves the stream's level alone, both here and when the game goes on.
    if (!bt_pause_vars.keep_volume) bt_snd_fade(BT_PAUSE_STREAM_LOW, BT_PAUSE_FADE_TICKS);
}

void cursor(const bt_pause_game& g, sprite* menu) {
    pause_record& p = pause_state;
    const s32 pad = p.owner_pad & 3;
    if (bt_pause_vars.repeat_delay > 0) --bt_pause_vars.repeat_delay;
    // The pad's direction buttons and its stick share the direction bits;
    // their repeat words carry a new press and the held repeat pulse.
    const u16 steps = u16(pad_records[pad].repeat.button | pad_dirs[pad].repeat);
    const s32 before = p.cursor;
    if (bt_pause_vars.repeat_delay == 0 && p.item_count > 0) {
        // Both ends wrap: with three items, up from 0 gives 2 and down from 2 gives 0.
        if (steps & PAD_DIR_UP)
            p.cursor = p.cursor == 0 ? p.item_count - 1 : p.cursor - 1;
        else if (steps & PAD_DIR_DOWN)
            p.cursor = p.cursor == p.item_count - 1 ? 0 : p.cursor + 1;
    }
    if (p.cursor != before) {
        bt_se(g.move_sound);
        bt_pause_vars.repeat_delay = BT_PAUSE_REPEAT_TICKS;
    }
    if (!pressed(pad, PAD_BTN_A | PAD_BTN_B | PAD_BTN_START)) return;
    // From here update() no longer calls cursor(), so the choice cannot change while its countdown
    // runs.
    p.flags |= PAUSE_FLAG_ACTION;
    bt_se(g.confirm_sound);
    p.countdown = BT_PAUSE_CONFIRM_TICKS;
    // B and Start mean "go on" wherever the cursor stands, so they move it to item 0 before the
    // exit test below.
    if (pressed(pad, PAD_BTN_B | PAD_BTN_START)) p.cursor = 0;
    // The last item leaves the game and gets the long countdown, which gives the menu and the
    // screen time to fade.
    if (p.item_count >= 2 && p.cursor == p.item_count - 1) {
        p.countdown = BT_PAUSE_EXIT_TICKS;
        if (menu) menu_state(menu) = PAUSE_MENU_LEAVING;
        bt_snd_stop();
    }
}

void howto_poll(const bt_pause_game& g, sprite* menu) {
    if (bt_pause_vars.result != BT_PAUSE_HOWTO) return;
    if (sprite* howto = sprite_find(SPRITE_ID_HOW_TO)) g.howto_input(nullptr, howto);
    if (pressed(pause_state.owner_pad & 3, PAD_BTN_A | PAD_BTN_B | PAD_BTN_START)) close_howto(g, menu);
}

void run_item(const bt_pause_game& g, sprite* menu) {
    // The hold is dropped for every choice; the how-to case sets it again because the game stays
    // stopped behind the window.
    debug_flags &= ~DEBUG_FLAG_HOLD;
    switch (pause_state.cursor) {
    case BT_PAUSE_ITEM_EXIT:
        bt_pause_vars.result = BT_PAUSE_EXIT;
        sel_exit(-1);
        bt_pause_vars.keep_volume = 0;
        break;
    case BT_PAUSE_ITEM_HOWTO: {
        bt_pause_vars.result = BT_PAUSE_HOWTO;
        menu_state(menu) = PAUSE_MENU_HOWTO;
        // MainHeap is the current heap just for the request, and the previous heap is put back
        // straight after it.
        const s32 heap = OSSetCurrentHeap(MainHeap);
        bitmap_group_request(BMP_HOW);
        OSSetCurrentHeap(heap);
        g.howto_open();
        debug_flags |= DEBUG_FLAG_HOLD;
        break;
    }
    default:
        bt_pause_vars.result = BT_PAUSE_RUNNING;
        sprite_kill(SPRITE_ID_PAUSE);
        if (!bt_pause_vars.keep_volume) bt_snd_fade(BT_PAUSE_STREAM_FULL, BT_PAUSE_FADE_TICKS);
        bt_pause_vars.keep_volume = 0;
        break;
    }
}

s32 update(const bt_pause_game& g) {
    sprite* menu = sprite_find(SPRITE_ID_PAUSE);
    pause_state.flags &= ~PAUSE_FLAG_REPLAY;
    if (bt_pause_request()) {
        open(g, menu);
        // When no menu sprite could be made, open() has set the result back to running, and the
        // game must not be held.
        return bt_pause_vars.result == BT_PAUSE_OPEN ? BT_PAUSE_OPEN : BT_PAUSE_RUNNING;
    }
    if (!menu) return BT_PAUSE_RUNNING;
    pause_record& p = pause_state;
    if (!(p.flags & PAUSE_FLAG_ACTION) && bt_pause_allowed()) cursor(g, menu);
    const bool exit_chosen = p.item_count >= 2 && p.cursor == p.item_count - 1;
    // An exit runs 60 ticks: the menu starts to fade when the count stands at 40, the screen at
    // 20. The screen fade takes 18 ticks, so it fits in before run_item at 0.
    if (exit_chosen && p.countdown == BT_PAUSE_LEAVE_AT) menu_state(menu) = PAUSE_MENU_FADING;
    if (p.countdown > 0 && --p.countdown == 0) run_item(g, menu);
    if (p.countdown == 0) howto_poll(g, menu);
    // run_item may just have killed the menu sprite, so it is tested again before it is stepped.
    if (sprite_live(menu)) {
        u8 status = 0;
        pause_menu_step(&status, menu);
        if (menu_state(menu) == PAUSE_MENU_FADING && p.countdown == BT_PAUSE_FADE_AT)
            fade_screen(FADE_OUT | FADE_NEAR, 0, BT_PAUSE_SCREEN_FADE_TICKS);
    }
    if (bt_pause_vars.result == BT_PAUSE_EXIT) return BT_PAUSE_EXIT;
    // The how-to result is also answered as open, so the caller sees one "held" value for both.
    if (bt_pause_vars.result != 0) return BT_PAUSE_OPEN;
    return BT_PAUSE_RUNNING;
}

} // namespace

bool bt_pause_allowed() {
    if (fade_state.timer > 0 || (pause_state.flags & PAUSE_FLAG_FORBIDDEN)) return false;
    if (no_pause_sub_mode(sub_mode)) return false;
    // A sub mode already requested counts like the current one, so no pause opens just before such
    // a change.
    if (sub_mode_request != SMD_REQUEST_NONE && no_pause_sub_mode(sub_mode_request)) return false;
    return !commend_active();
}

bool bt_pause_request() {
    if (!bt_pause_allowed() || bt_pause_vars.reopen_countdown != 0) return false;
    if (!(debug_flags & DEBUG_FLAG_HOLD) && (pad_merged.pressed & PAD_BTN_START)) {
        // With the debug switch on, Start pauses only while the debug timer is zero and neither
        // trigger direction bit of pad 0 is set.
        if (!(dip_switch & DIP_DEBUG)) return true;
        if (debug_mode_timer == 0 && !(pad_dirs[0].current & BT_PAUSE_TRIGGER_BITS)) return true;
    }
    for (s32 pad = 0; pad < PAD_COUNT; ++pad) {
        // This test ignores the hold flag, so a pulled-out pad can reopen a menu that is already
        // up, spaced by the reopen countdown.
        if (pause_pad_pulled_out(pad) && pause_pad_owner(pad)) {
            fade_screen(FADE_IN | FADE_NO_OVERLAY, 0, 1);
            return true;
        }
    }
    return false;
}

void bt_pause_open_baseball(sprite* menu) {
    open(bt_pause_baseball, menu);
}
void bt_pause_open_tennis(sprite* menu) {
    open(bt_pause_tennis, menu);
}
void bt_pause_cursor_baseball(sprite* menu) {
    cursor(bt_pause_baseball, menu);
}
void bt_pause_cursor_tennis(sprite* menu) {
    cursor(bt_pause_tennis, menu);
}
void bt_pause_howto_poll_baseball(sprite* menu) {
    howto_poll(bt_pause_baseball, menu);
}
void bt_pause_howto_poll_tennis(sprite* menu) {
    howto_poll(bt_pause_tennis, menu);
}

s32 bt_pause_update_baseball() {
    return update(bt_pause_baseball);
}

s32 bt_pause_update_tennis() {
    return update(bt_pause_tennis);
}

void bt_countdown_tick() {
    if (bt_pause_vars.reopen_countdown > 0) --bt_pause_vars.reopen_countdown;
}
