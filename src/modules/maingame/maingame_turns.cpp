// Players taking turns in the normal game: the resident turn records keep
// each player's game information and flags; the module keeps what the
// player carries (floor, lives, bananas, score) and where the player stands
// in the course script, and swaps them in when the player's turn comes.
#include "core/memory/pool.h"
#include "core/mode/mode.h"
#include "frontend/name_entry.h"
#include "frontend/name_entry_work.h"
#include "modules/maingame/maingame.h"
#include "stage/course.h"
#include "stage/player_turns.h"
#include "world/ball_record.h"

namespace {

s32 current() {
    return mode.current_player & 3;
}

void save_current() {
    // The ball holds what the floor changed.
    const ball* b = maingame_ball();
    if (b->status != 0) {
        maingame.lives = b->lives;
        maingame.bananas = b->bananas;
        maingame.score = b->score;
    }
    maingame_player& p = maingame.players[current()];
    p.stage = maingame.stage;
    p.next_stage = maingame.next_stage;
    p.lives = maingame.lives;
    p.bananas = maingame.bananas;
    p.score = maingame.score;
    p.course_at = course_cur;
}

void load_current() {
    const maingame_player& p = maingame.players[current()];
    maingame.stage = p.stage;
    maingame.next_stage = p.next_stage;
    maingame.lives = p.lives;
    maingame.bananas = p.bananas;
    maingame.score = p.score;
    course_cur = p.course_at;
}

} // namespace

bool maingame_in_turns() {
    return mode.game_kind == GAME_KIND_CHALLENGE && mode.player_count >= 2;
}

void maingame_turns_start() {
    for (s32 i = 0; i < 4; ++i) {
        maingame.players[i] = {};
        maingame.players[i].stage = maingame.stage;
        maingame.players[i].next_stage = maingame.next_stage;
        maingame.players[i].lives = -1; // the first placement gives the lives
        maingame.players[i].course_at = course_cur;
    }
    maingame.naming = 0;
    if (maingame_in_turns()) player_info_init_all();
}

bool maingame_turn_pass() {
    if (!maingame_in_turns()) return false;
    const s32 before = current();
    save_current();
    player_info_save();
    if (current() == before) return false;
    load_current();
    return true;
}

bool maingame_turn_leave() {
    if (!maingame_in_turns()) return false;
    if (u8* states = pool_table[POOL_PLAYER].status) states[current()] = 0;
    if (next_active_player() == current()) return false;
    return maingame_turn_pass();
}

// The players name their rows in player order, each on the board as the
// ones before left it: a result the earlier names pushed off is not asked.
bool maingame_turn_name_next() {
    if (!maingame_in_turns()) return false;
    for (s32 p = maingame.naming; p < mode.player_count && p < 4; ++p) {
        if (!name_entry_player_places(p)) continue;
        maingame.naming = p + 1;
        mode.current_player = p;
        name_entry_work.board_prepared = 0;
        return true;
    }
    maingame.naming = 4;
    return false;
}

void maingame_name_entry_run_end() {
    if (main_mode != MD_GAME || maingame.end_saving) return;
    if (sub_mode != SMD_GAME_NAMEENTRY_INIT && sub_mode != SMD_GAME_NAMEENTRY_MAIN) return;
    while (maingame_turn_name_next())
        name_entry_run_end_unserved();
}
