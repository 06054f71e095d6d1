/*
 * Exercises the heap allocator by its results and by looking straight into its cell headers and
 * lists. The fixture builds a new descriptor table over the arena for each test and routes report
 * text into the shared reports vector, so messages can be compared word for word. Tests make a
 * heap at a known 64-aligned base, allocate and free, and then let OSCheckHeap walk the lists: it
 * returns the free bytes without headers, or -1 with a report. Cases that end the program run as
 * death tests, and a seeded random run checks the same rules over thousands of steps.
 */
#include "core/os/os.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace {

std::vector<std::string> reports;
void capture(const char* text) {
    reports.emplace_back(text);
}

// The header sits in the OS_HEAP_HEADER_SIZE bytes just before the user pointer. For a block that
// was moved up to reach 64-byte alignment this yields an address in the gap, not the header.
os_heap_cell* cell_of(void* user) {
    return reinterpret_cast<os_heap_cell*>(static_cast<u8*>(user) - OS_HEAP_HEADER_SIZE);
}

// A fresh heap table over the arena, and a heap of a chosen size at a
// 64-aligned start inside it.
class OsHeap : public testing::Test {
  protected:
    // OSInit has to come first because the table is laid over the arena bounds read right after
    // it. The table gets four descriptors, so valid handles are 0 to 3, and several tests count on
    // that.
    void SetUp() override {
        OSInit();
        OSInitAlloc(OSGetArenaLo(), OSGetArenaHi(), 4);
        reports.clear();
        OSSetReportHook(capture);
    }
    void TearDown() override {
        OSSetReportHook(nullptr);
        OSFreeArena();
    }
    // Rounds down from ArenaStart + 64, so base ends up 32 or 64 bytes past the 32-aligned
    // ArenaStart: with ArenaStart % 64 == 32, base is ArenaStart + 32. Repeated calls on one table
    // give the same base, so the earlier heap must be destroyed first or the two would overlap.
    s32 make_heap(u32 size) {
        base = ArenaStart + 64;
        base -= reinterpret_cast<uintptr_t>(base) % 64;
        return OSCreateHeap(base, base + size);
    }
    u8* base = nullptr;
};

TEST_F(OsHeap, InitAllocPlacesTableAndAlignsBounds) {
    auto* lo = static_cast<u8*>(OSGetArenaLo());
    // Six descriptors take 72 bytes at lo, 12 apiece. The usable start is the next multiple of 32
    // after them, which adds at most 31 bytes, while the end is rounded down so that no cell can
    // reach past the given memory.
    void* start = OSInitAlloc(lo, lo + 1000, 6);
    EXPECT_EQ(static_cast<void*>(HeapArray), static_cast<void*>(lo));
    EXPECT_EQ(start, static_cast<void*>(ArenaStart));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(ArenaStart) % 32, 0u);
    EXPECT_GE(ArenaStart, lo + 72);
    EXPECT_LT(ArenaStart, lo + 72 + 32);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(ArenaEnd),
              (reinterpret_cast<uintptr_t>(lo) + 1000) / 32 * 32);
    EXPECT_EQ(OSGetCurrentHeap(), -1);
}

TEST_F(OsHeap, CellSizesForRequests) {
    struct row {
        u32 request, cell;
    };
    // A cell is the request plus a 32-byte header, rounded up to 32 and raised to at least 64.
    // Request 33 gives 65 and so 96; request 0 gives 32 and is raised to 64. The rest of the heap
    // stays one free cell, whose own header accounts for the extra 32 taken off the free count.
    for (row r : {row{0, 64}, row{1, 64}, row{31, 64}, row{32, 64}, row{33, 96}, row{64, 96},
                  row{65, 128}}) {
        s32 h = make_heap(4096);
        void* p = OSAllocFromHeap(h, r.request);
        ASSERT_NE(p, nullptr) << r.request;
        EXPECT_EQ(cell_of(p)->size, r.cell) << r.request;
        EXPECT_EQ(OSCheckHeap(h), static_cast<s32>(4096 - r.cell - 32)) << r.request;
        OSDestroyHeap(h);
    }
}

