// The games screen and the games it starts: what each choice writes into the
// records the main game reads (the players, the game kind, the course and
// its flags), and the split layout a three-player competition is played in.
// The normal game and the competition play the course chosen on their rows.
#include "core/memory/pool.h"
#include "core/mode/mode.h"
#include "core/pad/pad.h"
#include "frontend/course_runs.h"
#include "frontend/sel_mode.h"
#include "modules/sel_ngc/sel_ngc.h"
#include "screens/face_icon.h"
#include "screens/screen_quad.h"
#include "stage/course.h"
#include "world/ball_record.h"
#include "world/ball_services.h"

namespace {

// A game's start: a course is played (the course's own bits join these).
constexpr u32 SEL_NGC_NORMAL_GAME_FLAGS = u32(M_MODE_START_GAME);
constexpr u8 PLAYER_STATE_TURN = 2;
constexpr s32 SPLIT_LAYOUTS = 4;

void game_setup(s32 kind, s32 count, s32 in_play) {
    sel_ngc_set_players(count, in_play);
    mode.game_kind = kind;
    mode.game_sub_kind = 0;
    mode.course = 0;
    mode.flag = SEL_NGC_NORMAL_GAME_FLAGS;
    nowball = &ball_pool[0];
}

void start_game(s32 next_sub_mode) {
    sel_ngc.chosen = 1;
    // Leaving the selection mode unlinks this module.
    main_mode_request = MD_GAME;
    sub_mode_request = next_sub_mode;
}

// The chosen course: its difficulty and its bits.
void play_chosen_course() {
    const course_run_row& course = course_runs[sel_ngc_course_chosen()];
    mode.course = course.difficulty;
    mode.flag |= course.flags;
}

// The normal game on the chosen course from its first floor: the players
// take turns, one ball on the floor at a time. The Ultimate course first
// asks the card for the run saved between its sections.
void normal_game() {
    game_setup(GAME_KIND_CHALLENGE, sel_ngc.players, 1);
    play_chosen_course();
    start_game((mode.flag & COURSE_FLAG_ULTIMATE) ? SMD_GAME_LOAD_UNTIMATE_INIT
                                                     : SMD_GAME_READY_INIT);
}

// The story: one player playing character 0 where the road stands (the main
// game keeps it: its start, or the floor the player left by the pause
// menu's Stage select).
void story() {
    game_setup(GAME_KIND_STORY, 1, 1);
    player_chara_table[0] = 0;
    face_player_character[0] = 0;
    start_game(SMD_GAME_SCENARIO_INIT);
}

// Practice: one player chooses a floor reached on a course in the stage
// select, which starts it; from the menu the list opens on the Beginner
// course's first floor.
void practice() {
    game_setup(GAME_KIND_PRACTICE, 1, 1);
    screen_course.floor = 1;
    screen_course.flags = 0;
    sel_ngc.chosen = 1;
    sub_mode_request = SMD_SEL_STAGE_INIT;
}

// The competition: every player's ball on the floor at once, on the chosen
// course (never the Ultimate course, which is one player's).
void competition() {
    game_setup(GAME_KIND_COMPETITION, sel_ngc.players, sel_ngc.players);
    play_chosen_course();
    start_game(SMD_GAME_READY_INIT);
}

void choose(s32 game) {
    sel_module_words[SEL_NGC_WORD_LEFT_BY] = u32(game);
    switch (game) {
    case SEL_GAME_NORMAL:
        normal_game();
        break;
    case SEL_GAME_COMPETITION:
        // Three players share the screen in one of four ways.
        if (sel_ngc.players == 3) {
            sel_ngc_go(SEL_SCREEN_LAYOUT);
            sel_ngc.row = mode.split_layout < SPLIT_LAYOUTS ? mode.split_layout : 0;
        } else {
            competition();
        }
        break;
    case SEL_GAME_STORY:
        story();
        break;
    case SEL_GAME_PRACTICE:
        practice();
        break;
    case SEL_GAME_PARTY:
        sel_ngc_go(SEL_SCREEN_PARTY);
        // Back from a party game the list stands on the game just left.
        for (s32 i = 0; i < SEL_NGC_PARTY_ROWS; ++i)
            if (sel_ngc_party_rows[i].sub_mode != 0 &&
                sel_ngc_party_rows[i].game_kind == mode.game_kind)
                sel_ngc.row = i;
        break;
    case SEL_GAME_RECORDS:
        sel_ngc_records_enter();
        break;
    case SEL_GAME_OPTIONS:
        sel_ngc_options();
        break;
    default:
        break;
    }
}

} // namespace

