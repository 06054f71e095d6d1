/*
 * Checks the allocation helpers, and a parser that allocates, by comparing the free byte counts of
 * two OS heaps before and after. UtilAlloc draws on heap 0 whichever heap is current,
 * UtilAllocCurHeap on the current one, and UtilFree returns a block to the heap recorded in front
 * of its user area. Callers hold the raw block and get the usable address from UtilUserPtr.
 */
#include "core/os/os.h"
#include "core/util/ScpParser.h"
#include "core/util/Utility.h"

#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>

namespace {

// Heap 0 (the system heap) and a second heap side by side in the arena;
// the second one is current, as a game heap would be.
class Utility : public testing::Test {
  protected:
    void SetUp() override {
        OSInit();
        OSInitAlloc(OSGetArenaLo(), OSGetArenaHi(), 4);
        // Created first so that it gets index 0, the heap UtilAlloc draws on.
        system_heap = OSCreateHeap(ArenaStart, ArenaStart + 0x10000);
        game_heap = OSCreateHeap(ArenaStart + 0x10000, ArenaStart + 0x20000);
        OSSetCurrentHeap(game_heap);
        system_free = OSCheckHeap(system_heap);
        game_free = OSCheckHeap(game_heap);
    }
    void TearDown() override { OSFreeArena(); }

    // The heap index sits 15 words, or 60 bytes, before the user area, inside the 64 or more bytes
    // that precede it in the block.
    static s32 recorded_heap(void* block) { return static_cast<s32*>(UtilUserPtr(block))[-15]; }

    s32 system_heap = -1, game_heap = -1;
    s32 system_free = 0, game_free = 0;
};

TEST_F(Utility, AllocFromSystemHeapAlignedAndRecorded) {
    ASSERT_EQ(system_heap, 0);
    for (u32 size : {0u, 1u, 63u, 64u, 1000u}) {
        void* block = UtilAlloc(size);
        u8* user = static_cast<u8*>(UtilUserPtr(block));
        EXPECT_EQ(reinterpret_cast<uintptr_t>(user) % 64, 0u) << size;
        EXPECT_GE(user, static_cast<u8*>(block) + 64);
        // The user area must end within the block's rounded size: for 63 bytes, 63 + 128 + 31 =
        // 222, rounded down to a multiple of 32, allows 192.
        EXPECT_LE(user + size, static_cast<u8*>(block) + ((size + 128 + 31) & ~31u));
        EXPECT_EQ(recorded_heap(block), 0);
        EXPECT_EQ(OSGetCurrentHeap(), game_heap);
        EXPECT_EQ(OSCheckHeap(game_heap), game_free);
        std::memset(user, 0x5a, size);
        UtilFree(block);
        EXPECT_EQ(OSCheckHeap(system_heap), system_free);
    }
    UtilFree(nullptr);
}

TEST_F(Utility, ZeroFillOnRequest) {
    void* dirty = UtilAlloc(300);
    // Leaves 0xff behind, so a second block that reuses this memory uncleared would be noticed.
    std::memset(UtilUserPtr(dirty), 0xff, 300);
    UtilFree(dirty);
    void* clean = UtilAlloc(300 | UTIL_ALLOC_CLEAR);
    const u8* user = static_cast<const u8*>(UtilUserPtr(clean));
    for (u32 i = 0; i < 300; ++i)
        ASSERT_EQ(user[i], 0) << i;
    UtilFree(clean);
}

TEST_F(Utility, CurrentHeapBlockGoesBackToItsHeap) {
    void* block = UtilAllocCurHeap(500);
    EXPECT_EQ(recorded_heap(block), game_heap);
    EXPECT_LT(OSCheckHeap(game_heap), game_free);
    OSSetCurrentHeap(system_heap);
    UtilFree(block);
    EXPECT_EQ(OSGetCurrentHeap(), system_heap);
    EXPECT_EQ(OSCheckHeap(game_heap), game_free);
}

TEST_F(Utility, FailuresStop) {
    EXPECT_EXIT(UtilAlloc(0x7fffffff), testing::ExitedWithCode(1), "Utility.cpp, Line:99");
    EXPECT_EXIT(UtilAlloc(0x20000), testing::ExitedWithCode(1), "Utility.cpp, Line:106");
    EXPECT_EXIT(UtilAllocCurHeap(0x7fffffff), testing::ExitedWithCode(1), "Utility.cpp, Line:68");
    EXPECT_EXIT(UtilAllocCurHeap(0x20000), testing::ExitedWithCode(1), "Utility.cpp, Line:73");
    EXPECT_EXIT(UtilUserPtr(nullptr), testing::ExitedWithCode(1), "Utility.cpp, Line:135");
    void* block = UtilAlloc(16);
    // Overwrites the recorded heap index with -1, which UtilFree refuses.
    static_cast<s32*>(UtilUserPtr(block))[-15] = -1;
    EXPECT_EXIT(UtilFree(block), testing::ExitedWithCode(1), "Utility.cpp, Line:124");
    OSSetCurrentHeap(-1);
    EXPECT_EXIT(UtilAllocCurHeap(16), testing::ExitedWithCode(1), "Utility.cpp, Line:78");
}

TEST_F(Utility, ParserLivesOnTheSystemHeap) {
    {
        // The inner scope destroys the parser before the free counts are compared, so its
        // destructor has to return what Init took.
        CScpParser parser;
        parser.Init(nullptr, 32, 5, 10);
        EXPECT_LT(OSCheckHeap(system_heap), system_free);
        EXPECT_EQ(parser.ScpAddSeparator('('), 1);
        EXPECT_EQ(OSGetCurrentHeap(), game_heap);
    }
    EXPECT_EQ(OSCheckHeap(system_heap), system_free);
    EXPECT_EQ(OSCheckHeap(game_heap), game_free);
}

} // namespace
