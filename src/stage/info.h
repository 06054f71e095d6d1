// Game information: the one record of the current floor's result (goal, time
// over, fall-out, timer), judged by the INFO event every tick and read by the
// course script, the goal score, the screens and the modes.
#pragma once
#include "platform/types.h"

#include <cstddef>

struct ball;
struct sprite;

struct info_record {
    u32 flags;
    s16 timer;      // ticks left
    s16 time_limit; // the timer at the start of the floor
    u32 elapsed;    // ticks over the whole game
    s16 goal_index;
    s16 goal_group;
    f32 goal_velocity[3];
    s16 time_at_goal;
    s16 attempt;
    s16 floor;
    s16 floors_advanced;
    s32 bananas_left;
    s16 carried;
    s16 continues;
    s16 special_floors;
    s16 finishers;
    s16 next_stage_id; // chosen by the course script, -1 none
    s16 goal_player;
    s16 shown_stage_id;
    s16 world_no;
    s16 world_arg;
    u8 goal_kind;
};

// The bytes a player's turn record keeps: everything up to the goal kind.
constexpr size_t INFO_TURN_BYTES = offsetof(info_record, goal_kind) + 1;
static_assert(INFO_TURN_BYTES == 59);

extern info_record info;

// Bits of info.flags.
enum : u32 {
    INFO_FLAG_GOAL = 0x1, // finished through a goal
    INFO_FLAG_TIME_OVER = 0x2,
    INFO_FLAG_FALL_OUT = 0x4,
    INFO_FLAG_TIMER_STOP = 0x8,
    INFO_FLAG_REPLAY_CLOCK = 0x10, // a ball at goal may hit again; no places
    INFO_FLAG_DECIDED = 0x20,      // no further goal result, no fall-out test
    INFO_FLAG_SPECIAL = 0x40,
    INFO_FLAG_BONUS_CLEAR = 0x200,
    INFO_FLAG_FROZEN = 0x800, // the timer stands; elapsed ticks still count
    INFO_FLAG_FINAL_FLOOR = 0x1000,
    INFO_FLAG_LATE_FINISH = 0x2000, // competition: time ran out after a finish
};

// Default floor time in ticks at 60 a second.
constexpr s32 INFO_DEFAULT_TIME = 3600;

// The shared small data the modes and the goal score share with INFO.
struct info_shared_record {
    s32 practice_high_score;
    u8 practice_new_record;
    s8 place_bonus[3]; // competition finish bonus of places 1 to 3 (the mode module's)
};
extern info_shared_record info_shared;

// The practice option bytes: [0] 1 practises one stage of a world (the
// module gives the time), [1] bit 0x2 play goes on after the time runs out.
// Points at the practice menu's bytes once installed; zeros until then.
extern const u8* info_practice_options;

// What INFO reaches outside the stage. Null entries do nothing (the test
// hooks return false / keep the limit).
struct info_service_hooks {
    void (*wormhole_warp_ball)(s32 player, s32 wormhole) = nullptr;
    // The replay recorder's marks, per player.
    void (*replay_mark_goal)(s32 player) = nullptr;
    void (*replay_mark_fall_out)(s32 player) = nullptr;
    void (*replay_mark_time_over)(s32 player) = nullptr;
    void (*replay_mark_bonus_end)(s32 player) = nullptr;
    // Stops all four recorders, keeping them, after delay ticks.
    void (*replay_stop_all)(s32 keep, s32 delay) = nullptr;
    // Whether the replay driving player's ball ended in a goal.
    bool (*replay_ended_in_goal)(s32 player) = nullptr;
    void (*bgm_play_stage)(s32 a, s32 b) = nullptr;
    void (*ball_update_heading)(ball* b) = nullptr;
    // The main-game module's time limit, and the practice module's for a
    // world (ticks at 60 a second).
    s32 (*module_time_limit)() = nullptr;
    s32 (*practice_time_limit)(s32 world, s32 arg) = nullptr;
};
extern info_service_hooks info_services;

// The INFO event.
void info_init();
void info_main();
void info_dest(s32 reason);
// A new game; the floor part of the record only.
void info_reset();
void info_reset_keep();

// The judgements, on one ball.
bool ball_fallout_test(ball* b);
bool info_goal_test(ball* b, s32* goal_index, s32* group, u8* kind);
bool info_wormhole_test(ball* b, s32* wormhole_index);
void info_set_goal_hit(ball* b, s32 goal_index, s32 group, s32 kind);
// Finishes the floor for everybody.
void info_set_all_time_over();
// The debug goal's choice: a running goal index, its kind in *kind.
s32 info_goal_count_kind(ball* b, u8* kind);
// The number of goals over all collision groups (0 without a stage).
s32 info_goal_total();

bool stage_in_special_list(s32 stage);
bool stage_in_special_list_b(s32 stage);

// Competition finish-place pop-ups.
void info_rank_popup(ball* b);
void info_rank_popup_tick(u8* status, sprite* s);
void info_bonus_popup_tick(u8* status, sprite* s);
void info_bonus_icon_tick(u8* status, sprite* s);
void info_streak_popup_tick(u8* status, sprite* s);
