// Goal tapes and bags: the table of 16 and the 17th goal, the cut and the
// re-forming tape, the clock digits, the bag's opening times, its swing
// under the top bar and its bounce.
#include "effect/effect.h"
#include "core/mode/mode.h"
#include "stage/goal_tape.h"
#include "stage/stage_coli.h"
#include "stage/stobj_stage_fixture.h"

#include <gtest/gtest.h>
#include <cmath>
#include <map>

namespace {

class goal_tape_test : public test_support::stobj_stage_test {
  protected:
    void SetUp() override {
        stobj_stage_test::SetUp();
        mode.game_kind = GAME_KIND_CHALLENGE;
        mode.flag = 0;
        main_mode = MD_GAME;
        effects().clear();
        goal_bag_effect_hook = [](const effect_entry* e) {
            effects()[e->kind]++;
            if (e->view_mask) effects()[-1 - e->player]++; // marked for one player's view
            return 0;
        };
    }
    void TearDown() override {
        goal_bag_effect_hook = nullptr;
        mode.game_kind = GAME_KIND_CHALLENGE;
        stobj_stage_test::TearDown();
    }
    static std::map<s32, s32>& effects() {
        static std::map<s32, s32> m;
        return m;
    }
    // One goal at the origin of the static world.
    void one_goal() {
        StageBuilder b;
        b.groups.resize(1);
        b.groups[0].goals.push_back({{0, 0, 0}, {0, 0, 0}, 0, 0});
        load(b);
        stobj_init();
    }
    // A ball crossing the goal plane at x.
    static ball_contact crossing(f32 x) {
        ball_contact rec{};
        rec.prev_pos = {x, 0.5f, 0.3f};
        rec.pos = {x, 0.5f, -0.3f};
        rec.vel = {0, 0, -0.6f};
        rec.radius = 0.5f;
        return rec;
    }
    static s32 links(const goal_tape& t) {
        s32 n = 0;
        for (s32 i = 0; i + 1 < GOAL_TAPE_POINTS; i++)
            n += (t.points[i].flags & ROPE_LINK_NEXT) != 0;
        return n;
    }
};

TEST_F(goal_tape_test, seventeen_goals_get_sixteen_tapes_and_bags) {
    StageBuilder b;
    b.groups.resize(2);
    for (s32 i = 0; i < 17; i++)
        b.groups[0].goals.push_back({{f32(i) * 4, 0, 0}, {0, 0, 0}, 0, 0});
    b.groups[1].goals.push_back({{0, 0, 9}, {0, 0, 0}, 0, 0});
    load(b);
    stobj_init();
    EXPECT_EQ(count_type(STOBJ_GOAL_TAPE), 16);
    EXPECT_EQ(count_type(STOBJ_GOAL_BAG), 16);
    for (s32 k = 0; k < GOAL_TAPE_MAX; k++) {
        ASSERT_NE(goal_tapes[k].object, nullptr);
        ASSERT_NE(goal_bags[k].object, nullptr);
        EXPECT_FLOAT_EQ(goal_tapes[k].object->position.x, f32(k) * 4);
        EXPECT_NEAR(goal_bags[k].object->home.y, 2.8f, 1e-6f);
    }
    // Indexes beyond the table are ignored.
    ball_contact rec = crossing(0);
    goal_tape_break(16, &rec);
    goal_tape_break(-1, &rec);
    EXPECT_TRUE(sounds().empty());

    mode.flag = 0x10; // the other bag type
    stobj_dest(0);
    stobj_init();
    EXPECT_EQ(count_type(STOBJ_GOAL_BAG_ALT), 16);
    mode.flag = 0;
}

TEST_F(goal_tape_test, a_break_cuts_the_link_nearest_the_ball_once) {
    struct row {
        f32 x;
        s32 cut;
    } rows[] = {
        {0.875f, 0},  // point 0 (pinned, linked onward)
        {0.375f, 2},  // on point 2
        {0.25f, 2},   // between 2 and 3: the first of the two
        {-0.875f, 6}, // point 7 has no onward link: 6's is the nearest
    };
    for (const row& r : rows) {
        one_goal();
        goal_tape& t = goal_tapes[0];
        ASSERT_NE(t.object, nullptr);
        EXPECT_EQ(links(t), 7);
        info.timer = 500;
        ball_contact rec = crossing(r.x);
        goal_tape_break(0, &rec);
        EXPECT_EQ(t.broken, 1);
        EXPECT_EQ(t.object->state, 1);
        EXPECT_EQ(t.break_timer, 500);
        EXPECT_EQ(links(t), 6);
        EXPECT_FALSE(t.points[r.cut].flags & ROPE_LINK_NEXT) << r.x;
        EXPECT_FALSE(t.points[r.cut + 1].flags & ROPE_LINK_PREV) << r.x;
        EXPECT_FLOAT_EQ(t.points[r.cut].vel.z, -0.6f);
        // The bag opened with it; a second break changes nothing.
        EXPECT_EQ(goal_bags[0].state, 1);
        info.timer = 400;
        goal_tape_break(0, &rec);
        EXPECT_EQ(links(t), 6);
        EXPECT_EQ(t.break_timer, 500);
        EXPECT_EQ(goal_bags[0].open_timer, 500);
        stobj_dest(0);
    }
}

TEST_F(goal_tape_test, competition_tape_reforms_from_below_other_games_keep_it_broken) {
    one_goal();
    goal_tape& t = goal_tapes[0];
    f32 home_y = t.object->centre_offset.y;
    ball_contact rec = crossing(0.3f);
    goal_tape_break(0, &rec);
    for (s32 i = 0; i < 200; i++)
        stobj_main();
    EXPECT_EQ(t.broken, 1);
    EXPECT_EQ(t.object->state, 0);

    stobj_dest(0);
    mode.game_kind = GAME_KIND_COMPETITION;
    one_goal();
    goal_tape& c = goal_tapes[0];
    goal_tape_break(0, &rec);
    stobj_main(); // just broken: 90 ticks to wait
    EXPECT_EQ(c.object->state, 3);
    for (s32 i = 0; i < 91; i++)
        stobj_main();
    EXPECT_EQ(c.object->state, 4);
    stobj_main();
    EXPECT_EQ(c.broken, 0);
    EXPECT_EQ(links(c), 7);
    EXPECT_NEAR(c.points[0].pos.y, home_y - 0.25f + 1.0f / 60.0f, 1e-5f);
    for (s32 i = 0; i < 5; i++)
        stobj_main();
    EXPECT_NEAR(c.points[7].pos.y, home_y - 0.25f + 6.0f / 60.0f, 1e-5f);
    for (s32 i = 0; i < 60; i++)
        stobj_main();
    EXPECT_FLOAT_EQ(c.points[0].pos.y, home_y);
    EXPECT_FLOAT_EQ(c.points[7].pos.x, -0.875f); // the ends never move sideways

    // A decided floor keeps it broken.
    goal_tape_break(0, &rec);
    info.flags |= 0x20;
    for (s32 i = 0; i < 200; i++)
        stobj_main();
    EXPECT_EQ(c.broken, 1);
    EXPECT_EQ(c.object->state, 0);
}

TEST_F(goal_tape_test, restore_mends_what_broke_no_later_than_the_rewind) {
    one_goal();
    info.timer = 100;
    ball_contact rec = crossing(0.3f);
    goal_tape_break(0, &rec);
    goal_tape_restore(50);
    EXPECT_EQ(goal_tapes[0].broken, 1);
    EXPECT_EQ(goal_bags[0].state, 1);
    goal_tape_restore(100);
    EXPECT_EQ(goal_tapes[0].broken, 0);
    EXPECT_EQ(links(goal_tapes[0]), 7);
    EXPECT_EQ(goal_bags[0].state, 0);
    EXPECT_EQ(goal_bags[0].object->state, 1);
}

TEST_F(goal_tape_test, a_ball_pushes_the_loose_points_and_feels_it) {
    one_goal();
    goal_tape& t = goal_tapes[0];
    ball_contact rec{};
    rec.pos = {0.125f, t.points[3].pos.y, 0.3f};
    rec.vel = {0, 0, -0.1f};
    rec.radius = 0.5f;
    goal_tape_collide(t.object, &rec);
    EXPECT_LT(t.points[3].pos.z, -0.15f); // pushed out to the ball's surface
    EXPECT_LT(t.points[3].vel.z, 0.0f);
    EXPECT_GT(rec.vel.z, -0.1f); // the tape pushes back a little
    EXPECT_FLOAT_EQ(t.points[0].pos.z, 0.0f);
    // The rope pulls the pushed points back toward the goal.
    for (s32 i = 0; i < 300; i++)
        stobj_main();
    EXPECT_NEAR(t.points[3].pos.z, 0.0f, 0.05f);
}

TEST_F(goal_tape_test, clock_digits) {
    struct row {
        s32 rate, timer;
        s32 digits[5]; // hundredths, tenths, seconds, tens, hundreds
    } rows[] = {
        {50, 1617, {4, 3, 2, 3, 0}},  // 032.34
        {60, 3599, {8, 9, 9, 5, 0}},  // 059.98
        {60, 36000, {0, 0, 0, 0, 6}}, // 600.00
        {60, -5, {0, 0, 0, 0, 0}},    // below 0: all zeros
    };
    for (const row& r : rows) {
        tick_rate = r.rate;
        info.timer = s16(r.timer > 32767 ? 32767 : r.timer);
        s32 d[5];
        goal_clock_digits(r.timer > 32767 ? r.timer * 100 / r.rate : goal_clock_hundredths(), d);
        for (s32 i = 0; i < 5; i++)
            EXPECT_EQ(d[i], r.digits[i]) << r.timer << " digit " << i;
    }
    // A replay's clock: at 60 ticks 100/60 per tick with a 0.3 nudge, at 50
    // exactly 2 per tick.
    tick_rate = 60;
    EXPECT_EQ(goal_clock_from_replay(1), 1);
    EXPECT_EQ(goal_clock_from_replay(3), 5);
    EXPECT_EQ(goal_clock_from_replay(97), 161); // 161.67 + 0.3
    tick_rate = 50;
    EXPECT_EQ(goal_clock_from_replay(1617), 3234);
    goal_tape_replay_clock_hook = [] { return 25; };
    EXPECT_EQ(goal_clock_hundredths(), 50);
    goal_tape_replay_clock_hook = nullptr;
    tick_rate = 60;
}

TEST_F(goal_tape_test, bag_opens_at_the_goal_and_closes_again_only_in_the_competition_game) {
    struct row {
        s32 game;
        u32 info_flags;
        bool closes;
    } rows[] = {
        {GAME_KIND_CHALLENGE, 0, false},
        {GAME_KIND_COMPETITION, 0, true},
        {GAME_KIND_COMPETITION, 0x20, false}, // decided: it stays open
    };
    for (const row& r : rows) {
        mode.game_kind = r.game;
        mode.player_count = 1;
        info.flags = r.info_flags;
        one_goal();
        goal_bag& bag = goal_bags[0];
        effects().clear();
        ball_contact rec = crossing(0.3f);
        nowball = ball_at(2, {0, 0, 0}, {0, 0, 0}, {0, 0, 0});
        goal_bag_open(0, &rec);
        nowball = nullptr;
        EXPECT_EQ(effects()[0], 160);
        EXPECT_EQ(effects()[-3], 80); // every second piece, player 2's
        EXPECT_EQ(sounds(), (std::vector<s32>{22, 295}));
        sounds().clear();
        s32 opened_at = -1, closing_at = -1;
        for (s32 tick = 0; tick < 400; tick++) {
            stobj_main();
            if (opened_at < 0 && bag.opening >= 1.0f) opened_at = tick;
            if (closing_at < 0 && bag.object->state == 7) closing_at = tick;
        }
        EXPECT_GE(opened_at, 0);
        if (r.closes) {
            EXPECT_EQ(closing_at, 121); // 120 ticks open, then one to turn
            EXPECT_EQ(bag.state, 0);
            EXPECT_EQ(bag.object->state, 1);
            EXPECT_FLOAT_EQ(bag.opening, 0.0f);
        } else {
            EXPECT_EQ(closing_at, -1);
            EXPECT_EQ(bag.state, 1);
        }
        stobj_dest(0);
    }
}

TEST_F(goal_tape_test, bag_swings_to_the_low_side_but_never_through_the_top_bar) {
    one_goal();
    stobj* bag = goal_bags[0].object;
    global_gravity = {0, -0.8f, -0.6f}; // -z is downhill
    f32 r = bag->radius;
    for (s32 tick = 0; tick < 600; tick++) {
        stobj_main();
        vec3 end = {bag->position.x + r * bag->offset.x, bag->position.y + r * bag->offset.y,
                    bag->position.z + r * bag->offset.z};
        f32 dy = end.y - 3.55f, dz = end.z;
        // It starts leaning on the bar; from then on it rolls round it.
        if (tick >= 2) {
            ASSERT_GE(std::sqrt(dy * dy + dz * dz), r - 1e-3f) << "tick " << tick;
        }
    }
    // At rest it hangs along the tilted gravity.
    EXPECT_NEAR(bag->offset.y, -0.8f, 0.03f);
    EXPECT_NEAR(bag->offset.z, -0.6f, 0.03f);
}

TEST_F(goal_tape_test, bag_throws_an_approaching_ball_back_by_its_own_velocity) {
    one_goal();
    stobj* bag = goal_bags[0].object;
    ball_contact rec{};
    rec.radius = 0.5f;
    rec.pos = {bag->centre.x + 0.8f, bag->centre.y, bag->centre.z};
    rec.prev_pos = {rec.pos.x + 0.2f, rec.pos.y, rec.pos.z};
    rec.vel = {-0.2f, 0, 0};
    goal_bag_collide(bag, &rec);
    EXPECT_NEAR(rec.vel.x, 0.1f, 1e-6f); // j = 0.3
    EXPECT_NEAR(rec.pos.x - bag->centre.x, bag->radius + 0.5f, 1e-5f);
    EXPECT_NEAR(rec.prev_pos.x - rec.pos.x, 0.2f, 1e-5f);
    EXPECT_EQ(effects()[5], 20); // floor(16 + 16 j)
    EXPECT_EQ(effects()[2], 15); // floor(12 + 12 j)
    // A ball moving away is only put outside.
    effects().clear();
    rec.vel = {0.2f, 0, 0};
    goal_bag_collide(bag, &rec);
    EXPECT_FLOAT_EQ(rec.vel.x, 0.2f);
    EXPECT_TRUE(effects().empty());
}

} // namespace
