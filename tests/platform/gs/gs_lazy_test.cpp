// Lazy drawing: work waits in the queue until something looks, and work
// overwritten whole before anything reads it is never drawn. Whatever is
// looked at (the display read-out, a read-back, a feedback write) must be
// what drawing every primitive at once gives, at any thread count, with
// local memory the same at each of those moments.
#include "gs_test_util.h"
#include "platform/gs/gs.h"
#include "platform/gs/gs_bands.h"
#include "platform/gs/gs_host_image.h"
#include "platform/gs/gs_memory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace gs_lazy_case {

using gs_fixture::px;

// A small frame of whole pages (4 x 4 pages of 64 x 32), its depth buffer,
// a display buffer the frame is copied to as the game copies it, textures
// sent by the host (32-bit and 8-bit indexed with a palette) and a buffer
// that is drawn into and then sampled.
constexpr u32 fw = 256, fh = 128, fbw = fw / 64;
constexpr u32 frame_page = 0, zbuf_page = 16, display_page = 40;
constexpr u32 tex_page = 60, t8_page = 64, clut_page = 66, target_page = 70;
constexpr u32 target_w = 128, target_h = 64;

void set_frame(u32 page, u32 bw, u32 fbmsk = 0) {
    gs_write_reg(GS_FRAME_1, gs_frame(page, bw, GS_PSMCT32, fbmsk));
}

void setup() {
    gs_reset();
    set_frame(frame_page, fbw);
    gs_write_reg(GS_ZBUF_1, gs_zbuf(zbuf_page, GS_PSMZ24, 0));
    gs_write_reg(GS_XYOFFSET_1, gs_xyoffset(0, 0));
    gs_write_reg(GS_SCISSOR_1, gs_scissor(0, fw - 1, 0, fh - 1));
    gs_write_reg(GS_TEST_1, gs_test(0, 0, 0, 0, 0, 0, 1, GS_ZTST_ALWAYS));
    gs_write_reg(GS_PRMODECONT, 1);
    gs_write_reg(GS_COLCLAMP, 1);
    gs_priv.pmode = gs_pmode(1, 0, 1, 0, 0, 255);
    gs_priv.dispfb1 = gs_dispfb(display_page, fbw, GS_PSMCT32, 0, 0);
    gs_priv.display1 = gs_display(636, 50, 4, 0, fw * 5 - 1, fh - 1);
}

u64 hash_bytes(const u8* p, size_t n) {
    u64 h = 0x9e3779b97f4a7c15ull;
    for (size_t i = 0; i < n; i++)
        h = (h ^ p[i]) * 0x100000001b3ull;
    return h;
}

u64 vram_hash() {
    const u64* w = reinterpret_cast<const u64*>(gs_vram);
    u64 h = 0;
    for (size_t i = 0; i < GS_VRAM_BYTES / 8; i++)
        h = (h ^ w[i]) * 0x9e3779b97f4a7c15ull + i;
    return h;
}

// What a run saw: every observation's contents and, where the observation
// waits for all drawing (the display read-out, a buffer read out), local
// memory then; a transfer back waits only for what it reads.
struct seen {
    std::vector<std::string> what;
    std::vector<u64> picture, memory;
};

void observe(seen& s, const std::string& what, u64 picture, bool whole = true) {
    s.what.push_back(what);
    s.picture.push_back(picture);
    s.memory.push_back(whole ? vram_hash() : 0);
}

// Full-screen sprite writing colour and depth whatever is there (the
// frame's clear); w < fw leaves the last column of pages partly unwritten.
void clear(u32 w, u32 colour, u32 z) {
    gs_write_reg(GS_TEST_1, gs_test(0, 0, 0, 0, 0, 0, 1, GS_ZTST_ALWAYS));
    gs_write_reg(GS_PRIM, gs_prim(GS_PRIM_SPRITE, 0));
    gs_write_reg(GS_RGBAQ, colour);
    gs_write_reg(GS_XYZ2, gs_xyz2(0, 0, z));
    gs_write_reg(GS_XYZ2, gs_xyz2(px(w), px(fh), z));
}

// Depth alone: the colour masked off.
void depth_clear(u32 z) {
    set_frame(frame_page, fbw, 0xffffffffu);
    clear(fw, 0, z);
    set_frame(frame_page, fbw);
}

void texture(std::mt19937& g, u32 which) {
    if (which == 0) {
        gs_write_reg(GS_TEX0_1, gs_tex0(tex_page * 32, 1, GS_PSMCT32, 6, 6, 1, GS_TFX_MODULATE));
    } else if (which == 1) {
        gs_write_reg(GS_TEXCLUT, 0);
        gs_write_reg(GS_TEX0_1, gs_tex0(t8_page * 32, 2, GS_PSMT8, 6, 6, 1, GS_TFX_MODULATE,
                                        clut_page * 32, GS_PSMCT32, 0, 0, 1));
    } else {
        gs_write_reg(GS_TEX0_1, gs_tex0(target_page * 32, target_w / 64, GS_PSMCT32, 7, 6, 1,
                                        GS_TFX_DECAL));
    }
    gs_write_reg(GS_TEX1_1, gs_tex1(0, 0, g() % 2, g() % 2));
    gs_write_reg(GS_CLAMP_1, gs_clamp(g() % 2, g() % 2));
}

// Triangles over the frame: Gouraud, textured half the time (one of three
// textures), blended half the time, depth tested half the time, alpha
// tested now and then.
void triangles(std::mt19937& g, u32 count, u32 w, u32 h) {
    auto below = [&](u32 n) { return u32(g() % n); };
    gs_write_reg(GS_ALPHA_1, gs_alpha(GS_BLEND_CS, GS_BLEND_CD, GS_BLEND_AS, GS_BLEND_CD, 0));
    const u32 ztst = below(2) ? u32(GS_ZTST_GEQUAL) : u32(GS_ZTST_ALWAYS);
    gs_write_reg(GS_TEST_1, gs_test(below(4) == 0, GS_ATST_GEQUAL, 0x40, below(4), 0, 0, 1, ztst));
    const bool textured = below(2);
    if (textured) texture(g, below(3));
    for (u32 i = 0; i < count; i++) {
        u32 attrs = GS_PRIM_IIP;
        if (textured) attrs |= GS_PRIM_TME;
        if (below(2)) attrs |= GS_PRIM_ABE;
        gs_write_reg(GS_PRIM, gs_prim(GS_PRIM_TRIANGLE, attrs));
        const double cx = below(w), cy = below(h), reach = 4 + below(60);
        for (int k = 0; k < 3; k++) {
            gs_write_reg(GS_ST, gs_st(f32(below(200)) / 100.0f, f32(below(200)) / 100.0f));
            gs_write_reg(GS_RGBAQ, g() & 0xffffffffu);
            const double x = cx + (double(below(2000)) / 1000.0 - 1.0) * reach;
            const double y = cy + (double(below(2000)) / 1000.0 - 1.0) * reach;
            gs_write_reg(GS_XYZ2, gs_xyz2(px(std::clamp(x, 0.0, 1000.0)),
                                          px(std::clamp(y, 0.0, 1000.0)), g() & 0xffffff));
        }
    }
}

