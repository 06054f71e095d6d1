// The start sequence: the title's Start leads here. On the first Start after
// boot the saved game is looked for on the card; every error state lets the
// player start without saving (A) or retry; then the screen fades and the
// selection mode takes over.
#include "frontend/adv_mode.h"

#include "ball/camera.h"
#include "core/debug/debug_mode.h"
#include "core/mode/mode.h"
#include "core/os/os.h"
#include "core/pad/pad.h"
#include "frontend/demo.h"
#include "frontend/fe_sound.h"
#include "render/msgwin.h"
#include "render/screen_fade.h"
#include "render/sprite.h"
#include "save/memcard.h"
#include "save/sysdata.h"
#include "screens/title_sprites.h"

bool adv_card_checked;

namespace {

// States of the start sequence's machine (mode.sub_state).
enum : s32 {
    START_LOAD = 0,
    START_LOAD_WAIT = 1,
    START_FADE = 2,
    START_LEAVE = 3,
    START_ASK_SAVE = 4,
    START_ASK_SAVE_WAIT = 5,
    START_SAVE = 6,
    START_SAVE_WAIT = 7,
    START_SAVE_FAILED = 8,
    START_CARD_PROBLEM = 9,
    START_CHOICE = 10,
    START_NO_CARD = 11,
    START_NO_CARD_CHOICE = 12,
    START_OTHER_CARD = 13,
    START_OTHER_CARD_CHOICE = 14,
    START_DONE = 15,
    START_CARD_DAMAGED = 16,
};

// Card messages, their captions and the file word.
enum : s32 {
    MSG_NO_MORE_FILES = 37,
    MSG_NO_CARD = 71,
    MSG_CARD_DAMAGED = 28,
    CAPTION_START_OR_RETRY = 72,
    CAPTION_OK = 22,
    MSG_READING = 78,
    MSG_SAVE_FAILED = 91,
    MSG_SAVE_QUESTION = 88,
    MSG_NOT_ENOUGH_SPACE = 92,
    WORD_GAME = 67,
};

constexpr u32 LOAD_FLAGS = 0x20800000;
constexpr u32 SAVE_FLAGS = 0x40000;
constexpr s32 SOUND_START = 2;
// The card questions' sounds, as the card screens' own questions play them.
constexpr s32 SOUND_CARD_MOVE = 217;
constexpr s32 SOUND_CARD_CANCEL = 243;
constexpr s32 SOUND_CARD_CONFIRM = 244;

u16 buttons_pressed() {
    u16 b = 0;
    for (s32 p = 0; p < PAD_COUNT; ++p)
        b |= pad_records[p].pressed.button;
    return b;
}

u16 directions_pressed() {
    u16 d = 0;
    for (s32 p = 0; p < PAD_COUNT; ++p)
        d |= pad_dirs[p].pressed;
    return d;
}

void show(s32 message, s32 caption) {
    memcard_notice_set(0, message, caption, WORD_GAME);
}

// Set once the player has said YES to the start sequence's own "save?":
// the save job then writes without asking it again.
bool save_asked;

void card_job(s32 phase) {
    static char title[32];
    mc_request r{};
    r.kind = MC_KIND_SYSTEM;
    r.flags = phase == MEMCARD_LOAD ? LOAD_FLAGS
                                    : SAVE_FLAGS | (save_asked ? u32(MC_OPT_ASKED) : 0u);
    if (phase == MEMCARD_SAVE) {
        memcard_file_title(0, title);
        r.comment = title;
    }
    r.data = sysdata;
    r.size = SYSDATA_SIZE;
    memcard_start(phase, 0, &r);
}

void back_to_title() {
    memcard_notice_clear();
    adv_title_transition(1);
    mode.sub_state = START_DONE;
}

// A: start without saving; X (or Y after another card) tries again.
void choose(u16 retry) {
    const u16 b = buttons_pressed();
    if (b & PAD_BTN_A) {
        fe_sound_now(SOUND_CARD_CONFIRM);
        memcard_notice_clear();
        mode.sub_state = START_FADE;
    } else if (b & retry) {
        fe_sound_now(SOUND_CARD_CONFIRM);
        memcard_notice_clear();
        mode.sub_state = START_LOAD;
    }
}

void enter_next_mode() {
    const bool debug = (dip_switch & DIP_DEBUG) != 0;
    if (!debug) {
        if (mode.flag & M_MODE_OPTION_MODE)
            OSReport("### ERROR ### mode.flag & M_MODE_OPTION_MODE\n");
        main_mode_request = MD_SEL;
        sub_mode_request = SMD_SEL_NGC_INIT;
    } else if (mode.flag & M_MODE_START_GAME) {
        main_mode_request = MD_SEL;
        sub_mode_request = SMD_SEL_NGC_INIT;
    } else if (mode.flag & M_MODE_OPTION_MODE) {
        main_mode_request = MD_OPTION;
        sub_mode_request = SMD_OPTION_SELECT_INIT;
    } else {
        main_mode_request = MD_SEL;
        sub_mode_request = SMD_SEL_STAGE_INIT;
    }
}

void adv_start_dest(const char*, s32 new_sub_mode) {
    if (new_sub_mode == SMD_ADV_START_INIT || new_sub_mode == SMD_ADV_START_MAIN) {
        demo_exit();
        set_sub_mode_dest(adv_start_dest);
    } else {
        memcard_notice_clear();
    }
}

} // namespace

