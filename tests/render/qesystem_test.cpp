/*
 * Checks the page allocator behind the locked cache, the refusal of an empty matrix stack, and the
 * picture sizes and matrix stack that the display start-up leaves. Within an allocator test each
 * call builds on the pages held by the calls before it, so the order of allocations and frees
 * decides the expected addresses.
 */
#include "core/math/math_mtx.h"
#include "display_fixture.h"
#include "render/gs_display.h"
#include "render/qesystem.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

namespace {

TEST_F(DisplayTest, LockedCacheHandsOutTheTenFreePagesAndTakesThemBack) {
    u8* base = qesystem_local_cache;
    void* one = qesystem_locked_cache_alloc(1);
    EXPECT_EQ(one, base + 5 * 1024);
    void* three = qesystem_locked_cache_alloc(3);
    EXPECT_EQ(three, base + 6 * 1024);
    // The run covers pages 6 to 8: its first page holds the length 3 and its last holds 1.
    EXPECT_EQ(qesystem_locked_pages[6], 3);
    EXPECT_EQ(qesystem_locked_pages[8], 1);
    qesystem_locked_cache_free(one);
    // First fit: the freed page, not the end of the run.
    EXPECT_EQ(qesystem_locked_cache_alloc(1), base + 5 * 1024);
    qesystem_locked_cache_free(three);
    // Four pages fit at page 6 only if the free gave back all of pages 6 to 8, which then join
    // free page 9.
    EXPECT_EQ(qesystem_locked_cache_alloc(4), base + 6 * 1024);
}

TEST_F(DisplayTest, LockedCacheOfTenPagesFitsOnceUntilFreed) {
    void* all = qesystem_locked_cache_alloc(10);
    EXPECT_EQ(all, qesystem_local_cache + 5 * 1024);
    // EXPECT_EXIT runs the call in a child process, so the panic ends the child while this process
    // still holds its ten pages.
    EXPECT_EXIT(qesystem_locked_cache_alloc(10), testing::ExitedWithCode(1),
                "Panic in file qesystem , LINE 165:\n\n\n... Not enough Locked Cache.");
    EXPECT_EXIT(qesystem_locked_cache_alloc(1), testing::ExitedWithCode(1),
                "Not enough Locked Cache");
    qesystem_locked_cache_free(all);
    EXPECT_EQ(qesystem_locked_cache_alloc(10), all);
}

TEST_F(DisplayTest, MatrixStackOfNoEntriesStops) {
    EXPECT_EXIT(qesystem_init(0, 1), testing::ExitedWithCode(1),
                "LINE 483:\nMatrix Stack is 0.\nnot support system.");
}

TEST_F(DisplayTest, StartUpModeDrawsAt640x448AndShows512x512) {
    EXPECT_EQ(gx->fb_width, 640);
    EXPECT_EQ(gx->fb_height, 448);
    EXPECT_EQ(GsGetDisplayMode(), GS_DISPLAY_PAL);
    EXPECT_EQ(gx->output_mode, 3);
    gs_image shown;
    gs_read_display(&shown);
    EXPECT_EQ(shown.width, 512u);
    EXPECT_EQ(shown.height, 512u);
    // The stack lies in the arena, below ArenaLo, with 32 entries.
    EXPECT_EQ(mtx_lib.stack_end - mtx_lib.stack_base, 32);
    EXPECT_LE(static_cast<void*>(mtx_lib.stack_end), OSGetArenaLo());
}

} // namespace