// Lines, line strips and points: Gouraud or flat, textured, blended and
// depth tested now and then, many crossing several runs of rows, some
// reaching past the scissor.
void lines(std::mt19937& g, u32 count) {
    auto below = [&](u32 n) { return u32(g() % n); };
    gs_write_reg(GS_ALPHA_1, gs_alpha(GS_BLEND_CS, GS_BLEND_CD, GS_BLEND_AS, GS_BLEND_CD, 0));
    const u32 ztst = below(2) ? u32(GS_ZTST_GEQUAL) : u32(GS_ZTST_ALWAYS);
    gs_write_reg(GS_TEST_1, gs_test(0, 0, 0, 0, 0, 0, 1, ztst));
    const bool textured = below(3) == 0;
    if (textured) texture(g, below(3));
    for (u32 i = 0; i < count; i++) {
        const u32 type = below(3); // a point, a line or a strip
        u32 attrs = below(2) ? u32(GS_PRIM_IIP) : 0u;
        if (textured) attrs |= GS_PRIM_TME;
        if (below(2)) attrs |= GS_PRIM_ABE;
        gs_write_reg(GS_PRIM, gs_prim(type, attrs));
        for (u32 k = 0, n = type == 0 ? 1 : type == 1 ? 2 : 2 + below(4); k < n; k++) {
            gs_write_reg(GS_ST, gs_st(f32(below(200)) / 100.0f, f32(below(200)) / 100.0f));
            gs_write_reg(GS_RGBAQ, g() & 0xffffffffu);
            gs_write_reg(GS_XYZ2, gs_xyz2(below(px(fw + 40)), below(px(fh + 40)), g() & 0xffffff));
        }
    }
}

// Sprites over part of the frame: flat or textured, blended or not.
void sprites(std::mt19937& g, u32 count) {
    auto below = [&](u32 n) { return u32(g() % n); };
    gs_write_reg(GS_TEST_1, gs_test(0, 0, 0, 0, 0, 0, 1, below(2) ? u32(GS_ZTST_GEQUAL) : u32(GS_ZTST_ALWAYS)));
    const bool textured = below(2);
    if (textured) texture(g, below(3));
    for (u32 i = 0; i < count; i++) {
        const u32 attrs = (textured ? u32(GS_PRIM_TME | GS_PRIM_FST) : 0u) |
                          (below(2) ? u32(GS_PRIM_ABE) : 0u);
        gs_write_reg(GS_PRIM, gs_prim(GS_PRIM_SPRITE, attrs));
        gs_write_reg(GS_RGBAQ, g() & 0xffffffffu);
        const u32 x = below(fw), y = below(fh);
        gs_write_reg(GS_UV, gs_uv(px(below(64)), px(below(64))));
        gs_write_reg(GS_XYZ2, gs_xyz2(px(x), px(y), below(0x1000000)));
        gs_write_reg(GS_UV, gs_uv(px(below(128)), px(below(64))));
        gs_write_reg(GS_XYZ2, gs_xyz2(px(x + 1 + below(fw)), px(y + 1 + below(fh)),
                                      below(0x1000000)));
    }
}

// Drawn into the target buffer (cleared whole first or not), which later
// primitives sample.
void render_to_target(std::mt19937& g) {
    set_frame(target_page, target_w / 64);
    gs_write_reg(GS_ZBUF_1, gs_zbuf(zbuf_page, GS_PSMZ24, 1)); // no depth writes
    gs_write_reg(GS_SCISSOR_1, gs_scissor(0, target_w - 1, 0, target_h - 1));
    if (g() % 2) clear(target_w, g() & 0xffffffffu, 0);
    gs_write_reg(GS_TEST_1, gs_test(0, 0, 0, 0, 0, 0, 1, GS_ZTST_ALWAYS));
    gs_write_reg(GS_ALPHA_1, gs_alpha(GS_BLEND_CS, GS_BLEND_CD, GS_BLEND_AS, GS_BLEND_CD, 0));
    for (u32 i = 0, n = 1 + g() % 6; i < n; i++) {
        gs_write_reg(GS_PRIM, gs_prim(GS_PRIM_TRIANGLE, GS_PRIM_IIP | (g() % 2 ? u32(GS_PRIM_ABE) : 0u)));
        for (int k = 0; k < 3; k++) {
            gs_write_reg(GS_RGBAQ, g() & 0xffffffffu);
            gs_write_reg(GS_XYZ2, gs_xyz2(px(g() % target_w), px(g() % target_h), 0));
        }
    }
    set_frame(frame_page, fbw);
    gs_write_reg(GS_ZBUF_1, gs_zbuf(zbuf_page, GS_PSMZ24, 0));
    gs_write_reg(GS_SCISSOR_1, gs_scissor(0, fw - 1, 0, fh - 1));
}