void adv_start_init() {
    for (s32& assignment : player_pad_map)
        assignment = -1;
    adv_title_countdown = 0;
    // The SOUND event is stopped on the title: a queued request would wait
    // there unplayed.
    fe_sound_now(SOUND_START);
    for (s32 w = 0; w < 4; ++w)
        msgwin_set_state(w, MSGWIN_CLOSING, nullptr);
    if (sprite* s = sprite_find(TITLE_SPRITE_CONTROLS))
        if (s->owner.words[TITLE_WORD_PARAM] == 0) s->owner.words[TITLE_WORD_PARAM] = 1;
    sprite_kill(TITLE_SPRITE_PROMPT);
    if (dip_switch & DIP_DEBUG) adv_attract_timer();
    // The first Start after boot reads the saved game before anything can
    // be saved over it.
    mode.sub_state = adv_card_checked ? START_FADE : START_LOAD;
    adv_card_checked = true;
    set_sub_mode_dest(adv_start_dest);
    sub_mode_request = SMD_ADV_START_MAIN;
}

void adv_start_main() {
    if (dip_switch & DIP_DEBUG) adv_attract_timer();
    const u16 pressed = buttons_pressed();
    switch (mode.sub_state) {
    case START_LOAD:
        if (memcard_is_busy()) break;
        card_job(MEMCARD_LOAD);
        mode.sub_state = START_LOAD_WAIT;
        break;
    case START_LOAD_WAIT:
        if (memcard_is_busy()) break;
        if (memcard_has_result()) {
            sysdata_apply();
            sysdata_backup();
            mode.sub_state = START_FADE;
            break;
        }
        switch (memcard_result_code()) {
        case MC_RESULT_QUIT:
            back_to_title();
            break;
        case MC_RESULT_WRONG_CARD:
            mode.sub_state = START_OTHER_CARD;
            break;
        case MC_RESULT_NO_CARD:
            mode.sub_state = START_NO_CARD;
            break;
        // A card that is there but cannot be used (its folder is damaged).
        case MC_RESULT_CARD_ERROR:
            mode.sub_state = START_CARD_DAMAGED;
            break;
        case MC_RESULT_NO_FILE_ROOM:
            mode.sub_state = START_CARD_PROBLEM;
            break;
        // No save on the card (or a card just formatted): ask here whether
        // to make one. A full card or a damaged save goes straight to the
        // save job, whose own question (not enough room; overwrite the
        // damaged data?) is the one to answer.
        case MC_RESULT_FORMATTED:
        case MC_RESULT_NOT_FOUND:
            mode.sub_state = START_ASK_SAVE;
            break;
        case MC_RESULT_FULL:
        case MC_RESULT_DAMAGED:
            save_asked = false;
            show(MSG_READING, -1);
            mode.sub_state = START_SAVE;
            break;
        case MC_RESULT_NO_SAVE:
            mode.sub_state = START_FADE;
            break;
        default:
            mode.sub_state = START_SAVE_FAILED;
            break;
        }
        break;
    case START_FADE:
        mode.timer = 30;
        fade_screen(FADE_OUT, 0x000000, 32);
        fe_music(0, FE_MUSIC_FADE, 30);
        mode.sub_state = START_LEAVE;
        break;
    case START_LEAVE:
        if (--mode.timer > 0) break;
        adv_one_player_setup();
        adv_attract_counter = 0;
        camera_set_viewport(0, 0.0f, 0.0f, 1.0f, 1.0f);
        camera_update_aspect();
        camera_reset_viewports();
        enter_next_mode();
        mode.sub_state = START_DONE;
        break;
    case START_ASK_SAVE:
        // The card screen draws the question from this notice, the cursor
        // and the latch bit.
        show(MSG_SAVE_QUESTION, -1);
        mode.cursor = 0;
        mode.timer = 12;
        mode.flag &= ~M_MODE_READY;
        mode.sub_state = START_ASK_SAVE_WAIT;
        break;
    case START_ASK_SAVE_WAIT:
        if (!(mode.flag & M_MODE_READY)) {
            const u16 dirs = directions_pressed();
            const s32 before = mode.cursor;
            if ((pressed | dirs) & PAD_BTN_LEFT)
                mode.cursor = 0;
            else if ((pressed | dirs) & PAD_BTN_RIGHT)
                mode.cursor = 1;
            if (mode.cursor != before) fe_sound_now(SOUND_CARD_MOVE);
            if (pressed & PAD_BTN_A) {
                fe_sound_now(SOUND_CARD_CONFIRM);
                mode.flag |= M_MODE_READY;
            } else if (pressed & PAD_BTN_B) {
                fe_sound_now(SOUND_CARD_CANCEL);
                back_to_title();
            }
        } else if (--mode.timer <= 0) {
            memcard_notice_clear();
            save_asked = mode.cursor == 0;
            mode.sub_state = mode.cursor == 0 ? START_SAVE : START_FADE;
        }
        break;
    case START_SAVE:
        show(MSG_READING, -1);
        sysdata_gather();
        card_job(MEMCARD_SAVE);
        mode.sub_state = START_SAVE_WAIT;
        break;
    case START_SAVE_WAIT:
        memcard_notice_clear();
        if (memcard_is_busy()) break;
        if (memcard_has_result()) {
            sysdata_backup();
            mode.sub_state = START_FADE;
        } else if (memcard_result_code() == MC_RESULT_QUIT) {
            back_to_title();
        } else {
            mode.sub_state = START_SAVE_FAILED;
        }
        break;
    case START_SAVE_FAILED:
        show(MSG_SAVE_FAILED, CAPTION_START_OR_RETRY);
        mode.sub_state = START_CHOICE;
        break;
    case START_CARD_PROBLEM:
        if (memcard_result_code() == MC_RESULT_FULL)
            show(MSG_NOT_ENOUGH_SPACE, CAPTION_START_OR_RETRY);
        else if (memcard_result_code() == MC_RESULT_NO_FILE_ROOM)
            show(MSG_NO_MORE_FILES, CAPTION_OK);
        mode.sub_state = START_CHOICE;
        break;
    case START_CHOICE:
    case START_NO_CARD_CHOICE:
        choose(PAD_BTN_X);
        break;
    case START_NO_CARD:
        show(MSG_NO_CARD, CAPTION_START_OR_RETRY);
        mode.sub_state = START_NO_CARD_CHOICE;
        break;
    case START_CARD_DAMAGED:
        show(MSG_CARD_DAMAGED, CAPTION_START_OR_RETRY);
        mode.sub_state = START_NO_CARD_CHOICE;
        break;
    case START_OTHER_CARD:
        mode.sub_state = START_OTHER_CARD_CHOICE;
        break;
    case START_OTHER_CARD_CHOICE:
        if (pressed & PAD_BTN_B) {
            fe_sound_now(SOUND_CARD_CANCEL);
            back_to_title();
            break;
        }
        choose(PAD_BTN_Y);
        break;
    default:
        break;
    }
}