TEST_F(OsHeap, SplitsOnlyWhenAWholeCellRemains) {
    struct row {
        u32 request, cell, free_cells;
    };
    // A 256-byte heap: a 192-byte need leaves 64 (split), a 224-byte one
    // leaves 32 (the whole cell goes).
    for (row r : {row{160, 192, 1}, row{161, 256, 0}, row{192, 256, 0}}) {
        s32 h = make_heap(256);
        void* p = OSAllocFromHeap(h, r.request);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(cell_of(p)->size, r.cell) << r.request;
        EXPECT_EQ(HeapArray[h].free ? 1u : 0u, r.free_cells) << r.request;
        EXPECT_GE(OSCheckHeap(h), 0);
        OSDestroyHeap(h);
    }
}

TEST_F(OsHeap, AllocatingExactlyTheFreeSizeTakesTheWholeCell) {
    s32 h = make_heap(4096);
    s32 free_size = OSCheckHeap(h);
    EXPECT_EQ(free_size, 4064);
    // One byte over needs 4065 + 32 = 4097, rounded to 4128, which no longer fits in 4096. The
    // exact size needs 4096 and consumes the only free cell, leaving an empty free list, for which
    // the check returns 0 rather than an error.
    EXPECT_EQ(OSAllocFromHeap(h, free_size + 1), nullptr);
    void* p = OSAllocFromHeap(h, free_size);
    ASSERT_EQ(p, base + 32);
    EXPECT_FALSE(HeapArray[h].free);
    EXPECT_EQ(OSCheckHeap(h), 0);
}

TEST_F(OsHeap, SmallestHeapHasThirtyTwoFreeBytes) {
    // A heap of 64 bytes is a single minimum cell, half of it header.
    s32 h = make_heap(64);
    EXPECT_EQ(OSCheckHeap(h), 32);
}

TEST_F(OsHeap, AllocationsComeNewestFirstAndFreeingMergesNeighbours) {
    s32 h = make_heap(4096);
    void* a = OSAllocFromHeap(h, 32);
    void* b = OSAllocFromHeap(h, 32);
    void* c = OSAllocFromHeap(h, 32);
    void* d = OSAllocFromHeap(h, 32);
    // Cells are cut from the front of the free space, so a, b, c and d lie at base, +64, +128 and
    // +192, while the allocated list is headed by the latest. The free list, in contrast, is kept
    // in address order, which lets a freed cell find its neighbours.
    EXPECT_EQ(HeapArray[h].allocated.get(), cell_of(d));
    OSFreeToHeap(h, a);
    OSFreeToHeap(h, c);
    // a, c and the tail are three separate free cells.
    ASSERT_TRUE(HeapArray[h].free);
    EXPECT_EQ(HeapArray[h].free.get(), cell_of(a));
    EXPECT_EQ(HeapArray[h].free->next.get(), cell_of(c));
    // Freeing b closes the gap between a and c, so three cells of 64 become one of 192. The tail
    // stays separate because d still lies between them; freeing d then joins both sides into the
    // full 4096.
    OSFreeToHeap(h, b);
    os_heap_cell* merged = HeapArray[h].free;
    EXPECT_EQ(merged, cell_of(a));
    EXPECT_EQ(merged->size, 3 * 64u);
    EXPECT_NE(merged->next.get(), nullptr);
    EXPECT_EQ(OSCheckHeap(h), 4096 - 64 - 2 * 32); // d, and a header per free cell
    OSFreeToHeap(h, d);
    EXPECT_EQ(HeapArray[h].free->size, 4096u);
    EXPECT_FALSE(HeapArray[h].free->next);
    EXPECT_FALSE(HeapArray[h].allocated);
}

TEST_F(OsHeap, FailedAllocationReportsAndReturnsNull) {
    s32 h = make_heap(256);
    // The report gives the cell size, not the request: 1000 + 32 = 1032, rounded up to 1056. Its
    // free figure includes the header, so an untouched heap shows 256 where OSCheckHeap would
    // return 224.
    EXPECT_EQ(OSAllocFromHeap(h, 1000), nullptr);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0], "OSAllocFromHeap: Warning- failed to allocate 1056 bytes from heap 0,all "
                          "size is 256 , free is 256\n");
}

