#include "core/memory/alloc.h"
#include "core/os/os.h"

#include <gtest/gtest.h>

namespace {

u8* round_up32(u8* p) {
    return reinterpret_cast<u8*>((reinterpret_cast<uintptr_t>(p) + 31) & ~uintptr_t{31});
}
u8* heap_start(s32 heap) {
    return reinterpret_cast<u8*>(HeapArray[heap].free.get());
}
u8* heap_end(s32 heap) {
    return heap_start(heap) + HeapArray[heap].size;
}

// The main-loop start as far as the heaps go: the system heap at boot, the
// rest of the arena as the first main heap, region A, whatever the resident
// sound groups would take, region B and layout 0.
class HeapLayouts : public testing::Test {
  protected:
    void SetUp() override { start(0); }
    void TearDown() override { OSFreeArena(); }
    void start(u32 resident_bytes) {
        OSInit();
        system_heap_init();
        MainHeap = OSCreateHeap(OSGetArenaLo(), OSGetArenaHi());
        OSSetArenaLo(OSGetArenaHi());
        heap_region_a_init();
        if (resident_bytes) OSAllocFromHeap(MainHeap, resident_bytes);
        heap_layout_setup();
    }
};

TEST_F(HeapLayouts, SetUpSplitsTheArenaIntoSystemHeapAndRegions) {
    EXPECT_EQ(SystemHeap, 0);
    EXPECT_EQ(HeapArray[SystemHeap].size, 0x400000);
    EXPECT_EQ(heap_start(SystemHeap), round_up32(static_cast<u8*>(OSGetArenaBase()) + 6 * 12));
    EXPECT_EQ(heap_region_a.low, heap_end(SystemHeap) + 32);
    EXPECT_EQ(heap_region_a.high, heap_region_b.high);
    EXPECT_EQ(heap_region_b.low, heap_region_a.low + 32);
    EXPECT_EQ(heap_layout_id, 0);
}

// Every row, visited in table order from layout 0 and back to it, which also
// moves from region B to A (9), A to A (10) and A back to B (11).
TEST_F(HeapLayouts, EveryRowCarvesItsRegionFromTheTop) {
    for (s32 id : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 0}) {
        heap_layout_change(id);
        const heap_layout& row = heap_layout_table[id];
        const heap_region& region =
            row.flags & HEAP_LAYOUT_REGION_A ? heap_region_a : heap_region_b;
        bool alias = row.flags & HEAP_LAYOUT_ALIAS_MAIN;
        EXPECT_EQ(heap_layout_id, id);
        EXPECT_EQ(OSGetCurrentHeap(), MainHeap) << id;

        struct dedicated {
            const char* name;
            s32 heap;
            u32 size;
            u32 free;
        };
        const dedicated carved[] = {
            {"replay", ReplayHeap, row.replay_size, heap_free_at_build.replay},
            {"chara", CharaHeap, row.chara_size, heap_free_at_build.chara},
            {"background", BackgroundHeap, row.background_size, heap_free_at_build.background},
            {"stage", StageHeap, row.stage_size, heap_free_at_build.stage},
        };
        u8* top = region.high;
        for (const dedicated& d : carved) {
            if (d.size == 0) {
                EXPECT_EQ(d.heap, alias ? MainHeap : -1) << id << d.name;
                EXPECT_EQ(d.free, 0u) << id << d.name;
                continue;
            }
            ASSERT_GE(d.heap, 0) << id << d.name;
            EXPECT_NE(d.heap, MainHeap) << id << d.name;
            EXPECT_EQ(heap_end(d.heap), top) << id << d.name;
            EXPECT_EQ(HeapArray[d.heap].size, static_cast<s32>(d.size)) << id << d.name;
            EXPECT_EQ(d.free, d.size - 32) << id << d.name;
            top -= d.size;
        }
        EXPECT_EQ(heap_start(MainHeap), round_up32(region.low)) << id;
        EXPECT_EQ(heap_end(MainHeap), top) << id;
        EXPECT_EQ(static_cast<s32>(heap_free_at_build.main), OSCheckHeap(MainHeap)) << id;
        EXPECT_EQ(OSGetArenaLo(), OSGetArenaHi()) << id;
    }
}

