// The whole path: GX calls and vertex batches into the packet, the kick,
// DMA channel 1, VIF1, the vector-unit program, and the GS.
#include "core/math/math_mtx.h"
#include "platform/gs/dma/dma_codes.h"
#include "platform/gs/gs.h"
#include "platform/gs/vu1/vu1_map.h"
#include "render/gs_draw.h"
#include "render/gs_packet.h"
#include "render/gx_fixture.h"
#include "render/gx_state.h"
#include "support/gif_capture.h"
#include "support/video_heaps.h"

#include <bit>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace {

using test_support::gif_capture;

struct attr_data {
    u32 format; // VIF unpack format
    std::vector<u8> bytes;
};

template <class T> std::vector<u8> bytes_of(std::initializer_list<T> values) {
    std::vector<u8> out(values.size() * sizeof(T));
    std::memcpy(out.data(), values.begin(), out.size());
    return out;
}

// A vertex batch as the immediate-mode writer lays it out: the batch's GIF
// tag to relative address 0, then each attribute spread over the vertices
// (cycle = attribute count, write 1) from relative address 1 + its ordinal;
// then the program's batch entry.
void append_batch(u32 prim, u32 n, bool with_st, const std::vector<attr_data>& attrs) {
    u32 qwc = 1;
    for (const attr_data& a : attrs)
        qwc += 1 + u32(a.bytes.size() + 15) / 16;
    const u32 rel = VIF_UNPACK_TOPS | VIF_UNPACK_UNSIGNED;
    gs_pkt_tag(dma_tag(DMA_TAG_CNT, qwc), vif_stcycl(1, 1), vif_unpack(VIF_V4_32, 1, 0, rel));
    u64 regs = with_st ? u64(GS_ST) | u64(GS_RGBAQ) << 4 | u64(GS_XYZF2) << 8
                       : u64(GS_RGBAQ) | u64(GS_XYZF2) << 4;
    gs_pkt_qword(gs_giftag(n, 1, 1, prim, GS_GIF_PACKED, with_st ? 3 : 2), regs);
    for (u32 i = 0; i < attrs.size(); ++i) {
        const attr_data& a = attrs[i];
        gs_pkt_qword(0, u64(vif_stcycl(u32(attrs.size()), 1)) |
                            u64(vif_unpack(a.format, n, 1 + i, rel)) << 32);
        u32 room = u32(a.bytes.size() + 15) / 16 * 16;
        u8* p = gs_pkt_reserve(room);
        std::memset(p, 0, room);
        std::memcpy(p, a.bytes.data(), a.bytes.size());
    }
    gs_pkt_flush_then(vif_mscal(VU1_BATCH_ENTRY));
}

class GsPipelineTest : public testing::Test {
  protected:
    static constexpr u32 FIFO_SIZE = 0x20000;

    void SetUp() override {
        gs_reset();
        gx_test_state_640x448();
        GXSetScissor(0, 0, 640, 448);
        s32 heap = test_support::video_heaps_init();
        fifo = static_cast<u8*>(OSAllocFromHeap(heap, FIFO_SIZE));
        ASSERT_NE(fifo, nullptr);
        buf = GsVideoInit(fifo, FIFO_SIZE, 0);
        gx->drawn_base = gx->fb_base[0];
        gx->displayed_base = gx->fb_base[1];

        // A black frame, cleared at the frame start, in screen pixels.
        GXSetCopyClear(0xff000000, 0xffffff);
        GXCopyDisp(nullptr, 1);
        GsPacketBegin(buf);
        GXUploadViewProjection(0, 0, 640, 448, 0.0f, 1.0f);
        // Orthographic over 640 x 448 with y down: x / 320 - 1, y / 224 - 1,
        // and z from 0 (near) to -1 (far).
        const f32 ortho[7] = {1, 2.0f / 640, -1, -2.0f / 448, -1, 1, 0};
        GXProjectionFromParams(ortho);
        mtx view;
        mtx_identity(&view);
        GXLoadPosMtxImm(&view, 0);
        GXLoadNrmMtxImm(&view, 0);
        GXSetCurrentMtx(0);
        GXSetCullMode(0);
        GXSetZMode(1, 3, 1);
        GsSetAlphaCompare(7, 0);
        GXSetBlendMode(0, 1, 0);
        GXSetTevOrder(0, 0, 255);
    }
    void TearDown() override {
        gs_packet_current = nullptr;
        test_support::video_heaps_release();
    }

    gs_image frame() const {
        gs_image img;
        gs_read_buffer(GS_PSMCT32, gx->fb_base[0], 10, 0, 0, 640, 448, &img);
        return img;
    }
    static u32 pixel(const gs_image& img, u32 x, u32 y) {
        u32 v;
        std::memcpy(&v, &img.rgba[(y * img.width + x) * 4], 4);
        return v & 0xffffff;
    }

    u8* fifo = nullptr;
    gs_packet_buf* buf = nullptr;
};

TEST_F(GsPipelineTest, VideoSetUpPlacesTheBuffersFromTheTopOfVram) {
    EXPECT_EQ(gx->fb_base[0], 11904);
    EXPECT_EQ(gx->fb_base[1], 7424);
    EXPECT_EQ(gx->depth_base, 2944);
}