s32 sel_ngc_game_rows(s32 players, s32* rows) {
    s32 n = 0;
    rows[n++] = SEL_GAME_NORMAL;
    if (players >= 2) rows[n++] = SEL_GAME_COMPETITION;
    if (players <= 1) {
        rows[n++] = SEL_GAME_STORY;
        rows[n++] = SEL_GAME_PRACTICE;
    }
    rows[n++] = SEL_GAME_PARTY;
    rows[n++] = SEL_GAME_RECORDS;
    rows[n++] = SEL_GAME_OPTIONS;
    return n;
}

bool sel_ngc_game_plays_course(s32 game) {
    return game == SEL_GAME_NORMAL || game == SEL_GAME_COMPETITION;
}

void sel_ngc_set_players(s32 count, s32 in_play) {
    if (count < 1) count = 1;
    if (count > SEL_NGC_PLAYERS_MAX) count = SEL_NGC_PLAYERS_MAX;
    for (s32 p = 0; p < BALL_PLAYERS; ++p)
        ball_player_status[p] = p < count ? PLAYER_STATE_TURN : 0;
    if (u8* status = pool_table[POOL_PLAYER].status)
        for (s32 p = 0; p < pool_table[POOL_PLAYER].count; ++p)
            status[p] = p < count ? PLAYER_STATE_TURN : 0;
    for (s32 p = 0; p < PAD_COUNT; ++p)
        player_pad_map[p] = p < count && p < sel_ngc.players ? sel_ngc.pads[p] : -1;
    if (player_pad_map[0] < 0) player_pad_map[0] = 0;
    mode.pad_map = 1;
    mode.player_count = count;
    mode.players_in_play = in_play;
    mode.current_player = 0;
    // The second to fourth players play the characters of their places.
    for (s32 p = 1; p < count; ++p) {
        player_ape_kind[p] = p;
        player_chara_table[p] = p;
        face_player_character[p] = u8(p);
    }
}

void sel_ngc_games_tick() {
    s32 rows[SEL_GAME_KINDS];
    const s32 n = sel_ngc_game_rows(sel_ngc.players, rows);
    if (sel_ngc.row >= n) sel_ngc.row = 0;
    if (sel_ngc_pressed(PAD_BTN_B)) {
        if (sel_ngc.one_pad) {
            // Nobody else can join: the players screen is passed by both ways.
            sel_ngc_back_to_title();
            return;
        }
        sel_ngc_sound_cancel();
        sel_ngc.players = 0;
        sel_ngc_go(SEL_SCREEN_PLAYERS);
        return;
    }
    if (const s32 d = sel_ngc_vertical()) {
        sel_ngc.row = (sel_ngc.row + d + n) % n;
        sel_ngc_sound_move();
    }
    // Left and right on the normal game and the competition choose the course.
    if (const s32 d = sel_ngc_horizontal(); d && sel_ngc_game_plays_course(rows[sel_ngc.row]))
        if (sel_ngc_course_step(d)) sel_ngc_sound_move();
    if (!sel_ngc_pressed(PAD_BTN_START | PAD_BTN_A)) return;
    sel_ngc_sound_choose();
    choose(rows[sel_ngc.row]);
}

void sel_ngc_back_to_games(s32 game) {
    s32 rows[SEL_GAME_KINDS];
    const s32 n = sel_ngc_game_rows(sel_ngc.players, rows);
    sel_ngc_go(SEL_SCREEN_GAMES);
    for (s32 i = 0; i < n; ++i)
        if (rows[i] == game) sel_ngc.row = i;
}

void sel_ngc_layout_tick() {
    if (sel_ngc_pressed(PAD_BTN_B)) {
        sel_ngc_sound_cancel();
        sel_ngc_back_to_games(SEL_GAME_COMPETITION);
        return;
    }
    const s32 d = sel_ngc_horizontal() ? sel_ngc_horizontal() : sel_ngc_vertical();
    if (d) {
        sel_ngc.row = (sel_ngc.row + d + SPLIT_LAYOUTS) % SPLIT_LAYOUTS;
        sel_ngc_sound_move();
    }
    if (!sel_ngc_pressed(PAD_BTN_START | PAD_BTN_A)) return;
    sel_ngc_sound_choose();
    // Kept in the system data with the next save: a save started here would
    // run while the competition's start lays out the heaps anew.
    mode.split_layout = u8(sel_ngc.row);
    competition();
}

// The developer start: the one-player game on the chosen stage at once.
void sel_ngc_developer_stage() {
    sel_ngc.players = 1;
    // No title or menu has taken a pad's press: the first pad plays.
    sel_ngc.pads[0] = 0;
    game_setup(GAME_KIND_CHALLENGE, 1, 1);
    if (sel_bg_seed_hook) sel_bg_seed_hook(sel_developer_stage);
    start_game(SMD_GAME_READY_INIT);
}
