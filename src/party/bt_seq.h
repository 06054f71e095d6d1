// Staged sprite sequences of the baseball and tennis games: score boards,
// call-outs and result screens as short timed animations of bitmap sprites.
// One state record, a bank of sprite slots, 59 numbered steps in two groups
// (tennis 1-28 on bitmap group 22, baseball 1 and 29-58 on group 23), a start
// per group, and an update the game calls once per tick. Timers count 1/300
// of a second; a step runs while its timer is not 0.
#pragma once
#include "platform/types.h"

struct sprite;

constexpr s32 BT_SEQ_STEPS = 59;
constexpr s32 BT_SEQ_SLOTS = 136;
constexpr s32 BT_SEQ_UNITS_PER_SECOND = 300;
// Game kinds as the record holds them.
constexpr s32 BT_SEQ_BASEBALL = 15;
constexpr s32 BT_SEQ_TENNIS = 16;
// The colour every baseball sprite carries.
constexpr u8 BT_SEQ_BBL_R = 229, BT_SEQ_BBL_G = 242, BT_SEQ_BBL_B = 242;

struct bt_seq_state_t {
    s32 game;
    s32 unused;
    // Tennis: row 0 the points shown, row 1 the new points. Baseball: row 0
    // the totals, rows 1-12 the innings (negative: not batted).
    s32 scores[13][2];
    s32 games[2];
    s32 sets[2];
    u8 side_flag;
    u8 side_pad[3];
    s32 swap;
    s32 players;
    s32 controllers[4];
    s32 characters[4];
    s32 set_games[4][2];
    s32 counts[3]; // strikes, balls, outs
    s32 inning;
    s32 innings;
    s32 result_index;
    f32 pocket_points[8][2];
    f32 board_points[4][2];
    s32 board_count;
    s32 status_picture;
    s32 wheel_message;
    s32 picture_index;
    s32 current_step;
    s32 current_phase;
    s32 phases[BT_SEQ_STEPS];
    s32 current_timer;
    s32 timers[BT_SEQ_STEPS];
    sprite* slots[BT_SEQ_SLOTS];
};

extern bt_seq_state_t bt_seq_state;
// The sequence every entry point last named.
extern bt_seq_state_t* bt_seq_current;

// What the game module answers: the tennis plate query (7 picks the second
// plate set), the tennis banner query (non-zero: the higher banner) and the
// baseball game-end query. Unset they answer 0.
extern s32 (*bt_tennis_plate_query)();
extern s32 (*bt_tennis_banner_query)();
extern s32 (*bt_baseball_game_end_query)(bt_seq_state_t* state);

bt_seq_state_t* bt_seq_start(s32 game);
s32 bt_seq_end(bt_seq_state_t* state);
s32 bt_seq_step_start_a(bt_seq_state_t* state, s32 step);
s32 bt_seq_step_start_b(bt_seq_state_t* state, s32 step);
void bt_seq_update_a(bt_seq_state_t* state, s32 skip);
void bt_seq_update_b(bt_seq_state_t* state, s32 skip);
// Fresh sprites in count slots from first; the address of slot first, or
// null when the pool ran short (what this call took is given back).
sprite** bt_seq_sprite_alloc(s32 first, s32 count);
// Frees the sprites of count slots from first, without their dest callbacks.
void bt_seq_slots_free(s32 first, s32 count);

// 1 while the record has a game between bt_seq_start and bt_seq_end.
s32 bt_seq_active();
// Sprites the bank holds now.
s32 bt_seq_slot_count();
// Starts refused because the sprite pool ran short, since bt_seq_start.
s32 bt_seq_short_starts();
