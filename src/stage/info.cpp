// The INFO event: once per tick, after the balls have moved and touched the
// stage objects, decide what happened to each ball on the floor (wormhole,
// goal, fall-out, time over) and keep the result in `info`.
#include "stage/info.h"

#include "core/debug/debug_mode.h"
#include "core/memory/pool.h"
#include "core/mode/mode.h"
#include "core/os/frame_clock.h"
#include "core/pad/pad.h"
#include "stage/course.h"
#include "stage/goal_tape.h"
#include "stage/info_internal.h"
#include "stage/item.h"
#include "stage/stage_coli.h"
#include "stage/stage_load.h"
#include "world/ape_calls.h"
#include "world/ball_record.h"
#include "world/camera_record.h"

// Judges the floor in a chain of passes that pass results on through info.flags: earlier passes
// set bits, later ones read them and stand aside. info_init wipes the floor part of the record and
// sets the time limit, and info_main then runs the passes each tick in a fixed order. Goals come
// before fall-outs and the clock, so a floor decided by a goal can't also be lost in that tick.
// The ball's own flags keep what happened to each ball, while the service hooks carry the news to
// the replays and other systems.
info_record info;
info_shared_record info_shared;
info_service_hooks info_services;

namespace {

// Target of info_practice_options until other bytes are installed, so the timer and the time limit
// can index the pointer without a null test.
const u8 no_practice_options[2] = {0, 0};

constexpr u32 MODE_FLAG_COURSE = 0x1;
constexpr u32 MODE_FLAG_STREAK_BONUS = 0x800;

// Goal voices by the time left.
constexpr u32 VOICE_GOAL_EARLY = 10328;
constexpr u32 VOICE_GOAL_EARLY_JUMP = 10329;
constexpr u32 VOICE_GOAL_LATE = 10267;

constexpr s32 CAMERA_MODE_FINISHER = 14;
constexpr u8 BALL_MODE_GOAL = 5;
constexpr u8 BALL_MODE_FALL_OUT = 19;

constexpr u64 BALL_FLAG_OUT_OF_PLAY = 0x400 | 0x100; // with time over, for non-finishers

// The closing 0 ends the walk in in_list, so it must stay last, and stage 0 can never match.
const s16 special_list[] = {205, 225, 230, 240, 265, 270, 280, 290, 300, 942,
                            943, 960, 969, 891, 892, 893, 894, 895, 0};

bool in_list(s32 stage) {
    for (const s16* p = special_list; *p; ++p)
        if (*p == stage) return true;
    return false;
}

bool is_active(const ball& b) {
    return b.status == BALL_ACTIVE;
}

s32 player_of(const ball* b) {
    return b->player;
}

void goal_voice(ball* b) {
    if (!b->ape_ptr || !ape_voice_hook) return;
    u32 label;
    // Early means strictly more than half the limit is left: with a limit of 3600, a timer of 1801
    // is early and 1800 is late.
    if (info.timer > (info.time_limit >> 1))
        label = info.floors_advanced == 1 ? VOICE_GOAL_EARLY : VOICE_GOAL_EARLY_JUMP;
    else
        label = VOICE_GOAL_LATE;
    ape_voice_hook(label, ape_kind_of(b->ape_ptr), b->player);
}

// The tape of the goal the ball went through, and its time and voice.
void break_tape(ball* b, s32 goal_index, s32 group) {
    ball_contact rec;
    info_contact_of(b, &rec);
    // The record starts in the stage frame but goal_tape_break takes it in the frame of the goal's
    // group, so the conversion must come between the two calls.
    stage_coli_change_frame(&rec, group);
    goal_tape_break(goal_index, &rec);
    b->goal_time = info.timer;
    goal_voice(b);
}

void mark_at_goal(ball* b) {
    b->flags |= BALL_FLAG_GOAL;
    b->mode = BALL_MODE_GOAL;
}

// A live ball counts at once. A replay-driven one counts only if the hook reports that its replay
// ended in a goal; without a hook its crossings are dropped.
bool replay_counts(ball* b) {
    if (!(b->flags & BALL_FLAG_REPLAY_DRIVEN)) return true;
    return info_services.replay_ended_in_goal && info_services.replay_ended_in_goal(player_of(b));
}

void mark_replay(void (*fn)(s32), s32 player) {
    if (fn) fn(player);
}

// The places of a competition finisher and its streaks.
void give_place(ball* b) {
    // competition_goal has already raised finishers for this tick, so the count is the place
    // itself. Balls crossing in the same tick read the same number and share the place.
    b->finish_order = s8(info.finishers);
    s32 place = b->finish_order;
    if (place == 1) {
        ++b->win_streak;
        b->loss_streak = 0;
    } else if (place == mode.player_count) {
        b->win_streak = 0;
        ++b->loss_streak;
    } else {
        b->win_streak = 0;
        b->loss_streak = 0;
    }
    if (place >= 1 && place <= 3) {
        s32 bonus = info_shared.place_bonus[place - 1];
        // Only a winner still has a win streak here, because the other branches zero it, and this
        // win is already counted: a place bonus of 5 on the third win in a row becomes 15.
        if ((mode.flag & MODE_FLAG_STREAK_BONUS) && b->win_streak > 0) bonus *= b->win_streak;
        b->finish_bonus = bonus;
    }
    info_rank_popup(b);
}

// One goal crossing in the competition game; true when it counts among this
// tick's finishers.
bool competition_goal(ball* b, s32 goal_index, s32 group, u8 kind, s32* goals_this_tick) {
    // A replay-driven ball is put at the goal and breaks the tape, but leaves finishers, places
    // and the recorded goal hit untouched.
    if (b->flags & BALL_FLAG_REPLAY_DRIVEN) {
        if (!replay_counts(b)) return false;
        b->flags |= BALL_FLAG_GOAL;
        b->mode = BALL_MODE_GOAL;
        b->finish_position = b->position;
        info.flags &= ~(INFO_FLAG_REPLAY_CLOCK | INFO_FLAG_FROZEN);
        break_tape(b, goal_index, group);
        return false;
    }
    bool counted = false;
    // Guards the ranking only. The replay mark and the tape below still run for a ball already at
    // the goal or a floor already decided.
    if (!(b->flags & BALL_FLAG_GOAL) && !(info.flags & INFO_FLAG_DECIDED)) {
        // Keeps the recordings and stops them after 90 ticks, which is 1.5 seconds at 60 ticks a
        // second.
        if (info_services.replay_stop_all) info_services.replay_stop_all(1, 90);
        s32 p = player_of(b);
        if (p >= 0 && p < CAMERA_COUNT) {
            camera_pool[p].mode = CAMERA_MODE_FINISHER;
            camera_pool[p].sub_state = 0;
        }
        info.flags &= ~(INFO_FLAG_REPLAY_CLOCK | INFO_FLAG_FROZEN);
        mark_at_goal(b);
        b->finish_position = b->position;
        // Only the tick's first finisher raises the count here, so ties get equal places; goals()
        // adds the rest once every ball has been examined.
        if (*goals_this_tick == 0) ++info.finishers;
        ++*goals_this_tick;
        counted = true;
        // A special floor ranks nobody: finishers still rises, but order, streaks and bonus stay
        // as they were.
        if (!(info.flags & (INFO_FLAG_REPLAY_CLOCK | INFO_FLAG_SPECIAL))) give_place(b);
        // The record describes the winning goal. finishers stays 1 for the whole tick of a tie for
        // first, so the last of the tied balls examined is the one kept.
        if (info.finishers == 1) info_set_goal_hit(b, goal_index, group, kind);
    }
    mark_replay(info_services.replay_mark_goal, player_of(b));
    break_tape(b, goal_index, group);
    return counted;
}

void other_goal(ball* b, s32 goal_index, s32 group, u8 kind) {
    if (b->flags & BALL_FLAG_FALLEN_OUT) return;
    // A ball crosses once, unless the replay clock bit is set. That bit is cleared below, so it
    // lets through a single repeat.
    if ((b->flags & BALL_FLAG_GOAL) && !(info.flags & INFO_FLAG_REPLAY_CLOCK)) return;
    if (!replay_counts(b)) return;
    // The recordings go on a little past the goal, then are kept.
    if (!(b->flags & BALL_FLAG_GOAL) && !(info.flags & INFO_FLAG_DECIDED) &&
        info_services.replay_stop_all)
        info_services.replay_stop_all(1, 90);
    info.flags &= ~(INFO_FLAG_REPLAY_CLOCK | INFO_FLAG_FROZEN);
    mark_at_goal(b);
    // The first crossing decides the floor and fills the goal record. Later balls are still marked
    // and break their tape, but don't overwrite it.
    if (!(info.flags & INFO_FLAG_DECIDED)) {
        info_set_all_time_over();
        info_set_goal_hit(b, goal_index, group, kind);
    }
    mark_replay(info_services.replay_mark_goal, player_of(b));
    if (sub_mode == SMD_ADV_GAME_PLAY_MAIN) info.flags |= INFO_FLAG_GOAL;
    break_tape(b, goal_index, group);
}

// Runs fn on every examined ball as the current ball.
template <class F> void each_examined(F fn) {
    const pool_info& pool = pool_table[POOL_PLAYER];
    if (!pool.status) return;
    // nowball is global and time_over_other reads it after these walks, so the caller's value is
    // put back at the end.
    ball* saved = nowball;
    for (s32 i = 0; i < pool.count && i < BALL_SLOTS; ++i) {
        u8 st = pool.status[i];
        if (st == 0 || st == 4) continue;
        nowball = &ball_pool[i];
        fn(&ball_pool[i]);
    }
    nowball = saved;
}

void wormholes() {
    each_examined([](ball* b) {
        s32 index;
        if (info_wormhole_test(b, &index) && info_services.wormhole_warp_ball)
            info_services.wormhole_warp_ball(b->player, index);
    });
}

void goals() {
    s32 goals_this_tick = 0;
    each_examined([&](ball* b) {
        s32 index, group;
        u8 kind;
        if (!info_goal_test(b, &index, &group, &kind)) return;
        // Set for any crossing the test reports, before the mode decides whether it counts. In a
        // fight this is all that is recorded.
        info.goal_player = s16(b->player);
        switch (mode.game_kind) {
        case GAME_KIND_FIGHT:
            break;
        case GAME_KIND_COMPETITION:
            competition_goal(b, index, group, kind, &goals_this_tick);
            break;
        default:
            other_goal(b, index, group, kind);
            break;
        }
    });
    // Adds the tied finishers left out during the walk. With none home and two balls crossing
    // together, both take place 1 and finishers goes 1 + 2 - 1 = 2, so the next ball gets place 3.
    if (goals_this_tick >= 2) info.finishers = s16(info.finishers + goals_this_tick - 1);
    // With one ball left there is nothing more to rank: of four players, the third finisher ends
    // the floor. This waits until the walk is over because it sets the decided bit, which would
    // shut out other balls crossing in the same tick.
    if (goals_this_tick > 0 && info.finishers >= mode.player_count - 1) info_set_all_time_over();
}

void bonus_floor() {
    info.bananas_left = item_bananas_left();
    if (!(info.flags & INFO_FLAG_SPECIAL) || (info.flags & INFO_FLAG_DECIDED)) return;
    if (!stage_in_special_list_b(stage_id) || info.bananas_left != 0) return;
    // The decided bit keeps fall_outs from judging the floor later in this tick, and the stop bit
    // keeps the clock from running out on it.
    info.flags |= INFO_FLAG_BONUS_CLEAR | INFO_FLAG_DECIDED | INFO_FLAG_TIMER_STOP;
    // The mark goes with the player whose floor this is.
    mark_replay(info_services.replay_mark_bonus_end, mode.current_player);
    for (ball& b : ball_pool)
        if (is_active(b)) b.flags |= BALL_FLAG_BONUS_CLEAR;
}

void debug_goal() {
    if (info.flags & (INFO_FLAG_DECIDED | INFO_FLAG_TIMER_STOP)) return;
    if (!(dip_switch & (DIP_DEBUG | DIP_TEST_TEAM))) return;
    if (info_goal_total() == 0) return;
    // Both pad bits must be held together; either one alone does nothing.
    if ((pad_merged.current & 0xC00) != 0xC00) return;
    s32 player = mode.game_kind == GAME_KIND_CHALLENGE ? mode.current_player : 0;
    if (player < 0 || player >= BALL_SLOTS) return;
    ball* cur = &ball_pool[player];
    info.goal_player = s16(player);
    u8 kind = 0;
    info.goal_index = s16(info_goal_count_kind(cur, &kind));
    info.goal_kind = kind;
    info.goal_group = 0;
    info.time_at_goal = info.timer;
    info.goal_velocity[0] = cur->velocity.x;
    info.goal_velocity[1] = cur->velocity.y;
    info.goal_velocity[2] = cur->velocity.z;
    if (pad_merged.current & 0x1) info.floors_advanced = 10;
    for (ball& b : ball_pool) {
        if (!is_active(b) || (b.flags & BALL_FLAG_GOAL)) continue;
        mark_at_goal(&b);
        b.finish_position = b.position;
    }
    // Must follow the loop above: in a competition it counts a loss for each active ball without
    // the goal flag.
    info_set_all_time_over();
    ball_contact rec;
    info_contact_of(cur, &rec);
    goal_tape_break(info.goal_index, &rec);
    cur->goal_time = info.timer;
}

void fall_outs() {
    if (info.flags & INFO_FLAG_DECIDED) return;
    each_examined([](ball* b) {
        if (b->flags & BALL_FLAG_FALLEN_OUT) return;
        if (!ball_fallout_test(b)) return;
        switch (mode.game_kind) {
        case GAME_KIND_FIGHT:
            b->flags |= BALL_FLAG_FALLEN_OUT;
            break;
        case GAME_KIND_COMPETITION:
            // One ball falling leaves the floor running for the others, so no bit of info.flags is
            // touched.
            b->mode = BALL_MODE_FALL_OUT;
            b->flags |= BALL_FLAG_FALLEN_OUT;
            b->finish_position = b->position;
            break;
        default:
            // The clock stops but the decided bit stays clear. The ball's own flag is what keeps
            // other_goal from accepting a later crossing and this pass from marking it twice.
            info.flags |= INFO_FLAG_FALL_OUT | INFO_FLAG_TIMER_STOP;
            b->flags |= BALL_FLAG_FALLEN_OUT;
            mark_replay(info_services.replay_mark_fall_out, b->player);
            break;
        }
    });
}

void time_over_competition() {
    // If somebody is home, the floor ends as a goal and the stragglers take the loss; only a floor
    // without finishers is a time over.
    if (info.finishers > 0) {
        info_set_all_time_over();
        info.flags |= INFO_FLAG_LATE_FINISH;
        return;
    }
    info.flags |= INFO_FLAG_TIME_OVER | INFO_FLAG_TIMER_STOP;
    // The mark goes with the player whose floor this is.
    mark_replay(info_services.replay_mark_time_over, mode.current_player);
    for (ball& b : ball_pool) {
        if (!is_active(b)) continue;
        if (!(info.flags & INFO_FLAG_SPECIAL)) {
            b.win_streak = 0;
            ++b.loss_streak;
        }
        b.flags |= BALL_FLAG_TIME_OVER;
    }
}

void time_over_other() {
    info.flags |= INFO_FLAG_TIME_OVER | INFO_FLAG_TIMER_STOP;
    mark_replay(info_services.replay_mark_time_over, mode.current_player);
    // The current ball as it stands outside each_examined, which may be null.
    ball* b = nowball;
    if (!b) return;
    b->flags |= BALL_FLAG_TIME_OVER;
    if (b->ape_ptr) {
        // Outside special floors the parameter is the parity of the lives: 3 lives give 1, 2 give
        // 0.
        s32 param = (info.flags & INFO_FLAG_SPECIAL) ? 4 : (b->lives & 1);
        if (ape_calls.lose) ape_calls.lose(b->ape_ptr, param);
    }
}

void timer() {
    if ((info.flags & INFO_FLAG_TIMER_STOP) || (dip_switch & DIP_TIME_STOP)) return;
    // Stops at the largest value instead of wrapping to zero.
    if (info.elapsed != 0xFFFFFFFFu) ++info.elapsed;
    if (!(info.flags & INFO_FLAG_FROZEN)) --info.timer;
    // The tick that takes the timer from 1 to 0 is the one that ends the floor. The stop bit set
    // in the cases below keeps this from running again.
    if (info.timer >= 1) return;
    switch (mode.game_kind) {
    case GAME_KIND_FIGHT:
        info.flags |= INFO_FLAG_TIME_OVER | INFO_FLAG_TIMER_STOP;
        break;
    case GAME_KIND_COMPETITION:
        time_over_competition();
        break;
    case GAME_KIND_PRACTICE:
        if (info_practice_options[1] & 0x2) {
            // Only the clock ends here: with neither the time over nor the decided bit set, goals
            // and fall-outs are still judged.
            info.flags |= INFO_FLAG_TIMER_STOP;
            if (info_services.bgm_play_stage) info_services.bgm_play_stage(100, 0);
            break;
        }
        time_over_other();
        break;
    default:
        time_over_other();
        break;
    }
}

// Later rules override earlier ones, so the two sub modes at the end win over course, module and
// practice. The limit is in ticks at 60 a second until the last step, where a rate of 50 turns
// 3600 into 3000.
s32 floor_time_limit() {
    s32 limit = INFO_DEFAULT_TIME;
    if (mode.flag & MODE_FLAG_COURSE) limit = course_floor_time_limit();
    if ((mode.flag & M_MODE_MODULE_TIME) && info_services.module_time_limit)
        limit = info_services.module_time_limit();
    if (mode.game_kind == GAME_KIND_PRACTICE && info_practice_options[0] == 1 &&
        info_services.practice_time_limit)
        limit = info_services.practice_time_limit(info.world_no, info.world_arg);
    if (sub_mode == SMD_ADV_INFO_INIT) limit = 5400;
    if (sub_mode == SMD_GAME_NAMEENTRY_READY_INIT) limit = 3600;
    if (tick_rate == 50) limit = s32(f32(limit) * f32(tick_rate) / 60.0f);
    return limit;
}

} // namespace

