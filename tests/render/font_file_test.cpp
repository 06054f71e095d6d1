// The ARAM font file read at start-up: read whole into ARAM, and refused
// when it is too short for the glyph records its code list promises.
#include "render/font_sys.h"

#include "core/memory/ar.h"
#include "font/font_writer.h"
#include "render/gs_tex_cache.h"
#include "support/dvd_rig.h"

#include <gtest/gtest.h>

namespace {

using test_support::pattern_bytes;

class FontFile : public test_support::dvd_rig {
  protected:
    void boot_with(std::vector<u8> file) {
        mkdisc_desc d;
        d.packs.push_back({"font", {{"fnt_asc_24x24.bin", std::move(file)}}});
        boot(d);
        OSSetCurrentHeap(SystemHeap);
        GsSetTexHeap(SystemHeap);
        GsTexCacheSetup();
    }
    void TearDown() override {
        gs_tex_cache_ready = 0;
        gs_tex_cache_ptr = nullptr;
        dvd_rig::TearDown();
    }
};

TEST_F(FontFile, TheWritersFileFillsARAMAndEveryGlyphSlotLiesInIt) {
    const std::vector<u8> file = font_file_build(font_descs[FONT_ASCII_24].codes);
    boot_with(file);
    aram_font_next_offset = 64; // fonts start at the running offset
    const u32 start = aram_font_next_offset;
    ARAMFont_DVDRead();
    EXPECT_EQ(aram_font_base[FONT_ASCII_24], start);
    EXPECT_GE(aram_font_next_offset - start, file.size());
    font_cache_reset();
    const u32 base = AramEmuGetBase() + start;
    for (u32 address : font_slot_address) {
        if (!address) continue;
        EXPECT_GE(address, base);
        EXPECT_LE(address + FONT_GLYPH_RECORD, base + file.size());
    }
}

using FontFileDeathTest = FontFile;

TEST_F(FontFileDeathTest, AFileShortOfItsGlyphsStopsNamingIt) {
    boot_with(pattern_bytes(64));
    EXPECT_EXIT(ARAMFont_DVDRead(), testing::ExitedWithCode(1),
                "font/fnt_asc_24x24.bin: 64 bytes, too short for its 334 glyphs of 592 bytes");
}

} // namespace