// The frame copied into the display buffer in 64-pixel strips, bilinear,
// depth written as the copy writes it (over another width).
void display_copy() {
    set_frame(display_page, fbw);
    gs_write_reg(GS_TEST_1, gs_test(0, 0, 0, 0, 0, 0, 1, GS_ZTST_ALWAYS));
    gs_write_reg(GS_TEX0_1, gs_tex0(frame_page * 32, fbw, GS_PSMCT32, 8, 7, 1, GS_TFX_DECAL));
    gs_write_reg(GS_TEX1_1, gs_tex1(0, 0, GS_FILTER_LINEAR, GS_FILTER_LINEAR));
    gs_write_reg(GS_CLAMP_1, gs_clamp(GS_WRAP_CLAMP, GS_WRAP_CLAMP));
    for (u32 i = 0; i < fw / 64; i++) {
        gs_write_reg(GS_PRIM, gs_prim(GS_PRIM_SPRITE, GS_PRIM_TME));
        gs_write_reg(GS_RGBAQ, gs_rgbaq(128, 128, 128, 128));
        gs_write_reg(GS_ST, gs_st(f32(i * 64 + 1) / 256.0f, 1.5f / 128.0f));
        gs_write_reg(GS_XYZ2, gs_xyz2(px(i * 64), 0, 0));
        gs_write_reg(GS_ST, gs_st(f32(i * 64 + 63) / 256.0f, 127.0f / 128.0f));
        gs_write_reg(GS_XYZ2, gs_xyz2(px(i * 64 + 64), px(fh), 0));
    }
    set_frame(frame_page, fbw);
}

void send_texture(std::mt19937& g, u32 which) {
    if (which == 0) {
        std::vector<u32> p(64 * 64);
        for (u32& v : p)
            v = g();
        gs_fixture::upload(GS_PSMCT32, tex_page * 32, 1, 0, 0, 64, 64, p);
    } else if (which == 1) {
        std::vector<u32> p(64 * 64);
        for (u32& v : p)
            v = g() % 256;
        gs_fixture::upload(GS_PSMT8, t8_page * 32, 2, 0, 0, 64, 64, p);
    } else if (which == 3) { // a patch over what is drawn: the frame or the target
        const bool target = g() % 2;
        const u32 w = 8 + g() % 40, h = 1 + g() % 20;
        std::vector<u32> p(w * h);
        for (u32& v : p)
            v = g();
        if (target)
            gs_fixture::upload(GS_PSMCT32, target_page * 32, target_w / 64, g() % (target_w - w),
                               g() % (target_h - h), w, h, p);
        else
            gs_fixture::upload(GS_PSMCT32, frame_page * 32, fbw, g() % (fw - w), g() % (fh - h),
                               w, h, p);
    } else { // a new palette, loaded by the next indexed texture
        std::vector<u32> p(16 * 16);
        for (u32& v : p)
            v = g();
        gs_fixture::upload(GS_PSMCT32, clut_page * 32, 1, 0, 0, 16, 16, p);
    }
}

// The frame drawn over from the depth buffer's area, sampled bilinear as a
// 32-bit picture (depth neither tested nor written meanwhile) from a
// texture twice its size, as a picture's size rounded up to a power of two
// is.
void picture_over_frame(u32 area_page = zbuf_page) {
    gs_write_reg(GS_ZBUF_1, gs_zbuf(area_page, GS_PSMZ24, 1));
    gs_write_reg(GS_TEST_1, gs_test(0, 0, 0, 0, 0, 0, 1, GS_ZTST_ALWAYS));
    gs_write_reg(GS_TEX0_1, gs_tex0(area_page * 32, fbw, GS_PSMCT32, 9, 8, 1, GS_TFX_DECAL));
    gs_write_reg(GS_TEX1_1, gs_tex1(0, 0, GS_FILTER_LINEAR, GS_FILTER_LINEAR));
    gs_write_reg(GS_CLAMP_1, gs_clamp(GS_WRAP_CLAMP, GS_WRAP_CLAMP));
    gs_write_reg(GS_PRIM, gs_prim(GS_PRIM_SPRITE, GS_PRIM_TME | GS_PRIM_FST));
    gs_write_reg(GS_RGBAQ, gs_rgbaq(128, 128, 128, 128));
    gs_write_reg(GS_UV, gs_uv(0, 0));
    gs_write_reg(GS_XYZ2, gs_xyz2(0, 0, 0));
    gs_write_reg(GS_UV, gs_uv(px(fw), px(fh)));
    gs_write_reg(GS_XYZ2, gs_xyz2(px(fw), px(fh), 0));
    gs_write_reg(GS_ZBUF_1, gs_zbuf(area_page, GS_PSMZ24, 0));
}

// A picture sent in bands of rows, as a movie's frames are: into the depth
// buffer's area (then, half the time, drawn over the frame from there and
// the depth cleared again), the frame or the target; 32-bit mostly, now and
// then 24- or 16-bit (pixels straddling the quadwords), of one colour now
// and then. Each band's data comes in pieces of any size, many ending
// inside a row; now and then something looks between two pieces.
void send_picture(std::mt19937& g, seen& s, const std::string& at) {
    auto below = [&](u32 n) { return u32(g() % n); };
    const u32 where = below(3);
    const u32 page = where == 0 ? zbuf_page : where == 1 ? frame_page : target_page;
    const u32 bw = where == 2 ? target_w / 64 : fbw;
    const u32 area_w = where == 2 ? target_w : fw, area_h = where == 2 ? target_h : fh;
    const u32 psm = below(5) ? u32(GS_PSMCT32) : below(2) ? u32(GS_PSMCT24) : u32(GS_PSMCT16);
    const u32 x = below(3) == 0 ? below(area_w / 2) : 0;
    const u32 w = below(3) == 0 ? 1 + below(area_w - x) : area_w - x;
    const u32 rows = below(4) == 0 ? 1 + below(24) : 16;
    const u32 y0 = below(2) ? 0 : below(area_h / 2);
    const u32 bands = 1 + below((area_h - y0) / rows + 1);
    const bool flat = below(3) == 0;
    const u32 colour = g();
    for (u32 b = 0; b < bands && y0 + (b + 1) * rows <= area_h; b++) {
        std::vector<u32> pixels(size_t(w) * rows);
        for (u32& v : pixels)
            v = flat ? colour : g();
        const std::vector<u64> words = gs_fixture::pack(psm, pixels);
        gs_fixture::upload_start(psm, page * 32, bw, x, y0 + b * rows, w, rows);
        for (size_t i = 0; i < words.size();) {
            const size_t n = std::min<size_t>(words.size() - i, 1 + below(below(2) ? 8 : 600));
            gs_write_image_data(words.data() + i, u32(n));
            i += n;
            if (below(24) == 0) {
                gs_image img;
                gs_read_display(&img);
                observe(s, at + " shot inside a picture", hash_bytes(img.rgba.data(), img.rgba.size()));
            }
        }
    }
    if (where == 0 && below(2)) {
        picture_over_frame();
        depth_clear(below(0x1000000));
    }
}

