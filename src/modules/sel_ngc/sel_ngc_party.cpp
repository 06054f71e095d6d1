// The party games, the records and the options, as the menu reaches them:
// a party game is started through the launcher with the players chosen and
// comes back to the menu after its board; the records are the courses'
// challenge boards and the party games' ranking boards (the records a game
// enters, shows after it and saves with the card), turned left and right;
// the options open the option mode, which comes back to the menu when left.
#include "core/mode/mode.h"
#include "core/pad/pad.h"
#include "frontend/mini_mode.h"
#include "frontend/name_entry_work.h"
#include "frontend/rank_record.h"
#include "frontend/rank_screen.h"
#include "frontend/ranking_board_paint.h"
#include "frontend/ranking_paint.h"
#include "frontend/ranking.h"
#include "modules/sel_ngc/sel_ngc.h"
#include "render/bitmap.h"
#include "render/sprite.h"
#include "screens/pause.h"

namespace {

constexpr s32 REFUSED_TICKS = 100;
constexpr s8 RANK_SPRITE_ID = 101;

// The records' pages: the challenge boards of the courses first, then the
// party games' ranking categories. A race course's second table is shown
// as its first, so each course has one page: categories 0-11, then 24-49.
constexpr s32 CHALLENGE_PAGES = 3;
constexpr s32 RACE_COURSES = 12;
constexpr s32 FIRST_AFTER_RACE = 24;
constexpr s32 PARTY_PAGES = RACE_COURSES + RANKING_CATEGORIES - FIRST_AFTER_RACE;
constexpr s32 RECORD_PAGES = CHALLENGE_PAGES + PARTY_PAGES;

// The game's picture a family's board stands on (shot and dogfight have
// none on the disc: their boards stand on black).
constexpr s32 picture_kinds[RANKING_FAMILIES] = {
    RANK_KIND_RACE_FIRST, RANK_KIND_TARGET_FIRST, RANK_KIND_BOWLING, RANK_KIND_GOLF_FIRST,
    RANK_KIND_BOAT_FIRST, -1, -1};
const char* records_picture_file = nullptr;

void records_picture(const char* file) {
    if (file && file == records_picture_file && rank_screen_state.background) return;
    ranking_background_close();
    records_picture_file = file;
    if (file) ranking_background_open(file);
}

// A challenge board as the records show it: at rest, no row new.
void challenge_board_open(s32 board) {
    name_entry_work_record& w = name_entry_work;
    w.name_entry_mode = NAME_ENTRY_MODE_CHALLENGE;
    w.name_entry_state = 0;
    w.name_entry_new_rank = 0;
    ranking_board_sprite(board);
    for (s32 r = 0; r < RANKING_BOARD_ROWS; ++r)
        w.ranking_board_rows[r].mark = -1;
}

void records_open(s32 page) {
    bitmap_group_request(BMP_RNK);
    sprite_kill(RANK_SPRITE_ID);
    ranking_face_sprites_kill();
    if (page < CHALLENGE_PAGES) {
        // The course boards stand on the menu's own picture.
        records_picture(nullptr);
        challenge_board_open(page);
        return;
    }
    // A party board stands on its game's picture, read as the page opens
    // (and kept while the next board shares it). It shows the stored
    // records at rest: no batch of a game played before marks a row.
    const s32 category = sel_ngc_records_category(page);
    const s32 kind = picture_kinds[ranking_family_of(category)];
    records_picture(kind >= 0 ? rank_screen_pages[kind].picture_file : nullptr);
    ranking_board_flags = 0;
    ranking_extra_pulse = 0;
    ranking_show(category, 0);
}

void records_close() {
    sprite_kill(RANK_SPRITE_ID);
    ranking_face_sprites_kill();
    records_picture(nullptr);
    // The board forbade the pause as it opened; the menu has none to keep.
    pause_state.flags &= ~PAUSE_FLAG_FORBIDDEN;
}

} // namespace

// The launcher's games in the order the menu offers them: the four this
// build has first.
const sel_ngc_party_row sel_ngc_party_rows[SEL_NGC_PARTY_ROWS] = {
    {SEL_TEXT_RACE, SMD_MINI_RACE2_INIT, GAME_KIND_RACE},
    {SEL_TEXT_GOLF, SMD_MINI_GOLF2_INIT, GAME_KIND_GOLF},
    {SEL_TEXT_TENNIS, SMD_MINI_TENNIS_INIT, GAME_KIND_TENNIS},
    {SEL_TEXT_BASEBALL, SMD_MINI_BASEBALL_INIT, GAME_KIND_BASEBALL},
    {SEL_TEXT_BILLIARDS, 0, GAME_KIND_BILLIARDS},
    {SEL_TEXT_BOWLING, 0, GAME_KIND_BOWLING},
    {SEL_TEXT_FIGHT, 0, GAME_KIND_FIGHT},
    {SEL_TEXT_TARGET, 0, GAME_KIND_TARGET},
    {SEL_TEXT_SHOOTING, 0, GAME_KIND_SHOT},
    {SEL_TEXT_FUTSAL, 0, GAME_KIND_SOCCER},
    {SEL_TEXT_BOAT, 0, GAME_KIND_BOAT},
    {SEL_TEXT_DOGFIGHT, 0, GAME_KIND_DOGFIGHT},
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

s32 sel_ngc_records_category(s32 page) {
    const s32 party = page - CHALLENGE_PAGES;
    if (party < 0 || party >= PARTY_PAGES) return -1;
    return party < RACE_COURSES ? party : party - RACE_COURSES + FIRST_AFTER_RACE;
}

void sel_ngc_records_enter() {
    sel_ngc_go(SEL_SCREEN_RECORDS);
    records_open(0);
}

void sel_ngc_records_tick() {
    if (sel_ngc_pressed(PAD_BTN_B)) {
        sel_ngc_sound_cancel();
        records_close();
        sel_ngc_back_to_games(SEL_GAME_RECORDS);
        return;
    }
    if (const s32 d = sel_ngc_horizontal()) {
        sel_ngc.row = (sel_ngc.row + d + RECORD_PAGES) % RECORD_PAGES;
        sel_ngc_sound_move();
        records_open(sel_ngc.row);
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
