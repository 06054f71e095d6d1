#include "core/memory/pool.h"
#include "core/mode/event.h"

#include <gtest/gtest.h>
#include <initializer_list>

namespace {

class Pools : public testing::Test {
  protected:
    void SetUp() override {
        pool_init_all();
        for (s32 e = 0; e < EVENT_COUNT; ++e)
            event_set_state(e, STAT_NORMAL);
    }
    void TearDown() override {
        for (s32 e = 0; e < EVENT_COUNT; ++e)
            event_set_state(e, STAT_NULL);
    }
    static void fill(s32 pool, std::initializer_list<s32> used) {
        for (s32 i : used)
            pool_table[pool].status[i] = 2;
    }
};

TEST_F(Pools, InitGivesEachPoolItsOwnFreeSlots) {
    const s32 counts[POOL_COUNT] = {4, 256, 144, 80, 512, 16, 16, 5};
    for (s32 p = 0; p < POOL_COUNT; ++p) {
        EXPECT_EQ(pool_table[p].count, counts[p]) << p;
        EXPECT_EQ(pool_table[p].free_hint, 0) << p;
        EXPECT_EQ(pool_table[p].high_water, 0) << p;
        if (p > 0) {
            EXPECT_EQ(pool_table[p].status, pool_table[p - 1].status + counts[p - 1]) << p;
        }
        for (s32 i = 0; i < counts[p]; ++i)
            ASSERT_EQ(pool_table[p].status[i], 0) << p;
    }
}

TEST_F(Pools, AllocationSearchesFromTheHintThenFromTheStart) {
    const pool_info& p = pool_table[POOL_PLAYER];
    for (s32 i = 0; i < 4; ++i)
        EXPECT_EQ(pool_alloc_slot(POOL_PLAYER, 2), i);
    EXPECT_EQ(p.free_hint, 4);
    EXPECT_EQ(p.high_water, 4);
    EXPECT_EQ(pool_alloc_slot(POOL_PLAYER, 2), -1);
    p.status[1] = 0;
    EXPECT_EQ(pool_alloc_slot(POOL_PLAYER, 4), 1);
    EXPECT_EQ(p.status[1], 4);
    EXPECT_EQ(p.free_hint, 2);
    EXPECT_EQ(p.high_water, 4);
    EXPECT_EQ(pool_alloc_slot(POOL_PLAYER, 2), -1);
}

TEST_F(Pools, SweepRecomputesHintAndHighWater) {
    struct row {
        std::initializer_list<s32> used;
        s32 hint, high_water;
    };
    for (row r :
         {row{{}, 0, 0}, row{{0, 1, 3}, 2, 4}, row{{2}, 0, 3}, row{{0, 1, 2, 3, 4}, 0, 5}}) {
        pool_clear(POOL_CAMERA);
        fill(POOL_CAMERA, r.used);
        pool_sweep_all();
        EXPECT_EQ(pool_table[POOL_CAMERA].free_hint, r.hint);
        EXPECT_EQ(pool_table[POOL_CAMERA].high_water, r.high_water);
    }
}

TEST_F(Pools, StoppedOwnerResetsTheSearchButKeepsTheSlots) {
    struct row {
        s32 pool, event;
    };
    for (row r :
         {row{POOL_ITEM, EVENT_ITEM}, row{POOL_STOBJ, EVENT_STOBJ}, row{POOL_SPRITE, EVENT_SPRITE},
          row{POOL_EFFECT, EVENT_EFFECT}, row{POOL_CAMERA, EVENT_CAMERA}}) {
        pool_clear(r.pool);
        fill(r.pool, {0, 1, 3});
        pool_sweep_all();
        EXPECT_EQ(pool_table[r.pool].free_hint, 2) << r.pool;
        event_set_state(r.event, STAT_NULL);
        pool_sweep_all();
        EXPECT_EQ(pool_table[r.pool].free_hint, 0) << r.pool;
        EXPECT_EQ(pool_table[r.pool].high_water, 0) << r.pool;
        EXPECT_EQ(pool_table[r.pool].status[3], 2) << r.pool;
        EXPECT_EQ(pool_alloc_slot(r.pool, 1), 2) << r.pool;
        EXPECT_EQ(pool_table[r.pool].high_water, 3) << r.pool;
        // A frozen owner still counts as running.
        event_set_state(r.event, STAT_FREEZE);
        pool_sweep_all();
        EXPECT_EQ(pool_table[r.pool].free_hint, 4) << r.pool;
        event_set_state(r.event, STAT_NORMAL);
    }
    // Pools without an owner event are always recomputed; spare pools never.
    for (s32 e = 0; e < EVENT_COUNT; ++e)
        event_set_state(e, STAT_NULL);
    fill(POOL_PLAYER, {0});
    fill(POOL_SPARE_5, {0});
    pool_sweep_all();
    EXPECT_EQ(pool_table[POOL_PLAYER].free_hint, 1);
    EXPECT_EQ(pool_table[POOL_SPARE_5].free_hint, 0);
    pool_sweep(POOL_SPARE_5, -1);
    EXPECT_EQ(pool_table[POOL_SPARE_5].free_hint, 1);
}

} // namespace
