// The party games, the records and the options, as the menu reaches them:
// a party game is started through the launcher with the players chosen and
// comes back to the menu after its board; the records are the courses'
// challenge boards and the party games' ranking boards (the records a game
// enters, shows after it and saves with the card), turned left and right;
// the options open the option mode, which comes back to the menu when left.
// The records' pages are those of the options' RANKING (frontend/ranking_pages.h).
#include "core/mode/mode.h"
#include "core/pad/pad.h"
#include "frontend/mini_mode.h"
#include "frontend/ranking_pages.h"
#include "modules/sel_ngc/sel_ngc.h"

namespace {

constexpr s32 REFUSED_TICKS = 100;

} // namespace

// The launcher's games in the order the menu offers them: the four this
// build has first; each shows its own stage of the selection list behind
// the menu.
const sel_ngc_party_row sel_ngc_party_rows[SEL_NGC_PARTY_ROWS] = {
    {SEL_TEXT_RACE, SMD_MINI_RACE2_INIT, GAME_KIND_RACE, 0},
    {SEL_TEXT_GOLF, SMD_MINI_GOLF2_INIT, GAME_KIND_GOLF, 5},
    {SEL_TEXT_TENNIS, SMD_MINI_TENNIS_INIT, GAME_KIND_TENNIS, 11},
    {SEL_TEXT_BASEBALL, SMD_MINI_BASEBALL_INIT, GAME_KIND_BASEBALL, 10},
    {SEL_TEXT_BILLIARDS, 0, GAME_KIND_BILLIARDS, 3},
    {SEL_TEXT_BOWLING, 0, GAME_KIND_BOWLING, 4},
    {SEL_TEXT_FIGHT, 0, GAME_KIND_FIGHT, 1},
    {SEL_TEXT_TARGET, 0, GAME_KIND_TARGET, 2},
    {SEL_TEXT_SHOOTING, 0, GAME_KIND_SHOT, 7},
    {SEL_TEXT_FUTSAL, 0, GAME_KIND_SOCCER, 9},
    {SEL_TEXT_BOAT, 0, GAME_KIND_BOAT, 6},
    {SEL_TEXT_DOGFIGHT, 0, GAME_KIND_DOGFIGHT, 8},
};

void sel_ngc_party_tick() {
    if (sel_ngc_pressed(PAD_BTN_B)) {
        sel_ngc_sound_cancel();
        sel_ngc_back_to_games(SEL_GAME_PARTY);
        return;
    }
    if (const s32 d = sel_ngc_vertical()) {
        sel_ngc.row = (sel_ngc.row + d + SEL_NGC_PARTY_ROWS) % SEL_NGC_PARTY_ROWS;
        sel_ngc.refused = 0;
        sel_ngc_sound_move();
    }
    if (!sel_ngc_pressed(PAD_BTN_START | PAD_BTN_A)) return;
    const sel_ngc_party_row& row = sel_ngc_party_rows[sel_ngc.row];
    if (row.sub_mode == 0) {
        sel_ngc_sound_cancel();
        sel_ngc.refused = REFUSED_TICKS;
        return;
    }
    sel_ngc_sound_choose();
    sel_ngc_set_players(sel_ngc.players, sel_ngc.players);
    mode.game_kind = row.game_kind;
    mode.game_sub_kind = 0;
    mini_from_selection = 1;
    sel_ngc.chosen = 1;
    main_mode_request = MD_MINI;
    sub_mode_request = row.sub_mode;
}

void sel_ngc_records_enter() {
    sel_ngc_go(SEL_SCREEN_RECORDS);
    ranking_pages_open(0);
}

void sel_ngc_records_tick() {
    if (sel_ngc_pressed(PAD_BTN_B)) {
        sel_ngc_sound_cancel();
        ranking_pages_close();
        sel_ngc_back_to_games(SEL_GAME_RECORDS);
        return;
    }
    if (const s32 d = sel_ngc_horizontal()) {
        sel_ngc.row = ranking_page_turn(sel_ngc.row, d);
        sel_ngc_sound_move();
        ranking_pages_open(sel_ngc.row);
    }
}

void sel_ngc_options() {
    sel_ngc.chosen = 1;
    // The menu comes back from the options with the same players.
    sel_ngc_set_players(sel_ngc.players, sel_ngc.players);
    // Without the title's option bit the options come back to this menu.
    mode.flag &= ~u32(M_MODE_OPTION_MODE);
    main_mode_request = MD_OPTION;
    sub_mode_request = SMD_OPTION_SELECT_INIT;
}
