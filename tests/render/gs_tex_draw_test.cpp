// A texture bound through the cache, uploaded by the packet and sampled by
// the GS: the drawn pixels are the image's colours, whichever GS format the
// cache chose for it.
#include "platform/gs/dma/dma_codes.h"
#include "platform/gs/gs_regs.h"
#include "render/gs_packet.h"
#include "render/gs_texture.h"
#include "render/tex_fixture.h"

#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace {

// Where the GS reads colour i of a 256-colour palette stored as a 16 x 16
// image: bits 3 and 4 of the index swapped.
u32 palette_slot(u32 i, u32 colours) {
    return colours == 256 ? (i & 0xe7) | (i & 0x08) << 1 | (i & 0x10) >> 1 : i;
}

struct draw_case {
    const char* name;
    u32 format, w, h;
    bool fill_free_vram;    // leaves room for a palette and the top byte of the depth tiles
    u32 psm;                // the GS format the texture must land in
    bool from_host = false; // an image the DMA cannot read in place: copied into the packet
};

const draw_case draw_cases[] = {
    {"EightBit", TEX_FORMAT_C8, 16, 16, false, GS_PSMT8},
    {"FourBit", TEX_FORMAT_C4, 32, 8, false, GS_PSMT4},
    {"FourBitInTheDepthTiles", TEX_FORMAT_C4, 64, 64, true, GS_PSMT4HL},
    {"EightBitInTheDepthTiles", TEX_FORMAT_C8, 64, 64, true, GS_PSMT8H},
    {"DirectColour", TEX_FORMAT_RGBA32, 8, 8, false, GS_PSMCT32},
    {"CopiedFromHostMemory", TEX_FORMAT_C4, 8, 8, false, GS_PSMT4, true},
};

class TexDraw : public TexTest, public testing::WithParamInterface<draw_case> {
  protected:
    // A w x h sprite at the frame's top-left corner mapping the texture one
    // texel per pixel, without depth writes.
    void draw_sprite(u32 w, u32 h) {
        const u32 x0 = (2048 - 320) * 16, y0 = (2048 - 224) * 16;
        const gs_ad_write writes[] = {
            {gs_test(0, 0, 0, 0, 0, 0, 1, GS_ZTST_ALWAYS), GS_TEST_1},
            {gs_zbuf(gx->depth_base / 32, GS_PSMZ24, 1), GS_ZBUF_1},
            {GS_PRIM_TME | GS_PRIM_FST, GS_PRMODE},
            {GS_PRIM_SPRITE, GS_PRIM},
            {gs_rgbaq(128, 128, 128, 128), GS_RGBAQ},
            {gs_uv(0, 0), GS_UV},
            {gs_xyz2(x0, y0, 0), GS_XYZ2},
            {gs_uv(w * 16, h * 16), GS_UV},
            {gs_xyz2(x0 + w * 16, y0 + h * 16, 0), GS_XYZ2},
        };
        gs_pkt_gs_writes(writes, sizeof writes / sizeof writes[0], VIF_NOP);
    }
};

TEST_P(TexDraw, SampledPixelsAreTheImagesColours) {
    const draw_case& c = GetParam();
    if (c.fill_free_vram) {
        // Below the depth tiles only blocks 0-3 stay free.
        for (u32 blocks : {2912u, 16u, 8u, 4u})
            ASSERT_GE(GsVramAllocBlocks(cache->vram, GS_PSMCT32, blocks), 4);
    }

    u32 colours = c.format == TEX_FORMAT_C4 ? 16 : c.format == TEX_FORMAT_C8 ? 256 : 0;
    u8* image;
    if (colours) {
        auto fill = [](u32 x, u32 y) { return x * 3 + y * 5; };
        image = make_image(c.format, c.w, c.h, 0x51, fill);
    } else {
        image = static_cast<u8*>(OSAllocFromHeap(heap, c.w * c.h * 4 + 16));
        for (u32 i = 0; i < c.w * c.h; ++i) {
            u32 rgba = 0x80000000u | i * 0x030507u;
            std::memcpy(image + i * 4, &rgba, 4);
        }
    }
    std::vector<u8> host;
    if (c.from_host) {
        host.assign(image, image + 64 + c.w * c.h / 2 + 16);
        image = host.data();
    }
    texture_object obj = no_texture();
    GsTexObjInit(&obj, image, c.w, c.h, c.format);
    GsTexSetFilter(&obj, GX_NEAR, GX_NEAR);
    GsTexBind(&obj);
    ASSERT_TRUE(entry(obj)->resident);
    EXPECT_EQ(entry(obj)->psm, c.psm);
    draw_sprite(c.w, c.h);
    GsPacketKick(buf);

    gs_image frame;
    gs_read_buffer(GS_PSMCT32, gx->fb_base[0], 10, 0, 0, c.w, c.h, &frame);
    for (u32 y = 0; y < c.h; ++y) {
        for (u32 x = 0; x < c.w; ++x) {
            u32 want;
            if (colours) {
                u32 index = (x * 3 + y * 5) & (colours - 1);
                want = 0x80000000u | palette_slot(index, colours) * 0x010203u;
            } else {
                want = 0x80000000u | (y * c.w + x) * 0x030507u;
            }
            u32 got;
            std::memcpy(&got, &frame.rgba[(y * c.w + x) * 4], 4);
            ASSERT_EQ(got, want) << "pixel " << x << ", " << y;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, TexDraw, testing::ValuesIn(draw_cases),
                         [](const auto& info) { return info.param.name; });

} // namespace
