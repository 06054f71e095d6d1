// Courses: a course is a string of floors written as a small script of
// fixed-size commands. The COURSE event runs the current floor's rules every
// tick after INFO and, once the floor is over, chooses the next stage and how
// many floors the goal moved the player on. The scripts also give each
// floor's time limit, a course's length and the floor-to-stage mapping the
// played-floor and seen-stage bitmaps use.
#pragma once
#include "platform/types.h"

struct sprite;

struct course_cmd {
    u8 opcode;
    u8 sub;
    s32 value;
};

enum : u8 { COURSE_IF, COURSE_THEN, COURSE_DATA, COURSE_END };
enum : u8 { COURSE_IF_FINISHED, COURSE_IF_TIMER, COURSE_IF_GOAL_KIND };
enum : u8 { COURSE_THEN_ADVANCE, COURSE_THEN_END_1, COURSE_THEN_END };
enum : u8 { COURSE_DATA_FLOOR, COURSE_DATA_TIME };

constexpr s32 COURSE_SCRIPT_COUNT = 14;
constexpr s32 COURSE_CUSTOM_INDEX = 13;
constexpr s32 COURSE_ALL_FLOORS_COUNT = 109;
constexpr s32 COURSE_CUSTOM_MAX = 5;

// Course flags (the mode record's flag word).
enum : u32 {
    COURSE_FLAG_EXTRA = 0x8,
    COURSE_FLAG_MASTER = 0x10,
    COURSE_FLAG_TEN = 0x800000,
    COURSE_FLAG_ULTIMATE = 1u << 29,
};

extern const course_cmd* const course_scripts[COURSE_SCRIPT_COUNT];
extern const course_cmd course_script_7[];
// The custom course: five floors of four commands and the end.
extern course_cmd course_custom_script[COURSE_CUSTOM_MAX * 4 + 1];

// The floor table of the all-floors course {course stage id, seen stage id}
// and the story's stages {story stage id, seen stage id}.
struct course_stage_pair {
    s32 stage;
    s32 seen;
};
constexpr s32 COURSE_FLOOR_ROWS = 109;
constexpr s32 COURSE_STORY_ROWS = 80;
extern const course_stage_pair course_floor_table[COURSE_FLOOR_ROWS];
extern const course_stage_pair course_story_table[COURSE_STORY_ROWS];

// Run-time state.
extern const course_cmd* course_cur;
extern s32 course_advance; // floors to advance, -1 none
extern u32 course_all_floors;
extern u32 course_custom;
extern s32 course_custom_count;
struct course_custom_entry {
    s16 floor; // the stage id with course_all_floors
    s16 difficulty;
    s32 flags;
};
extern course_custom_entry course_custom_list[COURSE_CUSTOM_MAX];

// The played-floor bitmap (320 bits) and the seen-stage bitmap (109 bits).
constexpr s32 COURSE_PLAYED_BYTES = 40;
constexpr s32 COURSE_SEEN_BYTES = 15;
extern u8 course_played_bits[COURSE_PLAYED_BYTES];
extern u8 course_seen_bits[COURSE_SEEN_BYTES];
constexpr s32 SYSDATA_PLAYED_OFFSET = 873;
constexpr s32 SYSDATA_SEEN_OFFSET = 11260;

// The course history: per player the last three floors, newest first.
struct course_branch {
    s32 floor;
    s32 stage;
};
struct course_history_record {
    s32 floor;
    s32 stage;
    course_branch branches[3];
    s16 branch_count;
    s16 chosen; // -1 none
};
extern course_history_record course_history[4][3];

// The Ultimate run.
struct ultimate_run_record {
    u32 state; // 0, 1, 2, 4, 8, 16, 32 or 64
    u32 floors_total;
    u32 elapsed;
    u32 score;
    u32 advance_count;
    s16 special_floors;
    s32 carried_total;
    u32 bananas;
    u8 lives;
    u8 lives_copy;
};
extern ultimate_run_record ultimate_record;
// A state the Ultimate run can be in (its section's level): 0 or one of
// 1, 2, 4 ... 64.
constexpr bool ultimate_state_known(u32 state) {
    return state == 0 || (state <= 64 && (state & (state - 1)) == 0);
}
// The extra apes bought with play points (null: none).
extern s32 (*course_extra_apes_hook)();

// The COURSE event.
void course_init();
void course_main();

s32 course_start();
s32 course_table_index(s32 difficulty, u32 flags);
s32 course_script_floor(s32 difficulty, s32 floor, u32 flags);
s32 course_script_floor_id(s32 difficulty, s32 floor, u32 flags);
s32 course_floor_count(s32 difficulty, u32 flags);
bool course_is_last_floor(s32 difficulty, s32 floor, u32 flags);
s32 course_floor_time_limit();
bool course_floor_played(s32 difficulty, s32 floor, u32 flags);
bool course_any_stage_seen();
void course_mark_floor_played(s32 difficulty, s32 floor, u32 flags);
void course_mark_stage_seen(s32 stage);
void course_custom_build();
void course_played_clear();
void course_played_fill();
void played_floors_to_save(u8* sysdata);
void played_floors_from_save(const u8* sysdata);
void seen_stages_to_save(u8* sysdata);
void seen_stages_from_save(const u8* sysdata);
void course_history_push();
void course_history_clear();
// The stage the next floor shows in the course history.
s32 course_shown_stage();
void play_stats_floor_start();
void ultimate_record_restore();
void ultimate_record_reset();
void course_nop();
void clear_sprite_draw(sprite* s);

// The rules' predicates and actions.
bool course_pred_finished(const course_cmd* c);
bool course_pred_timer(const course_cmd* c);
bool course_pred_goal_kind(const course_cmd* c);
void course_act_advance(const course_cmd* c);
void course_act_end(const course_cmd* c);
