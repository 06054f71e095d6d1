/*
 * Runs the wormhole effect through the render-effect slots and looks into its work area: when it
 * starts, where its memory comes from, how the warp flash fades and how balls spawn particles. The
 * fixture supplies what the effect reads from the game, namely a stage heap, a stage callback, the
 * ball pool and a random seed. A test sets stage_has_wormholes before start(), because the
 * effect's init decides there and then whether to go on.
 */
#include "core/memory/alloc.h"
#include "core/mode/event.h"
#include "core/os/game_rand.h"
#include "core/os/os.h"
#include "render/rend_efc_wormhole.h"
#include "world/ball_record.h"

#include <gtest/gtest.h>

namespace {

// Lives at file scope because the callback that returns it is a lambda without captures.
bool stage_has_wormholes;

class WormholeEfcTest : public testing::Test {
  protected:
    void SetUp() override {
        OSInit();
        system_heap_init();
        saved_heap = StageHeap;
        StageHeap = SystemHeap;
        saved_state = event_table[EVENT_REND_EFC].state;
        event_table[EVENT_REND_EFC].state = STAT_NORMAL;
        rend_efc_init();
        wormhole_efc_stage = {[] { return stage_has_wormholes; }, nullptr};
        // Balls left active by another test could spawn particles and upset the counts.
        for (ball& b : ball_pool)
            b = {};
        game_srand(7);
    }
    void TearDown() override {
        // The effect has to end first: its work area goes back to StageHeap, which the lines below
        // replace before the arena itself is freed.
        rend_efc_exit(0);
        wormhole_efc_stage = {};
        event_table[EVENT_REND_EFC].state = saved_state;
        StageHeap = saved_heap;
        OSFreeArena();
    }
    rend_efc_slot* start() {
        rend_efc_slot r{};
        r.view_mask = 1;
        rend_efc_set(0, REND_EFC_WORMHOLE, &r);
        return &rend_efc_slots[0];
    }
    s32 saved_heap = -1;
    u8 saved_state = STAT_NULL;
};

TEST_F(WormholeEfcTest, WithoutWormholesTheEffectEndsAtOnce) {
    stage_has_wormholes = false;
    rend_efc_slot* s = start();
    EXPECT_EQ(s->state, REND_EFC_FREE);
    EXPECT_EQ(s->work.get(), nullptr);
}

TEST_F(WormholeEfcTest, TheWorkAreaLivesOnTheStageHeapUntilTheEffectEnds) {
    stage_has_wormholes = true;
    const s32 free_before = OSCheckHeap(StageHeap);
    rend_efc_slot* s = start();
    ASSERT_EQ(s->state, REND_EFC_RUNNING);
    // start() leaves the phase mask at zero, so 28 (4 + 8 + 16) is filled in when the effect
    // starts.
    EXPECT_EQ(s->phase_mask, 28u);
    auto* w = static_cast<wormhole_work*>(s->work.get());
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->spawn_n.z, -1.0f);
    EXPECT_LT(OSCheckHeap(StageHeap), free_before);
    rend_efc_clear(0);
    // Equality with the earlier figure shows that the whole allocation came back.
    EXPECT_EQ(OSCheckHeap(StageHeap), free_before);
}

TEST_F(WormholeEfcTest, AWarpFlashesAndTheFlashFadesBy4PerTick) {
    stage_has_wormholes = true;
    auto* w = static_cast<wormhole_work*>(start()->work.get());
    ASSERT_NE(w, nullptr);
    wormhole_efc_trigger();
    rend_efc_main();
    EXPECT_EQ(w->flash_counter, 240);
    EXPECT_FLOAT_EQ(w->flash_factor, 0.025f);
    // The count goes 240 - 44 * 4 = 64, the last value that still counts as lit.
    for (s32 i = 0; i < 44; ++i)
        rend_efc_main();
    EXPECT_EQ(w->flash_counter, 64);
    rend_efc_main(); // 60 is below 64: off
    EXPECT_EQ(w->flash_counter, 0);
}

TEST_F(WormholeEfcTest, BallsNearTheSpawnPlaneSpawnParticlesThatEnd) {
    stage_has_wormholes = true;
    auto* w = static_cast<wormhole_work*>(start()->work.get());
    ASSERT_NE(w, nullptr);
    // A ball on the plane always spawns; one far from it never does.
    ball_pool[0].status = BALL_ACTIVE;
    ball_pool[0].radius = 0.5f;
    ball_pool[0].position = {1, 2, 0};
    ball_pool[1].status = BALL_ACTIVE;
    ball_pool[1].radius = 0.5f;
    ball_pool[1].position = {0, 0, 50};
    rend_efc_main();
    s32 active = 0;
    for (u8 a : w->active)
        active += a;
    EXPECT_EQ(active, 1);
    EXPECT_EQ(w->cursor, WORMHOLE_PARTICLES - 2);
    // Every particle's timer runs out: with the balls gone, the ring empties.
    ball_pool[0].status = 0;
    ball_pool[1].status = 0;
    // Clearing both statuses stops new spawns, and 200 ticks is enough for the remaining timer to
    // run out.
    for (s32 i = 0; i < 200; ++i)
        rend_efc_main();
    active = 0;
    for (u8 a : w->active)
        active += a;
    EXPECT_EQ(active, 0);
}

} // namespace