// One seeded sequence of work, with its observations.
seen run_sequence(u32 seed, bool lazy, u32 threads) {
    gs_set_draw_threads(threads);
    gs_set_lazy_drawing(lazy);
    setup();
    seen s;
    std::mt19937 g(seed);
    auto below = [&](u32 n) { return u32(g() % n); };
    for (u32 t = 0; t < 3; t++)
        send_texture(g, t);
    gs_image img;
    for (u32 step = 0; step < 160; step++) {
        const std::string at = "step " + std::to_string(step);
        switch (below(14)) {
        case 0:
        case 1: // a frame begins
            clear(below(4) ? fw : 64 + below(fw - 64), g() & 0xffffffffu, below(0x1000000));
            if (below(3) == 0) depth_clear(below(0x1000000));
            break;
        case 2:
        case 3:
            triangles(g, 1 + below(12), fw, fh);
            break;
        case 4:
            sprites(g, 1 + below(4));
            break;
        case 12:
            lines(g, 1 + below(16));
            break;
        case 5:
            render_to_target(g);
            break;
        case 6:
            send_texture(g, below(4));
            break;
        case 13:
            send_picture(g, s, at);
            break;
        case 7: { // a read-back of part of the frame or of the target
            const bool target = below(2);
            const std::vector<u32> got =
                target ? gs_fixture::download(GS_PSMCT32, target_page * 32, target_w / 64, 0, 0,
                                              target_w, target_h)
                       : gs_fixture::download(GS_PSMCT32, frame_page * 32, fbw, below(fw / 2),
                                              below(fh / 2), fw / 2, fh / 2);
            observe(s, at + " read-back",
                    hash_bytes(reinterpret_cast<const u8*>(got.data()), got.size() * 4), false);
            break;
        }
        case 8: { // a buffer read out as the presenter's tools do
            gs_read_buffer(GS_PSMZ24, zbuf_page * 32, fbw, 0, 0, fw, fh, &img);
            observe(s, at + " depth", hash_bytes(img.rgba.data(), img.rgba.size()));
            break;
        }
        case 9:
        case 10:
        case 11: // the frame ends: copied, a retrace, a shot one time in three
            display_copy();
            if (below(8) == 0) {
                gs_priv.extbuf = gs_extbuf(target_page * 32, target_w / 64, 0, 0, 0, 0, 0, 0);
                gs_priv.extdata = gs_extdata(636, 25, 4, 0, 100, 20);
                gs_priv.extwrite = 1;
            }
            gs_priv_vblank();
            gs_priv.extwrite = 0;
            if (below(3) == 0) {
                gs_read_display(&img);
                observe(s, at + " shot", hash_bytes(img.rgba.data(), img.rgba.size()));
            }
            break;
        }
    }
    gs_read_display(&img);
    observe(s, "last shot", hash_bytes(img.rgba.data(), img.rgba.size()));
    gs_set_lazy_drawing(false);
    gs_set_draw_threads(1);
    return s;
}

TEST(GsLazyDrawing, EveryObservationIsWhatEagerDrawingGives) {
    for (u32 seed : {1u, 2u, 3u}) {
        const seen want = run_sequence(seed, false, 1);
        ASSERT_GE(want.what.size(), 10u) << "seed " << seed << ": too few observations";
        const u64 dropped_before = gs_bands_dropped();
        for (const bool lazy : {true, false})
            for (const u32 threads : {1u, 2u, 4u}) {
                if (!lazy && threads == 1) continue;
                const seen got = run_sequence(seed, lazy, threads);
                ASSERT_EQ(got.what, want.what);
                for (size_t i = 0; i < want.what.size(); i++) {
                    SCOPED_TRACE("seed " + std::to_string(seed) + (lazy ? " lazy, " : " eager, ") +
                                 std::to_string(threads) + " threads, " + want.what[i]);
                    EXPECT_EQ(got.picture[i], want.picture[i]);
                    EXPECT_EQ(got.memory[i], want.memory[i]);
                }
            }
        EXPECT_GT(gs_bands_dropped(), dropped_before) << "seed " << seed << ": nothing left undrawn";
    }
}

// Frames that nobody looks at, each cleared whole and copied to the
// display: once a later frame's clear and copy are queued, all of an
// earlier frame's work is dropped, and the shot at the end is the last
// frame's. With several threads the copy, which reads rows of every band,
// waits for the frame at a barrier instead of finishing the queue.
TEST(GsLazyDrawing, FramesNobodyLooksAtAreNotDrawn) {
    for (const u32 threads : {1u, 3u}) {
        gs_set_draw_threads(threads);
        gs_set_lazy_drawing(true);
        setup();
        std::mt19937 g(7);
        send_texture(g, 0);
        const u64 before = gs_bands_dropped();
        constexpr u32 frames = 6, per_frame = 1 + 20 + fw / 64;
        for (u32 f = 0; f < frames; f++) {
            clear(fw, 0x80000000u | (f * 0x203040u), 0);
            gs_write_reg(GS_TEST_1, gs_test(0, 0, 0, 0, 0, 0, 1, GS_ZTST_GEQUAL));
            gs_write_reg(GS_PRIM, gs_prim(GS_PRIM_TRIANGLE, GS_PRIM_IIP));
            for (u32 i = 0; i < 20; i++) {
                gs_write_reg(GS_RGBAQ, gs_rgbaq(255, 0, 0, 128));
                gs_write_reg(GS_XYZ2, gs_xyz2(px(10 + i), px(10), 5));
                gs_write_reg(GS_XYZ2, gs_xyz2(px(100 + i), px(20), 5));
                gs_write_reg(GS_XYZ2, gs_xyz2(px(50), px(90 + i), 5));
            }
            display_copy();
            gs_priv_vblank();
        }
        gs_image img;
        gs_read_display(&img);
        EXPECT_EQ(gs_bands_dropped() - before, u64(frames - 1) * per_frame) << threads;
        // The last frame's clear colour, outside the red triangles, through
        // the copy's bilinear filter (one colour: itself).
        const u32 c = (frames - 1) * 0x203040u;
        ASSERT_EQ(img.width, fw);
        const u8* p = &img.rgba[(size_t(fh - 4) * fw + fw - 4) * 4];
        EXPECT_EQ(p[0], c & 0xff);
        EXPECT_EQ(p[1], (c >> 8) & 0xff);
        EXPECT_EQ(p[2], (c >> 16) & 0xff);
        gs_set_lazy_drawing(false);
        gs_set_draw_threads(1);
    }
}

