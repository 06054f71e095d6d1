// The selection menu: a loadable module. Its screens pick the players (each
// joins with Start on a pad of their own), then the game: the normal game
// (players in turns), the competition (all at once in split screen), the
// story and practice for one player, the party games, the records and the
// options. B goes back one screen, and from the first back to the title.
#include "modules/sel_ngc/sel_ngc.h"

#include "ball/camera_modes.h"
#include "core/mode/event.h"
#include "core/mode/mode.h"
#include "core/pad/pad.h"
#include "frontend/sel_mode.h"
#include "modules/module_list.h"
#include "render/screen_fade.h"
#include "sound/sound_request.h"

sel_ngc_work sel_ngc;

namespace {

// A press that arrives while the menu fades in belongs to the screen before.
constexpr s32 SEL_NGC_SETTLE_TICKS = 10;
constexpr u32 SEL_NGC_FADE_COLOUR = 0x000000;
constexpr s32 SEL_NGC_FADE_TICKS = 20;

// The menu sounds, started at once as the pause menu's are.
constexpr u32 SOUND_CHOOSE = 110;
constexpr u32 SOUND_MOVE = 111;
constexpr u32 SOUND_CANCEL = 112;

// The game settings' preview byte and the hold byte of the stage preview:
// the menu's first stage opens with the sway fading in, a later one on a
// shot of its own; the shots wait while the stage is covered.
s32 sel_ngc_preview_byte() {
    return sel_ngc_stage_cut();
}
s32 sel_ngc_preview_hold() {
    return sel_ngc_stage_hold();
}
// While players are chosen every pad counts.
s32 sel_ngc_pad_scope() {
    return 0;
}

void sel_ngc_main() {
    if (sub_mode != SMD_SEL_NGC_MAIN || sel_ngc.chosen) return;
    if (sel_developer_stage >= 0) {
        sel_ngc_developer_stage();
        return;
    }
    if (sel_ngc.refused > 0) --sel_ngc.refused;
    sel_ngc_stage_tick();
    if (++sel_ngc.timer < SEL_NGC_SETTLE_TICKS) return;
    if (sel_ngc.screen != SEL_SCREEN_PLAYERS && sel_ngc_players_gone()) {
        sel_ngc_howto_close();
        sel_ngc_players_enter(false);
        return;
    }
    if (sel_ngc_howto_tick()) return;
    switch (sel_ngc.screen) {
    case SEL_SCREEN_PLAYERS:
        sel_ngc_players_tick();
        break;
    case SEL_SCREEN_GAMES:
        sel_ngc_games_tick();
        break;
    case SEL_SCREEN_LAYOUT:
        sel_ngc_layout_tick();
        break;
    case SEL_SCREEN_PARTY:
        sel_ngc_party_tick();
        break;
    case SEL_SCREEN_RECORDS:
        sel_ngc_records_tick();
        break;
    default:
        sel_ngc_go(SEL_SCREEN_PLAYERS);
        break;
    }
}

s32 sel_ngc_prolog() {
    sel_set_hooks(sel_ngc_main, sel_ngc_stage_draw, nullptr, nullptr);
    camera_preview_byte_hook = sel_ngc_preview_byte;
    camera_preview_hold_hook = sel_ngc_preview_hold;
    pad_sel_scope_hook = sel_ngc_pad_scope;
    // First entry from the title and re-entry after a game alike; the
    // screen before left the picture covered in black.
    if (sub_mode == SMD_SEL_NGC_INIT || sub_mode == SMD_SEL_NGC_REINIT) {
        sub_mode_request = SMD_SEL_NGC_MAIN;
        fade_screen(FADE_IN, SEL_NGC_FADE_COLOUR, SEL_NGC_FADE_TICKS);
        // The menu's picture is a sprite, its sounds are started at once.
        if (event_get_state(EVENT_SPRITE) == STAT_NULL) event_init(EVENT_SPRITE);
        if (event_get_state(EVENT_SOUND) == STAT_NULL) event_init(EVENT_SOUND);
        const bool again = sub_mode == SMD_SEL_NGC_REINIT;
        if (!again) sel_words_reset();
        sel_ngc_players_enter(again);
        // Practice left by its Stage select goes back to the stage select.
        if (again && mode.game_kind == GAME_KIND_PRACTICE && (mode.flag & M_MODE_STAGE_SELECT)) {
            mode.flag &= ~u32(M_MODE_STAGE_SELECT);
            sel_ngc.chosen = 1;
            sub_mode_request = SMD_SEL_STAGE_INIT;
        }
        // Back from a game, the cursor stands on the game the menu was left by.
        if (again && sel_ngc.screen == SEL_SCREEN_GAMES)
            sel_ngc_back_to_games(s32(sel_module_words[SEL_NGC_WORD_LEFT_BY]));
        if (!sel_ngc.chosen) sel_ngc_stage_enter();
        sel_ngc_sprite_create();
    }
    return 0;
}

void sel_ngc_epilog() {
    sel_ngc_howto_close();
    sel_ngc_sprite_kill();
    sel_set_hooks(nullptr, nullptr, nullptr, nullptr);
    camera_preview_byte_hook = nullptr;
    camera_preview_hold_hook = nullptr;
    pad_sel_scope_hook = nullptr;
}

} // namespace

