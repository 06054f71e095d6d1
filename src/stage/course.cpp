// The course script interpreter: the COURSE event walks the current floor's
// rules every tick and, when one fires, moves on to the target floor.
#include "stage/course.h"

#include "core/debug/debug_mode.h"
#include "core/mode/mode.h"
#include "stage/info.h"
#include "stage/stage_load.h"

#include <algorithm>

// Runs a course as a cursor moving through its script: course_cur points just past the current
// floor's own command, at its time and rules. Each tick course_main walks from there to the next
// floor command or the end, testing conditions and running actions. An advance action only leaves
// a count in course_advance; apply_advance turns it into a target floor, moves the cursor and
// fills in the next stage. course_table_index picks the script, while course_start and
// course_script_floor place the cursor.
const course_cmd* course_cur;
s32 course_advance = -1;
u32 course_all_floors;
u32 course_custom;
s32 course_custom_count;
course_custom_entry course_custom_list[COURSE_CUSTOM_MAX];

namespace {

// Contains COURSE_FLAG_TEN (0x800000) and COURSE_FLAG_EXTRA (0x8); the master bits below contain
// COURSE_FLAG_MASTER (0x10) and COURSE_FLAG_EXTRA. Both also set 0x2000000.
constexpr u32 MODE_FLAG_COURSE_EXTRA_BITS = 0x2800008;
constexpr u32 MODE_FLAG_MASTER_BITS = 0x2000018;

typedef bool (*course_pred_fn)(const course_cmd* c);
typedef void (*course_act_fn)(const course_cmd* c);

// Indexed by a command's sub, so the order must match the COURSE_IF_ values, as act_table must
// match COURSE_THEN_; both end codes share one action.
const course_pred_fn pred_table[3] = {course_pred_finished, course_pred_timer,
                                      course_pred_goal_kind};
const course_act_fn act_table[3] = {course_act_advance, course_act_end, course_act_end};

bool is_floor(const course_cmd* c) {
    return c->opcode == COURSE_DATA && c->sub == COURSE_DATA_FLOOR;
}

bool run_pred(const course_cmd* c) {
    return c->sub < 3 ? pred_table[c->sub](c) : false;
}

void run_act(const course_cmd* c) {
    if (c->sub < 3) act_table[c->sub](c);
}

// The n-th floor command from c on (n >= 1), or the END when the script
// ends first.
const course_cmd* nth_floor(const course_cmd* c, s32 n) {
    s32 seen = 0;
    for (;; ++c) {
        if (c->opcode == COURSE_END) return c;
        // The count goes up on floor commands alone, and c itself counts: n = 1 with c on a floor
        // returns c.
        if (is_floor(c) && ++seen >= n) return c;
    }
}

const course_cmd* script_of(s32 difficulty, u32 flags) {
    return course_scripts[course_table_index(difficulty, flags)];
}

// The stage id after the current player's floor.
s32 current_player_slot() {
    return std::clamp(mode.current_player, 0, 3);
}

// Notes in the player's newest history record which offered branch was taken. If no branch leads
// to new_id, chosen keeps its value, -1 after a fresh push.
void choose_branch(s32 new_id) {
    course_history_record& r = course_history[current_player_slot()][0];
    if (new_id == -1) {
        r.chosen = 0;
        r.branches[0].stage = -1;
        return;
    }
    for (s32 i = 0; i < std::min<s32>(r.branch_count, 3); ++i) {
        if (r.branches[i].stage == new_id) {
            r.chosen = s16(i);
            return;
        }
    }
}

void apply_advance(const course_cmd* then_cmd) {
    s32 n = course_advance;
    // A count other than 1 already in info.floors_advanced overrides the one the rule asked for.
    if (info.floors_advanced != 1) n = info.floors_advanced;
    // The search starts after the THEN, so the current floor is not counted: from 332 in
    // course_script_7, a count of 3 passes 333 and 334 and lands on 335.
    const course_cmd* target = nth_floor(then_cmd + 1, std::max(n, 1));
    course_advance = -1;
    // The script ran out of floors: -1 stands for no next stage, as in course_act_end, and the
    // cursor and history stay as they are.
    if (target->opcode == COURSE_END) {
        info.next_stage_id = -1;
        info.floor = s16(info.floor + 10);
        return;
    }
    bool practice = mode.game_kind == GAME_KIND_PRACTICE;
    // Practice keeps the cursor and the floor number, so the same rules stay in force. Otherwise
    // the cursor must skip the floor command, because course_main stops at the first one it meets.
    if (!practice) course_cur = target + 1;
    info.next_stage_id = s16(target->value);
    choose_branch(target->value);
    info.shown_stage_id = s16(course_shown_stage());
    info.floors_advanced = s16(n);
    ++ultimate_record.advance_count;
    if (!practice) info.floor = s16(info.floor + n);
}

} // namespace

