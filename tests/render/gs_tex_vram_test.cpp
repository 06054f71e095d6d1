// Textures of every size side by side in VRAM: each one's palette and texels
// survive the uploads of its neighbours, whatever the block arrangement of
// its format makes of sides that are not powers of two.
#include "platform/gs/gs_memory.h"
#include "platform/gs/gs_regs.h"
#include "render/gs_packet.h"
#include "render/gs_texture.h"
#include "render/tex_fixture.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>

namespace {

struct size_case {
    const char* name;
    u32 format, w, h;
};

// The first ten sizes have at least one side that is not a power of two. The last four have two
// power-of-two sides and serve as the regular case.
const size_case size_cases[] = {
    {"C8_24x24", TEX_FORMAT_C8, 24, 24},         {"C4_48x48", TEX_FORMAT_C4, 48, 48},
    {"C8_48x40", TEX_FORMAT_C8, 48, 40},         {"C4_40x24", TEX_FORMAT_C4, 40, 24},
    {"C8_8x56", TEX_FORMAT_C8, 8, 56},           {"C4_100x12", TEX_FORMAT_C4, 100, 12},
    {"C8_200x72", TEX_FORMAT_C8, 200, 72},       {"C4_160x136", TEX_FORMAT_C4, 160, 136},
    {"RGBA32_24x20", TEX_FORMAT_RGBA32, 24, 20}, {"RGBA32_72x40", TEX_FORMAT_RGBA32, 72, 40},
    {"C8_32x32", TEX_FORMAT_C8, 32, 32},         {"C4_16x8", TEX_FORMAT_C4, 16, 8},
    {"C4_128x64", TEX_FORMAT_C4, 128, 64},       {"RGBA32_64x32", TEX_FORMAT_RGBA32, 64, 32},
};

class TexVram : public TexTest, public testing::WithParamInterface<size_case> {
  protected:
    // Multiplying by an odd constant is one-to-one modulo 2^32, so no two texels of an image are
    // equal, and the XOR with the seed makes the same texel differ between textures. The key goes
    // into the spare bytes behind the texels: at offset 1920 for 24 x 20.
    u8* rgba_image(u32 w, u32 h, u32 key, u32 seed) {
        u32 bytes = w * h * 4;
        auto* p = static_cast<u8*>(OSAllocFromHeap(heap, bytes + 16));
        for (u32 i = 0; i < w * h; ++i) {
            u32 c = (i * 0x9e3779b1u) ^ seed;
            std::memcpy(p + i * 4, &c, 4);
        }
        std::memcpy(p + bytes, &key, 4);
        return p;
    }
};

TEST_P(TexVram, NeighboursKeepTheirPalettesAndTexels) {
    const size_case& c = GetParam();
    constexpr u32 count = 4;
    texture_object obj[count];
    u8* images[count];
    // All four textures are bound before any is checked, so that each check also covers the
    // uploads that follow its own texture's.
    for (u32 t = 0; t < count; ++t) {
        u32 key = 0x700 + t;
        if (c.format == TEX_FORMAT_RGBA32) {
            images[t] = rgba_image(c.w, c.h, key, t * 0x01010101u);
        } else {
            // The t * 5 term shifts the indices by 0, 5, 10 and 15, which stay distinct even in
            // the four bits of a C4 texel, so a neighbour's texels cannot pass for this texture's
            // own.
            images[t] = make_image(c.format, c.w, c.h, key,
                                   [t](u32 x, u32 y) { return x * 7 + y * 3 + t * 5 + (x >> 3); });
            // Palettes differ per texture, so that one overwritten by a
            // neighbour's shows.
            u32 colours = c.format == TEX_FORMAT_C4 ? 16 : 256;
            // Only the first byte of each four-byte entry changes. It wraps at 256: entry 200 of
            // texture 3 gets 200 + 111 - 256 = 55.
            for (u32 i = 0; i < colours; ++i)
                images[t][i * 4] = u8(i + t * 37);
        }
        obj[t] = no_texture();
        GsTexObjInit(&obj[t], images[t], c.w, c.h, c.format);
        GsTexBind(&obj[t]);
        ASSERT_TRUE(entry(obj[t])->resident) << t;
    }
    GsPacketKick(buf);

    for (u32 t = 0; t < count; ++t) {
        SCOPED_TRACE(testing::Message() << "texture " << t);
        const tex_cache_entry* e = entry(obj[t]);
        EXPECT_EQ(tex_palette_wrong(e), 0u) << "palette colours overwritten";
        EXPECT_EQ(tex_texels_wrong(e), 0u) << "texels overwritten";
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, TexVram, testing::ValuesIn(size_cases),
                         [](const auto& info) { return info.param.name; });

} // namespace
