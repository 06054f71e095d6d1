/*
 * Checks how the arena is divided into a system heap and game heaps, and how layout changes
 * rebuild the game heaps. The fixture repeats the boot order before each test, which leaves layout
 * 0 active. The tests then read the global heap handles, regions and HeapArray descriptors and
 * compare them with the layout table or with their own record of live blocks. The death tests
 * expect a panic to end a child process with code 1, so the parent's heaps are untouched.
 */
#include "core/memory/alloc.h"
#include "core/os/os.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <map>
#include <random>
#include <vector>

namespace {

// Adding 31 and clearing the low five bits moves an address up to the next multiple of 32: 72
// becomes 96, and 96 stays 96.
u8* round_up32(u8* p) {
    return reinterpret_cast<u8*>((reinterpret_cast<uintptr_t>(p) + 31) & ~uintptr_t{31});
}
// Reads the head of the free list, which is the bottom of the heap only while nothing has been
// allocated from it. Call it on a fresh heap or save the result before allocating.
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
    // The clients are saved first because start() clears two of their hooks, and TearDown puts
    // them back for other tests.
    void SetUp() override {
        saved_clients_ = heap_layout_clients;
        start(0);
    }
    void TearDown() override {
        heap_layout_clients = saved_clients_;
        OSFreeArena();
    }
    heap_layout_client saved_clients_{};
    // Can run again within a test, once OSFreeArena has released the arena from the earlier start.
    void start(u32 resident_bytes) {
        // No disc and no sound system here: resident_bytes stands for what
        // the resident sound groups take.
        heap_layout_clients.sound_groups_unload = nullptr;
        heap_layout_clients.sound_groups_reload = nullptr;
        OSInit();
        // The system heap has to be created first: it takes index 0 and the bottom of the arena,
        // and MainHeap then gets what is left.
        system_heap_init();
        MainHeap = OSCreateHeap(OSGetArenaLo(), OSGetArenaHi());
        // MainHeap now owns the rest, so the arena is marked empty.
        OSSetArenaLo(OSGetArenaHi());
        heap_region_a_init();
        // Allocated after region A is fixed and before the layout is set up, so that region B
        // begins above these bytes while region A still includes them.
        if (resident_bytes) OSAllocFromHeap(MainHeap, resident_bytes);
        heap_layout_setup();
    }
};

TEST_F(HeapLayouts, SetUpSplitsTheArenaIntoSystemHeapAndRegions) {
    EXPECT_EQ(SystemHeap, 0);
    EXPECT_EQ(HeapArray[SystemHeap].size, 0x400000);
    // 6 * 12 = 72 bytes lie below the first heap, so from an arena base on a 32-byte boundary it
    // starts 96 bytes in.
    EXPECT_EQ(heap_start(SystemHeap), round_up32(static_cast<u8*>(OSGetArenaBase()) + 6 * 12));
    EXPECT_EQ(heap_region_a.low, heap_end(SystemHeap) + 32);
    EXPECT_EQ(heap_region_a.high, heap_region_b.high);
    // With nothing resident, the two regions differ by just 32 bytes at the bottom and share their
    // top.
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
        // Listed from the top of the region downwards, the order in which the heaps are carved.
        const dedicated carved[] = {
            {"replay", ReplayHeap, row.replay_size, heap_free_at_build.replay},
            {"chara", CharaHeap, row.chara_size, heap_free_at_build.chara},
            {"background", BackgroundHeap, row.background_size, heap_free_at_build.background},
            {"stage", StageHeap, row.stage_size, heap_free_at_build.stage},
        };
        u8* top = region.high;
        for (const dedicated& d : carved) {
            // A size of 0 means that the layout has no such heap. Its handle is then MainHeap in
            // an aliasing layout and -1 otherwise, and the recorded free space is 0.
            if (d.size == 0) {
                EXPECT_EQ(d.heap, alias ? MainHeap : -1) << id << d.name;
                EXPECT_EQ(d.free, 0u) << id << d.name;
                continue;
            }
            // An assertion that stops the test, because a negative handle would index outside
            // HeapArray below.
            ASSERT_GE(d.heap, 0) << id << d.name;
            EXPECT_NE(d.heap, MainHeap) << id << d.name;
            EXPECT_EQ(heap_end(d.heap), top) << id << d.name;
            EXPECT_EQ(HeapArray[d.heap].size, static_cast<s32>(d.size)) << id << d.name;
            // A fresh heap is one free cell, whose 32-byte header does not count as free space.
            EXPECT_EQ(d.free, d.size - 32) << id << d.name;
            top -= d.size;
        }
        // MainHeap gets what remains between the bottom of the region and the lowest carved heap.
        EXPECT_EQ(heap_start(MainHeap), round_up32(region.low)) << id;
        EXPECT_EQ(heap_end(MainHeap), top) << id;
        EXPECT_EQ(static_cast<s32>(heap_free_at_build.main), OSCheckHeap(MainHeap)) << id;
        EXPECT_EQ(OSGetArenaLo(), OSGetArenaHi()) << id;
    }
}

