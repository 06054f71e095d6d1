// The shared insertion of the record stores, driven by seeded random
// batches: after every insertion the table stays sorted best first with its
// row count, and every batch mark names the row that holds that result (or
// -1 once pushed off), in both mark bases.
#include "frontend/best_rows.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

// Records of 4 bytes: the u16 key in bytes 1-2, a u16 tag naming the
// result in bytes 0 and 3 (0 for the defaults).
constexpr u32 SIZE = 4;
constexpr s32 ROWS = 5;

s32 key_of(const u8* r) {
    return r[1] | r[2] << 8;
}

TEST(BestRows, RandomBatchesKeepTheTableSortedAndTheMarksTrue) {
    for (const bool highest_first : {false, true}) {
        for (const s32 base : {0, 1}) {
            std::mt19937 rng(1234u + u32(highest_first) * 7 + u32(base));
            std::vector<u8> table(ROWS * SIZE);
            // Tag 0 marks the defaults.
            for (s32 r = 0; r < ROWS; ++r) {
                const s32 k = highest_first ? 500 - 50 * r : 100 + 50 * r;
                table[r * SIZE + 1] = u8(k);
                table[r * SIZE + 2] = u8(k >> 8);
            }
            const best_rows t = {table.data(), SIZE, ROWS, highest_first, key_of};
            u16 next_tag = 1;
            for (s32 round = 0; round < 300; ++round) {
                const s32 count = s32(rng() % 4) + 1;
                s8 marks[4] = {-1, -1, -1, -1};
                u16 tags[4] = {};
                for (s32 i = 0; i < count; ++i) {
                    u8 rec[SIZE] = {u8(next_tag), 0, 0, u8(next_tag >> 8)};
                    tags[i] = next_tag++;
                    const s32 k = s32(rng() % 600);
                    rec[1] = u8(k);
                    rec[2] = u8(k >> 8);
                    const s32 p = best_rows_place(t, k);
                    ASSERT_GE(p, 0);
                    ASSERT_LE(p, ROWS);
                    // An equal key goes below: the row above is at least as good.
                    if (p > 0 && p < ROWS) {
                        const s32 above = key_of(&table[(p - 1) * SIZE]);
                        EXPECT_TRUE(highest_first ? above >= k : above <= k);
                    }
                    if (p == ROWS) continue;
                    best_rows_store(t, p, rec);
                    marks[i] = s8(p + base);
                    best_rows_push_marks(marks, i, p, base, ROWS);
                }
                for (s32 r = 1; r < ROWS; ++r) {
                    const s32 a = key_of(&table[(r - 1) * SIZE]), b = key_of(&table[r * SIZE]);
                    ASSERT_TRUE(highest_first ? a >= b : a <= b) << round << " row " << r;
                }
                for (s32 i = 0; i < count; ++i) {
                    s32 row = -1;
                    for (s32 r = 0; r < ROWS; ++r)
                        if ((table[r * SIZE] | table[r * SIZE + 3] << 8) == tags[i]) row = r;
                    EXPECT_EQ(marks[i], row < 0 ? -1 : s8(row + base)) << round << " result " << i;
                }
            }
        }
    }
}

TEST(BestRows, TheLowestOfABatchIsTheFirstOfEquals) {
    const struct {
        std::vector<s32> keys;
        s32 lowest;
    } cases[] = {{{300}, 0}, {{300, 200, 250}, 1}, {{200, 300, 200}, 0}, {{9, 8, 7, 7}, 2}};
    for (const auto& c : cases) {
        std::vector<u8> recs(c.keys.size() * SIZE);
        for (size_t i = 0; i < c.keys.size(); ++i) {
            recs[i * SIZE + 1] = u8(c.keys[i]);
            recs[i * SIZE + 2] = u8(c.keys[i] >> 8);
        }
        EXPECT_EQ(best_rows_lowest(recs.data(), s32(c.keys.size()), SIZE, key_of), c.lowest);
    }
}

} // namespace
