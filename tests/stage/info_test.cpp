// The INFO event on small StageBuilder stages: floor time, goals (forward,
// backward, on a moving group, shared places in one tick), fall-out height
// and boxes, the timer's freeze and stop, practice without time over, bonus
// floors and the replay marks.
#include "ball/ape.h"
#include "core/debug/debug_mode.h"
#include "core/math/math_angle.h"
#include "core/math/math_mtx.h"
#include "core/memory/pool.h"
#include "core/mode/mode.h"
#include "core/os/frame_clock.h"
#include "core/pad/pad.h"
#include "stage/course.h"
#include "stage/info.h"
#include "stage/stage_event.h"
#include "stage/stage_fixture.h"
#include "stage/stage_load.h"
#include "game/hooks_ball.h"
#include "game/hooks_info.h"
#include "sound/sound_request.h"
#include "world/ape_calls.h"
#include "world/ball_record.h"

#include <memory>
#include <vector>

namespace {

struct marks {
    std::vector<s32> goal, fall_out, time_over, bonus_end, warps;
    s32 bgm = 0;
};
marks got;
u8 practice[2];

class InfoTest : public test_support::stage_heap_test {
  protected:
    void SetUp() override {
        stage_heap_test::SetUp();
        reset();
    }
    // Everything but the heap, for cases run one after another.
    void reset() {
        drop_stage();
        pool_init_all();
        tick_rate = 50;
        tick_rate_f = 50.0f;
        debug_flags = 0;
        dip_switch = 0;
        mode.game_kind = GAME_KIND_CHALLENGE;
        mode.flag = 0;
        mode.player_count = 1;
        mode.current_player = 0;
        sub_mode = 0;
        stage_id = 1;
        course_all_floors = course_custom = 0;
        info = {};
        info_reset();
        info_shared = {};
        for (ball& b : ball_pool)
            b = ball{};
        nowball = &ball_pool[0];
        got = {};
        practice[0] = practice[1] = 0;
        info_practice_options = practice;
        info_services = {};
        info_services.replay_mark_goal = [](s32 p) { got.goal.push_back(p); };
        info_services.replay_mark_fall_out = [](s32 p) { got.fall_out.push_back(p); };
        info_services.replay_mark_time_over = [](s32 p) { got.time_over.push_back(p); };
        info_services.replay_mark_bonus_end = [](s32 p) { got.bonus_end.push_back(p); };
        info_services.wormhole_warp_ball = [](s32 p, s32 w) { got.warps.push_back(p * 100 + w); };
        info_services.bgm_play_stage = [](s32 a, s32 b) { got.bgm = a * 10 + b; };
    }
    void TearDown() override {
        info_services = {};
        drop_stage();
        stage_heap_test::TearDown();
    }
    void load(const StageBuilder& b) { make_stage_current(b); }
    // A stage with goals of kinds 0 and 2 side by side (facing +z, x = 0 and
    // x = 10) and a fall-out box under the second.
    static StageBuilder goals_stage() {
        StageBuilder b;
        b.groups.resize(1);
        b.groups[0].goals.push_back({{0, 0, 0}, {0, 0, 0}, 0, 0});
        b.groups[0].goals.push_back({{10, 0, 0}, {0, 0, 0}, 2, 0});
        b.groups[0].fallout_boxes.push_back({{10, 1, -1.5f}, {4, 4, 2}, {0, 0, 0}, 0});
        return b;
    }
    static ball* put(s32 slot, vec3 from, vec3 to) {
        ball* b = &ball_pool[slot];
        b->status = BALL_ACTIVE;
        b->player = s8(slot);
        b->radius = 0.5f;
        b->lives = 3;
        b->previous_position = from;
        b->position = to;
        b->velocity = {to.x - from.x, to.y - from.y, to.z - from.z};
        pool_table[POOL_PLAYER].status[slot] = 2;
        return b;
    }
};

TEST_F(InfoTest, FloorTimeAndFloorFlags) {
    load(goals_stage());
    info_init();
    EXPECT_EQ(info.time_limit, 3000);
    EXPECT_EQ(info.timer, 3000);
    sub_mode = SMD_ADV_INFO_INIT;
    info_init();
    EXPECT_EQ(info.timer, 4500);
    sub_mode = 0;
    tick_rate = 60;
    info_services.module_time_limit = [] { return 1200; };
    mode.flag = 0x400000;
    info_init();
    EXPECT_EQ(info.timer, 1200);
    // A special stage counts; the last floor of the course is marked.
    mode.flag = 0x1 | COURSE_FLAG_TEN;
    course_start();
    course_script_floor(0, 10, COURSE_FLAG_TEN);
    stage_id = 205;
    info.floor = 10;
    info_init();
    EXPECT_EQ(info.timer, 3600);
    EXPECT_TRUE(info.flags & INFO_FLAG_SPECIAL);
    EXPECT_TRUE(info.flags & INFO_FLAG_FINAL_FLOOR);
    EXPECT_EQ(info.special_floors, 1);
}

TEST_F(InfoTest, GoalsForwardBackwardAndBeside) {
    load(goals_stage());
    struct {
        const char* name;
        vec3 from, to;
        bool hit;
        s32 index;
        u8 kind;
    } cases[] = {
        {"through the first", {0, 1.5f, 1}, {0, 1.5f, -1}, true, 0, 0},
        {"through the second", {10.5f, 2, 1}, {10.5f, 2, -1}, true, 1, 2},
        {"backwards", {0, 1.5f, -1}, {0, 1.5f, 1}, true, 0, 0},
        {"beside", {2, 1.5f, 1}, {2, 1.5f, -1}, false, 0, 0},
        {"above", {0, 3.1f, 1}, {0, 3.1f, -1}, false, 0, 0},
        {"short of it", {0, 1.5f, 2}, {0, 1.5f, 0.5f}, false, 0, 0},
    };
    for (auto& c : cases) {
        ball* b = put(0, c.from, c.to);
        s32 index = -1, group = -1;
        u8 kind = 9;
        EXPECT_EQ(info_goal_test(b, &index, &group, &kind), c.hit) << c.name;
        if (!c.hit) continue;
        EXPECT_EQ(index, c.index) << c.name;
        EXPECT_EQ(group, 0) << c.name;
        EXPECT_EQ(kind, c.kind) << c.name;
    }
}

// Goals are judged before fall-out, and the decided floor skips the
// fall-out test.
TEST_F(InfoTest, GoalAndFallOutInOneTickIsAGoal) {
    load(goals_stage());
    info_init();
    ball* b = put(0, {10, 2, 1}, {10, 2, -1.5f});
    ASSERT_TRUE(ball_fallout_test(b));
    info_main();
    EXPECT_TRUE(b->flags & BALL_FLAG_GOAL);
    EXPECT_FALSE(b->flags & BALL_FLAG_FALLEN_OUT);
    EXPECT_EQ(b->mode, 5);
    EXPECT_EQ(info.flags & 0x2F, INFO_FLAG_GOAL | INFO_FLAG_TIMER_STOP | INFO_FLAG_DECIDED);
    EXPECT_EQ(info.goal_index, 1);
    EXPECT_EQ(info.goal_kind, 2);
    EXPECT_EQ(info.time_at_goal, 3000);
    EXPECT_EQ(b->goal_time, 3000);
    EXPECT_EQ(got.goal, std::vector<s32>{0});
    EXPECT_TRUE(got.fall_out.empty());
    // The timer stopped with the goal.
    info_main();
    EXPECT_EQ(info.timer, 3000);
    // In the competition a finished ball can still fall out.
    reset();
    load(goals_stage());
    mode.game_kind = GAME_KIND_COMPETITION;
    mode.player_count = 4;
    info_init();
    b = put(0, {10, 2, 1}, {10, 2, -1.5f});
    put(1, {30, 0, 0}, {30, 0, 0});
    info_main();
    EXPECT_TRUE(b->flags & BALL_FLAG_GOAL);
    EXPECT_TRUE(b->flags & BALL_FLAG_FALLEN_OUT);
    EXPECT_EQ(b->mode, 19);
}

// The character in the ball cries out at the goal, as the game installs
// the voices: the goal voice of the time left, in the character's own
// variant, filed under the ball's player.
TEST_F(InfoTest, TheGoalVoiceCarriesTheCharactersKindAndPlayer) {
    struct goal_case {
        vec3 from, to;
        s32 timer;
        u32 label;
    };
    // An early goal on a floor that leads to the next (88), and a late one (27).
    const goal_case cases[] = {{{0, 2, 1}, {0, 2, -1.5f}, 3000, 88},
                               {{0, 2, 1}, {0, 2, -1.5f}, 1000, 27}};
    static s32 variant_heard;
    for (const goal_case& c : cases) {
        SCOPED_TRACE(c.label);
        reset();
        load(goals_stage());
        info_init();
        info.timer = s16(c.timer);
        auto rider = std::make_unique<ape>();
        rider->kind = 4;
        ball* b = put(2, c.from, c.to);
        b->ape_ptr = rider.get();
        auto* const kept_voice = ape_voice_hook;
        ape_voice_hook = hooks_ball_ape_voice;
        sound_req_log_clear();
        variant_heard = -2;
        sound_trace_request_hook = [](u32, s32 variant, s32) { variant_heard = variant; };
        info_main();
        ape_voice_hook = kept_voice;
        sound_trace_request_hook = nullptr;
        ASSERT_TRUE(b->flags & BALL_FLAG_GOAL);
        ASSERT_EQ(sound_req_log_count(SOUND_REQ_ID, c.label), 1);
        const sound_req_entry* e = sound_req_log_at(sound_req_record.count - 1);
        EXPECT_EQ(sound_req_label(e->word), c.label);
        EXPECT_EQ(e->player, 2);
        EXPECT_EQ(variant_heard, 4);
        b->ape_ptr = nullptr;
        sound_req_log_clear();
    }
}

TEST_F(InfoTest, CompetitionSharesPlacesWithinATick) {
    load(goals_stage());
    mode.game_kind = GAME_KIND_COMPETITION;
    mode.player_count = 4;
    info_shared.place_bonus[0] = 10;
    info_shared.place_bonus[1] = 5;
    info_shared.place_bonus[2] = 2;
    info_init();
    // Player 3 finished earlier.
    info.finishers = 1;
    put(3, {0, 20, 20}, {0, 20, 20})->flags = BALL_FLAG_GOAL;
    ball* a = put(0, {0, 1.5f, 1}, {0, 1.5f, -1});
    ball* b = put(1, {10, 2, 1}, {10, 2, -1});
    ball* c = put(2, {30, 1, 0}, {30, 1, 0});
    a->loss_streak = 2;
    info_main();
    EXPECT_EQ(a->finish_order, 2);
    EXPECT_EQ(b->finish_order, 2);
    EXPECT_EQ(a->finish_bonus, 5);
    EXPECT_EQ(a->loss_streak, 0);
    EXPECT_EQ(info.finishers, 3);
    // Three of four finished: the floor ends; the last ball is out.
    EXPECT_TRUE(info.flags & INFO_FLAG_DECIDED);
    EXPECT_EQ(c->flags & (0x500 | BALL_FLAG_TIME_OVER), 0x500 | BALL_FLAG_TIME_OVER);
    EXPECT_EQ(c->loss_streak, 1);
    EXPECT_EQ(got.goal, (std::vector<s32>{0, 1}));
}

TEST_F(InfoTest, TimerFreezeStopAndElapsed) {
    load(goals_stage());
    info_init();
    info.flags |= INFO_FLAG_FROZEN;
    info_main();
    EXPECT_EQ(info.timer, 3000);
    EXPECT_EQ(info.elapsed, 1u);
    info.flags = INFO_FLAG_TIMER_STOP;
    info_main();
    EXPECT_EQ(info.elapsed, 1u);
    info.flags = 0;
    dip_switch = DIP_TIME_STOP;
    info_main();
    EXPECT_EQ(info.timer, 3000);
    dip_switch = 0;
    info.elapsed = 0xFFFFFFFFu;
    info_main();
    EXPECT_EQ(info.elapsed, 0xFFFFFFFFu);
    EXPECT_EQ(info.timer, 2999);
    // A paused game judges nothing.
    debug_flags = DEBUG_FLAG_PAUSE;
    info_main();
    EXPECT_EQ(info.timer, 2999);
}

TEST_F(InfoTest, TimeOverByGameKind) {
    struct {
        s32 kind;
        u8 endless;
        u32 flags;
        bool ball_time_over;
        s32 bgm;
    } cases[] = {
        {GAME_KIND_CHALLENGE, 0, INFO_FLAG_TIME_OVER | INFO_FLAG_TIMER_STOP, true, 0},
        {GAME_KIND_PRACTICE, 0, INFO_FLAG_TIME_OVER | INFO_FLAG_TIMER_STOP, true, 0},
        {GAME_KIND_PRACTICE, 2, INFO_FLAG_TIMER_STOP, false, 1000},
        {GAME_KIND_FIGHT, 0, INFO_FLAG_TIME_OVER | INFO_FLAG_TIMER_STOP, false, 0},
        {GAME_KIND_COMPETITION, 0, INFO_FLAG_TIME_OVER | INFO_FLAG_TIMER_STOP, true, 0},
    };
    for (auto& c : cases) {
        reset();
        load(goals_stage());
        mode.game_kind = c.kind;
        mode.player_count = 2;
        mode.current_player = 1;
        practice[1] = c.endless;
        info_init();
        info.timer = 1;
        ball* b = put(1, {30, 0, 0}, {30, 0, 0});
        nowball = b;
        info_main();
        EXPECT_EQ(info.flags, c.flags) << c.kind;
        EXPECT_EQ((b->flags & BALL_FLAG_TIME_OVER) != 0, c.ball_time_over) << c.kind;
        EXPECT_EQ(got.bgm, c.bgm) << c.kind;
        // The mark goes with the current player.
        if (c.flags & INFO_FLAG_TIME_OVER && c.kind != GAME_KIND_FIGHT) {
            EXPECT_EQ(got.time_over, std::vector<s32>{1}) << c.kind;
        }
    }
    // Competition after a finish: everybody else is out, the floor finishes.
    reset();
    load(goals_stage());
    mode.game_kind = GAME_KIND_COMPETITION;
    mode.player_count = 2;
    info_init();
    info.timer = 1;
    info.finishers = 1;
    ball* b = put(1, {30, 0, 0}, {30, 0, 0});
    info_main();
    EXPECT_EQ(info.flags & (INFO_FLAG_LATE_FINISH | INFO_FLAG_GOAL | INFO_FLAG_TIME_OVER),
              INFO_FLAG_LATE_FINISH | INFO_FLAG_GOAL);
    EXPECT_TRUE(b->flags & 0x500);
}

TEST_F(InfoTest, FallOutHeightAndBoxEdges) {
    StageBuilder s;
    s.fallout_height = -10;
    s.groups.resize(2);
    // A box 4 x 2 x 6 turned a quarter about y: x half-size 3, z half-size 2.
    s.groups[0].fallout_boxes.push_back({{20, 0, 0}, {4, 2, 6}, {0, 0x4000, 0}, 0});
    // A box in group 1, which stands moved by 100 in x.
    s.groups[1].fallout_boxes.push_back({{0, 0, 0}, {2, 2, 2}, {0, 0, 0}, 0});
    load(s);
    mtx_a_from_translate(100, 0, 0);
    mtx_a_to_mtx(&coli_group_states[1].current);
    struct {
        vec3 at;
        bool out;
    } cases[] = {
        {{0, -10.01f, 0}, true}, {{0, -10, 0}, false},     {{22.99f, 0, 0}, true},
        {{23.01f, 0, 0}, false}, {{20, 0, 1.99f}, true},   {{20, 0, 2.01f}, false},
        {{20, 1, 0}, true},      {{20, 1.01f, 0}, false},  {{101, 1, -1}, true},
        {{1, 1, -1}, false},     {{101.01f, 0, 0}, false},
    };
    for (auto& c : cases) {
        ball* b = put(0, c.at, c.at);
        EXPECT_EQ(ball_fallout_test(b), c.out) << c.at.x << " " << c.at.y << " " << c.at.z;
    }
    // A fall-out outside the competition ends the attempt.
    info_init();
    put(0, {0, -11, 0}, {0, -11, 0});
    info_main();
    EXPECT_EQ(info.flags & (INFO_FLAG_FALL_OUT | INFO_FLAG_TIMER_STOP),
              INFO_FLAG_FALL_OUT | INFO_FLAG_TIMER_STOP);
    EXPECT_TRUE(ball_pool[0].flags & BALL_FLAG_FALLEN_OUT);
    EXPECT_EQ(got.fall_out, std::vector<s32>{0});
}

TEST_F(InfoTest, GoalOnAMovingGroupKeepsTheRelativeVelocity) {
    StageBuilder s;
    s.groups.resize(2);
    s.groups[1].goals.push_back({{0, 0, 0}, {0, 0, 0}, 1, 0});
    load(s);
    // The group moved from x = 4 to x = 5 this tick.
    mtx_a_from_translate(4, 0, 0);
    mtx_a_to_mtx(&coli_group_states[1].previous);
    mtx_a_from_translate(5, 0, 0);
    mtx_a_to_mtx(&coli_group_states[1].current);
    info_init();
    ball* b = put(0, {4, 1.5f, 1}, {5, 1.5f, -1});
    info_main();
    ASSERT_TRUE(b->flags & BALL_FLAG_GOAL);
    EXPECT_EQ(info.goal_group, 1);
    EXPECT_EQ(info.goal_kind, 1);
    EXPECT_FLOAT_EQ(info.goal_velocity[0], 0.0f);
    EXPECT_FLOAT_EQ(info.goal_velocity[2], -2.0f);
}

TEST_F(InfoTest, BonusFloorAndWormholes) {
    StageBuilder s = goals_stage();
    s.groups[0].wormholes.push_back({1, {0, 0, 20}, {0, 0, 0}, 0});
    load(s);
    stage_id = 205;
    mode.current_player = 2;
    info_init();
    put(0, {0, 2, 21}, {0, 2, 19});
    info_main();
    EXPECT_EQ(got.warps, std::vector<s32>{0});
    EXPECT_EQ(info.flags & 0x228u, 0x228u);
    EXPECT_TRUE(ball_pool[0].flags & BALL_FLAG_BONUS_CLEAR);
    EXPECT_EQ(got.bonus_end, std::vector<s32>{2});
    // Bonus cleared counts as finished for the course.
    EXPECT_TRUE(course_pred_finished(nullptr));
}

TEST_F(InfoTest, DebugGoal) {
    load(goals_stage());
    info_init();
    put(0, {30, 0, 0}, {30, 0, 0});
    dip_switch = DIP_DEBUG;
    pad_merged.current = 0xC00 | 0x8 | 0x1;
    info_main();
    pad_merged.current = 0;
    EXPECT_TRUE(info.flags & INFO_FLAG_DECIDED);
    EXPECT_EQ(info.goal_index, 1);
    EXPECT_EQ(info.goal_kind, 2);
    EXPECT_EQ(info.floors_advanced, 10);
    EXPECT_TRUE(ball_pool[0].flags & BALL_FLAG_GOAL);
}

// As the game wires it, the INFO pass turns each active ball's heading: to
// its motion when it rolls fast, to its ape's facing when it barely moves.
TEST_F(InfoTest, TheGamesHooksTurnEachActiveBallsHeadingToItsMotion) {
    load(goals_stage());
    info_init();
    hooks_info_install();
    ASSERT_NE(info_services.ball_update_heading, nullptr);
    const struct {
        vec3 velocity;
        s32 heading;
    } cases[] = {
        {{0.5f, 0.0f, 0.0f}, -16384}, // rolling along +x
        {{0.3f, 0.0f, 0.3f}, -24576}, // rolling between +x and +z
        {{-0.4f, 0.0f, 0.0f}, 16384}, // rolling along -x
        {{0.05f, 0.0f, 0.0f}, 0},     // barely moving: the ape's facing (-z)
    };
    auto a = std::make_unique<ape>();
    a->facing = {0.0f, 0.0f, 0.0f, 1.0f};
    for (const auto& c : cases) {
        ball* b = put(0, {30, 5, 30}, {30 + c.velocity.x, 5, 30 + c.velocity.z});
        b->ape_ptr = a.get();
        b->heading = 1234;
        // A ball that is not in play keeps its heading.
        ball* idle = &ball_pool[1];
        idle->heading = 1234;
        info_main();
        EXPECT_NEAR(s32(b->heading), c.heading, 4) << c.velocity.x << " " << c.velocity.z;
        EXPECT_EQ(idle->heading, 1234);
    }
}

} // namespace