TEST_F(HeapLayouts, ChangingToTheCurrentLayoutFreesNothing) {
    // A rebuild would drop this block, so finding it still allocated shows that the call left the
    // heaps alone.
    void* stage_block = OSAllocFromHeap(StageHeap, 1000);
    s32 stage = StageHeap;
    s32 free_before = OSCheckHeap(StageHeap);
    heap_layout_change(0);
    EXPECT_EQ(StageHeap, stage);
    EXPECT_EQ(OSCheckHeap(StageHeap), free_before);
    EXPECT_EQ(HeapArray[StageHeap].allocated.get() + 1, stage_block);
}

TEST_F(HeapLayouts, OneHeapForEverythingIsDestroyedOnce) {
    // In layout 8 all four handles are the same descriptor as MainHeap, so leaving it must not
    // destroy that heap once per handle.
    heap_layout_change(8);
    for (s32 h : {StageHeap, BackgroundHeap, CharaHeap, ReplayHeap})
        EXPECT_EQ(h, MainHeap);
    EXPECT_EQ(heap_start(MainHeap), round_up32(heap_region_b.low));
    EXPECT_EQ(heap_end(MainHeap), heap_region_b.high);
    heap_layout_change(7);
    for (s32 h : {StageHeap, BackgroundHeap, CharaHeap, ReplayHeap})
        EXPECT_EQ(h, -1);
    heap_layout_change(0);
    // A descriptor in use has a size of 0 or more. Layout 0 needs six: the system heap, MainHeap
    // and four dedicated ones. A descriptor lost on the way would change the count.
    s32 in_use = 0;
    for (s32 i = 0; i < NumHeaps; ++i)
        in_use += HeapArray[i].size >= 0;
    EXPECT_EQ(in_use, 6);
}

TEST_F(HeapLayouts, AllocOrPanicUsesTheGivenOrCurrentHeap) {
    u8* stage_start = heap_start(StageHeap);
    // The first block lies 32 bytes above the heap's start, behind its cell header.
    EXPECT_EQ(heap_alloc_or_panic(StageHeap, 100, "stage.cpp", 1), stage_start + 32);
    OSSetCurrentHeap(CharaHeap);
    void* q = heap_alloc_or_panic(HEAP_CURRENT, 100, "ape.cpp", 2);
    EXPECT_EQ(HeapArray[CharaHeap].allocated.get() + 1, q);
}

