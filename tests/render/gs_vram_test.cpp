// The VRAM block allocator: sizes by format, alignment, placement from the
// top down, merging of freed neighbours, and the 4-bit and 8-bit formats
// that live in the top byte of a 24-bit buffer.
#include "platform/gs/gs_regs.h"
#include "render/gs_vram.h"

#include <gtest/gtest.h>
#include <iterator>
#include <random>
#include <set>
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

// The allocator's structure: runs tile VRAM from block 0 without gaps, each
// with a head, inner blocks pointing at it and its last block too; no two
// completely free runs touch (they merge); the free-run list is doubly
// linked and holds exactly the runs not completely used.
void check_runs(const gs_vram_alloc& a) {
    std::set<u32> listed_should;
    bool previous_free = false;
    for (u32 i = 0; i < GS_VRAM_BLOCK_COUNT;) {
        const gs_vram_block& head = a.block[i];
        ASSERT_EQ(head.mask & VRAM_INNER, 0) << "block " << i << " is no run head";
        const u32 len = u32(u16(head.length)), mask = head.mask & VRAM_USE_FULL;
        ASSERT_GE(len, 1u) << i;
        ASSERT_LE(i + len, GS_VRAM_BLOCK_COUNT) << i;
        ASSERT_EQ(a.block[i + len - 1].start, i) << "last block of run " << i;
        for (u32 b = i + 1; b < i + len; ++b) {
            ASSERT_NE(a.block[b].mask & VRAM_INNER, 0) << "run " << i << " block " << b;
            if (mask != VRAM_USE_FREE) {
                ASSERT_EQ(a.block[b].start, i) << "run " << i;
            }
        }
        ASSERT_FALSE(previous_free && mask == VRAM_USE_FREE) << "free runs not merged at " << i;
        previous_free = mask == VRAM_USE_FREE;
        if (mask != VRAM_USE_FULL) listed_should.insert(i);
        i += len;
    }
    std::set<u32> listed;
    u32 prev = GS_VRAM_NONE;
    for (u32 r = a.free_head; r != GS_VRAM_NONE; r = a.block[r].next_free) {
        ASSERT_LT(r, GS_VRAM_BLOCK_COUNT);
        ASSERT_EQ(a.block[r].prev_free, prev) << "back link of run " << r;
        ASSERT_TRUE(listed.insert(r).second) << "run " << r << " listed twice";
        ASSERT_LE(listed.size(), listed_should.size() + 1);
        prev = r;
    }
    ASSERT_EQ(listed, listed_should);
}

// A seeded mix of images of every format and size, raw block runs and frees,
// starting from the video set-up's buffers. After every step the runs and
// the free list are whole (check_runs), every live allocation has its
// alignment, lies in one run that carries its use bits, and shares blocks
// only with allocations of other bits; a colour or 24-bit request fails only
// when no completely free run has an aligned place for it.
TEST_F(VramTest, RandomSequencesKeepRunsAndListConsistent) {
    struct live {
        u32 start, blocks;
        u16 mask;
    };
    const u32 formats[] = {GS_PSMCT32, GS_PSMCT24, GS_PSMCT16, GS_PSMT8,  GS_PSMT4,
                           GS_PSMZ24,  GS_PSMT8H,  GS_PSMT4HL, GS_PSMT4HH};
    for (u32 seed : {41u, 42u, 43u}) {
        GsVramInit(&alloc);
        std::mt19937 rng(seed);
        std::vector<live> lives;
        for (int step = 0; step < 3000; ++step) {
            SCOPED_TRACE(testing::Message() << "seed " << seed << " step " << step);
            const u32 op = rng() % 100;
            if (op < 55) {
                const u32 psm = formats[rng() % std::size(formats)];
                const u16 mask = gs_vram_use_mask(psm);
                u32 blocks, align;
                s32 at;
                if (rng() % 5) {
                    const u32 big = rng() % 8 == 0;
                    const u32 w = 1 + rng() % (big ? 640 : 130), h = 1 + rng() % (big ? 448 : 130);
                    const bool page = rng() % 10 == 0;
                    blocks = GsPsmBlockSize(psm, w, h, nullptr, nullptr);
                    align = page ? 31 : gs_vram_align_mask(blocks);
                    at = GsVramAllocImage(&alloc, psm, w, h, nullptr, nullptr, page);
                } else {
                    blocks = 1 + rng() % 100;
                    align = gs_vram_align_mask(blocks);
                    at = GsVramAllocBlocks(&alloc, psm, blocks);
                }
                if (at < 0) {
                    if (mask == VRAM_USE_FULL || mask == VRAM_USE_LOW24) {
                        for (u32 r = alloc.free_head; r != GS_VRAM_NONE;
                             r = alloc.block[r].next_free) {
                            const gs_vram_block& b = alloc.block[r];
                            if ((b.mask & VRAM_USE_FULL) != VRAM_USE_FREE) continue;
                            const u32 len = u32(u16(b.length));
                            if (len < blocks) continue;
                            const u32 top = ((r + len - blocks) & ~align);
                            ASSERT_LT(top, r) << "refused although run " << r << " fits";
                        }
                    }
                    continue;
                }
                ASSERT_EQ(u32(at) & align, 0u) << "misaligned";
                lives.push_back({u32(at), blocks, mask});
            } else if (!lives.empty()) {
                const size_t i = rng() % lives.size();
                GsVramFree(&alloc, lives[i].start, lives[i].mask);
                lives.erase(lives.begin() + std::ptrdiff_t(i));
            }

            check_runs(alloc);
            if (HasFatalFailure()) return;
            for (size_t i = 0; i < lives.size(); ++i) {
                const live& l = lives[i];
                const u32 run =
                    alloc.block[l.start].mask & VRAM_INNER ? alloc.block[l.start].start : l.start;
                const gs_vram_block& head = alloc.block[run];
                ASSERT_EQ(head.mask & l.mask, l.mask) << "run " << run << " lost the bits";
                ASSERT_LE(l.start + l.blocks, run + u32(u16(head.length)));
                for (size_t j = 0; j < i; ++j) {
                    const live& o = lives[j];
                    const bool overlap =
                        l.start < o.start + o.blocks && o.start < l.start + l.blocks;
                    ASSERT_FALSE(overlap && (l.mask & o.mask))
                        << "blocks " << l.start << " and " << o.start << " given twice";
                }
            }
        }
    }
}

// Sides that are not powers of two take every block their pixels reach and
// a power-of-two alignment; powers of two keep the square or page sizes.
TEST(BlockSizeUneven, CoversTheBlocksThePixelsReach) {
    struct row {
        u32 psm, w, h, blocks, align;
    };
    const row rows[] = {
        {GS_PSMT8, 24, 24, 4, 3},     {GS_PSMT4, 48, 48, 7, 7},    {GS_PSMT8, 48, 40, 13, 15},
        {GS_PSMCT32, 24, 24, 13, 15}, {GS_PSMCT16, 32, 24, 8, 7},  {GS_PSMT4, 192, 64, 64, 31},
        {GS_PSMCT32, 64, 48, 64, 31}, {GS_PSMCT32, 32, 8, 16, 15}, {GS_PSMT8, 32, 32, 4, 3},
    };
    for (const row& r : rows) {
        const u32 blocks = GsPsmBlockSize(r.psm, r.w, r.h, nullptr, nullptr);
        EXPECT_EQ(blocks, r.blocks) << r.psm << " " << r.w << "x" << r.h;
        EXPECT_EQ(gs_vram_align_mask(blocks), r.align) << r.psm << " " << r.w << "x" << r.h;
    }
}

} // namespace
