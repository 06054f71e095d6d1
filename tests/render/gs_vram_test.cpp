// The VRAM block allocator: sizes by format, alignment, placement from the
// top down, merging of freed neighbours, and the 4-bit and 8-bit formats
// that live in the top byte of a 24-bit buffer.
#include "platform/gs/gs_regs.h"
#include "render/gs_vram.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

struct block_size_case {
    const char* name;
    u32 psm, w, h;
    u32 blocks, w_out, h_out;
};

const block_size_case block_size_cases[] = {
    {"Psmt8Square", GS_PSMT8, 32, 32, 4, 32, 32},
    {"Psmt4OneBlock", GS_PSMT4, 16, 8, 1, 32, 16},
    {"Psmt4StripBecomesSquare", GS_PSMT4, 64, 16, 8, 64, 64},
    {"Psmt4Page", GS_PSMT4, 128, 128, 32, 128, 128},
    {"Psmt8TallIsWholePages", GS_PSMT8, 32, 256, 128, 128, 256},
    {"Palette16", GS_PSMCT32, 8, 2, 1, 8, 8},
    {"Palette256", GS_PSMCT32, 16, 16, 4, 16, 16},
    {"FrameBuffer", GS_PSMCT32, 640, 448, 4480, 640, 448},
    {"DepthTile", GS_PSMZ24, 64, 64, 64, 64, 64},
    {"HighLowTexture", GS_PSMT4HL, 64, 64, 64, 64, 64},
    {"WideRoundsTo64", GS_PSMCT16, 96, 64, 64, 128, 64},
};

class BlockSize : public testing::TestWithParam<block_size_case> {};

TEST_P(BlockSize, MatchesTheGsLayout) {
    const block_size_case& c = GetParam();
    u32 w = 0, h = 0;
    EXPECT_EQ(GsPsmBlockSize(c.psm, c.w, c.h, &w, &h), c.blocks);
    EXPECT_EQ(w, c.w_out);
    EXPECT_EQ(h, c.h_out);
}

INSTANTIATE_TEST_SUITE_P(Formats, BlockSize, testing::ValuesIn(block_size_cases),
                         [](const auto& info) { return info.param.name; });

class VramTest : public testing::Test {
  protected:
    void SetUp() override { GsVramInit(&alloc); }

    // The free-run list from its front: {start, length, use mask} per run.
    std::vector<std::vector<u32>> free_runs() const {
        std::vector<std::vector<u32>> out;
        for (u32 r = alloc.free_head; r != GS_VRAM_NONE; r = alloc.block[r].next_free)
            out.push_back({r, u32(u16(alloc.block[r].length)), u32(alloc.block[r].mask & 7)});
        return out;
    }

    // The video set-up's layout: two 640 x 448 frame buffers and 70 depth
    // tiles of 64 x 64 below them.
    void video_layout() {
        ASSERT_EQ(GsVramAllocImage(&alloc, GS_PSMCT32, 640, 448, nullptr, nullptr, false), 11904);
        ASSERT_EQ(GsVramAllocImage(&alloc, GS_PSMCT32, 640, 448, nullptr, nullptr, false), 7424);
        s32 last = -1;
        for (int i = 0; i < 70; ++i)
            last = GsVramAllocImage(&alloc, GS_PSMZ24, 64, 64, nullptr, nullptr, false);
        ASSERT_EQ(last, 2944);
    }

    static inline gs_vram_alloc alloc;
};

TEST_F(VramTest, AllocationsDescendAndKeepTheirAlignment) {
    EXPECT_EQ(GsVramAllocImage(&alloc, GS_PSMT4, 16, 8, nullptr, nullptr, false), 16383);
    // Four blocks: the top of the run (16379) is rounded down to a multiple of 4.
    EXPECT_EQ(GsVramAllocImage(&alloc, GS_PSMT8, 32, 32, nullptr, nullptr, false), 16376);
    EXPECT_EQ(GsVramAllocImage(&alloc, GS_PSMT8, 32, 32, nullptr, nullptr, false), 16372);
    // Page alignment, and a run above the last one too short to take it.
    EXPECT_EQ(GsVramAllocImage(&alloc, GS_PSMT4, 16, 8, nullptr, nullptr, true), 16352);
    EXPECT_EQ(GsVramAllocBlocks(&alloc, GS_PSMCT32, 40), 16288);
}

