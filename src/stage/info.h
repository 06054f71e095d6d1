// Game information: the one record of the current floor's result (goal, time
// over, fall-out, timer), judged by the INFO event every tick and read by the
// course script, the goal score, the screens and the modes.
#pragma once
#include "platform/types.h"

#include <cstddef>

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

// The INFO event.
void info_init();
void info_main();
void info_dest(s32 reason);
