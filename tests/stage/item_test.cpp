// Items and bananas: the pool, the touch rule of the object collision and
// the banana's pick-up and counting.
#include "core/debug/debug_mode.h"
#include "core/memory/pool.h"
#include "core/mode/event.h"
#include "core/mode/mode.h"
#include "stage/info.h"
#include "stage/item.h"
#include "stage/obj_collision.h"
#include "stage/stage_coli.h"
#include "stage/stobj.h"
#include "world/ball_record.h"

#include "support/effect_walk.h"

#include <gtest/gtest.h>
#include <random>
#include <vector>

namespace {

// What the hooks report during one test: bananas per player number, the summed score, and the
// sound numbers in the order they came.
struct counts {
    s32 bananas[8];
    s32 score;
    std::vector<s32> sounds;
};
counts got;

class item_test : public testing::Test {
  protected:
    // The pools, info, mode and hooks are global, so each test starts by putting them back to a
    // known state; the entries of ball_pool are cleared too, or a ball placed by an earlier test
    // could still touch an item.
    void SetUp() override {
        pool_init_all();
        debug_flags = 0;
        info = info_record{};
        // The tests expect a counted banana to carry this value in taken_timer.
        info.timer = 3000;
        mode.game_kind = GAME_KIND_CHALLENGE;
        sub_mode = 0;
        item_kind_table_reset();
        item_init();
        stobj_init();
        for (ball& b : ball_pool)
            b = ball{};
        got = counts{};
        // Adds rather than assigns, so a banana counted twice shows up as a wrong total.
        item_bananas_hook = [](s32 p, s32 n) { got.bananas[p] += n; };
        item_score_hook = [](s32, s32 s) { got.score += s; };
        stobj_sound_hook = [](s32 l) { got.sounds.push_back(l); };
        // Not a recorder like the other hooks: effects are really created, and the tests find them
        // through effect_walk.
        item_pickup_effect_hook = effect_create;
        effect_walk_reset();
        event_set_state(EVENT_ITEM, STAT_NORMAL);
        event_set_state(EVENT_STOBJ, STAT_NORMAL);
    }
    void TearDown() override {
        item_exit(0);
        stobj_dest(0);
        item_bananas_hook = nullptr;
        item_score_hook = nullptr;
        stobj_sound_hook = nullptr;
        item_pickup_effect_hook = nullptr;
        event_set_state(EVENT_ITEM, STAT_NULL);
        event_set_state(EVENT_STOBJ, STAT_NULL);
    }