TEST_F(OsHeap, HugeSizesFailInsteadOfWrapping) {
    s32 h = make_heap(4096);
    OSSetCurrentHeap(h);
    // In 32 bits, adding the header and rounding up would wrap these sizes to a tiny cell and
    // appear to succeed. 0xffffffc1 is the smallest that does: plus 32 it is 0xffffffe1, and
    // rounding adds 31 and reaches 2^32.
    for (u32 size : {0xffffffffu, 0xffffffe0u, 0xffffffc1u}) {
        EXPECT_EQ(OSAllocFromHeap(h, size), nullptr) << size;
        EXPECT_EQ(OSAlignBlock64(h, size), nullptr) << size;
        EXPECT_EQ(OSAllocFromCurrentHeap64(size), nullptr) << size;
    }
    // Cut down to 32 bits this size would be 0, which is a valid request, so the limit has to be
    // tested on the full std::size_t.
    EXPECT_EQ(os_heap_object::operator new (std::size_t{1} << 40), nullptr);
    EXPECT_EQ(OSCheckHeap(h), 4064);
}

TEST_F(OsHeap, Aligned64BlocksAreFreedByTheCheckedCalls) {
    s32 h = make_heap(4096);
    OSSetCurrentHeap(h);
    // The first cell starts 64-aligned, so its user pointer must move up by
    // 32; the second starts 96 bytes later and needs no move.
    void* moved = OSAllocFromCurrentHeap64(1);
    // The first request grows by 32 bytes of slack: 1 + 32 + 32 = 65, rounded to 96. The second
    // cell therefore starts at base + 96 and its user pointer at base + 128, already a multiple of
    // 64.
    void* in_place = OSAllocFromCurrentHeap64(40);
    EXPECT_EQ(moved, base + 64);
    EXPECT_EQ(in_place, base + 96 + 32);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(moved) % 64, 0u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(in_place) % 64, 0u);
    OSFreeToCurrentHeap(moved);
    OSFreeToHeapChecked(h, in_place);
    EXPECT_EQ(OSCheckHeap(h), 4064);
    EXPECT_FALSE(HeapArray[h].allocated);
}

TEST_F(OsHeap, Aligned64FreeIgnoresStaleMagicInTheGap) {
    s32 h = make_heap(4096);
    // Leave an allocated-looking header where the moved block's gap will be.
    void* first = OSAllocFromHeap(h, 200);
    OSDestroyHeap(h);
    h = make_heap(4096);
    // The magic lies 12 bytes into a header. first is base + 32, exactly where a header would be
    // for an unmoved block at base + 64, so the free must still settle on the real cell at base.
    // The bytes go in before the allocation, as they would be left over from earlier use.
    std::memcpy(static_cast<u8*>(first) + 12, "DTZQ", 4);
    void* moved = OSAlignBlock64(h, 8);
    ASSERT_EQ(moved, base + 64);
    OSFreeToHeapChecked(h, moved);
    EXPECT_EQ(OSCheckHeap(h), 4064);
}

TEST_F(OsHeap, HeapObjectsLiveInTheCurrentHeap) {
    struct thing : os_heap_object {
        u32 value = 7;
    };
    s32 h = make_heap(4096);
    EXPECT_EQ(OSSetCurrentHeap(h), -1);
    thing* t = new thing;
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(reinterpret_cast<u8*>(t), base + 32);
    EXPECT_EQ(t->value, 7u);
    thing* many = new thing[3];
    // The single object takes a 64-byte cell and leaves 4000 free, so a smaller figure proves that
    // the array came from this heap too.
    EXPECT_LT(OSCheckHeap(h), 4064 - 64);
    delete[] many;
    delete t;
    thing* none = nullptr;
    delete none;
    EXPECT_EQ(OSCheckHeap(h), 4064);
    // An empty request still takes a whole minimum cell.
    void* empty = os_heap_object::operator new(0);
    EXPECT_EQ(cell_of(empty)->size, OS_HEAP_MIN_CELL);
}