TEST_F(VramTest, FreedNeighboursMergeBackIntoOneRun) {
    s32 a = GsVramAllocBlocks(&alloc, GS_PSMCT32, 32);
    s32 b = GsVramAllocBlocks(&alloc, GS_PSMCT32, 32);
    s32 c = GsVramAllocBlocks(&alloc, GS_PSMCT32, 32);
    ASSERT_EQ(std::vector<s32>({a, b, c}), std::vector<s32>({16352, 16320, 16288}));
    GsVramFree(&alloc, u32(b), VRAM_USE_FULL);
    // The hole takes the next allocation of its size before the run below.
    EXPECT_EQ(free_runs().front(), (std::vector<u32>{16320, 32, 0}));
    GsVramFree(&alloc, u32(a), VRAM_USE_FULL);
    GsVramFree(&alloc, u32(c), VRAM_USE_FULL);
    EXPECT_EQ(free_runs(), (std::vector<std::vector<u32>>{{0, 16384, 0}}));
    EXPECT_EQ(GsVramAllocBlocks(&alloc, GS_PSMCT32, 16384), 0);
    EXPECT_EQ(GsVramAllocBlocks(&alloc, GS_PSMCT32, 1), -1);
}

TEST_F(VramTest, HighBitFormatsOnlyShareTheDepthBuffer) {
    // Nothing 24-bit is there yet, so the top-byte formats have no place.
    EXPECT_EQ(GsVramAllocImage(&alloc, GS_PSMT4HL, 64, 64, nullptr, nullptr, false), -1);
    EXPECT_EQ(GsVramAllocImage(&alloc, GS_PSMT8H, 64, 64, nullptr, nullptr, false), -1);
    video_layout();
    // PSMT4 takes the free run below the depth buffer while there is room.
    EXPECT_EQ(GsVramAllocImage(&alloc, GS_PSMT4, 64, 64, nullptr, nullptr, false), 2936);
    ASSERT_EQ(GsVramAllocBlocks(&alloc, GS_PSMCT32, 2936), 0);
    EXPECT_EQ(GsVramAllocImage(&alloc, GS_PSMT4, 64, 64, nullptr, nullptr, false), -1);

    // Then the high-low nibbles of the newest depth tile, and the high-high
    // ones of the same tile, which fills it.
    EXPECT_EQ(GsVramAllocImage(&alloc, GS_PSMT4HL, 64, 64, nullptr, nullptr, false), 2944);
    EXPECT_EQ(free_runs().front(), (std::vector<u32>{2944, 64, 3}));
    EXPECT_EQ(GsVramAllocImage(&alloc, GS_PSMT4HH, 64, 64, nullptr, nullptr, false), 2944);
    EXPECT_NE(free_runs().front()[0], 2944u);
    EXPECT_EQ(GsVramAllocImage(&alloc, GS_PSMT8H, 64, 64, nullptr, nullptr, false), 3008);

    GsVramFree(&alloc, 2944, VRAM_USE_4HH);
    EXPECT_EQ(free_runs().front(), (std::vector<u32>{2944, 64, 3}));
    GsVramFree(&alloc, 2944, VRAM_USE_4HL);
    EXPECT_EQ(free_runs().front(), (std::vector<u32>{2944, 64, 1}));
    EXPECT_EQ(alloc.block[2944].mask, VRAM_USE_LOW24);
}

TEST_F(VramTest, FreeingInsideAPartlyUsedRunClearsThatRun) {
    video_layout();
    // A 32 x 32 high-low texture is 16 blocks at the top of a depth tile, but
    // marks the whole tile.
    s32 t = GsVramAllocImage(&alloc, GS_PSMT4HL, 32, 32, nullptr, nullptr, false);
    ASSERT_EQ(t, 2944 + 48);
    EXPECT_EQ(alloc.block[2944].mask, 3);
    GsVramFree(&alloc, u32(t), VRAM_USE_4HL);
    EXPECT_EQ(alloc.block[2944].mask, 1);
}

} // namespace
