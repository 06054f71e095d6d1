/*
 * Turns the stage's clock, goal kind and floor count into points and credits them to the ball or
 * balls that the game kind calls for. goal_score_add is the way in: one kind only reports the
 * breakdown to the hook, another credits the goal, and the rest add the given value to nowball.
 * The ball_counter functions are a separate countdown.
 */
#include "stage/goal_score.h"

#include "core/memory/pool.h"
#include "core/mode/mode.h"
#include "core/os/frame_clock.h"
#include "stage/info.h"
#include "world/ball_record.h"
#include "world/ball_services.h"

#include <algorithm>
#include <cstdint>

void (*screen_bonus_counter_hook)(s32 base, s32 score, s32 flags);

s32 score_saturating_add(s32 a, s32 b) {
    s64 sum = s64(a) + s64(b);
    return s32(std::clamp<s64>(sum, INT32_MIN, SCORE_MAX));
}

// Either pointer may be null. For example, 1800 ticks at rate 60 make 3000, kind 1 raises that to
// 13000, and one floor with over half the time left gives 26000.
s32 goal_score_calc(s32* flags_out, s32* base_out) {
    s32 rate = tick_rate > 0 ? tick_rate : 60;
    s32 base = s32(info.time_at_goal) * 100 / rate;
    s32 flags = 0;
    // The kind of the goal actually hit.
    switch (info.goal_kind) {
    case 1:
        base += 10000;
        flags = GOAL_SCORE_GREEN;
        break;
    case 2:
        base += 20000;
        flags = GOAL_SCORE_RED;
        break;
    default:
        break;
    }
    s32 n = info.floors_advanced;
    // Tested before the doubling below, so a time bonus alone does not set it.
    if (n != 1) flags |= GOAL_SCORE_JUMP;
    if (info.timer > (info.time_limit >> 1)) {
        flags |= GOAL_SCORE_TIME_BONUS;
        n *= 2;
    }
    if (flags_out) *flags_out = flags;
    if (base_out) *base_out = base;
    s64 score = s64(n) * s64(base);
    return s32(std::clamp<s64>(score, -SCORE_MAX, SCORE_MAX));
}

namespace {

void add_to(ball* b, s32 value) {
    if (b) b->score = score_saturating_add(b->score, value);
}

ball* player_ball() {
    return &ball_pool[std::clamp(mode.current_player, 0, BALL_SLOTS - 1)];
}

void add_goal_score() {
    s32 score = goal_score_calc(nullptr, nullptr);
    switch (mode.game_kind) {
    case GAME_KIND_PRACTICE: {
        ball* b = nowball;
        if (!b) return;
        add_to(b, score);
        s32 old = info_shared.practice_high_score;
        if (b->score > old) {
            info_shared.practice_high_score = b->score;
            // Beating an empty record stores the score without flagging a new record.
            if (old >= 1) info_shared.practice_new_record = 1;
        }
        break;
    }
    case GAME_KIND_CHALLENGE:
        add_to(player_ball(), score);
        break;
    case GAME_KIND_COMPETITION: {
        const pool_info& pool = pool_table[POOL_PLAYER];
        for (s32 i = 0; i < pool.count && i < BALL_SLOTS; ++i) {
            ball* b = &ball_pool[i];
            // Places come from finish_order, not the slot. Integer division drops the remainder:
            // 26000 gives 13000 and 8666.
            switch (b->finish_order) {
            case 1:
                add_to(b, score);
                break;
            case 2:
                add_to(b, score / 2);
                break;
            case 3:
                add_to(b, score / 3);
                break;
            default:
                break;
            }
        }
        break;
    }
    default:
        add_to(nowball, score);
        break;
    }
}

} // namespace

void goal_score_add(s32 kind, s32 value) {
    if (kind == SCORE_KIND_GOAL_SHOW) {
        s32 flags, base;
        s32 score = goal_score_calc(&flags, &base);
        if (screen_bonus_counter_hook) screen_bonus_counter_hook(base, score, flags);
        return;
    }
    if (kind == SCORE_KIND_GOAL) {
        add_goal_score();
        return;
    }
    add_to(nowball, value);
}

void ball_counter_clear() {
    ball_counter[0] = ball_counter[1] = 0;
}

void ball_counter_clear2() {
    ball_counter[0] = ball_counter[1] = 0;
}

void ball_counter_tick() {
    // Stopping at INT32_MIN avoids overflow, as the count keeps falling below zero. The flag is
    // cleared on the same tick that takes the countdown from 1 to 0.
    if (ball_counter[0] > INT32_MIN) --ball_counter[0];
    if (ball_counter[0] <= 0) ball_counter[1] = 0;
}