TEST_F(OsHeap, CreateUsesFreeDescriptorsAndDestroyKeepsMemory) {
    s32 a = make_heap(1024);
    s32 b = OSCreateHeap(base + 1024, base + 2048);
    s32 c = OSCreateHeap(base + 2048, base + 3072);
    s32 d = OSCreateHeap(base + 3072, base + 4096);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(d, 3);
    // The four descriptors are used up, so creation fails with -1 instead of stopping the program.
    // Once b is destroyed its descriptor is the free one, and the next heap gets the same handle
    // although it covers other memory.
    EXPECT_EQ(OSCreateHeap(base + 4096, base + 5120), -1);
    auto* p = static_cast<u32*>(OSAllocFromHeap(b, 16));
    *p = 0x12345678;
    OSDestroyHeap(b);
    EXPECT_EQ(*p, 0x12345678u);
    // Destroying a heap leaves the user bytes alone but wipes the magic in the cell headers, so
    // old pointers into it no longer look like allocated blocks.
    EXPECT_EQ(std::memcmp(cell_of(p)->magic, "\0\0\0\0", 4), 0);
    EXPECT_EQ(OSCheckHeap(b), -1);
    EXPECT_EQ(OSCreateHeap(base + 5120, base + 6144), b);
    (void)c;
}

// Each way of breaking a heap, with the report it must produce. The heap
// holds two allocated cells (b, the newer, heads the list, then a) and two
// free cells (gap, freed between them, and the tail).
struct corruption {
    const char* name;
    // Receives the heap handle and the user pointers, not the cells. A plain function pointer is
    // enough because the lambdas below capture nothing.
    void (*corrupt)(s32 h, void* a, void* b, void* gap);
    const char* report;
};

// Exactly one report is expected, so a corruption has to pass the checks that run before its own.
// Size 100 is above the minimum of 64 but no multiple of 32; size 32 is a multiple but too small.
// Heap size 64 admits b and fails on a, at a total of 128. Growing gap by b's 64 makes it end at
// base + 192, right where the tail starts, and the check demands a strict distance because
// touching free cells should have been merged.
const corruption corruptions[] = {
    {"no table", [](s32, void*, void*, void*) { OSInitAlloc(nullptr, nullptr, 0); },
     "OSCheckHeap: Failed HeapArray in 969"},
    {"handle past the table", [](s32, void*, void*, void*) { NumHeaps = 0; },
     "OSCheckHeap: Failed 0 <= heap && heap < NumHeaps in 970"},
    {"unused descriptor", [](s32 h, void*, void*, void*) { HeapArray[h].size = -1; },
     "OSCheckHeap: Failed 0 <= hd->size in 973"},
    {"allocated head has a prev", [](s32, void*, void* b, void*) { cell_of(b)->prev = cell_of(b); },
     "OSCheckHeap: Failed hd->allocated == NULL || hd->allocated->prev == NULL in 975"},
    {"allocated cell outside the arena",
     [](s32 h, void*, void*, void*) {
         // ArenaEnd itself already counts as outside, since the range excludes its upper bound.
         HeapArray[h].allocated = reinterpret_cast<os_heap_cell*>(ArenaEnd);
     },
     "OSCheckHeap: Failed InRange(cell, ArenaStart, ArenaEnd) in 978"},
    {"allocated cell misaligned",
     [](s32, void* a, void* b, void*) {
         // The link check on b runs before the walk reaches the bad cell, so a misaligned
         // successor shows up as a broken link. Reaching the alignment check takes a misaligned
         // list head, as in the next entry.
         cell_of(b)->next = reinterpret_cast<os_heap_cell*>(reinterpret_cast<u8*>(cell_of(a)) + 8);
     },
     "OSCheckHeap: Failed cell->next == NULL || cell->next->prev == cell in 980"},
    {"allocated head misaligned",
     [](s32 h, void*, void* b, void*) {
         HeapArray[h].allocated = reinterpret_cast<os_heap_cell*>(static_cast<u8*>(b) - 16);
     },
     "OSCheckHeap: Failed OFFSET(cell, ALIGNMENT) == 0 in 979"},
    {"allocated back link broken", [](s32, void* a, void*, void*) { cell_of(a)->prev = nullptr; },
     "OSCheckHeap: Failed cell->next == NULL || cell->next->prev == cell in 980"},
    {"allocated cell too small", [](s32, void* a, void*, void*) { cell_of(a)->size = 32; },
     "OSCheckHeap: Failed MINOBJSIZE <= cell->size in 981"},
    {"allocated size unaligned", [](s32, void* a, void*, void*) { cell_of(a)->size = 100; },
     "OSCheckHeap: Failed OFFSET(cell->size, ALIGNMENT) == 0 in 982"},
    {"allocated cells exceed the heap", [](s32 h, void*, void*, void*) { HeapArray[h].size = 64; },
     "OSCheckHeap: Failed 0 < total && total <= hd->size in 985"},
    {"free head has a prev",
     [](s32, void*, void*, void* gap) { cell_of(gap)->prev = cell_of(gap); },
     "OSCheckHeap: Failed hd->free == NULL || hd->free->prev == NULL in 997"},
    {"free cell outside the arena",
     [](s32 h, void*, void*, void*) {
         HeapArray[h].free = reinterpret_cast<os_heap_cell*>(ArenaStart - 32);
     },
     "OSCheckHeap: Failed InRange(cell, ArenaStart, ArenaEnd) in 1000"},
    {"free cell misaligned",
     [](s32 h, void*, void*, void* gap) {
         HeapArray[h].free = reinterpret_cast<os_heap_cell*>(static_cast<u8*>(gap) - 16);
     },
     "OSCheckHeap: Failed OFFSET(cell, ALIGNMENT) == 0 in 1001"},
    {"free back link broken",
     [](s32, void*, void*, void* gap) { cell_of(gap)->next->prev = nullptr; },
     "OSCheckHeap: Failed cell->next == NULL || cell->next->prev == cell in 1002"},
    {"free cell too small", [](s32, void*, void*, void* gap) { cell_of(gap)->size = 32; },
     "OSCheckHeap: Failed MINOBJSIZE <= cell->size in 1003"},
    {"free size unaligned", [](s32, void*, void*, void* gap) { cell_of(gap)->size = 100; },
     "OSCheckHeap: Failed OFFSET(cell->size, ALIGNMENT) == 0 in 1004"},
    {"free cells touch",
     [](s32, void*, void* b, void* gap) { cell_of(gap)->size += cell_of(b)->size; },
     "OSCheckHeap: Failed cell->next == NULL || (char*) cell + cell->size < (char*) cell->next "
     "in 1005"},
    {"free cells exceed the heap",
     [](s32 h, void*, void*, void*) { HeapArray[h].size = 3 * 64 + 64; },
     "OSCheckHeap: Failed 0 < total && total <= hd->size in 1009"},
    {"cells do not cover the heap", [](s32 h, void*, void*, void*) { HeapArray[h].size += 32; },
     "OSCheckHeap: Failed total == hd->size in 1020"},
};

