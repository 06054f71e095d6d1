// The save at a game's end: what the player earned (records, unlocks, played
// floors) goes to the card as soon as the game is over. With autosave off the
// player is asked first, on the game's own "Save?" window: YES saves (the
// card's job does not ask the same question again), NO leaves the card as it
// is.
#include "core/mode/event.h"
#include "core/mode/mode.h"
#include "core/os/frame_clock.h"
#include "core/pad/pad.h"
#include "modules/maingame/maingame.h"
#include "modules/shell/end_save.h"
#include "render/screen_fade.h"
#include "render/sprite.h"
#include "save/memcard.h"
#include "save/sysdata.h"
#include "screens/screen_result.h"
#include "sound/sound_request.h"

namespace {

enum : u8 {
    SAVE_ASK_NONE,
    SAVE_ASK_OPEN,
    SAVE_ASK_DECIDED_YES,
    SAVE_ASK_DECIDED_NO,
    SAVE_ASK_YES,
    SAVE_ASK_NO,
};
// The window's YES and NO, by the menu cursor.
enum : s32 { SAVE_YES = 0, SAVE_NO = 1 };
// After the choice the window swings, folds shut and is gone in this many
// ticks at 60 a second.
constexpr s32 SAVE_CLOSE_TIME = 30;
// The menus' sounds: an item chosen, the cursor moved, a menu left.
constexpr u32 SAVE_SOUND_CHOSEN = 110;
constexpr u32 SAVE_SOUND_CURSOR = 111;
constexpr u32 SAVE_SOUND_CANCEL = 112;
constexpr u32 SAVE_FADE_BLACK = 0x000000;

void save_window_open(bool ultimate) {
    // The game is being left: its sprites (the display, the pause menu) and
    // its map go, and the sprites run again (the pause menu held them) for
    // the window.
    if (event_get_state(EVENT_SPRITE) == STAT_FREEZE)
        event_resume(EVENT_SPRITE);
    else if (event_get_state(EVENT_SPRITE) != STAT_NORMAL)
        event_init(EVENT_SPRITE);
    sprite_kill_all();
    event_dest(EVENT_MINIMAP);
    // The way out faded the picture to black: the window stands on the
    // black in front of it.
    fade_screen(FADE_IN | FADE_NO_OVERLAY, SAVE_FADE_BLACK, 1);
    mode.cursor = SAVE_YES;
    mode.flag &= ~u32(M_MODE_READY);
    if (ultimate)
        screen_save_prompt_b();
    else
        screen_save_prompt();
}

} // namespace

s32 maingame_save_question(u8* state, bool ultimate) {
    switch (*state) {
    case SAVE_ASK_NONE:
        save_window_open(ultimate);
        *state = SAVE_ASK_OPEN;
        return -1;
    case SAVE_ASK_OPEN: {
        if ((pad_merged.repeat & (PAD_BTN_LEFT | PAD_BTN_RIGHT)) ||
            (pad_merged_dirs.repeat & (PAD_DIR_LEFT | PAD_DIR_RIGHT))) {
            mode.cursor = mode.cursor == SAVE_YES ? SAVE_NO : SAVE_YES;
            sound_req_id_direct(SAVE_SOUND_CURSOR);
        }
        const bool cancel = (pad_merged.pressed & PAD_BTN_B) != 0;
        if (!cancel && !(pad_merged.pressed & (PAD_BTN_A | PAD_BTN_START))) return -1;
        if (cancel) mode.cursor = SAVE_NO;
        sound_req_id_direct(cancel ? SAVE_SOUND_CANCEL : SAVE_SOUND_CHOSEN);
        // The window takes its chosen look and folds shut as the timer runs
        // out.
        mode.flag |= M_MODE_READY;
        mode.timer = SAVE_CLOSE_TIME * tick_rate / 60;
        *state = mode.cursor == SAVE_YES ? SAVE_ASK_DECIDED_YES : SAVE_ASK_DECIDED_NO;
        return -1;
    }
    case SAVE_ASK_DECIDED_YES:
    case SAVE_ASK_DECIDED_NO:
        if (mode.timer > 0 && --mode.timer > 0) return -1;
        mode.flag &= ~u32(M_MODE_READY);
        // The cursor word is the title's too: it is left at rest.
        mode.cursor = 0;
        *state = *state == SAVE_ASK_DECIDED_YES ? SAVE_ASK_YES : SAVE_ASK_NO;
        return *state == SAVE_ASK_YES ? 1 : 0;
    default:
        return *state == SAVE_ASK_YES ? 1 : 0;
    }
}

bool maingame_end_save() {
    // A story left (Exit game, a game over) keeps the points its floors won.
    if (!maingame.end_saving) maingame_story_points_keep();
    // Whatever way the game ended, what it earned goes into this save.
    maingame_earned_settle();
    if (!maingame.end_saving && !sysdata_autosave) {
        const s32 yes = maingame_save_question(&maingame.end_asking, false);
        if (yes < 0) return false;
        if (!yes) {
            maingame.end_asking = SAVE_ASK_NONE;
            return true;
        }
    }
    const u32 asked = maingame.end_asking == SAVE_ASK_YES ? u32(MC_OPT_ASKED) : 0u;
    if (!module_end_save(&maingame.end_saving, asked)) return false;
    maingame.end_asking = SAVE_ASK_NONE;
    return true;
}
