/*
 * Fills the resident texture table, whose 4-bit textures share memory words with the depth buffer,
 * and checks which half of those words is used, the limit on the count and the limit on size. Keys
 * are added in rising order from 1, so key k lands at index k - 1 and the newest cache entry is
 * the one to inspect.
 */
#include "render/gs_tex_cache.h"
#include "render/resident_tex.h"
#include "display_fixture.h"

#include <cstring>

namespace {

class ResidentTex : public DisplayTest {
  protected:
    void SetUp() override {
        DisplayTest::SetUp();
        // A 64 x 64 4-bit texture behind its 16-colour palette.
        image = static_cast<u8*>(OSAllocFromArenaHi(64 + 64 * 64 / 2, 64));
        // Palette entry i holds the plain number i; 16 entries of 4 bytes fill the 64 bytes before
        // the texels.
        for (u32 i = 0; i < 16; ++i)
            std::memcpy(image + 4 * i, &i, 4);
        std::memset(image + 64, 0x21, 64 * 64 / 2);
    }
    static u8 psm_of_last() {
        const tex_node_list& list = gs_tex_cache_ptr->entries;
        // The list's tail is the entry added last, so this has to be called straight after the add
        // it checks.
        return list.nodes[list.tail].entry->psm;
    }
    u8* image = nullptr;
};

TEST_F(ResidentTex, FirstHalfGoesHighLowTheSecondHighHighThenTheTableIsFull) {
    EXPECT_EQ(resident_tex.capacity, 140); // 10 x 7 depth blocks of 64 x 64, two each
    // The 70 depth blocks are used once each in the first format before key 71 moves on to the
    // second.
    for (u32 k = 1; k <= 70; ++k)
        ASSERT_EQ(resident_tex_add(k, 64, 64, image + 64), 1) << k;
    EXPECT_EQ(psm_of_last(), GS_PSMT4HL);
    ASSERT_EQ(resident_tex_add(71, 64, 64, image + 64), 1);
    EXPECT_EQ(psm_of_last(), GS_PSMT4HH);
    const tex_cache_entry* e =
        gs_tex_cache_ptr->entries.nodes[gs_tex_cache_ptr->entries.tail].entry;
    EXPECT_TRUE(e->pinned);
    EXPECT_TRUE(e->resident);
    EXPECT_EQ(e->clamp_s + e->clamp_t, 0);
    EXPECT_EQ(e->min_filter, GS_FILTER_LINEAR);
    // It shares its words with the depth buffer.
    EXPECT_GE(e->level_base[0], gx->depth_base);
    EXPECT_LT(e->level_base[0], gx->fb_base[1]);
    for (u32 k = 72; k <= 140; ++k)
        ASSERT_EQ(resident_tex_add(k, 64, 64, image + 64), 1) << k;
    EXPECT_EQ(resident_tex_add(141, 64, 64, image + 64), 0);
    EXPECT_EQ(resident_tex.count, 140);
    // The refused key 141 has not overwritten the last place.
    EXPECT_EQ(resident_tex.keys[139], 140u);
}

TEST_F(ResidentTex, TexturesLargerThan64AreRefused) {
    EXPECT_EQ(resident_tex_add(5, 128, 32, image + 64), 0);
    EXPECT_EQ(resident_tex_add(5, 32, 128, image + 64), 0);
    EXPECT_EQ(resident_tex.count, 0);
    // A refusal leaves no trace: the same key 5 then takes index 0 once its size fits.
    EXPECT_EQ(resident_tex.keys[0], 0u);
    EXPECT_EQ(resident_tex_add(5, 32, 32, image + 64), 1);
    EXPECT_EQ(resident_tex.keys[0], 5u);
}

} // namespace