TEST_F(OsHeap, CheckReportsEachBrokenInvariant) {
    for (const corruption& c : corruptions) {
        // A corruption may have ruined the table, NumHeaps or a descriptor, so the table is
        // rebuilt before the next case and make_heap gets handle 0 again.
        OSInitAlloc(OSGetArenaLo(), OSGetArenaHi(), 4);
        s32 h = make_heap(4096);
        void* a = OSAllocFromHeap(h, 32);
        void* gap = OSAllocFromHeap(h, 32);
        void* b = OSAllocFromHeap(h, 32);
        OSFreeToHeap(h, gap);
        // The cells are a at base, gap at +64, b at +128 and the tail from +192. The free bytes
        // are 32 in gap plus 3872 in the tail, 3904 together.
        ASSERT_EQ(OSCheckHeap(h), (64 - 32) + (4096 - 3 * 64 - 32)) << c.name;
        reports.clear();
        c.corrupt(h, a, b, gap);
        EXPECT_EQ(OSCheckHeap(h), -1) << c.name;
        ASSERT_EQ(reports.size(), 1u) << c.name;
        EXPECT_EQ(reports[0], c.report) << c.name;
    }
}

using OsHeapDeathTest = OsHeap;

TEST_F(OsHeapDeathTest, FreeingSomethingThatIsNotABlockStops) {
    s32 h = make_heap(4096);
    void* p = OSAllocFromHeap(h, 32);
    OSFreeToHeap(h, p);
    // EXPECT_EXIT runs its statement in a child process, so the heap here stays usable for the
    // cases that follow.
    EXPECT_EXIT(OSFreeToHeap(h, p), testing::ExitedWithCode(1),
                "Panic in file os_heap.cpp.*\n.*is not an allocated block of heap 0");
    EXPECT_EXIT(OSFreeToHeap(h, base + 8), testing::ExitedWithCode(1), "is not an allocated block");
    s32 other = OSCreateHeap(base + 4096, base + 8192);
    void* q = OSAllocFromHeap(other, 32);
    // q is a genuine allocated block, but of the other heap, so recognising a valid header is not
    // enough for a free to go through.
    EXPECT_EXIT(OSFreeToHeap(h, q), testing::ExitedWithCode(1),
                "is not an allocated block of heap 0");
}