    // Creates a banana and returns its pool entry, or null if no live entry carries the new
    // serial, as when the pool is full.
    static item_entry* banana(s16 sub_kind, vec3 pos) {
        item_entry d{};
        d.kind = ITEM_KIND_BANANA;
        d.sub_kind = sub_kind;
        d.position = pos;
        s32 serial = item_create(&d);
        // A serial alone is not enough, since a freed entry may still hold an old one; the slot's
        // status must be nonzero as well.
        for (item_entry& it : item_pool)
            if (it.serial == serial && pool_table[POOL_ITEM].status[it.slot]) return &it;
        return nullptr;
    }
    // Sets up a ball whose last tick ran from one unit before the point to one unit past it along
    // x: for x = 5, from 4 to 6. The player number equals the slot, so got.bananas[1] belongs to
    // ball 1.
    static ball* ball_through(s32 slot, vec3 at) {
        ball* b = &ball_pool[slot];
        b->status = BALL_ACTIVE;
        b->player = s8(slot);
        b->radius = 0.5f;
        b->previous_position = {at.x - 1, at.y, at.z};
        b->position = {at.x + 1, at.y, at.z};
        b->velocity = {0.2f, 0, 0};
        return b;
    }
};

TEST_F(item_test, single_and_bunch_count_their_rows) {
    item_entry* one = banana(0, {0, 0, 0});
    item_entry* bunch = banana(1, {5, 0, 0});
    ASSERT_TRUE(one && bunch);
    EXPECT_FLOAT_EQ(one->scale, 0.5f);
    EXPECT_FLOAT_EQ(bunch->scale, 0.75f);
    // What is left on the floor is counted in items, not bananas: a bunch
    // is one item still to be taken.
    EXPECT_EQ(item_bananas_left(), 2);
    item_main();

    ball_through(0, {0, 0, 0});
    obj_collision_main();
    EXPECT_EQ(got.bananas[0], 1);
    EXPECT_EQ(got.score, 100);
    EXPECT_TRUE(one->flags & ITEM_FLAG_TAKEN);
    EXPECT_EQ(one->taken_timer, 3000);
    EXPECT_EQ(got.sounds, (std::vector<s32>{3, 10271}));

    // Only the sounds are cleared; the score keeps running.
    got.sounds.clear();
    ball_through(1, {5, 0, 0});
    obj_collision_main();
    EXPECT_EQ(got.bananas[1], 10);
    // 100 from the single plus 1000 from the bunch. Ball 0 still lies across the first banana in
    // this pass, so counting a taken item again would give 1200.
    EXPECT_EQ(got.score, 1100);
    EXPECT_EQ(got.sounds, (std::vector<s32>{57, 10272}));
    EXPECT_EQ(item_bananas_left(), 0);

    // Each counted banana leaves a pick-up effect where it was, flying off
    // as the banana would, owned by the ball that took it.
    ASSERT_EQ(effect_walk_count(EFFECT_BANANA_PICKUP), 2);
    const vec3 at[2] = {{0, 0, 0}, {5, 0, 0}};
    for (s32 i = 0; i < 2; i++) {
        const effect_entry* e = effect_walk()[size_t(i)];
        EXPECT_EQ(e->player, i);
        EXPECT_FLOAT_EQ(e->pos.x, at[i].x);
        EXPECT_FLOAT_EQ(e->pos.y, at[i].y);
        EXPECT_GT(e->vel.y, 0.0f);
        EXPECT_GT(e->vel.x, 0.0f); // a quarter of the ball's speed
    }
}

TEST_F(item_test, two_balls_on_one_banana_count_it_once) {
    banana(0, {0, 0, 0});
    item_main();
    ball_through(0, {0, 0, 0});
    ball_through(1, {0, 0, 0});
    obj_collision_main();
    // Both balls cross it in the same pass, and the one in the lower slot gets it.
    EXPECT_EQ(got.bananas[0], 1);
    EXPECT_EQ(got.bananas[1], 0);
    EXPECT_EQ(got.score, 100);
}

TEST_F(item_test, replay_driven_ball_sends_the_banana_off_without_counting) {
    item_entry* it = banana(0, {0, 0, 0});
    item_main();
    ball* b = ball_through(0, {0, 0, 0});
    b->flags |= BALL_FLAG_REPLAY_DRIVEN;
    obj_collision_main();
    EXPECT_EQ(got.bananas[0], 0);
    EXPECT_EQ(got.score, 0);
    // -1 means that no ball has taken it, unlike the 3000 of a counted banana.
    EXPECT_EQ(it->taken_timer, -1);
    EXPECT_EQ(effect_walk_count(EFFECT_BANANA_PICKUP), 0);
    EXPECT_FALSE(it->flags & ITEM_FLAG_TOUCHABLE);
    EXPECT_GT(it->velocity.y, 0.0f);
    // With the ball freed, item_main alone carries the banana through its flight.
    b->status = BALL_FREE;
    s32 ticks = 0;
    // The limit of 200 ends the loop if the flag never comes, and the check after it then fails.
    while (!(it->flags & ITEM_FLAG_TAKEN) && ticks < 200) {
        item_main();
        ticks++;
    }
    EXPECT_TRUE(it->flags & ITEM_FLAG_TAKEN);
    EXPECT_GE(ticks, 15 + 10);
    EXPECT_LE(ticks, 15 + 25);
    // Nobody scored it, but it can no longer be touched: it is not left, so
    // a bonus floor cleared by a replayed ball still ends.
    EXPECT_EQ(item_bananas_left(), 0);
}

TEST_F(item_test, reset_brings_a_taken_banana_back_without_counting_again) {
    item_entry* it = banana(0, {0, 0, 0});
    item_main();
    ball_through(0, {0, 0, 0});
    obj_collision_main();
    ASSERT_EQ(it->taken_timer, 3000);
    item_reset_all(2999); // taken later than this rewind point: stays
    EXPECT_TRUE(it->flags & ITEM_FLAG_TAKEN);
    // A reset to exactly the taken time does bring the banana back, but taken_timer keeps its
    // 3000.
    item_reset_all(3000);
    EXPECT_FALSE(it->flags & ITEM_FLAG_TAKEN);
    EXPECT_EQ(it->taken_timer, 3000);
    for (s32 t = 0; t < 10; t++)
        item_main();
    ball_through(0, {0, 0, 0});
    obj_collision_main();
    // Still the one from the first pick-up.
    EXPECT_EQ(got.bananas[0], 1);
}

TEST_F(item_test, random_creates_and_removals_keep_the_pool_consistent) {
    // A fixed seed gives the same sequence of steps in every run.
    std::mt19937 rng(44);
    // The test's own model of which slots are in use, compared with the pool after each step.
    std::vector<bool> live(ITEM_MAX, false);
    for (s32 step = 0; step < 3000; step++) {
        // About two creates for each removal, so the pool tends to fill and the refusal of a
        // create gets tested.
        if (rng() % 3 != 0) {
            item_entry* it = banana(s16(rng() % 2), {0, 0, 0});
            s32 n = 0;
            for (bool l : live)
                n += l;
            // n was counted before the new slot is marked, so ITEM_MAX means the pool was already
            // full when the create was tried.
            if (n == ITEM_MAX) {
                EXPECT_EQ(it, nullptr);
            } else {
                ASSERT_NE(it, nullptr);
                EXPECT_FALSE(live[it->slot]);
                live[it->slot] = true;
            }
        } else {
            s32 slot = s32(rng() % ITEM_MAX);
            // Removal is marked here and finished by item_main and the sweep below, after which
            // the status must read 0. An empty slot is not marked, but the tick and sweep still
            // run.
            if (live[slot]) pool_table[POOL_ITEM].status[slot] = ITEM_STATUS_REMOVE;
            live[slot] = false;
            item_main();
            pool_sweep(POOL_ITEM, EVENT_ITEM);
        }
        for (s32 i = 0; i < ITEM_MAX; i++) {
            ASSERT_EQ(pool_table[POOL_ITEM].status[i] != 0, bool(live[i])) << "step " << step;
            // Holds for free entries too; banana() relies on it when it looks up an entry's status
            // by its slot.
            EXPECT_EQ(item_pool[i].slot, i);
        }
    }
}

} // namespace