// More work than the queue holds at first: frames of many small triangles,
// one of them bigger than half the queue. Full, the queue is swept and
// grows; the shots are still what eager drawing gives.
std::vector<u64> many_small_triangles(bool lazy, u32 threads) {
    gs_set_draw_threads(threads);
    gs_set_lazy_drawing(lazy);
    setup();
    std::mt19937 g(11);
    std::vector<u64> shots;
    for (u32 f = 0; f < 14; f++) {
        clear(fw, g() & 0xffffffu, 0);
        gs_write_reg(GS_TEST_1, gs_test(0, 0, 0, 0, 0, 0, 1, GS_ZTST_GEQUAL));
        gs_write_reg(GS_PRIM, gs_prim(GS_PRIM_TRIANGLE, GS_PRIM_IIP));
        for (u32 i = 0, n = f == 9 ? 12000 : 1500; i < n; i++) {
            const u32 x = g() % (fw - 4), y = g() % (fh - 4);
            gs_write_reg(GS_RGBAQ, g() & 0xffffffffu);
            gs_write_reg(GS_XYZ2, gs_xyz2(px(x), px(y), g() % 4096));
            gs_write_reg(GS_XYZ2, gs_xyz2(px(x + 4), px(y + 1), g() % 4096));
            gs_write_reg(GS_XYZ2, gs_xyz2(px(x + 1), px(y + 4), g() % 4096));
        }
        display_copy();
        gs_priv_vblank();
        if (f % 5 == 4 || f == 13) {
            gs_image img;
            gs_read_display(&img);
            shots.push_back(hash_bytes(img.rgba.data(), img.rgba.size()));
            shots.push_back(vram_hash());
        }
    }
    gs_set_lazy_drawing(false);
    gs_set_draw_threads(1);
    return shots;
}

TEST(GsLazyDrawing, AQueuePastItsBoundKeepsThePicturesWhole) {
    const std::vector<u64> want = many_small_triangles(false, 1);
    const u64 before = gs_bands_dropped();
    EXPECT_EQ(many_small_triangles(true, 1), want);
    EXPECT_EQ(many_small_triangles(true, 3), want);
    EXPECT_GT(gs_bands_dropped(), before);
}

// Triangles under a picture sent in two bands of 16 rows, half a page's
// rows each, into the depth buffer's area, which is then drawn over the
// whole frame: both bands together overwrite the depth pages the triangles
// wrote, a block at a time, and the picture their colour, so the triangles
// are dropped undrawn. With one band half of those pages is still to be
// seen, and they are drawn. What is shown is what eager drawing gives.
struct band_run {
    u64 shot, memory, dropped;
};

// Band b (16 rows, the frame's width) of a picture of noise into the depth
// buffer's area.
void upload_noise_band(std::mt19937& g, u32 psm, u32 b) {
    std::vector<u32> pixels(fw * 16);
    for (u32& v : pixels)
        v = g();
    gs_fixture::upload(psm, zbuf_page * 32, fbw, 0, b * 16, fw, 16, pixels);
}

band_run triangles_under_bands(bool lazy, u32 bands) {
    gs_set_draw_threads(1);
    gs_set_lazy_drawing(lazy);
    setup();
    std::mt19937 g(5);
    clear(fw, 0x80203040u, 0x100);
    const u64 before = gs_bands_dropped();
    gs_write_reg(GS_TEST_1, gs_test(0, 0, 0, 0, 0, 0, 1, GS_ZTST_GEQUAL));
    gs_write_reg(GS_PRIM, gs_prim(GS_PRIM_TRIANGLE, GS_PRIM_IIP));
    for (u32 i = 0; i < 20; i++)
        for (int k = 0; k < 3; k++) {
            gs_write_reg(GS_RGBAQ, g() & 0xffffffffu);
            gs_write_reg(GS_XYZ2, gs_xyz2(px(g() % fw), px(2 + g() % 28), 0x200 + g() % 0x1000));
        }
    for (u32 b = 0; b < bands; b++)
        upload_noise_band(g, GS_PSMCT32, b);
    picture_over_frame();
    display_copy();
    gs_priv_vblank();
    gs_image img;
    gs_read_display(&img);
    const band_run r{hash_bytes(img.rgba.data(), img.rgba.size()), vram_hash(),
                     gs_bands_dropped() - before};
    gs_set_lazy_drawing(false);
    return r;
}

TEST(GsLazyDrawing, TrianglesUnderTwoHalfPageBandsOfAPictureAreNotDrawn) {
    for (const u32 bands : {2u, 1u}) {
        SCOPED_TRACE(std::to_string(bands) + " bands");
        const band_run want = triangles_under_bands(false, bands);
        const band_run got = triangles_under_bands(true, bands);
        EXPECT_EQ(got.shot, want.shot);
        EXPECT_EQ(got.memory, want.memory);
        EXPECT_EQ(got.dropped, bands == 2 ? 20u : 0u);
    }
}

// A picture sent over another in the depth buffer's area (two bands each),
// before anything reads either: the first is dropped undrawn when the
// second writes every bit it wrote, and kept when the second leaves the
// words' top bytes (24-bit). The read-back is what eager drawing gives.
std::pair<std::vector<u32>, u64> picture_over_picture(bool lazy, u32 first, u32 second) {
    gs_set_draw_threads(1);
    gs_set_lazy_drawing(lazy);
    setup();
    std::mt19937 g(3);
    clear(fw, 0x80102030u, 0x4000);
    const u64 before = gs_bands_dropped();
    for (const u32 psm : {first, second})
        for (u32 b = 0; b < 2; b++)
            upload_noise_band(g, psm, b);
    const std::vector<u32> back = gs_fixture::download(GS_PSMCT32, zbuf_page * 32, fbw, 0, 0, fw, 32);
    const u64 dropped = gs_bands_dropped() - before;
    gs_set_lazy_drawing(false);
    return {back, dropped};
}