TEST_F(GsPipelineTest, BatchBecomesExactRegisterWrites) {
    gx->vtx_attr_mask = 0x2a00; // position, colour, texture coordinate 0
    GsFlushState();
    append_batch(GS_PRIM_TRIANGLE, 3, true,
                 {{VIF_V3_32, bytes_of<f32>({100, 56, -0.5f, 140, 56, -0.5f, 120, 112, -0.25f})},
                  {VIF_V4_8, bytes_of<u8>({255, 0, 0, 128, 0, 255, 0, 64, 0, 0, 255, 32})},
                  {VIF_V2_32, bytes_of<f32>({0, 0, 1, 0, 0.5f, 1})}});
    gif_capture cap;
    GsPacketKick(buf);
    const u32 half = 8388500, quarter = 12582750; // 16777000 x (1 + z)
    EXPECT_EQ(cap.values_of(GS_XYZF2, 1),
              (std::vector<u64>{gs_xyzf2(1828 * 16, 1880 * 16, half, 0),
                                gs_xyzf2(1868 * 16, 1880 * 16, half, 0),
                                gs_xyzf2(1848 * 16, 1936 * 16, quarter, 0)}));
    EXPECT_EQ(cap.values_of(GS_ST, 1),
              (std::vector<u64>{gs_st(0, 0), gs_st(1, 0), gs_st(0.5f, 1)}));
    EXPECT_EQ(cap.values_of(GS_RGBAQ, 1),
              (std::vector<u64>{gs_rgbaq(255, 0, 0, 128), gs_rgbaq(0, 255, 0, 64),
                                gs_rgbaq(0, 0, 255, 32)}));
    EXPECT_EQ(cap.values_of(GS_PRIM, 1), (std::vector<u64>{GS_PRIM_TRIANGLE}));
}

TEST_F(GsPipelineTest, QuadLandsOnExactPixels) {
    // A GX quad (a batch of four as a triangle fan) from (100, 56) to
    // (140, 112) in the constant colour.
    gx->vtx_attr_mask = 0x200;
    GsSetColorReg(0, 0x80327864);
    GsFlushState();
    append_batch(GS_PRIM_TRIFAN, 4, false,
                 {{VIF_V3_32, bytes_of<f32>({100, 56, -0.5f, 140, 56, -0.5f, 140, 112, -0.5f, 100,
                                             112, -0.5f})}});
    GsPacketKick(buf);
    gs_image img = frame();
    const u32 colour = 0x327864, black = 0;
    EXPECT_EQ(pixel(img, 100, 56), colour);
    EXPECT_EQ(pixel(img, 139, 111), colour);
    EXPECT_EQ(pixel(img, 120, 80), colour);
    EXPECT_EQ(pixel(img, 99, 80), black);
    EXPECT_EQ(pixel(img, 140, 80), black);
    EXPECT_EQ(pixel(img, 120, 55), black);
    EXPECT_EQ(pixel(img, 120, 112), black);
    u32 covered = 0;
    for (u32 y = 0; y < 448; ++y) {
        for (u32 x = 0; x < 640; ++x)
            covered += pixel(img, x, y) == colour;
    }
    EXPECT_EQ(covered, 40u * 56u);
}

TEST_F(GsPipelineTest, LitFoggedTriangleMatchesHandWorkedColours) {
    // Light 0 shines along the normal (0, 0, 1) with (100, 50, 20); light 1
    // is side-on; ambient (10, 20, 30): the lit colour is (110, 70, 50).
    const f32 dir_mtx[3][4] = {{0, 1, 0, 0}, {0, 0, 0, 0}, {1, 0, 0, 1}};
    const f32 colours[4][4] = {{100, 50, 20, 0}, {30, 0, 0, 0}, {0, 0, 0, 0}, {10, 20, 30, 128}};
    std::memcpy(gx->lights.dir_mtx, dir_mtx, sizeof dir_mtx);
    std::memcpy(gx->lights.colour, colours, sizeof colours);
    gx->dirty |= GX_DIRTY_MATRICES;
    // The view moves the triangle half a unit away: fog from 0 to 1 gives
    // F = 255 x (1 - 0.5), truncated to 127.
    mtx view;
    mtx_identity(&view);
    view[3][2] = -0.5f;
    GXLoadPosMtxImm(&view, 0);
    GXSetFog(1, 0.0f, 1.0f);
    GXSetFogColor(0x00c8c8c8);
    gx->vtx_attr_mask = 0x600;
    GsFlushState();
    append_batch(GS_PRIM_TRIANGLE, 3, false,
                 {{VIF_V3_32, bytes_of<f32>({200, 100, 0, 300, 100, 0, 200, 200, 0})},
                  {VIF_V3_32, bytes_of<f32>({0, 0, 1, 0, 0, 1, 0, 0, 1})}});
    GsPacketKick(buf);
    gs_image img = frame();
    // (c x 127 + 200 x 128) >> 8 per channel.
    const u32 r = (110 * 127 + 200 * 128) >> 8, g = (70 * 127 + 200 * 128) >> 8,
              b = (50 * 127 + 200 * 128) >> 8;
    EXPECT_EQ(r, 154u);
    EXPECT_EQ(pixel(img, 220, 120), r | g << 8 | b << 16);
    EXPECT_EQ(pixel(img, 201, 101), r | g << 8 | b << 16);
    EXPECT_EQ(pixel(img, 290, 190), 0u);
}

} // namespace