namespace {

// The pads that drive the menu: every pad on the players screen, where
// pads join; after it only the joined players' pads, so that a pad nobody
// joined with moves nothing.
bool joined(s32 pad) {
    for (s32 i = 0; i < sel_ngc.players && i < SEL_NGC_PLAYERS_MAX; ++i)
        if (sel_ngc.pads[i] == pad) return true;
    return false;
}

struct menu_input {
    u16 pressed, repeat, dirs_repeat;
};

menu_input input() {
    if (sel_ngc.screen == SEL_SCREEN_PLAYERS)
        return {pad_merged.pressed, pad_merged.repeat, pad_merged_dirs.repeat};
    menu_input in{};
    for (s32 p = 0; p < PAD_COUNT; ++p) {
        if (!joined(p)) continue;
        in.pressed |= pad_records[p].pressed.button;
        in.repeat |= pad_records[p].repeat.button;
        in.dirs_repeat |= pad_dirs[p].repeat;
    }
    return in;
}

} // namespace

bool sel_ngc_pressed(u16 buttons) {
    return (input().pressed & buttons) != 0;
}

s32 sel_ngc_vertical() {
    const menu_input in = input();
    if ((in.dirs_repeat & PAD_DIR_UP) || (in.repeat & PAD_BTN_UP)) return -1;
    if ((in.dirs_repeat & PAD_DIR_DOWN) || (in.repeat & PAD_BTN_DOWN)) return 1;
    return 0;
}

s32 sel_ngc_horizontal() {
    const menu_input in = input();
    if ((in.dirs_repeat & PAD_DIR_LEFT) || (in.repeat & PAD_BTN_LEFT)) return -1;
    if ((in.dirs_repeat & PAD_DIR_RIGHT) || (in.repeat & PAD_BTN_RIGHT)) return 1;
    return 0;
}

void sel_ngc_sound_move() {
    sound_req_id_direct(SOUND_MOVE);
}
void sel_ngc_sound_choose() {
    sound_req_id_direct(SOUND_CHOOSE);
}
void sel_ngc_sound_cancel() {
    sound_req_id_direct(SOUND_CANCEL);
}

void sel_ngc_back_to_title() {
    sel_ngc_sound_cancel();
    sel_ngc.chosen = 1;
    sel_ngc.back = 1;
    main_mode_request = MD_ADV;
    sub_mode_request = SMD_ADV_TITLE_REINIT;
}

void sel_ngc_go(s32 screen) {
    sel_ngc.screen = screen;
    sel_ngc.row = 0;
    sel_ngc.refused = 0;
}

// The menu's state is the module's zero-initialised data.
const module_desc sel_ngc_module = {
    "sel_ngc", &sel_ngc, sizeof sel_ngc,
    nullptr,   0,        {sel_ngc_prolog, sel_ngc_epilog, module_unresolved}};
