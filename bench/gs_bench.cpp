// Fill rates of the software GS at the game's 640 x 448 frame, in Mpixel/s.
#include "platform/gs/gs.h"
#include "platform/gs/gs_memory.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr u32 W = 640, H = 448, zbuf_page = 140, tex_bp = 300 * 32, clut_bp = tex_bp + 128;

u64 px(double v) { return u64(v * 16.0); }

void setup() {
    gs_reset();
    gs_write_reg(GS_FRAME_1, gs_frame(0, W / 64, GS_PSMCT32));
    gs_write_reg(GS_ZBUF_1, gs_zbuf(zbuf_page, GS_PSMZ24, 0));
    gs_write_reg(GS_XYOFFSET_1, gs_xyoffset(0, 0));
    gs_write_reg(GS_SCISSOR_1, gs_scissor(0, W - 1, 0, H - 1));
    gs_write_reg(GS_TEST_1, gs_test(0, 0, 0, 0, 0, 0, 1, GS_ZTST_ALWAYS));
    gs_write_reg(GS_PRMODECONT, 1);
    gs_write_reg(GS_COLCLAMP, 1);
}

void upload_texture() {
    // 128 x 128 PSMT8 with a 256-colour palette.
    std::vector<u64> words(128 * 128 / 8);
    for (u32 i = 0; i < words.size() * 8; i++)
        words[i / 8] |= u64((i * 7 + (i >> 7) * 3) & 255) << ((i % 8) * 8);
    gs_write_reg(GS_BITBLTBUF, gs_bitbltbuf(0, 0, 0, tex_bp, 2, GS_PSMT8));
    gs_write_reg(GS_TRXPOS, 0);
    gs_write_reg(GS_TRXREG, gs_trxreg(128, 128));
    gs_write_reg(GS_TRXDIR, 0);
    gs_write_image_data(words.data(), u32(words.size()));
    for (u32 i = 0; i < 256; i++)
        gs_write_pixel(GS_PSMCT32, clut_bp, 1, i % 16, i / 16, i | (255 - i) << 8 | 0x80u << 24);
    gs_write_reg(GS_TEX0_1, gs_tex0(tex_bp, 2, GS_PSMT8, 7, 7, 1, GS_TFX_MODULATE, clut_bp,
                                    GS_PSMCT32, 0, 0, 1));
    gs_write_reg(GS_TEX1_1, gs_tex1(0, 0, 1, 1));
    gs_write_reg(GS_CLAMP_1, gs_clamp(GS_WRAP_REPEAT, GS_WRAP_REPEAT));
}

// The frame covered by a grid of 32 x 32 cells, two triangles each, as a
// strip per row of cells; texture coordinates with a changing Q.
void triangle_grid(u32 attrs) {
    for (u32 y = 0; y < H; y += 32) {
        gs_write_reg(GS_PRIM, gs_prim(GS_PRIM_TRISTRIP, attrs));
        for (u32 x = 0; x <= W; x += 32)
            for (u32 k = 0; k < 2; k++) {
                u32 vy = y + k * 32;
                f32 q = 1.0f + f32(x) / W;
                gs_write_reg(GS_ST, gs_st(f32(x) / 128 * q, f32(vy) / 128 * q));
                gs_write_reg(GS_RGBAQ, gs_rgbaq(x * 255 / W, vy * 255 / H, 128, 0x60, q));
                gs_write_reg(GS_XYZ2, gs_xyz2(px(x), px(vy), 1000 + x));
            }
    }
}