TEST_F(OsHeapDeathTest, HandlesThatNameNoHeapStop) {
    s32 h = make_heap(4096);
    EXPECT_EXIT(OSAllocFromHeap(-1, 8), testing::ExitedWithCode(1),
                "OSAllocFromHeap: -1 is not a heap");
    // With four descriptors, 4 is the first handle past the end.
    EXPECT_EXIT(OSAllocFromHeap(4, 8), testing::ExitedWithCode(1), "4 is not a heap");
    OSDestroyHeap(h);
    EXPECT_EXIT(OSDestroyHeap(h), testing::ExitedWithCode(1), "OSDestroyHeap: 0 is not a heap");
}

TEST_F(OsHeapDeathTest, HeapTooSmallForOneCellStops) {
    // 32 bytes would hold a header and nothing else; the minimum cell is 64.
    EXPECT_EXIT(OSCreateHeap(ArenaStart, ArenaStart + 32), testing::ExitedWithCode(1),
                "OSCreateHeap: .* is too small for a heap");
}

TEST(OsPanicDeathTest, PrintsFileLineAndMessage) {
    EXPECT_EXIT(OSPanic("alloc.cpp", 313, "cannot allocate memory"), testing::ExitedWithCode(1),
                "^Panic in file alloc.cpp , LINE 313:\ncannot allocate memory\n$");
}

TEST(OsReport, SilentWithoutHook) {
    reports.clear();
    // Without the fixture nothing installs a hook here, so the test relies on earlier tests having
    // removed theirs. Setting a hook returns the previous one, which is how both ends of the
    // exchange are checked.
    OSReport("%s", "nothing");
    EXPECT_TRUE(reports.empty());
    EXPECT_EQ(OSSetReportHook(capture), nullptr);
    OSReport("%d-%s", 4, "x");
    EXPECT_EQ(OSSetReportHook(nullptr), capture);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0], "4-x");
}

TEST_F(OsHeap, TakingAFreeCellWholeKeepsItsSuccessorLinked) {
    s32 h = make_heap(4096);
    void* a = OSAllocFromHeap(h, 100); // 160-byte cell
    void* b = OSAllocFromHeap(h, 100);
    OSFreeToHeap(h, a);
    // The freed first cell is taken whole; the tail behind it must become the
    // head of the free list with no prev.
    EXPECT_EQ(OSAllocFromHeap(h, 100), a);
    EXPECT_GE(OSCheckHeap(h), 0);
    void* c = OSAllocFromHeap(h, 100);
    void* d = OSAllocFromHeap(h, 100);
    EXPECT_NE(c, d);
    EXPECT_GE(OSCheckHeap(h), 0);
    (void)b;
}

