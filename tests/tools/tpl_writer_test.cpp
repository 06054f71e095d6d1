// The TPL writer: entries, palette-first images with their keys, empty
// slots, mipmap chains, and the descriptions it refuses.
#include "tpl/tpl_writer.h"

#include <cstring>
#include "support/file_bytes.h"

#include <gtest/gtest.h>
#include <stdexcept>
#include <string>

namespace {

using test_support::get16;
using test_support::get32;

tpl_image indexed(u32 format, u16 w, u16 h, u32 levels, u32 seed) {
    tpl_image img{.format = format, .width = w, .height = h};
    u32 colours = format == 30 ? 16 : 256;
    for (u32 i = 0; i < colours; ++i)
        img.palette.push_back(0x80000000u | i);
    for (u32 l = 0; l < levels; ++l) {
        std::vector<u32> texels(size_t(w >> l) * (h >> l));
        for (size_t i = 0; i < texels.size(); ++i)
            texels[i] = u32(i + seed + l) % colours;
        img.levels.push_back(texels);
    }
    return img;
}

TEST(TplWriter, LaysOutPaletteLevelsAndKeyPerEntry) {
    tpl_image c4 = indexed(30, 8, 4, 2, 0); // levels 8 x 4 and 4 x 2
    tpl_image c8 = indexed(31, 16, 16, 1, 0);
    tpl_image rgba{.format = 6, .width = 2, .height = 2, .levels = {{1, 2, 3, 4}}};
    std::vector<u8> f = tpl_build({c4, tpl_image{.empty = true}, c8, rgba});
    ASSERT_EQ(get32(f, 0), 4u);

    // Entry 0: 64 bytes of palette, level 0 (16 bytes), level 1 (4 bytes,
    // padded to 16), then the key.
    size_t e = 4, img = get32(f, e + 4);
    EXPECT_EQ(img % 32, 0u);
    EXPECT_EQ(get32(f, e), 30u);
    EXPECT_EQ(get16(f, e + 8), 8);
    EXPECT_EQ(get16(f, e + 10), 4);
    EXPECT_EQ(get16(f, e + 12), 2);
    EXPECT_EQ(get16(f, e + 14), 8); // picture size defaults to the size
    EXPECT_EQ(get16(f, e + 18), (64 + 16 + 16) / 16);
    EXPECT_EQ(get32(f, img + 4 * 3), 0x80000003u);
    EXPECT_EQ(f[img + 64], 0x10); // texels 0 and 1, low nibble first
    EXPECT_EQ(f[img + 80], 0x21); // level 1 starts at texel value 1
    EXPECT_NE(get32(f, img + 96), 0xffffffffu);

    // Entry 1: an empty slot.
    EXPECT_EQ(get32(f, 24), 0x100u);
    EXPECT_EQ(get16(f, 24 + 8), 0);

    // Entry 2: a 256-colour palette in the GS's order, bits 3 and 4 of the
    // index swapped; the key right after the pixels.
    e = 44, img = get32(f, e + 4);
    EXPECT_EQ(get32(f, img + 4 * 8), 0x80000010u);
    EXPECT_EQ(get32(f, img + 4 * 16), 0x80000008u);
    EXPECT_EQ(get32(f, img + 4 * 35), 0x80000023u);
    EXPECT_EQ(get16(f, e + 18), (1024 + 256) / 16);

    // Entry 3: direct colour, no palette.
    e = 64, img = get32(f, e + 4);
    EXPECT_EQ(get32(f, img + 8), 3u);
    EXPECT_EQ(get16(f, e + 18), 1);
}

TEST(TplWriter, EqualImagesShareAKeyOthersDoNot) {
    std::vector<u8> f =
        tpl_build({indexed(31, 8, 8, 1, 0), indexed(31, 8, 8, 1, 1), indexed(31, 8, 8, 1, 0)});
    auto key = [&](size_t i) {
        size_t e = 4 + 20 * i;
        return get32(f, get32(f, e + 4) + 16 * get16(f, e + 18));
    };
    EXPECT_EQ(key(0), key(2));
    EXPECT_NE(key(0), key(1));
}

TEST(TplWriter, RefusesWhatTheGameCannotLoad) {
    const tpl_image bad[] = {
        tpl_image{.format = 5, .width = 4, .height = 4, .levels = {std::vector<u32>(16)}},
        tpl_image{.format = 6, .width = 2048, .height = 4, .levels = {std::vector<u32>(8192)}},
        indexed(30, 4, 4, 4, 0), // a fourth level would have no texels
        tpl_image{.format = 30, .width = 4, .height = 4, .levels = {std::vector<u32>(15)}},
        tpl_image{.format = 30, .width = 2, .height = 1, .levels = {{0, 16}}},
    };
    for (const tpl_image& img : bad)
        EXPECT_THROW(tpl_build({img}), std::invalid_argument);
}

tpl_image direct(u16 w, u16 h) {
    return tpl_image{.format = 6,
                     .width = w,
                     .height = h,
                     .levels = {std::vector<u32>(size_t{w} * h, 0x80ffffffu)}};
}

// VRAM keeps 480 KB for textures beside the frame, depth and captured-picture
// buffers: a 32-bit picture over that could never be drawn (a 512 x 256 one
// takes 512 KB), while the same size with a palette takes a quarter of it.
TEST(TplWriter, RefusesA32BitTextureLargerThanTheVideoMemoryTexturesKeep) {
    struct size_case {
        tpl_image img;
        bool fits;
    };
    const size_case cases[] = {
        {direct(256, 256), true},  {direct(1024, 64), true},  {indexed(31, 512, 256, 1, 0), true},
        {direct(512, 256), false}, {direct(256, 512), false}, {direct(1024, 1024), false},
    };
    for (const size_case& c : cases) {
        SCOPED_TRACE(std::to_string(c.img.width) + " x " + std::to_string(c.img.height));
        if (c.fits) {
            EXPECT_NO_THROW(tpl_build({c.img}));
            continue;
        }
        try {
            tpl_build({tpl_image{.empty = true}, c.img});
            ADD_FAILURE() << "accepted";
        } catch (const std::invalid_argument& e) {
            const std::string why = e.what();
            EXPECT_NE(why.find("TPL entry 1"), std::string::npos) << why;
            EXPECT_NE(why.find("video memory"), std::string::npos) << why;
        }
    }
}

} // namespace