TEST(GsLazyDrawing, APictureOverAnotherDropsItWhenItWritesEveryBitOfIt) {
    struct row {
        u32 first, second;
        u64 dropped;
    };
    for (const row r : {row{GS_PSMCT32, GS_PSMCT32, 2}, row{GS_PSMCT32, GS_PSMCT24, 0},
                        row{GS_PSMCT24, GS_PSMCT24, 2}, row{GS_PSMCT24, GS_PSMCT32, 2}}) {
        SCOPED_TRACE(std::to_string(r.first) + " under " + std::to_string(r.second));
        const auto want = picture_over_picture(false, r.first, r.second);
        const auto got = picture_over_picture(true, r.first, r.second);
        EXPECT_EQ(got.first, want.first);
        EXPECT_EQ(got.second, r.dropped);
    }
}

// Frames of a movie that nobody looks at, laid out as the game lays them
// out: the depth buffer, which takes each picture in bands of 16 rows,
// lies just before the display buffer. A frame is cleared, gets triangles,
// its picture sent and drawn over it, the depth cleared again, and is
// copied to the display. The picture's last column is its texture's last
// column, so the copy's filter takes in the column beyond (the display
// buffer's first page) at a weight of nought, which keeps nothing: once the
// next frame is queued, all of a frame's work and picture are dropped, and
// the last frame's clear and triangles are, under its own picture.
constexpr u32 movie_triangles = 12;
std::pair<std::vector<u64>, u64> movie_frames(bool lazy, u32 frames, u32 threads = 1) {
    constexpr u32 area_page = display_page - 16, triangles = movie_triangles, bands = fh / 16;
    gs_set_draw_threads(threads);
    gs_set_lazy_drawing(lazy);
    setup();
    gs_write_reg(GS_ZBUF_1, gs_zbuf(area_page, GS_PSMZ24, 0));
    std::mt19937 g(9);
    const u64 before = gs_bands_dropped();
    for (u32 f = 0; f < frames; f++) {
        clear(fw, g() & 0xffffffu, 0);
        gs_write_reg(GS_TEST_1, gs_test(0, 0, 0, 0, 0, 0, 1, GS_ZTST_GEQUAL));
        gs_write_reg(GS_PRIM, gs_prim(GS_PRIM_TRIANGLE, GS_PRIM_IIP));
        for (u32 i = 0; i < triangles * 3; i++) {
            gs_write_reg(GS_RGBAQ, g() & 0xffffffffu);
            gs_write_reg(GS_XYZ2, gs_xyz2(px(g() % fw), px(g() % fh), g() % 0x10000));
        }
        for (u32 b = 0; b < bands; b++) {
            std::vector<u32> pixels(fw * 16);
            for (u32& v : pixels)
                v = g();
            gs_fixture::upload(GS_PSMCT32, area_page * 32, fbw, 0, b * 16, fw, 16, pixels);
        }
        picture_over_frame(area_page);
        depth_clear(0);
        display_copy();
        gs_priv_vblank();
    }
    gs_image img;
    gs_read_display(&img);
    const u64 dropped = gs_bands_dropped() - before;
    gs_set_lazy_drawing(false);
    gs_set_draw_threads(1);
    return {{hash_bytes(img.rgba.data(), img.rgba.size()), vram_hash()}, dropped};
}

TEST(GsLazyDrawing, MovieFramesNobodyLooksAtAreNotDrawn) {
    // A frame's clear, triangles, bands, picture, depth clear and copy.
    constexpr u64 per_frame = 1 + movie_triangles + fh / 16 + 2 + fw / 64;
    constexpr u32 frames = 5;
    const auto want = movie_frames(false, frames);
    // With several threads the bands wait in the queue too, each band
    // writing its own rows of them.
    for (const u32 threads : {1u, 2u, 4u}) {
        const auto got = movie_frames(true, frames, threads);
        EXPECT_EQ(got.first, want.first) << threads << " threads";
        EXPECT_EQ(got.second, (frames - 1) * per_frame + 1 + movie_triangles) << threads << " threads";
    }
}

// Pictures sent over one another into the depth buffer's area, behind its
// queued clear, more of them than the bytes the queue holds: past that,
// those overwritten are let go and the rest kept in order, and in the end
// every picture but the last is dropped undrawn. The read-back is what
// eager drawing gives.
std::pair<std::vector<u32>, u64> pictures_past_the_held_bytes(bool lazy) {
    constexpr u32 pictures = 140; // 128 kB each, 16 MB held at most
    gs_set_draw_threads(1);
    gs_set_lazy_drawing(lazy);
    setup();
    std::mt19937 g(13);
    clear(fw, 0x80102030u, 0x4000);
    const u64 before = gs_bands_dropped();
    // Two pixels to a quadword; each picture differs from the one before
    // all over it.
    std::vector<u64> words(fw * fh / 2);
    for (u64& w : words)
        w = u64(g()) << 32 | g();
    for (u32 i = 0; i < pictures; i++) {
        for (size_t k = i % 61; k < words.size(); k += 61)
            words[k] = u64(g()) << 32 | g();
        gs_fixture::upload_start(GS_PSMCT32, zbuf_page * 32, fbw, 0, 0, fw, fh);
        gs_write_image_data(words.data(), u32(words.size()));
    }
    const std::vector<u32> back = gs_fixture::download(GS_PSMCT32, zbuf_page * 32, fbw, 0, 0, fw, fh);
    const u64 dropped = gs_bands_dropped() - before;
    gs_set_lazy_drawing(false);
    return {back, dropped - (lazy ? pictures - 1 : 0)};
}

TEST(GsLazyDrawing, PicturesPastTheHeldBytesKeepTheirOrder) {
    const auto want = pictures_past_the_held_bytes(false);
    const auto got = pictures_past_the_held_bytes(true);
    EXPECT_EQ(got.first, want.first);
    EXPECT_EQ(got.second, 0u) << "pictures dropped besides all but the last";
}

// Pictures made only when they are written (a movie's, decoded and not yet
// converted), placed over the memory a transfer reads, one after another
// behind a queued clear of the area they go to: lazily, at any thread
// count, only the last one, which the read-back looks at, is ever made, and
// the read-back is what eager drawing gives.
struct made_picture final : gs_host_image {
    std::vector<u64> words;
    std::atomic<u64>* made_bytes = nullptr;
    void fill(size_t offset, size_t size, u8* out) const override {
        std::memcpy(out, reinterpret_cast<const u8*>(words.data()) + offset, size);
        made_bytes->fetch_add(size);
    }
};