// A seeded mix of allocations and frees of every kind, with the heap's
// invariants checked after each step: OSCheckHeap passes, live blocks lie in
// the heap without overlapping and keep their contents, and free space plus
// free headers plus live cells cover the heap exactly.
TEST_F(OsHeap, RandomSequencesKeepTheHeapConsistent) {
    constexpr u32 heap_size = 64 * 1024;
    struct live {
        u8* user;      // what the allocator returned
        u32 requested; // bytes the caller may use
        bool aligned64;
        u8 fill;
    };
    // If the 32 bytes before an aligned block lack the magic, they are the gap left by moving the
    // block up, and the header lies another 32 bytes lower.
    auto cell_start = [](const live& b) {
        os_heap_cell* c = cell_of(b.user);
        if (b.aligned64 && std::memcmp(c->magic, "DTZQ", 4) != 0) c = cell_of(b.user - 32);
        return c;
    };
    for (u32 seed : {1u, 2u, 3u, 4u}) {
        s32 h = make_heap(heap_size);
        std::mt19937 rng(seed);
        std::vector<live> blocks;
        for (int step = 0; step < 3000; ++step) {
            SCOPED_TRACE(testing::Message() << "seed " << seed << " step " << step);
            // Growing slightly more often than shrinking fills the heap over 3000 steps, so
            // refused requests get covered as well.
            bool grow = blocks.empty() || rng() % 100 < 55;
            if (grow) {
                u32 size = rng() % 8 == 0 ? rng() % 4000 : rng() % 200;
                bool aligned = rng() % 4 == 0;
                // Has to be read before the allocation, which changes the free list.
                u32 largest = 0;
                for (os_heap_cell* c = HeapArray[h].free; c; c = c->next)
                    largest = std::max(largest, c->size);
                auto* p =
                    static_cast<u8*>(aligned ? OSAlignBlock64(h, size) : OSAllocFromHeap(h, size));
                // 63 is the 32-byte header plus 31 for rounding up; an aligned request adds 32
                // bytes of slack. An aligned request of 33 gives 128, and a plain request of 0
                // gives 32, raised to 64 on the next line.
                u32 need = (size + (aligned ? 32 : 0) + 63) / 32 * 32;
                need = std::max(need, OS_HEAP_MIN_CELL);
                if (!p) {
                    ASSERT_LT(largest, need) << "refused although a cell fits";
                    continue;
                }
                if (aligned) {
                    ASSERT_EQ(reinterpret_cast<uintptr_t>(p) % 64, 0u);
                }
                u8 fill = static_cast<u8>(rng());
                std::memset(p, fill, size);
                blocks.push_back({p, size, aligned, fill});
            } else {
                size_t i = rng() % blocks.size();
                if (blocks[i].aligned64) {
                    OSFreeToHeapChecked(h, blocks[i].user);
                } else {
                    OSFreeToHeap(h, blocks[i].user);
                }
                blocks.erase(blocks.begin() + static_cast<std::ptrdiff_t>(i));
            }

            s32 free_space = OSCheckHeap(h);
            ASSERT_GE(free_space, 0) << (reports.empty() ? "" : reports.back());
            u32 free_cells = 0;
            for (os_heap_cell* c = HeapArray[h].free; c; c = c->next)
                ++free_cells;
            std::vector<std::pair<u8*, u8*>> spans;
            u64 live_bytes = 0;
            for (const live& b : blocks) {
                os_heap_cell* c = cell_start(b);
                ASSERT_EQ(std::memcmp(c->magic, "DTZQ", 4), 0);
                ASSERT_LE(b.user + b.requested, reinterpret_cast<u8*>(c) + c->size);
                spans.emplace_back(reinterpret_cast<u8*>(c), reinterpret_cast<u8*>(c) + c->size);
                live_bytes += c->size;
                // A block of size 0 has no byte that may be read. For the others the first, middle
                // and last byte are sampled, where an overlapping write is likely to show.
                if (b.requested) {
                    ASSERT_EQ(b.user[0], b.fill);
                    ASSERT_EQ(b.user[b.requested / 2], b.fill);
                    ASSERT_EQ(b.user[b.requested - 1], b.fill);
                }
            }
            // Once sorted by start address, comparing neighbours is enough to find an overlap.
            std::sort(spans.begin(), spans.end());
            for (size_t i = 0; i < spans.size(); ++i) {
                ASSERT_GE(spans[i].first, base);
                ASSERT_LE(spans[i].second, base + heap_size);
                if (i) {
                    ASSERT_LE(spans[i - 1].second, spans[i].first) << "blocks overlap";
                }
            }
            // OSCheckHeap leaves headers out of its count, so one is added back for each free
            // cell; the live cell sizes already contain theirs.
            ASSERT_EQ(u64(free_space) + free_cells * OS_HEAP_HEADER_SIZE + live_bytes, heap_size);
        }
        // Live blocks are dropped along with the heap, which frees the descriptor and the memory
        // for the next seed.
        OSDestroyHeap(h);
    }
}

} // namespace
