// Practice's question after a floor ended without a goal (a fall or the time
// run out): "RETRY?" with YES (the floor again), NO (back to the stage
// select, for another floor) and QUIT (back to the selection menu). Practice
// costs no life: the question stands in for the lives a game would count.
// The floor stays behind the words; the chosen item blinks a moment before
// the game goes on.
#include "core/mode/mode.h"
#include "core/os/frame_clock.h"
#include "core/pad/pad.h"
#include "modules/maingame/maingame.h"
#include "render/sprite.h"
#include "screens/screen_result.h"
#include "sound/sound_request.h"

namespace {

enum : s32 { RETRY_YES = 0, RETRY_NO = 1, RETRY_QUIT = 2 };

// The chosen item blinks this long (ticks at 60 a second) before it acts.
constexpr s32 RETRY_BLINK_TIME = 40;
// The menus' sounds: the cursor moved, an item chosen, a menu left.
constexpr u32 RETRY_SOUND_CHOSEN = 110;
constexpr u32 RETRY_SOUND_CURSOR = 111;
constexpr u32 RETRY_SOUND_CANCEL = 112;

bool retry_chosen;

s32 retry_ticks(s32 time60) {
    return time60 * tick_rate / 60;
}

// Left and right move between YES and NO, down to QUIT, up back to YES.
s32 retry_moved(s32 cursor) {
    const u16 b = pad_merged.repeat;
    const u16 d = pad_merged_dirs.repeat;
    if ((b & PAD_BTN_LEFT) || (d & PAD_DIR_LEFT)) return RETRY_YES;
    if ((b & PAD_BTN_RIGHT) || (d & PAD_DIR_RIGHT)) return RETRY_NO;
    if ((b & PAD_BTN_DOWN) || (d & PAD_DIR_DOWN)) return RETRY_QUIT;
    if ((b & PAD_BTN_UP) || (d & PAD_DIR_UP)) return cursor == RETRY_QUIT ? RETRY_YES : cursor;
    return cursor;
}

void retry_act(s32 choice) {
    // The cursor word is the title's too: it is left at rest.
    mode.cursor = 0;
    sprite_kill_all();
    if (choice == RETRY_YES) {
        sub_mode_request = SMD_GAME_RETRY_INIT;
        return;
    }
    // NO goes back to the stage select as the pause menu's Stage select
    // does; both leave through the game's own exit (its save first).
    if (choice == RETRY_NO) mode.flag |= M_MODE_STAGE_SELECT;
    sub_mode_request = SMD_GAME_INTR_SEL_INIT;
}

} // namespace

bool maingame_retry_asked() {
    return mode.game_kind == GAME_KIND_PRACTICE;
}

void maingame_retry_open() {
    // The floor's own words (its display, the end banner) would lie under
    // the question's.
    sprite_kill_all();
    mode.cursor = RETRY_YES;
    mode.timer = 0;
    retry_chosen = false;
    screen_retry();
    sub_mode_request = SMD_GAME_RETRY_MAIN;
}

void maingame_retry_main() {
    if (retry_chosen) {
        if (mode.timer > 0) --mode.timer;
        if (mode.timer <= 0) retry_act(mode.cursor);
        return;
    }
    const s32 moved = retry_moved(mode.cursor);
    if (moved != mode.cursor) {
        mode.cursor = moved;
        sound_req_id_direct(RETRY_SOUND_CURSOR);
    }
    if (pad_merged.pressed & (PAD_BTN_A | PAD_BTN_START)) {
        retry_chosen = true;
        mode.timer = retry_ticks(RETRY_BLINK_TIME);
        sound_req_id_direct(RETRY_SOUND_CHOSEN);
    } else if (pad_merged.pressed & PAD_BTN_B) {
        // B leaves as QUIT does.
        mode.cursor = RETRY_QUIT;
        retry_chosen = true;
        mode.timer = retry_ticks(RETRY_BLINK_TIME);
        sound_req_id_direct(RETRY_SOUND_CANCEL);
    }
}
