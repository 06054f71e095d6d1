// A busy frame drawn by one thread and by several drawing threads: the
// threads split every primitive by rows, so each must leave local memory
// exactly as one thread does, whatever crosses the edges between their rows.
#include "gs_test_util.h"
#include "platform/gs/gs.h"
#include "platform/gs/gs_memory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <vector>

namespace {

using namespace gs_fixture;

constexpr u32 tex_page = 300;    // a 64 x 64 picture sent by the host
constexpr u32 copy_page = 340;   // a 128 x 64 copy of part of the frame
constexpr u32 tex_bp = tex_page * 32, copy_bp = copy_page * 32;

// Triangles over the whole frame, many tall enough to cross several runs of
// rows: Gouraud, textured in perspective and bilinear from texture tbp,
// blended half the time, depth tested (GEQUAL) and written.
void busy_triangles(std::mt19937& g, u32 count, u32 tbp, u32 tbw, u32 log2_size) {
    auto below = [&](u32 n) { return u32(g() % n); };
    gs_write_reg(GS_TEX0_1, gs_tex0(tbp, tbw, GS_PSMCT32, log2_size, log2_size, 1,
                                    GS_TFX_MODULATE));
    gs_write_reg(GS_TEX1_1, gs_tex1(0, 0, 1, 1));
    gs_write_reg(GS_CLAMP_1, gs_clamp(GS_WRAP_REPEAT, GS_WRAP_REPEAT));
    gs_write_reg(GS_ALPHA_1, gs_alpha(GS_BLEND_CS, GS_BLEND_CD, GS_BLEND_AS, GS_BLEND_CD, 0));
    gs_write_reg(GS_TEST_1, gs_test(0, 0, 0, 0, 0, 0, 1, GS_ZTST_GEQUAL));
    for (u32 i = 0; i < count; i++) {
        u32 attrs = GS_PRIM_IIP | GS_PRIM_TME;
        if (below(2)) attrs |= GS_PRIM_ABE;
        gs_write_reg(GS_PRIM, gs_prim(GS_PRIM_TRIANGLE, attrs));
        const double cx = below(frame_width), cy = below(frame_height);
        const double reach = 8 + below(120);
        for (int k = 0; k < 3; k++) {
            const f32 q = 0.5f + f32(below(100)) / 100.0f;
            gs_write_reg(GS_ST, gs_st(f32(below(300)) / 100.0f * q, f32(below(300)) / 100.0f * q));
            gs_write_reg(GS_RGBAQ, (g() & 0xffffffffu) | u64(__builtin_bit_cast(u32, q)) << 32);
            const double x = cx + (double(below(2000)) / 1000.0 - 1.0) * reach;
            const double y = cy + (double(below(2000)) / 1000.0 - 1.0) * reach * 2;
            gs_write_reg(GS_XYZ2, gs_xyz2(px(std::clamp(x, 0.0, 2000.0)),
                                          px(std::clamp(y, 0.0, 2000.0)), g() & 0xffffff));
        }
    }
}

// Clear, triangles textured by a sent picture, a sprite copying a part of
// the frame drawn so far elsewhere, triangles textured by that copy, a
// clear of a band across the middle, and more triangles.
std::vector<u8> draw_busy_frame(u32 threads) {
    gs_set_draw_threads(threads);
    setup_frame();
    std::mt19937 g(20261214);
    std::vector<u32> picture(64 * 64);
    for (u32& p : picture)
        p = g() | 0x80000000u;
    upload(GS_PSMCT32, tex_bp, 1, 0, 0, 64, 64, picture);
    gs_write_reg(GS_TEST_1, gs_test(0, 0, 0, 0, 0, 0, 1, GS_ZTST_ALWAYS));
    sprite(0, 0, frame_width, frame_height, 0x80302010);
    busy_triangles(g, 300, tex_bp, 1, 6);

    // The frame's top left as a texture, blended into another buffer (so
    // that the copy is queued, not stored plainly)...
    gs_write_reg(GS_FRAME_1, gs_frame(copy_page, 2, GS_PSMCT32));
    gs_write_reg(GS_TEST_1, gs_test(0, 0, 0, 0, 0, 0, 0, GS_ZTST_ALWAYS));
    gs_write_reg(GS_TEX0_1, gs_tex0(0, frame_width / 64, GS_PSMCT32, 10, 9, 1, GS_TFX_DECAL));
    gs_write_reg(GS_TEX1_1, gs_tex1(0, 0, 1, 1));
    gs_write_reg(GS_CLAMP_1, gs_clamp(GS_WRAP_CLAMP, GS_WRAP_CLAMP));
    gs_write_reg(GS_PRIM, gs_prim(GS_PRIM_SPRITE, GS_PRIM_TME | GS_PRIM_FST | GS_PRIM_ABE));
    gs_write_reg(GS_UV, gs_uv(px(40), px(40)));
    gs_write_reg(GS_XYZ2, gs_xyz2(px(0), px(0), 0));
    gs_write_reg(GS_UV, gs_uv(px(300), px(170)));
    gs_write_reg(GS_XYZ2, gs_xyz2(px(128), px(64), 0));
    // ... and drawn back over the frame on triangles.
    gs_write_reg(GS_FRAME_1, gs_frame(0, frame_width / 64, GS_PSMCT32));
    busy_triangles(g, 200, copy_bp, 2, 7);

    gs_write_reg(GS_TEST_1, gs_test(0, 0, 0, 0, 0, 0, 1, GS_ZTST_ALWAYS));
    sprite(0, 200, frame_width, 233, 0x80000000);
    busy_triangles(g, 200, tex_bp, 1, 6);

    std::vector<u32> frame = download(GS_PSMCT32, 0, frame_width / 64, 0, 0, frame_width,
                                      frame_height);
    EXPECT_EQ(frame.size(), size_t(frame_width) * frame_height);
    // Every run of 16 rows was drawn into (the comparison is not of an
    // empty frame).
    for (u32 y0 = 0; y0 < frame_height; y0 += 16) {
        std::set<u32> colours;
        for (u32 y = y0; y < y0 + 16; y++)
            for (u32 x = 0; x < frame_width; x += 3)
                colours.insert(frame[y * frame_width + x]);
        EXPECT_GT(colours.size(), 20u) << "rows " << y0;
    }
    gs_set_draw_threads(1);
    return std::vector<u8>(gs_vram, gs_vram + GS_VRAM_BYTES);
}

TEST(GsDrawingThreads, ABusyFrameLeavesMemoryAsOneThreadDoes) {
    const std::vector<u8> one = draw_busy_frame(1);
    for (u32 threads : {3u, 4u}) {
        const std::vector<u8> many = draw_busy_frame(threads);
        size_t first = 0;
        while (first < one.size() && one[first] == many[first])
            first++;
        EXPECT_EQ(first, one.size())
            << threads << " threads: first difference at byte 0x" << std::hex << first;
    }
}

// Many short queues, each looked at as soon as it is drawn: the threads go
// to sleep and are woken again hundreds of times, and the caller waits for
// bands they hold. A wake-up lost on either side would hang here; every
// look must see what one thread leaves.
std::vector<u32> short_queues(u32 threads) {
    gs_set_draw_threads(threads);
    setup_frame();
    std::mt19937 g(977);
    std::vector<u32> seen;
    for (u32 round = 0; round < 300; round++) {
        for (u32 n = g() % 40; n > 0; n--) {
            const double x = g() % (frame_width - 64), y = g() % (frame_height - 64);
            sprite(x, y, x + 8 + g() % 56, y + 8 + g() % 56, 0x80000000u | (g() & 0xffffff));
        }
        if (round % 3 == 0) busy_triangles(g, g() % 12, tex_bp, 1, 6);
        const u32 y = g() % (frame_height - 4);
        const std::vector<u32> rows = download(GS_PSMCT32, 0, frame_width / 64, 0, y, frame_width, 4);
        seen.insert(seen.end(), rows.begin(), rows.end());
    }
    gs_set_draw_threads(1);
    return seen;
}

TEST(GsDrawingThreads, ShortQueuesLookedAtOneByOneSeeWhatOneThreadDraws) {
    const std::vector<u32> one = short_queues(1);
    for (u32 threads : {2u, 4u})
        EXPECT_TRUE(short_queues(threads) == one) << threads << " threads";
}

} // namespace