const u8* info_practice_options = no_practice_options;

bool stage_in_special_list(s32 stage) {
    return in_list(stage);
}

bool stage_in_special_list_b(s32 stage) {
    return in_list(stage);
}

void info_reset_keep() {
    // The whole record is zeroed and the game-long fields are copied back, so a new field is lost
    // between floors unless it is added here.
    info_record keep = info;
    info = {};
    info.elapsed = keep.elapsed;
    info.attempt = keep.attempt;
    info.floor = keep.floor;
    info.carried = keep.carried;
    info.continues = keep.continues;
    info.special_floors = keep.special_floors;
    info.next_stage_id = keep.next_stage_id;
    info.world_no = keep.world_no;
    info.world_arg = keep.world_arg;
    info.floors_advanced = 1;
    if (mode.game_kind == GAME_KIND_PRACTICE) info_shared.practice_new_record = 0;
}

// Resets counters that info_reset_keep carries over. Flags and timer are left for info_init.
void info_reset() {
    info.elapsed = 0;
    info.attempt = 1;
    info.floor = 1;
    info.carried = 0;
    info.continues = 0;
    info.special_floors = 0;
    if (mode.game_kind == GAME_KIND_PRACTICE) {
        info_shared.practice_high_score = 0;
        info_shared.practice_new_record = 0;
    }
}

