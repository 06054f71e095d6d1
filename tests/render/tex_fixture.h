// The video set-up as the boot leaves it (heaps, GX state, frame and depth
// buffers in VRAM, an open packet), and palette-first images made in console
// memory, for the texture tests.
#pragma once
#include "platform/gs/gs.h"
#include "platform/gs/gs_memory.h"
#include "render/gs_draw.h"
#include "render/gs_packet.h"
#include "render/gs_tex_cache.h"
#include "render/gs_texture.h"
#include "render/gx_fixture.h"
#include "render/gx_state.h"
#include "support/video_heaps.h"

#include <cstring>
#include <gtest/gtest.h>
#include <vector>

class TexTest : public testing::Test {
  protected:
    static constexpr u32 FIFO_SIZE = 0x40000;

    void SetUp() override {
        gs_reset();
        gx_test_state_640x448();
        GXSetScissor(0, 0, 640, 448);
        heap = test_support::video_heaps_init();
        fifo = static_cast<u8*>(OSAllocFromHeap(heap, FIFO_SIZE));
        ASSERT_NE(fifo, nullptr);
        buf = GsVideoInit(fifo, FIFO_SIZE, 0);
        gx->drawn_base = gx->fb_base[0];
        gx->displayed_base = gx->fb_base[1];
        GsPacketBegin(buf);
        cache = gs_tex_cache_ptr;
    }
    void TearDown() override {
        gs_packet_current = nullptr;
        test_support::video_heaps_release();
    }

    // A palette-first image in console memory: 16 colours (format 30) or 256
    // (format 31), pixels from fill(x, y), then the key word.
    template <class F> u8* make_image(u32 format, u32 w, u32 h, u32 key, F fill) {
        u32 colours = format == TEX_FORMAT_C4 ? 16 : 256;
        u32 bits = format == TEX_FORMAT_C4 ? 4 : 8;
        u32 pixel_bytes = (w * h * bits / 8 + 15) & ~15u;
        u32 size = colours * 4 + pixel_bytes + 16;
        auto* p = static_cast<u8*>(OSAllocFromHeap(heap, size));
        std::memset(p, 0, size);
        for (u32 i = 0; i < colours; ++i) {
            u32 c = 0x80000000u | i * 0x010203u;
            std::memcpy(p + i * 4, &c, 4);
        }
        u8* px = p + colours * 4;
        for (u32 y = 0; y < h; ++y) {
            for (u32 x = 0; x < w; ++x) {
                u32 i = y * w + x, v = fill(x, y) & (colours - 1);
                if (bits == 8) {
                    px[i] = u8(v);
                } else {
                    px[i / 2] |= u8(v << (i % 2 * 4));
                }
            }
        }
        std::memcpy(px + pixel_bytes, &key, 4);
        return p;
    }
    u8* plain_image(u32 format, u32 w, u32 h, u32 key, u32 seed = 0) {
        return make_image(format, w, h, key, [seed](u32 x, u32 y) { return x + y + seed; });
    }

    static texture_object no_texture() { return {TEX_CACHE_NONE, 0, 0, 0, {}, 0, 0}; }
    tex_cache_entry* entry(const texture_object& obj) const {
        return GsTexCacheEntry(cache, obj.cache_id);
    }

    s32 heap = -1;
    u8* fifo = nullptr;
    gs_packet_buf* buf = nullptr;
    gs_tex_cache* cache = nullptr;
};

// How many palette colours and texels of a resident image entry differ in
// VRAM from the image it was made from: 0 when nothing overwrote it.
inline u32 tex_palette_wrong(const tex_cache_entry* e) {
    u32 wrong = 0;
    if (!e->has_palette) return 0;
    const tex_image_desc& p = e->palette;
    for (u32 y = 0; y < p.height; ++y)
        for (u32 x = 0; x < p.width; ++x) {
            u32 want;
            std::memcpy(&want, p.data + (y * p.width + x) * 4, 4);
            wrong += gs_read_pixel(e->palette_psm, e->palette_base, 1, x, y) != want;
        }
    return wrong;
}

inline u32 tex_texels_wrong(const tex_cache_entry* e) {
    const u32 tbw = e->level_width[0] / 64 > 1 ? e->level_width[0] / 64 : 1;
    const u32 bits = e->image.bits;
    u32 wrong = 0;
    for (u32 y = 0; y < e->image.height; ++y)
        for (u32 x = 0; x < e->image.width; ++x) {
            const u32 k = y * e->image.width + x;
            u32 want;
            if (bits == 32) {
                std::memcpy(&want, e->image.data + k * 4, 4);
            } else if (bits == 8) {
                want = e->image.data[k];
            } else {
                want = (e->image.data[k / 2] >> (k % 2 * 4)) & 15;
            }
            wrong += gs_read_pixel(e->psm, e->level_base[0], tbw, x, y) != want;
        }
    return wrong;
}