TEST_F(HeapLayouts, ChangingToTheCurrentLayoutFreesNothing) {
    void* stage_block = OSAllocFromHeap(StageHeap, 1000);
    s32 stage = StageHeap;
    s32 free_before = OSCheckHeap(StageHeap);
    heap_layout_change(0);
    EXPECT_EQ(StageHeap, stage);
    EXPECT_EQ(OSCheckHeap(StageHeap), free_before);
    EXPECT_EQ(HeapArray[StageHeap].allocated.get() + 1, stage_block);
}

TEST_F(HeapLayouts, OneHeapForEverythingIsDestroyedOnce) {
    heap_layout_change(8);
    for (s32 h : {StageHeap, BackgroundHeap, CharaHeap, ReplayHeap})
        EXPECT_EQ(h, MainHeap);
    EXPECT_EQ(heap_start(MainHeap), round_up32(heap_region_b.low));
    EXPECT_EQ(heap_end(MainHeap), heap_region_b.high);
    heap_layout_change(7);
    for (s32 h : {StageHeap, BackgroundHeap, CharaHeap, ReplayHeap})
        EXPECT_EQ(h, -1);
    heap_layout_change(0);
    s32 in_use = 0;
    for (s32 i = 0; i < NumHeaps; ++i)
        in_use += HeapArray[i].size >= 0;
    EXPECT_EQ(in_use, 6);
}

TEST_F(HeapLayouts, AllocOrPanicUsesTheGivenOrCurrentHeap) {
    u8* stage_start = heap_start(StageHeap);
    EXPECT_EQ(heap_alloc_or_panic(StageHeap, 100, "stage.cpp", 1), stage_start + 32);
    OSSetCurrentHeap(CharaHeap);
    void* q = heap_alloc_or_panic(HEAP_CURRENT, 100, "ape.cpp", 2);
    EXPECT_EQ(HeapArray[CharaHeap].allocated.get() + 1, q);
}

using HeapLayoutsDeathTest = HeapLayouts;

TEST_F(HeapLayoutsDeathTest, AllocOrPanicStopsNamingTheCaller) {
    EXPECT_EXIT(heap_alloc_or_panic(ReplayHeap, 600000, "recplay.cpp", 77),
                testing::ExitedWithCode(1),
                "^Panic in file recplay.cpp , LINE 77:\ncannot allocate memory\n$");
}

TEST_F(HeapLayoutsDeathTest, ResidentSoundGroupsThatComeBackDifferentStop) {
    OSFreeArena();
    start(4096); // region B lies above 4 KB the reload does not take again
    EXPECT_EQ(heap_region_b.low, heap_region_a.low + 4096 + 64);
    heap_layout_change(9);
    EXPECT_EQ(heap_start(MainHeap), heap_region_a.low);
    EXPECT_EXIT(heap_layout_change(0), testing::ExitedWithCode(1),
                "Panic in file alloc.cpp , LINE 414:\nsound size conflict");
}

TEST_F(HeapLayoutsDeathTest, LayoutLargerThanItsRegionStops) {
    heap_layout_change(1);
    heap_region_b.high = heap_region_b.low + (8 << 20);
    EXPECT_EXIT(heap_layout_change(0), testing::ExitedWithCode(1),
                "heap layout 0 does not fit region B: stage 4030752 \\+ background 3473408 \\+ "
                "chara 3145728 \\+ replay 524320 bytes");
}

TEST_F(HeapLayoutsDeathTest, UnknownLayoutStops) {
    EXPECT_EXIT(heap_layout_change(19), testing::ExitedWithCode(1), "there is no heap layout 19");
}

} // namespace
