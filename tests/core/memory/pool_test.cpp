/*
 * Checks the slot pools, in which a status byte of 0 marks a free slot. pool_alloc_slot searches
 * from free_hint and wraps around, owners free a slot by writing 0 themselves, and a sweep brings
 * free_hint and high_water back in line with the bytes. For some pools the sweep depends on the
 * state of an owning event, so the fixture sets the events as well. The last test runs random
 * operations against a plain model of the status bytes.
 */
#include "core/memory/pool.h"
#include "core/mode/event.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <initializer_list>
#include <random>
#include <vector>

namespace {

class Pools : public testing::Test {
  protected:
    // All events start as running, so a full sweep recomputes the owned pools unless a test stops
    // their owner.
    void SetUp() override {
        pool_init_all();
        for (s32 e = 0; e < EVENT_COUNT; ++e)
            event_set_state(e, STAT_NORMAL);
    }
    // Event states are global, so they are set back to stopped for whatever runs next.
    void TearDown() override {
        for (s32 e = 0; e < EVENT_COUNT; ++e)
            event_set_state(e, STAT_NULL);
    }
    // Writes the status bytes directly. Hint and high water do not follow until a sweep, which is
    // what the sweep tests rely on.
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
            // The pools share one run of status bytes without gaps: pool 1 starts 4 bytes after
            // pool 0, pool 2 another 256 after that. A write past the end of one pool would land
            // in the next.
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
    // The hint is one past the slot just taken, so it can equal the count. The next search then
    // finds nothing ahead and starts over from 0.
    EXPECT_EQ(p.free_hint, 4);
    EXPECT_EQ(p.high_water, 4);
    EXPECT_EQ(pool_alloc_slot(POOL_PLAYER, 2), -1);
    // Freeing is a plain write that leaves the hint at 4, so slot 1 can be found only by the
    // search from the start.
    p.status[1] = 0;
    EXPECT_EQ(pool_alloc_slot(POOL_PLAYER, 4), 1);
    EXPECT_EQ(p.status[1], 4);
    EXPECT_EQ(p.free_hint, 2);
    // Taking a lower slot does not reduce the high water, which is one past the highest slot used.
    EXPECT_EQ(p.high_water, 4);
    EXPECT_EQ(pool_alloc_slot(POOL_PLAYER, 2), -1);
}

TEST_F(Pools, SweepRecomputesHintAndHighWater) {
    struct row {
        std::initializer_list<s32> used;
        s32 hint, high_water;
    };
    // Used slots 0, 1 and 3 leave 2 as the first free one and 4 as one past the last. A full pool
    // has no free slot, and its hint goes to 0 instead of the count.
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
        // With the owner stopped, the sweep sets both numbers to 0 without looking at the slots,
        // which stay in use.
        event_set_state(r.event, STAT_NULL);
        pool_sweep_all();
        EXPECT_EQ(pool_table[r.pool].free_hint, 0) << r.pool;
        EXPECT_EQ(pool_table[r.pool].high_water, 0) << r.pool;
        EXPECT_EQ(pool_table[r.pool].status[3], 2) << r.pool;
        // From hint 0 the search passes the used slots 0 and 1 and takes 2. High water becomes 3
        // although slot 3 is still in use, and stays too low until a sweep with the owner running.
        EXPECT_EQ(pool_alloc_slot(r.pool, 1), 2) << r.pool;
        EXPECT_EQ(pool_table[r.pool].high_water, 3) << r.pool;
        // A frozen owner still counts as running.
        event_set_state(r.event, STAT_FREEZE);
        pool_sweep_all();
        // Slots 0 to 3 are all taken by now, so the recomputed hint is 4.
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
    // Swept directly with -1 for no owner event, even a spare pool is recomputed.
    pool_sweep(POOL_SPARE_5, -1);
    EXPECT_EQ(pool_table[POOL_SPARE_5].free_hint, 1);
}

// A seeded mix of allocations, frees (the owner writes 0), sweeps and owner
// events starting and stopping, over all pools at once. After every step the
// status bytes match a model (no pool writes into another's), an allocation
// took the first free slot from the hint on (else from 0) and failed only on
// a full pool, and hint and high-water stay inside the pool; a sweep of a
// running owner's pool leaves them exact.
TEST_F(Pools, RandomSequencesKeepEveryPoolConsistent) {
    // The event that owns each pool, in pool order; -1 stands for none.
    const s32 owners[POOL_COUNT] = {-1,           EVENT_ITEM, EVENT_STOBJ, EVENT_SPRITE,
                                    EVENT_EFFECT, -1,         -1,          EVENT_CAMERA};
    for (u32 seed : {11u, 12u, 13u}) {
        pool_init_all();
        std::mt19937 rng(seed);
        // A second copy of the status bytes, changed only by what the test itself does.
        std::vector<std::vector<u8>> model(POOL_COUNT);
        for (s32 p = 0; p < POOL_COUNT; ++p)
            model[p].assign(size_t(pool_table[p].count), 0);
        for (int step = 0; step < 4000; ++step) {
            SCOPED_TRACE(testing::Message() << "seed " << seed << " step " << step);
            // Small pools fill up often, large ones rarely.
            const s32 p = s32(rng() % POOL_COUNT);
            pool_info& info = pool_table[p];
            std::vector<u8>& m = model[size_t(p)];
            // What this step allows to be checked about the chosen pool: just the ranges, exact
            // values after a sweep, or zeros after a sweep with its owner stopped.
            enum { UNSWEPT, EXACT, RESTARTED } after = UNSWEPT;
            const u32 op = rng() % 100;
            if (op < 50) {
                // Runs from 1 to 255, because a status of 0 would leave the slot free.
                const u8 status = u8(1 + rng() % 255);
                // Read before the call, which moves the hint.
                const s32 hint = info.free_hint;
                s32 want = -1;
                // Predicts the slot from the model: first from the hint to the end, then from 0 up
                // to the hint. It stays -1 if both find nothing.
                for (s32 i = hint; i < info.count && want < 0; ++i)
                    if (!m[size_t(i)]) want = i;
                for (s32 i = 0; i < hint && want < 0; ++i)
                    if (!m[size_t(i)]) want = i;
                const s32 got = pool_alloc_slot(p, status);
                ASSERT_EQ(got, want);
                if (got >= 0) {
                    m[size_t(got)] = status;
                    ASSERT_EQ(info.free_hint, got + 1);
                    // A slot found after wrapping lies below the old hint, and high water is not
                    // checked for it.
                    if (got >= hint) {
                        ASSERT_GE(info.high_water, got + 1);
                    }
                }
            } else if (op < 85) {
                std::vector<s32> used;
                for (s32 i = 0; i < info.count; ++i)
                    if (m[size_t(i)]) used.push_back(i);
                // Nothing to free; the step ends here without the checks below.
                if (used.empty()) continue;
                const s32 i = used[rng() % used.size()];
                info.status[i] = 0;
                m[size_t(i)] = 0;
            } else if (op < 93) {
                // Stops this pool's owner about one time in three. The other owners keep the state
                // an earlier step gave them.
                if (owners[p] >= 0) event_set_state(owners[p], rng() % 3 ? STAT_NORMAL : STAT_NULL);
                pool_sweep_all();
                // The sweep over all pools leaves the two spare ones out, so their numbers may
                // still be stale.
                if (p != POOL_SPARE_5 && p != POOL_SPARE_6) {
                    const bool stopped = owners[p] >= 0 && event_get_state(owners[p]) == STAT_NULL;
                    after = stopped ? RESTARTED : EXACT;
                }
            } else {
                // Passing -1 ignores the owner, so the numbers are exact even if its event is
                // stopped.
                pool_sweep(p, -1);
                after = EXACT;
            }

            // Compares all pools, not just the one worked on, to catch a write into a neighbour.
            for (s32 q = 0; q < POOL_COUNT; ++q) {
                const pool_info& pi = pool_table[q];
                ASSERT_TRUE(std::equal(pi.status, pi.status + pi.count, model[size_t(q)].begin()))
                    << "pool " << q;
                ASSERT_GE(pi.free_hint, 0);
                ASSERT_LE(pi.free_hint, pi.count);
                ASSERT_GE(pi.high_water, 0);
                ASSERT_LE(pi.high_water, pi.count);
            }
            if (after == EXACT) {
                s32 last_used = -1, first_free = -1;
                for (s32 i = 0; i < info.count; ++i) {
                    if (m[size_t(i)])
                        last_used = i;
                    else if (first_free < 0)
                        first_free = i;
                }
                // An empty pool leaves last_used at -1 and so gives a high water of 0; a full one
                // leaves first_free at -1 and gives a hint of 0.
                ASSERT_EQ(info.high_water, last_used + 1);
                ASSERT_EQ(info.free_hint, first_free < 0 ? 0 : first_free);
            } else if (after == RESTARTED) {
                ASSERT_EQ(info.free_hint, 0);
                ASSERT_EQ(info.high_water, 0);
            }
        }
    }
}

} // namespace