void report(benchmark::State& state, double pixels_per_frame) {
    state.counters["Mpixel/s"] = benchmark::Counter(
        pixels_per_frame * double(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
}

// Flat sprites; with state.range(0) = 1 depth writes are off, as in 2-D passes.
void BM_GS_FlatSprites(benchmark::State& state) {
    setup();
    if (state.range(0)) gs_write_reg(GS_ZBUF_1, gs_zbuf(zbuf_page, GS_PSMZ24, 1));
    for (auto _ : state) {
        // Sprites of 64 x 64 tiling the frame.
        for (u32 y = 0; y < H; y += 64)
            for (u32 x = 0; x < W; x += 64) {
                gs_write_reg(GS_PRIM, GS_PRIM_SPRITE);
                gs_write_reg(GS_RGBAQ, gs_rgbaq(x & 255, y & 255, 7, 0x80));
                gs_write_reg(GS_XYZ2, gs_xyz2(px(x), px(y), 0));
                gs_write_reg(GS_XYZ2, gs_xyz2(px(x + 64), px(y + 64), 0));
            }
    }
    report(state, W * H);
}
BENCHMARK(BM_GS_FlatSprites)->Arg(0)->Arg(1);

void BM_GS_GouraudTriangles(benchmark::State& state) {
    setup();
    for (auto _ : state) triangle_grid(GS_PRIM_IIP);
    report(state, W * H);
}
BENCHMARK(BM_GS_GouraudTriangles);

void BM_GS_Psmt8ClutBilinearTriangles(benchmark::State& state) {
    setup();
    upload_texture();
    for (auto _ : state) triangle_grid(GS_PRIM_IIP | GS_PRIM_TME);
    report(state, W * H);
}
BENCHMARK(BM_GS_Psmt8ClutBilinearTriangles);

void BM_GS_BlendedTexturedTriangles(benchmark::State& state) {
    setup();
    upload_texture();
    gs_write_reg(GS_ALPHA_1, gs_alpha(GS_BLEND_CS, GS_BLEND_CD, GS_BLEND_AS, GS_BLEND_CD, 0));
    gs_write_reg(GS_TEST_1, gs_test(0, 0, 0, 0, 0, 0, 1, GS_ZTST_GEQUAL));
    for (auto _ : state) triangle_grid(GS_PRIM_IIP | GS_PRIM_TME | GS_PRIM_ABE);
    report(state, W * H);
}
BENCHMARK(BM_GS_BlendedTexturedTriangles);

// The floor's most drawn state: untextured Gouraud triangles, fogged, alpha
// tested against 0, blended, depth tested and written.
void BM_GS_FoggedCutoutTriangles(benchmark::State& state) {
    setup();
    gs_write_reg(GS_ALPHA_1, gs_alpha(GS_BLEND_CS, GS_BLEND_CD, GS_BLEND_AS, GS_BLEND_CD, 0));
    gs_write_reg(GS_TEST_1, gs_test(1, GS_ATST_GREATER, 0, GS_AFAIL_KEEP, 0, 0, 1,
                                    GS_ZTST_GEQUAL));
    gs_write_reg(GS_FOGCOL, 0x204060);
    gs_write_reg(GS_FOG, u64(200) << 56); // every vertex mostly unfogged
    for (auto _ : state) triangle_grid(GS_PRIM_IIP | GS_PRIM_FGE | GS_PRIM_ABE);
    report(state, W * H);
}
BENCHMARK(BM_GS_FoggedCutoutTriangles);

} // namespace

namespace {

// The display read-out of every presented frame: two circuits on a 512 x 512
// buffer, mixed.
void BM_GS_DisplayReadout(benchmark::State& state) {
    setup();
    gs_priv.pmode = 0x8027;
    gs_priv.dispfb1 = gs_priv.dispfb2 = gs_dispfb(280, 8, GS_PSMCT32, 0, 0);
    gs_priv.display1 = u64(511) << 44 | u64(2559) << 32 | 0x02048290;
    gs_priv.display2 = u64(511) << 44 | u64(2559) << 32 | 0x02049291;
    gs_image img;
    for (auto _ : state) gs_read_display(&img);
    report(state, 512 * 512);
}
BENCHMARK(BM_GS_DisplayReadout);

} // namespace
