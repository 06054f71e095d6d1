// The glyph cache over the font file in ARAM: slots, their textures and
// metrics, release per font, and the 540-slot limit.
#include "render/font_sys.h"

#include "core/memory/ar.h"
#include "font/font_writer.h"
#include "render/gs_tex_cache.h"
#include "support/dvd_rig.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// Boots a disc holding one font file, reads it into ARAM and starts the glyph cache, so each test
// begins with font 3 loaded. The tests then load, preload and release glyphs and compare the
// return values with the slot tables. Those tables are globals shared with the cache, and a slot
// whose address is 0 counts as free.
class FontCache : public test_support::dvd_rig {
  protected:
    void SetUp() override {
        dvd_rig::SetUp();
        mkdisc_desc d;
        const font_desc& fd = font_descs[FONT_ASC_24x24];
        d.packs.push_back({"font", {{"fnt_asc_24x24.bin", font_file_build(fd.codes)}}});
        boot(d);
        OSSetCurrentHeap(SystemHeap);
        GsSetTexHeap(SystemHeap);
        GsTexCacheSetup();
        // Fonts are placed from this running offset, so it must be reset before the read.
        aram_font_next_offset = 0;
        ARAMFont_DVDRead();
        text_reset();
        // Leaves font 3's glyphs loaded, so its records must already be in ARAM.
        font_cache_reset();
    }
    void TearDown() override {
        // These globals outlive the test object, so they are cleared before the rig goes down.
        gs_tex_cache_ready = 0;
        gs_tex_cache_ptr = nullptr;
        dvd_rig::TearDown();
    }
    static s32 used_slots() {
        s32 n = 0;
        for (u32 a : font_slot_address)
            n += a != 0;
        return n;
    }
    // Every loaded code's slot is its own, and every used slot belongs to
    // exactly one code.
    static void check_invariants() {
        // Counts the codes that claim each slot. Two codes sharing a slot give 2, and a used slot
        // that no code points to gives 0 where 1 is expected.
        std::vector<s32> owners(FONT_CACHE_SLOTS, 0);
        for (s32 f = 0; f < FONT_COUNT; ++f) {
            for (s32 i = 0; i < font_code_count[f]; ++i) {
                const s16 slot = font_slot_of(f, i);
                if (slot < 0) continue;
                ASSERT_LT(slot, FONT_CACHE_SLOTS);
                ASSERT_NE(font_slot_address[slot], 0u);
                ++owners[size_t(slot)];
            }
        }
        for (s32 s = 0; s < FONT_CACHE_SLOTS; ++s)
            ASSERT_EQ(owners[size_t(s)], font_slot_address[s] != 0 ? 1 : 0) << "slot " << s;
    }
};

TEST_F(FontCache, StartUpLoadsFont3WithTexturesOverTheRecords) {
    EXPECT_EQ(used_slots(), FONT_ASCII_24_CODES);
    const font_desc& fd = font_descs[FONT_ASC_24x24];
    const s32 index = glyph_find(FONT_ASC_24x24, 0x8260, fd.codes);
    const s16 slot = font_slot_of(FONT_ASC_24x24, index);
    ASSERT_GE(slot, 0);
    // Records lie in code order, so a glyph's address is the font's base plus its index times the
    // record size.
    EXPECT_EQ(font_slot_address[slot],
              AramEmuGetBase() + aram_font_base[FONT_ASC_24x24] + u32(index) * FONT_GLYPH_RECORD);
    const texture_object& tex = font_slot_texture[slot];
    EXPECT_NE(tex.cache_id, TEX_CACHE_NONE);
    EXPECT_EQ(tex.format, TEX_FORMAT_C4);
    EXPECT_EQ(GsTexGetWidth(&tex), 32u);
    EXPECT_EQ(GsTexGetHeight(&tex), 32u);
    // Loaded proportional: a narrow letter keeps its own width and offset.
    const s32 i_index = glyph_find(FONT_ASC_24x24, 0x8289, fd.codes);
    // The low byte is the width and the high byte the offset.
    const u16 m = font_slot_metrics[font_slot_of(FONT_ASC_24x24, i_index)];
    EXPECT_LT(m & 0xFF, 24);
    EXPECT_GT(m >> 8, 0);
    EXPECT_EQ(font_slot_metrics[slot] & 0xFF, 17);
}