std::pair<std::vector<u32>, u64> pictures_made_when_written(bool lazy, u32 threads) {
    constexpr u32 pictures = 6;
    gs_set_draw_threads(threads);
    gs_set_lazy_drawing(lazy);
    setup();
    std::mt19937 g(21);
    std::atomic<u64> made{0};
    // What the transfer reads; the pictures stand over it, it holds none.
    alignas(16) static u64 memory[fw * fh / 2];
    for (u32 i = 0; i < pictures; i++) {
        clear(fw, 0x80000000u | (g() & 0xffffffu), 0x4000);
        auto picture = std::make_shared<made_picture>();
        picture->words.resize(fw * fh / 2);
        for (u64& w : picture->words)
            w = u64(g()) << 32 | g();
        picture->made_bytes = &made;
        gs_host_image_place(memory, sizeof memory, picture);
        gs_fixture::upload_start(GS_PSMCT32, zbuf_page * 32, fbw, 0, 0, fw, fh);
        gs_write_image_data(memory, u32(fw * fh / 2));
    }
    std::vector<u32> back = gs_fixture::download(GS_PSMCT32, zbuf_page * 32, fbw, 0, 0, fw, fh);
    gs_host_image_remove(memory);
    gs_set_lazy_drawing(false);
    gs_set_draw_threads(1);
    return {back, made.load()};
}

TEST(GsLazyDrawing, PicturesMadeWhenWrittenAreMadeOnlyWhenLookedAt) {
    const auto want = pictures_made_when_written(false, 1);
    EXPECT_EQ(want.second, 6u * fw * fh * 4) << "eagerly, every picture is made";
    for (const u32 threads : {1u, 2u, 4u}) {
        const auto got = pictures_made_when_written(true, threads);
        EXPECT_EQ(got.first, want.first) << threads << " threads";
        EXPECT_EQ(got.second, u64(fw) * fh * 4) << threads << " threads: only the last is made";
    }
}

// A sprite's texels are decoded with a margin of two texels, in whole
// blocks: a sprite sampling rows 23 to 30 of a texture has rows 32 to 39
// decoded too. A picture queued into those rows (behind a sprite queued
// beside it in the same pages) must be written first, or the decoding reads
// the texture without it and marks the blocks current; a second sprite
// sampling those rows then shows them stale.
std::vector<u32> sprite_beside_a_queued_picture(bool lazy) {
    gs_set_draw_threads(1);
    gs_set_lazy_drawing(lazy);
    setup();
    clear(fw, 0x80000000u, 0);
    std::vector<u32> grey(target_w * target_h, 0x80404040u);
    gs_fixture::upload(GS_PSMCT32, target_page * 32, target_w / 64, 0, 0, target_w, target_h, grey);
    // Green into rows 32 to 39 of the texture's buffer, beside what is
    // sampled, then a red picture into the rows sampled.
    set_frame(target_page, target_w / 64);
    gs_write_reg(GS_PRIM, gs_prim(GS_PRIM_SPRITE, 0));
    gs_write_reg(GS_RGBAQ, gs_rgbaq(0, 255, 0, 128));
    gs_write_reg(GS_XYZ2, gs_xyz2(px(64), px(32), 0));
    gs_write_reg(GS_XYZ2, gs_xyz2(px(80), px(40), 0));
    gs_fixture::upload(GS_PSMCT32, target_page * 32, target_w / 64, 0, 32, 16, 8,
                       std::vector<u32>(16 * 8, 0x800000ffu));
    // Two sprites of the texture, point-sampled, into the frame: rows 23 to
    // 30, then rows 32 to 39.
    set_frame(frame_page, fbw);
    gs_write_reg(GS_TEX0_1, gs_tex0(target_page * 32, target_w / 64, GS_PSMCT32, 7, 6, 1, GS_TFX_DECAL));
    gs_write_reg(GS_TEX1_1, gs_tex1(0, 0, GS_FILTER_NEAREST, GS_FILTER_NEAREST));
    gs_write_reg(GS_CLAMP_1, gs_clamp(GS_WRAP_CLAMP, GS_WRAP_CLAMP));
    gs_write_reg(GS_PRIM, gs_prim(GS_PRIM_SPRITE, GS_PRIM_TME | GS_PRIM_FST));
    for (const u32 v : {23u, 32u}) {
        const u32 y = v == 23 ? 0 : 8;
        gs_write_reg(GS_UV, gs_uv(0, px(v)));
        gs_write_reg(GS_XYZ2, gs_xyz2(0, px(y), 0));
        gs_write_reg(GS_UV, gs_uv(px(16), px(v + 8)));
        gs_write_reg(GS_XYZ2, gs_xyz2(px(16), px(y + 8), 0));
    }
    std::vector<u32> back = gs_fixture::download(GS_PSMCT32, frame_page * 32, fbw, 0, 0, 16, 16);
    gs_set_lazy_drawing(false);
    return back;
}

TEST(GsLazyDrawing, ASpriteBesideAQueuedPictureDecodesItsMarginAfterIt) {
    const std::vector<u32> want = sprite_beside_a_queued_picture(false);
    // Rows 8 to 15 of the frame show the red rows of the texture.
    ASSERT_EQ(want.size(), 256u);
    EXPECT_EQ(want[0] & 0xffffffu, 0x404040u);
    EXPECT_EQ(want[8 * 16] & 0xffffffu, 0x0000ffu);
    EXPECT_EQ(want[15 * 16 + 15] & 0xffffffu, 0x0000ffu);
    EXPECT_EQ(sprite_beside_a_queued_picture(true), want);
}

// The lazy queue against a model of it, over seeded sequences of frames of
// every size (a few primitives to more than the queue holds at its bound),
// whose drawing states change never, now and then or at almost every
// primitive (the scissor), with shots now and then. After every frame: the
// queue holds no more than its slots, which grow in doublings up to their
// bounds; a frame nobody looks at is never drawn while two frames fit in
// half the bound (the sweeps drop it whole once the next one's copy to the
// display comes); one past it draws only its own oldest part; a shot draws
// exactly the last frame. Every shot is what eager drawing gives.
struct queue_frame {
    u32 triangles, state_every; // state_every 0: one state for the frame
    bool shot;
    bool fits() const { return triangles <= 12000 && (state_every == 0 || triangles / state_every <= 3000); }
};

