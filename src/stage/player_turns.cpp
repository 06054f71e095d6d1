/*
 * Hands the game from player to player by swapping the leading bytes of info and the mode flag
 * word in and out of one record per player. player_info_init_all must run first, as it seeds the
 * records that later turns load. player_info_save then stores the current player, picks the next
 * waiting one and, if that is someone else, loads their copy.
 */
#include "stage/player_turns.h"

#include "core/memory/pool.h"
#include "core/mode/mode.h"
#include "stage/info.h"
#include "stage/stage_load.h"

#include <cstring>

s32 mode_next_stage;

namespace {

constexpr s32 TURN_PLAYERS = 4;

struct player_turn_record {
    u8 info[INFO_TURN_BYTES];
    u32 flag;
};
player_turn_record player_turns[TURN_PLAYERS];

u8* player_states() {
    return pool_table[POOL_PLAYER].status;
}

void turn_save(s32 player) {
    std::memcpy(player_turns[player].info, &info, INFO_TURN_BYTES);
    player_turns[player].flag = mode.flag;
}

void turn_restore(s32 player) {
    std::memcpy(&info, player_turns[player].info, INFO_TURN_BYTES);
    mode.flag = player_turns[player].flag;
}

} // namespace

s32 next_stage_id() {
    switch (mode.game_kind) {
    case GAME_KIND_STORY: {
        s32 answer = mode_story_next_stage_hook ? mode_story_next_stage_hook() : -1;
        return answer >= 0 ? -1 : stage_id;
    }
    case GAME_KIND_PRACTICE:
        return stage_id;
    default:
        // With bit 0x1 the course script has chosen the next floor.
        if (mode.flag & M_MODE_START_GAME) return info.next_stage_id;
        return stage_id + 1 < 1000 ? stage_id + 1 : -1;
    }
}

s32 next_active_player() {
    // k runs up to 4 so that the current player is asked last: from player 2 the order is 3, 0, 1,
    // 2.
    for (s32 k = 1; k <= TURN_PLAYERS; ++k) {
        s32 p = (mode.current_player + k) % TURN_PLAYERS;
        if (player_states()[p] == PLAYER_WAITING) return p;
    }
    return mode.current_player;
}

void player_info_save() {
    s32 current = mode.current_player;
    u8* states = player_states();
    if (states[current] == PLAYER_TURN) states[current] = PLAYER_WAITING;
    turn_save(current);
    s32 next = next_active_player();
    states[next] = PLAYER_TURN;
    if (next != current) {
        mode.current_player = next;
        turn_restore(next);
        // Worked out after the restore, since it reads the flags and info of the player just
        // loaded.
        mode_next_stage = next_stage_id();
    }
}

void player_info_init_all() {
    u8* states = player_states();
    s32 first = 0;
    while (first < TURN_PLAYERS && states[first] == 0)
        ++first;
    // With nobody in play the first player stays current, so that the turn
    // records are never indexed past their end.
    mode.current_player = first < TURN_PLAYERS ? first : 0;
    for (s32 p = first + 1; p < TURN_PLAYERS; ++p)
        if (states[p] == PLAYER_TURN) states[p] = PLAYER_WAITING;
    // Set before the saves, so that every player's record carries the bit and no later restore
    // drops it.
    mode.flag |= M_MODE_TURNS;
    for (s32 p = 0; p < TURN_PLAYERS; ++p)
        turn_save(p);
}