TEST_F(FontCache, The541stGlyphWaitsUntilAFontIsReleased) {
    // Font 10's records are brought into ARAM by hand (its file does not fit
    // beside font 3's); its 214 codes overflow the 209 free slots.
    font_aram_place(FONT_ASC_72x64J, 0);
    const font_desc& f10 = font_descs[FONT_ASC_72x64J];
    s32 loaded = 0;
    // A load returns 1 when it takes a slot and 0 once the cache is full, so the sum is the number
    // of slots font 3 left free.
    for (s32 i = 0; i < 214; ++i)
        loaded += font_glyph_load(static_cast<s16>(i), FONT_ASC_72x64J, &f10, f10.codes[i]);
    EXPECT_EQ(loaded, FONT_CACHE_SLOTS - FONT_ASCII_24_CODES);
    EXPECT_EQ(font_slot_of(FONT_ASC_72x64J, 209), -1);
    EXPECT_EQ(font_glyph_load(209, FONT_ASC_72x64J, &f10, f10.codes[209]), 0);
    font_cache_release(FONT_ASC_24x24);
    EXPECT_EQ(font_glyph_load(209, FONT_ASC_72x64J, &f10, f10.codes[209]), 1);
    // The code is loaded by now, so a repeat returns 0 and takes no second slot.
    EXPECT_EQ(font_glyph_load(209, FONT_ASC_72x64J, &f10, f10.codes[209]), 0);
    check_invariants();
}

TEST_F(FontCache, AFontWithoutDataInARAMLoadsNothing) {
    const font_desc& f10 = font_descs[FONT_ASC_72x64J];
    font_cache_reset();
    EXPECT_EQ(font_glyph_load(0, FONT_ASC_72x64J, &f10, f10.codes[0]), 0);
    font_cache_preload(FONT_ASC_72x64J, "ABC");
    EXPECT_EQ(used_slots(), FONT_ASCII_24_CODES);
}

TEST_F(FontCache, PreloadTakesWhatAStringNeedsAndReleaseGivesItBack) {
    font_cache_release(FONT_ASC_24x24);
    EXPECT_EQ(used_slots(), 0);
    // The entity splits into a letter and a mark, the second A shares the first one's slot, and
    // the full stop adds none.
    font_cache_preload(FONT_ASC_24x24, "AB&eacute;.A");
    // A, B, e and the acute mark.
    EXPECT_EQ(used_slots(), 4);
    check_invariants();
}

TEST_F(FontCache, RandomLoadsAndReleasesKeepEverySlotWithOneOwner) {
    // Without its records in ARAM, font 10's loads would return 0 and the expectation below would
    // fail.
    font_aram_place(FONT_ASC_72x64J, 0);
    // A fixed seed repeats the same sequence on every run.
    std::mt19937 rng(22);
    for (s32 step = 0; step < 600; ++step) {
        const u32 op = rng() % 10;
        if (op == 0) {
            font_cache_release(rng() % 2 ? FONT_ASC_24x24 : FONT_ASC_72x64J);
        } else {
            const s32 font = rng() % 2 ? FONT_ASC_24x24 : FONT_ASC_72x64J;
            const font_desc& fd = font_descs[font];
            const s32 i = s32(rng() % u32(font_code_count[font]));
            // Both values are read before the load, which changes them. With 539 slots used, an
            // absent code returns 1 and fills the cache; the next absent one returns 0.
            const s32 before = used_slots();
            const bool had = font_slot_of(font, i) >= 0;
            const s32 r = font_glyph_load(static_cast<s16>(i), font, &fd, fd.codes[i]);
            EXPECT_EQ(r, !had && before < FONT_CACHE_SLOTS ? 1 : 0);
            EXPECT_EQ(used_slots(), before + r);
        }
        check_invariants();
        // A failed ASSERT leaves only the helper, so the loop has to stop itself.
        if (HasFatalFailure()) return;
    }
}

} // namespace