// A goal or bonus clear finishes the floor in every mode. Time over and fall out count only with
// INFO_FLAG_SPECIAL or in competition.
bool course_pred_finished(const course_cmd*) {
    if (info.flags & (INFO_FLAG_GOAL | INFO_FLAG_BONUS_CLEAR)) return true;
    if ((info.flags & INFO_FLAG_SPECIAL) || mode.game_kind == GAME_KIND_COMPETITION)
        return (info.flags & (INFO_FLAG_TIME_OVER | INFO_FLAG_FALL_OUT)) != 0;
    return false;
}

bool course_pred_timer(const course_cmd* c) {
    return info.timer >= c->value;
}

// The kind of the goal actually hit.
bool course_pred_goal_kind(const course_cmd* c) {
    return info.goal_kind == u8(c->value);
}

// Outside stage 334 the count written in the command is ignored and the goal hit decides: kind 1
// moves on two floors. The history's branches still come from the written counts, so keep the two
// in step.
void course_act_advance(const course_cmd* c) {
    if (mode.game_kind == GAME_KIND_COMPETITION || mode.game_kind == GAME_KIND_PRACTICE)
        course_advance = 1;
    else if (stage_id == 334)
        course_advance = c->value;
    else
        course_advance = info.goal_kind + 1;
}

void course_act_end(const course_cmd*) {
    info.next_stage_id = -1;
}

void course_init() {
    course_advance = -1;
    // The push reads the floor's rules at course_cur, so it comes before course_mark_floor_played,
    // which repositions the cursor through course_script_floor.
    course_history_push();
    if (mode.game_kind == GAME_KIND_CHALLENGE)
        course_mark_floor_played(mode.course, info.floor, mode.flag);
}

void course_main() {
    if (debug_flags & (DEBUG_FLAG_PAUSE | DEBUG_FLAG_HOLD)) return;
    if (!course_cur || course_cur->opcode == COURSE_END) return;
    bool holds = false;
    bool after_if = false;
    for (const course_cmd* c = course_cur; c->opcode != COURSE_END && !is_floor(c); ++c) {
        switch (c->opcode) {
        case COURSE_IF:
            // IFs in a row are joined by AND, and the first one after another command starts a new
            // group. On floor 332 with goal kind 1, FINISHED and KIND(0) fail together, then
            // FINISHED and KIND(1) hold and the player moves on two floors, to 334.
            if (!after_if)
                holds = run_pred(c);
            else if (holds)
                holds = run_pred(c);
            break;
        case COURSE_THEN:
            if (holds) run_act(c);
            break;
        default:
            break;
        }
        after_if = c->opcode == COURSE_IF;
        // The first advance ends the walk, since the remaining commands belong to the floor being
        // left. An end action leaves course_advance at -1, so the walk goes on after it.
        if (course_advance != -1) {
            apply_advance(c);
            return;
        }
    }
}

