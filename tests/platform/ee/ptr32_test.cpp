/*
 * Checks the console memory block and the 32-bit address words that point into it. The block lies
 * low enough for a host pointer to fit in a word, and memory is taken from it as from a stack:
 * each take starts where the last one ended, and only releasing the most recent one gives memory
 * back.
 */
#include "platform/ee/ee_memory.h"
#include "platform/ee/ptr32.h"

#include <gtest/gtest.h>
#include <random>
#include <utility>
#include <vector>

namespace {

// Its link is a four-byte word, so the record takes 8 bytes even where a host pointer alone takes
// 8.
struct record {
    ptr32<record> next;
    u32 value;
};
static_assert(sizeof(record) == 8, "address words keep records at their stored size");

TEST(ConsoleMemory, BlockLiesBelowTwoGigabytesWithMirrorBitsClear) {
    auto base = reinterpret_cast<uintptr_t>(ee_memory_base());
    EXPECT_LT(base + EE_MEMORY_SIZE - 1, 0x80000000u);
    EXPECT_EQ(base & EE_MIRROR_BITS, 0u);
    EXPECT_EQ((base + EE_MEMORY_SIZE - 1) & EE_MIRROR_BITS, 0u);
    EXPECT_EQ(ee_memory_init(), ee_memory_base());
}

TEST(ConsoleMemory, PointerIntoBlockRoundTripsThroughAddressWord) {
    auto* a = reinterpret_cast<record*>(ee_memory_base() + 0x100);
    // The last record that fits in the block, so the highest address a link to a whole record can
    // hold.
    auto* b = reinterpret_cast<record*>(ee_memory_base() + EE_MEMORY_SIZE - sizeof(record));
    a->next = b;
    b->next = nullptr;
    b->value = 7;
    EXPECT_EQ(a->next.get(), b);
    EXPECT_EQ(a->next->value, 7u);
    EXPECT_FALSE(b->next);
    EXPECT_EQ(addr32(b), a->next.addr);
}

TEST(ConsoleMemory, StaticDataFitsInAddressWords) {
    static record r;
    ptr32<record> p = &r;
    EXPECT_EQ(p.get(), &r);
}

TEST(ConsoleMemory, MirrorIsIdentityAndStrippable) {
    u8* p = ee_memory_base() + 0x40;
    EXPECT_EQ(ee_uncached(p), p);
    // Stripping gives the address back only because the block's own addresses have the mirror bits
    // clear.
    EXPECT_EQ(ee_strip_mirror(addr32(p) | EE_MIRROR_BITS), addr32(p));
}

TEST(ConsoleMemory, TakeAndReleaseStayInsideBlock) {
    void* p = ee_memory_take(1000);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(ee_memory_contains(p, 1000));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
    // The whole block cannot be had while p is held: the take returns null and leaves p's memory
    // alone.
    EXPECT_EQ(ee_memory_take(EE_MEMORY_SIZE), nullptr);
    ee_memory_release(p);
    EXPECT_EQ(ee_memory_take(1000), p);
    ee_memory_release(p);
}

// Takes nest: a seeded run of takes and releases (of the most recent, or of
// an older one, which is ignored) against a model stack, the free part
// checked after every step by what the next take returns.
TEST(ConsoleMemory, TakesNestAndReleasesGiveBackTheMostRecent) {
    std::mt19937 rng(12);
    std::vector<std::pair<u8*, u32>> held; // the model: address and rounded size
    // With nothing held the model has no address to expect, and the checks below are skipped.
    auto next_free = [&] {
        return held.empty() ? nullptr : held.back().first + held.back().second;
    };
    for (int step = 0; step < 2000; ++step) {
        const u32 what = rng() % 10;
        // Half the steps take. With 40 held, such a step falls through to the next branch and
        // releases instead, which keeps the total under 4 MB.
        if (what < 5 && held.size() < 40) {
            const u32 size = 1 + rng() % 100000;
            u8* p = static_cast<u8*>(ee_memory_take(size));
            ASSERT_NE(p, nullptr) << step;
            if (u8* expected = next_free()) {
                EXPECT_EQ(p, expected) << step;
            }
            EXPECT_TRUE(ee_memory_contains(p, size));
            EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
            // Sizes round up to 16, so 1000 bytes hold 1008 and the next take stays aligned.
            held.push_back({p, (size + 15u) & ~15u});
        } else if (what < 8 && !held.empty()) {
            ee_memory_release(held.back().first);
            held.pop_back();
        } else if (held.size() >= 2) {
            // The index leaves out the last entry. The model stays as it is, because this release
            // must change nothing.
            ee_memory_release(held[rng() % (held.size() - 1)].first); // not the most recent
        }
        // What is free starts right after the most recent take.
        u8* probe = static_cast<u8*>(ee_memory_take(16));
        ASSERT_NE(probe, nullptr);
        if (u8* expected = next_free()) {
            EXPECT_EQ(probe, expected) << step;
        }
        ee_memory_release(probe);
    }
    while (!held.empty()) {
        ee_memory_release(held.back().first);
        held.pop_back();
    }
}

TEST(ConsoleMemoryDeathTest, AddressAboveFourGigabytesIsCaught) {
    // Cut to 32 bits this address would pass for 0x1000, so the assignment has to stop instead.
    // The pointer is never read through.
    auto* high = reinterpret_cast<record*>(uintptr_t{0x7f0000001000});
    EXPECT_DEATH(
        {
            ptr32<record> p;
            p = high;
        },
        "does not fit in a 32-bit address word");
}

} // namespace