std::vector<queue_frame> queue_frames(u32 seed) {
    std::mt19937 g(seed);
    auto below = [&](u32 n) { return u32(g() % n); };
    std::vector<queue_frame> frames;
    for (u32 f = 0; f < 12; f++) {
        const u32 size = below(10);
        queue_frame q;
        q.triangles = size < 3 ? 1 + below(50) : size < 6 ? 2000 + below(3000) : size < 9 ? 9000 + below(3000) : 40000;
        const u32 every = below(4);
        q.state_every = every == 0 ? 0 : every == 1 ? 64 : every == 2 ? 4 : 2;
        if (q.triangles <= 12000 && q.state_every == 2) q.state_every = q.triangles > 6000 ? 4 : 2;
        q.shot = below(4) == 0 || f == 11;
        frames.push_back(q);
    }
    return frames;
}

void queue_frame_triangles(std::mt19937& g, const queue_frame& q) {
    gs_write_reg(GS_TEST_1, gs_test(0, 0, 0, 0, 0, 0, 1, GS_ZTST_GEQUAL));
    gs_write_reg(GS_PRIM, gs_prim(GS_PRIM_TRIANGLE, GS_PRIM_IIP));
    for (u32 i = 0; i < q.triangles; i++) {
        if (q.state_every && i % q.state_every == 0)
            gs_write_reg(GS_SCISSOR_1, gs_scissor(0, fw - 1 - (i / q.state_every) % 8, 0, fh - 1));
        const u32 x = g() % (fw - 4), y = g() % (fh - 4);
        gs_write_reg(GS_RGBAQ, g() & 0xffffffffu);
        gs_write_reg(GS_XYZ2, gs_xyz2(px(x), px(y), g() % 4096));
        gs_write_reg(GS_XYZ2, gs_xyz2(px(x + 4), px(y + 1), g() % 4096));
        gs_write_reg(GS_XYZ2, gs_xyz2(px(x + 1), px(y + 4), g() % 4096));
    }
    gs_write_reg(GS_SCISSOR_1, gs_scissor(0, fw - 1, 0, fh - 1));
}

void expect_queue_bounds(const gs_bands_queue& q, const std::string& at) {
    SCOPED_TRACE(at);
    auto doubling = [](u32 n) { return n != 0 && (n & (n - 1)) == 0; };
    EXPECT_LE(q.queued, q.slots);
    EXPECT_LE(q.slots, q.slots_max);
    EXPECT_TRUE(doubling(q.slots)) << q.slots;
    EXPECT_LE(q.states, q.state_slots);
    EXPECT_LE(q.state_slots, q.state_slots_max);
    EXPECT_TRUE(doubling(q.state_slots)) << q.state_slots;
}

std::vector<u64> queue_run(u32 seed, bool lazy, u32 threads) {
    gs_set_draw_threads(threads);
    gs_set_lazy_drawing(lazy);
    setup();
    std::mt19937 g(seed * 7919u);
    std::vector<u64> shots;
    queue_frame prev{0, 0, true};
    u32 f = 0;
    for (const queue_frame& q : queue_frames(seed)) {
        const std::string at = "seed " + std::to_string(seed) + ", " + std::to_string(threads) +
                               " threads, frame " + std::to_string(f++) + " of " +
                               std::to_string(q.triangles) + " triangles";
        const gs_bands_queue before = gs_bands_queue_now();
        clear(fw, g() & 0xffffffu, 0);
        queue_frame_triangles(g, q);
        display_copy();
        gs_priv_vblank();
        const gs_bands_queue now = gs_bands_queue_now();
        // The clear, the triangles and the copy; what is left of the frame
        // before, unless a shot drew it.
        const u64 work = 1 + q.triangles + fw / 64, prev_work = prev.shot ? 0 : 1 + prev.triangles + fw / 64;
        const bool both_fit = q.fits() && prev.fits();
        if (lazy) {
            expect_queue_bounds(now, at);
            EXPECT_GE(now.slots, before.slots) << at;
            EXPECT_GE(now.state_slots, before.state_slots) << at;
            if (both_fit) {
                EXPECT_EQ(now.drawn, before.drawn) << at << ": a frame nobody looked at was drawn";
            } else {
                EXPECT_LE(now.drawn - before.drawn, prev_work + work) << at;
            }
        }
        if (q.shot) {
            gs_image img;
            gs_read_display(&img);
            shots.push_back(hash_bytes(img.rgba.data(), img.rgba.size()));
            shots.push_back(vram_hash());
            const gs_bands_queue seen = gs_bands_queue_now();
            if (lazy) {
                // All of the frame, and of the one before only what its
                // sweeps could not hold.
                if (both_fit) {
                    EXPECT_EQ(seen.drawn - before.drawn, work) << at;
                }
                EXPECT_GE(seen.drawn - before.drawn, work) << at;
                EXPECT_LE(seen.drawn - before.drawn, work + prev_work) << at;
                EXPECT_EQ(seen.queued, 0u) << at;
            }
        }
        prev = q;
    }
    gs_set_lazy_drawing(false);
    gs_set_draw_threads(1);
    return shots;
}

TEST(GsLazyQueue, GrowsToHoldFramesAndDrawsOnlyWhatIsLookedAt) {
    for (u32 seed : {1u, 2u, 3u}) {
        const std::vector<u64> want = queue_run(seed, false, 1);
        EXPECT_EQ(queue_run(seed, true, 1), want) << "seed " << seed;
        EXPECT_EQ(queue_run(seed, true, 3), want) << "seed " << seed;
    }
    // The seeds between them hold frames past the bound and frames whose
    // every few primitives bring a state of their own.
    bool huge = false, churn = false;
    for (u32 seed : {1u, 2u, 3u})
        for (const queue_frame& q : queue_frames(seed)) {
            huge |= !q.fits();
            churn |= q.state_every == 2 || q.state_every == 4;
        }
    EXPECT_TRUE(huge);
    EXPECT_TRUE(churn);
}

} // namespace gs_lazy_case