// The ten-floor and master flags win over the custom course, which wins over all-floors, which
// wins over extra. In an Ultimate run a known state decides instead of the arguments, and mode is
// changed to match.
s32 course_table_index(s32 difficulty, u32 flags) {
    if (flags & COURSE_FLAG_ULTIMATE) {
        auto set = [](s32 d, bool extra, s32 index) {
            mode.course = d;
            if (extra)
                mode.flag |= COURSE_FLAG_EXTRA;
            else
                mode.flag &= ~COURSE_FLAG_EXTRA;
            return index;
        };
        switch (ultimate_record.state) {
        case 64:
            mode.course = 2;
            mode.flag |= MODE_FLAG_COURSE_EXTRA_BITS;
            return 7;
        case 32:
            mode.course = 2;
            mode.flag |= MODE_FLAG_MASTER_BITS;
            return 6;
        case 16:
            return set(2, true, 5);
        case 8:
            return set(2, false, 2);
        case 4:
            return set(1, true, 4);
        case 2:
            return set(1, false, 1);
        case 1:
            return set(0, true, 3);
        case 0:
            return set(0, false, 0);
        default:
            // "Ultimate mode save data error!" goes to the silent report channel.
            return std::clamp(difficulty, 0, 2);
        }
    }
    if (flags & COURSE_FLAG_TEN) return 7;
    if (flags & COURSE_FLAG_MASTER) return 6;
    s32 base = (flags & COURSE_FLAG_EXTRA) ? 3 : 0;
    if (course_all_floors) base = 9;
    if (course_custom) base = COURSE_CUSTOM_INDEX;
    // Returned before the difficulty is added, because 13 + 2 would run past the 14 scripts.
    if (base == COURSE_CUSTOM_INDEX) return COURSE_CUSTOM_INDEX;
    return base + std::clamp(difficulty, 0, 2);
}

s32 course_start() {
    s32 index = course_table_index(mode.course, mode.flag);
    const course_cmd* s = course_scripts[index];
    info.next_stage_id = s16(s[0].value);
    course_cur = s[0].opcode == COURSE_END ? s : s + 1;
    course_history_clear();
    return index;
}

s32 course_script_floor(s32 difficulty, s32 floor, u32 flags) {
    const course_cmd* c = nth_floor(script_of(difficulty, flags), std::max(floor, 1));
    // Moves the cursor to this floor's rules as a side effect; course_script_floor_id does the
    // same lookup without that, and gives 0 past the end.
    course_cur = c->opcode == COURSE_END ? c : c + 1;
    s32 id = c->value;
    if (mode.game_kind == GAME_KIND_COMPETITION) {
        if (id == 926) id = 784;
        if (id == 927) id = 785;
    }
    return id;
}

s32 course_script_floor_id(s32 difficulty, s32 floor, u32 flags) {
    const course_cmd* c = nth_floor(script_of(difficulty, flags), std::max(floor, 1));
    if (c->opcode == COURSE_END) return 0;
    s32 id = c->value;
    if (mode.game_kind == GAME_KIND_COMPETITION) {
        if (id == 926) id = 784;
        if (id == 927) id = 785;
    }
    return id;
}

s32 course_floor_count(s32 difficulty, u32 flags) {
    s32 index = course_table_index(difficulty, flags);
    // The custom script holds five floor commands however many are in use, so counting them would
    // give the wrong length.
    if (index == COURSE_CUSTOM_INDEX) return course_custom_count;
    if (index >= 9 && index <= 11) return COURSE_ALL_FLOORS_COUNT;
    s32 n = 0;
    for (const course_cmd* c = course_scripts[index]; c->opcode != COURSE_END; ++c)
        if (is_floor(c)) ++n;
    return n;
}

bool course_is_last_floor(s32 difficulty, s32 floor, u32 flags) {
    return floor == course_floor_count(difficulty, flags);
}

namespace {

s32 time_after(const course_cmd* c) {
    // The time must come directly after the floor command. A floor without one, as in
    // course_script_7, or a null cursor gets the default.
    if (c && c->opcode == COURSE_DATA && c->sub == COURSE_DATA_TIME) return c->value;
    return INFO_DEFAULT_TIME;
}

} // namespace

s32 course_floor_time_limit() {
    if (!course_all_floors || mode.game_kind == GAME_KIND_COMPETITION)
        return time_after(course_cur);
    const course_custom_entry& e = course_custom_list[0];
    // Worked out here because course_table_index would answer 9 to 11 for an ordinary course while
    // course_all_floors is set.
    s32 index;
    if (e.flags & COURSE_FLAG_TEN)
        index = 7;
    else if (e.flags & COURSE_FLAG_MASTER)
        index = 6;
    else
        index = std::clamp<s32>(e.difficulty, 0, 2) + ((e.flags & COURSE_FLAG_EXTRA) ? 3 : 0);
    const course_cmd* c = nth_floor(course_scripts[index], std::max<s32>(e.floor, 1));
    if (c->opcode == COURSE_END) return INFO_DEFAULT_TIME;
    return time_after(c + 1);
}

void course_nop() {}