// A seeded mix of layout changes, allocations from every game heap and frees.
// After every step: each heap passes OSCheckHeap and its free space, free
// headers and live cells add up to its size; heaps lie inside their layout's
// region, apart from each other and from the system heap; live blocks lie in
// their heap, apart, with their contents; no descriptor is lost.
TEST_F(HeapLayouts, RandomSequencesKeepTheGameHeapsConsistent) {
    // A range of memory from lo up to, but not including, hi, so neighbours may touch.
    struct span {
        u8* lo;
        u8* hi;
    };
    struct live {
        s32 heap;
        u8* p;
        u32 size;
        u8 fill;
    };
    // The fixed seed makes a failing step repeatable.
    std::mt19937 rng(31);
    std::vector<live> blocks;
    std::map<s32, span> heaps; // the game heaps of the layout, as built
    // Has to run straight after a layout change: the blocks of the old heaps are gone, and
    // heap_start needs heaps with nothing allocated. Aliased handles share one key in the map, so
    // their heap is recorded once.
    auto rebuild = [&] {
        blocks.clear();
        heaps.clear();
        for (s32 h : {MainHeap, StageHeap, BackgroundHeap, CharaHeap, ReplayHeap})
            if (h >= 0) heaps[h] = {heap_start(h), heap_end(h)};
    };
    rebuild();
    const span system = {heap_start(SystemHeap), heap_end(SystemHeap)};
    for (int step = 0; step < 3000; ++step) {
        SCOPED_TRACE(testing::Message() << "step " << step << " layout " << heap_layout_id);
        const u32 op = rng() % 100;
        // Of 100 steps, about 4 pick a layout, 56 allocate and 40 free a block.
        if (op < 4) {
            const s32 id = s32(rng() % HEAP_LAYOUT_COUNT);
            const bool same = id == heap_layout_id; // keeps every heap and block
            heap_layout_change(id);
            if (!same) rebuild();
        } else if (op < 60) {
            const s32 handles[] = {MainHeap, StageHeap, BackgroundHeap, CharaHeap, ReplayHeap};
            const s32 h = handles[rng() % 5];
            // The layout has no such heap; the step is skipped along with its checks.
            if (h < 0) continue;
            // One request in ten may reach almost 300000 bytes, so that heaps fill up; the others
            // stay below 2000 and may be 0.
            const u32 size = rng() % 10 == 0 ? rng() % 300000 : rng() % 2000;
            auto* p = static_cast<u8*>(OSAllocFromHeap(h, size));
            // A full heap returns null, which is a valid outcome here.
            if (!p) continue;
            const u8 fill = u8(rng());
            std::memset(p, fill, size);
            blocks.push_back({h, p, size, fill});
        } else if (!blocks.empty()) {
            const size_t i = rng() % blocks.size();
            OSFreeToHeap(blocks[i].heap, blocks[i].p);
            blocks.erase(blocks.begin() + std::ptrdiff_t(i));
        }

        EXPECT_EQ(OSGetCurrentHeap(), MainHeap);
        const heap_region& region = heap_layout_table[heap_layout_id].flags & HEAP_LAYOUT_REGION_A
                                        ? heap_region_a
                                        : heap_region_b;
        std::map<s32, u64> live_bytes;
        std::vector<span> used;
        for (const live& b : blocks) {
            // The cell header sits directly below the address handed out.
            auto* cell = reinterpret_cast<os_heap_cell*>(b.p - OS_HEAP_HEADER_SIZE);
            const span& in = heaps.at(b.heap);
            ASSERT_GE(reinterpret_cast<u8*>(cell), in.lo);
            ASSERT_LE(reinterpret_cast<u8*>(cell) + cell->size, in.hi);
            ASSERT_GE(cell->size, b.size + OS_HEAP_HEADER_SIZE);
            used.push_back({reinterpret_cast<u8*>(cell), reinterpret_cast<u8*>(cell) + cell->size});
            live_bytes[b.heap] += cell->size;
            // An empty block has no bytes to read, and size - 1 would wrap around. For the others,
            // the first and last byte are where a neighbour's stray write would show.
            if (b.size) {
                ASSERT_EQ(b.p[0], b.fill);
                ASSERT_EQ(b.p[b.size - 1], b.fill);
            }
        }
        std::vector<span> areas = {system};
        for (const auto& [h, range] : heaps) {
            // A negative result means that the heap's own consistency check failed.
            const s32 free_space = OSCheckHeap(h);
            ASSERT_GE(free_space, 0) << "heap " << h;
            u32 free_cells = 0;
            for (os_heap_cell* c = HeapArray[h].free; c; c = c->next)
                ++free_cells;
            // Free space leaves out the headers of free cells, so they are added back. A fresh
            // heap of 1000 * 32 bytes gives 999 * 32 free plus one header of 32.
            ASSERT_EQ(u64(free_space) + free_cells * OS_HEAP_HEADER_SIZE + live_bytes[h],
                      u64(HeapArray[h].size))
                << "heap " << h;
            ASSERT_GE(range.lo, region.low);
            ASSERT_LE(range.hi, region.high);
            areas.push_back(range);
        }
        for (std::vector<span>* list : {&used, &areas}) {
            // Once sorted by start, ranges that overlap must include a neighbouring pair that
            // does, so comparing neighbours is enough.
            std::sort(list->begin(), list->end(), [](span a, span b) { return a.lo < b.lo; });
            for (size_t i = 1; i < list->size(); ++i)
                ASSERT_LE((*list)[i - 1].hi, (*list)[i].lo) << "overlap";
        }
        s32 in_use = 0;
        for (s32 i = 0; i < NumHeaps; ++i)
            in_use += HeapArray[i].size >= 0;
        // The extra one is the system heap, which is not in the map.
        ASSERT_EQ(in_use, s32(heaps.size()) + 1) << "descriptors lost or leaked";
    }
}

