#include "gs_test_util.h"
#include "platform/gs/gs_memory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

using namespace gs_fixture;

namespace {

struct psm_case {
    u32 psm;
    u32 page_w, page_h;
    u32 bits;
};
const psm_case all_psms[] = {
    {GS_PSMCT32, 64, 32, 32},  {GS_PSMCT24, 64, 32, 24}, {GS_PSMCT16, 64, 64, 16},
    {GS_PSMCT16S, 64, 64, 16}, {GS_PSMT8, 128, 64, 8},   {GS_PSMT4, 128, 128, 4},
    {GS_PSMT8H, 64, 32, 8},    {GS_PSMT4HL, 64, 32, 4},  {GS_PSMT4HH, 64, 32, 4},
    {GS_PSMZ32, 64, 32, 32},   {GS_PSMZ24, 64, 32, 24},  {GS_PSMZ16, 64, 64, 16},
    {GS_PSMZ16S, 64, 64, 16},
};

std::vector<u32> random_pixels(u32 n, u32 bits, u32 seed) {
    std::mt19937 rng(seed);
    std::vector<u32> v(n);
    for (u32& p : v)
        p = u32(rng()) & (bits == 32 ? 0xffffffffu : (1u << bits) - 1);
    return v;
}

class GsMemory : public ::testing::TestWithParam<psm_case> {
  protected:
    void SetUp() override { gs_reset(); }
};

// An odd rectangle at an odd place, across page edges, comes back unchanged.
TEST_P(GsMemory, TransferRoundTrip) {
    const psm_case c = GetParam();
    const u32 w = 77, h = 45, x = 19, y = 27, bp = 0x100, bw = 4;
    std::vector<u32> pixels = random_pixels(w * h, c.bits, c.psm);
    upload(c.psm, bp, bw, x, y, w, h, pixels);
    EXPECT_EQ(download(c.psm, bp, bw, x, y, w, h), pixels);
    for (u32 j = 0; j < h; j += 11)
        for (u32 i = 0; i < w; i += 7)
            EXPECT_EQ(gs_read_pixel(c.psm, bp, bw, x + i, y + j), pixels[j * w + i]);
}

// A written rectangle marks exactly the blocks that hold its pixels, and
// their pages, with a newer tick than any earlier mark: random rectangles of
// random buffers, the last ones reaching round the end of memory.
TEST_P(GsMemory, MarksCoverExactlyTheBlocksOfARectangle) {
    const psm_case c = GetParam();
    const gs_layout& l = *gs_psm(c.psm)->layout;
    std::mt19937 rng(c.psm);
    for (int round = 0; round < 24; round++) {
        const u32 bp = round < 20 ? u32(rng() % GS_VRAM_BLOCKS) : GS_VRAM_BLOCKS - 1 - round;
        const u32 bw = 1 + u32(rng() % 10);
        const u32 x0 = u32(rng() % 700), y0 = u32(rng() % 500);
        const u32 x1 = x0 + 1 + u32(rng() % 90), y1 = y0 + 1 + u32(rng() % 90);
        const u64 before = gs_write_clock;
        gs_mark_rect(c.psm, bp, bw, x0, y0, x1, y1);
        std::vector<bool> block(GS_VRAM_BLOCKS), page(GS_VRAM_PAGES);
        for (u32 y = y0; y < y1; y++)
            for (u32 x = x0; x < x1; x++) {
                const u32 b = gs_elem_block(l.log2_bits, gs_elem_addr(l, bp, bw, x, y));
                block[b] = true;
                page[b >> 5] = true;
            }
        for (u32 b = 0; b < GS_VRAM_BLOCKS; b++)
            ASSERT_EQ(gs_block_written[b] > before, block[b]) << "block " << b << " round " << round;
        for (u32 p = 0; p < GS_VRAM_PAGES; p++)
            ASSERT_EQ(gs_page_written[p] > before, page[p]) << "page " << p << " round " << round;
    }
}

INSTANTIATE_TEST_SUITE_P(AllModes, GsMemory, ::testing::ValuesIn(all_psms),
                         [](const auto& info) { return "psm" + std::to_string(info.param.psm); });

// One page of pixels fills exactly one 8 KB page of memory and no byte
// outside it (modes that own whole elements).
class GsPage : public GsMemory {};
TEST_P(GsPage, OnePageFillsOnePage) {
    const psm_case c = GetParam();
    const u32 page = 5, bw = c.page_w / 64;
    upload(c.psm, page * 32, bw, 0, 0, c.page_w, c.page_h,
           std::vector<u32>(c.page_w * c.page_h, c.bits == 32 ? 0xffffffffu : (1u << c.bits) - 1));
    const u8* mem = gs_vram;
    const u8* begin = mem + page * 8192;
    EXPECT_TRUE(std::all_of(begin, begin + 8192, [](u8 b) { return b == 0xff; }));
    EXPECT_TRUE(std::all_of(mem, begin, [](u8 b) { return b == 0; }));
    EXPECT_TRUE(std::all_of(begin + 8192, mem + GS_VRAM_BYTES, [](u8 b) { return b == 0; }));
}

const psm_case owning_psms[] = {
    {GS_PSMCT32, 64, 32, 32}, {GS_PSMCT16, 64, 64, 16}, {GS_PSMCT16S, 64, 64, 16},
    {GS_PSMT8, 128, 64, 8},   {GS_PSMT4, 128, 128, 4},  {GS_PSMZ32, 64, 32, 32},
    {GS_PSMZ16, 64, 64, 16},  {GS_PSMZ16S, 64, 64, 16},
};
INSTANTIATE_TEST_SUITE_P(OwningModes, GsPage, ::testing::ValuesIn(owning_psms),
                         [](const auto& info) { return "psm" + std::to_string(info.param.psm); });

TEST(GsMemoryLayout, BlocksOfThirtyTwoBitPages) {
    gs_reset();
    // Block numbers across the top row of a 64 x 32 page: 0 1 4 5 16 17 20 21.
    const u32 expected[8] = {0, 1, 4, 5, 16, 17, 20, 21};
    for (u32 b = 0; b < 8; b++) {
        gs_reset();
        gs_write_pixel(GS_PSMCT32, 0, 1, b * 8, 0, 0x11223344);
        u32 word = 0;
        while (reinterpret_cast<u32*>(gs_vram)[word] != 0x11223344)
            word++;
        EXPECT_EQ(word / 64, expected[b]) << "block column " << b;
    }
    // Depth pages swap the halves: Z (0, 0) is the word of colour (32, 16).
    gs_write_pixel(GS_PSMCT32, 0, 1, 32, 16, 0xcafe);
    EXPECT_EQ(gs_read_pixel(GS_PSMZ32, 0, 1, 0, 0), 0xcafeu);
}

TEST(GsMemoryLayout, ModesSharingWords) {
    gs_reset();
    gs_write_pixel(GS_PSMCT32, 0, 1, 3, 5, 0x5a123456);
    EXPECT_EQ(gs_read_pixel(GS_PSMT8H, 0, 1, 3, 5), 0x5au);
    EXPECT_EQ(gs_read_pixel(GS_PSMT4HL, 0, 1, 3, 5), 0xau);
    EXPECT_EQ(gs_read_pixel(GS_PSMT4HH, 0, 1, 3, 5), 0x5u);
    EXPECT_EQ(gs_read_pixel(GS_PSMCT24, 0, 1, 3, 5), 0x123456u);
    // A 24-bit store and a 4-bit texture in the top nibbles leave each other alone.
    gs_write_pixel(GS_PSMCT24, 0, 1, 3, 5, 0xabcdef);
    gs_write_pixel(GS_PSMT4HH, 0, 1, 3, 5, 0x7);
    EXPECT_EQ(gs_read_pixel(GS_PSMCT32, 0, 1, 3, 5), 0x7aabcdefu);
}

// The 8-bit view of a 32-bit block is the same 256 bytes, block for block.
TEST(GsMemoryLayout, EightBitBlocksOverThirtyTwoBitBlocks) {
    gs_reset();
    std::vector<u32> pixels(64 * 32);
    for (u32 i = 0; i < pixels.size(); i++)
        pixels[i] = i * 0x01010101u * 7 + i;
    upload(GS_PSMCT32, 0, 1, 0, 0, 64, 32, pixels);
    // Block 1 of the 32-bit page is at (8, 0); of the 8-bit page at (16, 0).
    std::vector<u8> as32, as8;
    for (u32 y = 0; y < 8; y++)
        for (u32 x = 8; x < 16; x++)
            for (int k = 0; k < 4; k++)
                as32.push_back(u8(gs_read_pixel(GS_PSMCT32, 0, 1, x, y) >> (k * 8)));
    for (u32 y = 0; y < 16; y++)
        for (u32 x = 16; x < 32; x++)
            as8.push_back(u8(gs_read_pixel(GS_PSMT8, 0, 2, x, y)));
    std::sort(as32.begin(), as32.end());
    std::sort(as8.begin(), as8.end());
    EXPECT_EQ(as32, as8);
    // And the 16-bit page of the same memory: its block 2 (at (16, 0)) holds
    // the 32-bit block 2 (at (0, 8)).
    std::vector<u16> as32h, as16;
    for (u32 y = 8; y < 16; y++)
        for (u32 x = 0; x < 8; x++) {
            u32 v = gs_read_pixel(GS_PSMCT32, 0, 1, x, y);
            as32h.push_back(u16(v));
            as32h.push_back(u16(v >> 16));
        }
    for (u32 y = 0; y < 8; y++)
        for (u32 x = 16; x < 32; x++)
            as16.push_back(u16(gs_read_pixel(GS_PSMCT16, 0, 1, x, y)));
    std::sort(as32h.begin(), as32h.end());
    std::sort(as16.begin(), as16.end());
    EXPECT_EQ(as32h, as16);
}

// The 4-bit view of a 32-bit block: each nibble of each word of a column
// lands on the pixel the chip's published column layout gives it. The table
// holds the nibble number (word x 8 + nibble) of every pixel of an even
// column (32 x 4); odd columns take the other half of the column's words.
TEST(GsMemoryLayout, FourBitColumnsOverThirtyTwoBitBlocks) {
    static const u8 even_column[4][32] = {
        {0, 8,  32, 40, 64, 72, 96,  104, 2, 10, 34, 42, 66, 74, 98,  106,
         4, 12, 36, 44, 68, 76, 100, 108, 6, 14, 38, 46, 70, 78, 102, 110},
        {16, 24, 48, 56, 80, 88, 112, 120, 18, 26, 50, 58, 82, 90, 114, 122,
         20, 28, 52, 60, 84, 92, 116, 124, 22, 30, 54, 62, 86, 94, 118, 126},
        {65, 73, 97,  105, 1, 9,  33, 41, 67, 75, 99,  107, 3, 11, 35, 43,
         69, 77, 101, 109, 5, 13, 37, 45, 71, 79, 103, 111, 7, 15, 39, 47},
        {81, 89, 113, 121, 17, 25, 49, 57, 83, 91, 115, 123, 19, 27, 51, 59,
         85, 93, 117, 125, 21, 29, 53, 61, 87, 95, 119, 127, 23, 31, 55, 63},
    };
    // Words of a 32-bit column are numbered across its 8 x 2 pixels as
    // 0 1 4 5 8 9 12 13 / 2 3 6 7 10 11 14 15.
    auto word_pixel = [](u32 word) {
        return std::pair<u32, u32>{(word & 1) | (word >> 2) << 1, (word >> 1) & 1};
    };
    for (u32 col = 0; col < 4; col++)
        for (u32 nibble = 0; nibble < 128; nibble++) {
            gs_reset();
            auto [x, y] = word_pixel(nibble / 8);
            gs_write_pixel(GS_PSMCT32, 0, 1, x, col * 2 + y, 0xfu << (nibble % 8 * 4));
            u32 expected = (col & 1) ? nibble ^ 64 : nibble;
            std::vector<std::pair<u32, u32>> lit, want;
            for (u32 py = 0; py < 4; py++)
                for (u32 px = 0; px < 32; px++) {
                    if (gs_read_pixel(GS_PSMT4, 0, 2, px, col * 4 + py)) lit.emplace_back(px, py);
                    if (even_column[py][px] == expected) want.emplace_back(px, py);
                }
            EXPECT_EQ(lit, want) << "column " << col << " nibble " << nibble;
        }
    // The word 0x76543210 at (0, 0) spreads its even nibbles over row 0.
    gs_reset();
    gs_write_pixel(GS_PSMCT32, 0, 1, 0, 0, 0x76543210);
    for (u32 i = 0; i < 4; i++) {
        EXPECT_EQ(gs_read_pixel(GS_PSMT4, 0, 2, i * 8, 0), 2 * i);
        EXPECT_EQ(gs_read_pixel(GS_PSMT4, 0, 2, 4 + i * 8, 2), 2 * i + 1);
    }
}

TEST(GsTransfer, PackedTwentyFourAndFourBitData) {
    gs_reset();
    upload(GS_PSMCT24, 0, 1, 0, 0, 2, 1, {0x030201, 0x060504});
    EXPECT_EQ(gs_read_pixel(GS_PSMCT24, 0, 1, 0, 0), 0x030201u);
    EXPECT_EQ(gs_read_pixel(GS_PSMCT24, 0, 1, 1, 0), 0x060504u);
    // Through HWREG by hand: bytes 01 02 03 04 05 06 are two 24-bit pixels.
    gs_write_reg(GS_BITBLTBUF, gs_bitbltbuf(0, 0, 0, 0, 1, GS_PSMT4));
    gs_write_reg(GS_TRXPOS, gs_trxpos(0, 0, 4, 2));
    gs_write_reg(GS_TRXREG, gs_trxreg(16, 1));
    gs_write_reg(GS_TRXDIR, 0);
    gs_write_reg(GS_HWREG, 0xfedcba9876543210ull);
    for (u32 i = 0; i < 16; i++)
        EXPECT_EQ(gs_read_pixel(GS_PSMT4, 0, 1, 4 + i, 2), i);
}

TEST(GsTransfer, LocalToLocalCopy) {
    gs_reset();
    std::vector<u32> pixels = random_pixels(20 * 10, 32, 7);
    upload(GS_PSMCT32, 0, 2, 3, 4, 20, 10, pixels);
    gs_write_reg(GS_BITBLTBUF, gs_bitbltbuf(0, 2, GS_PSMCT32, 64, 1, GS_PSMCT32));
    gs_write_reg(GS_TRXPOS, gs_trxpos(3, 4, 40, 1));
    gs_write_reg(GS_TRXREG, gs_trxreg(20, 10));
    gs_write_reg(GS_TRXDIR, 2);
    EXPECT_EQ(download(GS_PSMCT32, 64, 1, 40, 1, 20, 10), pixels);
}

} // namespace