void info_init() {
    // Has to come first, since it clears the flags and the bits below are added to them.
    info_reset_keep();
    s32 limit = floor_time_limit();
    info.time_limit = s16(limit);
    info.timer = s16(limit);
    if (stage_in_special_list(stage_id)) {
        ++info.special_floors;
        info.flags |= INFO_FLAG_SPECIAL;
    }
    if (info.floor == course_floor_count(mode.course, mode.flag))
        info.flags |= INFO_FLAG_FINAL_FLOOR;
}

void info_main() {
    // While paused or held nothing is judged and neither clock moves.
    if (debug_flags & (DEBUG_FLAG_PAUSE | DEBUG_FLAG_HOLD)) return;
    wormholes();
    goals();
    bonus_floor();
    debug_goal();
    fall_outs();
    timer();
    if (info_services.ball_update_heading) {
        for (ball& b : ball_pool)
            if (is_active(b)) info_services.ball_update_heading(&b);
    }
}

void info_dest(s32) {
    info_reset_keep();
}

void info_set_all_time_over() {
    info.flags |= INFO_FLAG_GOAL | INFO_FLAG_TIMER_STOP | INFO_FLAG_DECIDED;
    if (mode.game_kind != GAME_KIND_COMPETITION) return;
    for (ball& b : ball_pool) {
        // Balls at the goal are passed over, so finishers must be marked before this is called.
        if (!is_active(b) || (b.flags & BALL_FLAG_GOAL)) continue;
        b.flags |= BALL_FLAG_OUT_OF_PLAY | BALL_FLAG_TIME_OVER;
        b.win_streak = 0;
        ++b.loss_streak;
    }
}