using HeapLayoutsDeathTest = HeapLayouts;

TEST_F(HeapLayoutsDeathTest, AllocOrPanicStopsNamingTheCaller) {
    // In layout 0 the replay heap has 524320 bytes in all, so 600000 cannot fit.
    EXPECT_EXIT(heap_alloc_or_panic(ReplayHeap, 600000, "recplay.cpp", 77),
                testing::ExitedWithCode(1),
                "^Panic in file recplay.cpp , LINE 77:\ncannot allocate memory\n$");
}

TEST_F(HeapLayoutsDeathTest, ResidentSoundGroupsThatComeBackDifferentStop) {
    // SetUp has already started once with nothing resident; that arena is released before the
    // second start.
    OSFreeArena();
    start(4096); // region B lies above 4 KB the reload does not take again
    // The resident block takes 4096 bytes plus a 32-byte header, on top of the 32 bytes between
    // the regions when nothing is resident.
    EXPECT_EQ(heap_region_b.low, heap_region_a.low + 4096 + 64);
    // Layout 9 lies in region A, which covers the resident bytes. Its MainHeap starts at the very
    // bottom, so they are given up.
    heap_layout_change(9);
    EXPECT_EQ(heap_start(MainHeap), heap_region_a.low);
    EXPECT_EXIT(heap_layout_change(0), testing::ExitedWithCode(1),
                "Panic in file alloc.cpp , LINE 414:\nsound size conflict");
}

TEST_F(HeapLayoutsDeathTest, LayoutLargerThanItsRegionStops) {
    // Leaves layout 0 first, since changing to the current layout does nothing and would not reach
    // the size check.
    heap_layout_change(1);
    // The four heaps need 11174208 bytes together, more than the 8388608 left here.
    heap_region_b.high = heap_region_b.low + (8 << 20);
    EXPECT_EXIT(heap_layout_change(0), testing::ExitedWithCode(1),
                "heap layout 0 does not fit region B: stage 4030752 \\+ background 3473408 \\+ "
                "chara 3145728 \\+ replay 524320 bytes");
}

TEST_F(HeapLayoutsDeathTest, UnknownLayoutStops) {
    // The rows run from 0 to 18, so 19 is the first id past the end.
    EXPECT_EXIT(heap_layout_change(19), testing::ExitedWithCode(1), "there is no heap layout 19");
}

} // namespace
