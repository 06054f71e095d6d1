// One mixed scene drawn through the registers the program uses and read out
// through the display as the program sets it, compared with a stored picture.
#include "gs_test_util.h"
#include "platform/host/host_png.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace gs_fixture;

namespace {

// A page number, as FRAME and DISPFB take it, whereas the addresses below are in blocks, 32 to a
// page: tex8_bp starts page 408, clut8_bp 410, tex4_bp 412 and clut4_bp 413.
constexpr u32 display_page = 280;
constexpr u32 tex8_bp = 408 * 32, clut8_bp = tex8_bp + 64, tex4_bp = tex8_bp + 128,
              clut4_bp = tex8_bp + 160;
constexpr u32 rgb(u32 r, u32 g, u32 b, u32 a = 0x80) { return r | g << 8 | b << 16 | a << 24; }

// XYZ2 goes last because writing it kicks the vertex with the ST and RGBAQ held at that moment.
void vertex_st(double x, double y, u32 z, f32 s, f32 t, u64 rgbaq) {
    gs_write_reg(GS_ST, gs_st(s, t));
    gs_write_reg(GS_RGBAQ, rgbaq);
    gs_write_reg(GS_XYZ2, gs_xyz2(px(x), px(y), z));
}

void upload_textures() {
    // 64 x 64 indexed rings through a 256-entry palette of hues.
    std::vector<u32> idx(64 * 64), clut(256);
    for (u32 y = 0; y < 64; y++)
        for (u32 x = 0; x < 64; x++) {
            double d = std::hypot(double(x) - 31.5, double(y) - 31.5);
            // In a corner d is about 44.5, so d * 6 gives 267 and wraps to 11; flipping bit 3 in
            // alternate 8-pixel columns breaks up the rings.
            idx[y * 64 + x] = (u32(d * 6) ^ (x & 8)) & 255;
        }
    for (u32 i = 0; i < 256; i++) {
        // The GS reads a 256-entry palette with index bits 3 and 4 swapped, so the entries are
        // stored that way: 8 goes to (0, 1), 16 to (8, 0) and 32 to (0, 2).
        u32 x = (i & 7) | ((i & 0x10) >> 1), y = ((i >> 5) << 1) | ((i >> 3) & 1);
        // The first 16 colours have alpha 0, for the quad's alpha test to reject.
        clut[y * 16 + x] = rgb(i, (i * 3) & 255, 255 - i, i < 16 ? 0 : 0x80);
    }
    upload(GS_PSMT8, tex8_bp, 2, 0, 0, 64, 64, idx);
    upload(GS_PSMCT32, clut8_bp, 1, 0, 0, 16, 16, clut);
    // 16 x 16 four-bit checker with a 16-colour ramp.
    std::vector<u32> idx4(256), clut4(16);
    // Cells of 4 x 4 alternate between a ramp down the rows and one across the columns: (0, 0)
    // gives 15, (4, 0) gives 4.
    for (u32 y = 0; y < 16; y++)
        for (u32 x = 0; x < 16; x++) idx4[y * 16 + x] = ((x / 4 + y / 4) & 1) ? x : 15 - y;
    for (u32 i = 0; i < 16; i++) clut4[i] = rgb(255, i * 16, 64, 0x80);
    upload(GS_PSMT4, tex4_bp, 2, 0, 0, 16, 16, idx4);
    // A 16-entry palette is 8 x 2 in plain order, so it needs no rearranging.
    upload(GS_PSMCT32, clut4_bp, 1, 0, 0, 8, 2, clut4);
}

void draw_scene() {
    const u32 W = frame_width, H = frame_height;
    setup_frame();
    gs_write_reg(GS_PRMODECONT, 0); // attributes from PRMODE, as the program runs it
    // Puts the frame's centre at 2048, the middle of the GS's coordinate range; at() adds the same
    // origin, so the scene below is given in frame pixels.
    gs_write_reg(GS_XYOFFSET_1, gs_xyoffset(px(2048 - W / 2), px(2048 - H / 2)));
    auto at = [&](double x, double y) { return std::pair(2048.0 - W / 2 + x, 2048.0 - H / 2 + y); };
    auto vtx = [&](double x, double y, u32 z, u64 c) {
        auto [gx, gy] = at(x, y);
        gs_write_reg(GS_RGBAQ, c);
        gs_write_reg(GS_XYZ2, gs_xyz2(px(gx), px(gy), z));
    };
    upload_textures();

    // Clear, then depth GEQUAL as the frame environment leaves it.
    gs_write_reg(GS_PRMODE, 0);
    // With PRMODECONT 0 the attribute bits of PRIM are not used: PRIM picks the kind, and a change
    // of attributes needs a PRMODE write.
    gs_write_reg(GS_PRIM, GS_PRIM_SPRITE);
    vtx(0, 0, 0, gs_rgbaq(20, 24, 60, 0x80));
    vtx(W, H, 0, gs_rgbaq(20, 24, 60, 0x80));
    // From here the larger z wins: fan 100, quad 200, sprite 300, lines and points 400. The fogged
    // triangle at 150 is drawn after the quad yet stays behind it.
    gs_write_reg(GS_TEST_1, gs_test(0, 0, 0, 0, 0, 0, 1, GS_ZTST_GEQUAL));

    // A Gouraud fan.
    gs_write_reg(GS_PRMODE, GS_PRIM_IIP);
    gs_write_reg(GS_PRIM, GS_PRIM_TRIFAN);
    vtx(160, 200, 100, gs_rgbaq(255, 255, 255, 0x80));
    for (int k = 0; k <= 6; k++) {
        // Seven rim vertices, 60 degrees apart, make six triangles; k = 6 returns to the angle of
        // k = 0 with another colour, which leaves a visible seam.
        double a = k * 3.14159265 / 3;
        vtx(160 + 120 * std::cos(a), 200 + 120 * std::sin(a), 100,
            gs_rgbaq(k * 40, 255 - k * 40, 128, 0x80));
    }

    // A rotated, perspective quad with the 8-bit texture, bilinear, alpha tested.
    gs_write_reg(GS_TEX0_1, gs_tex0(tex8_bp, 2, GS_PSMT8, 6, 6, 1, GS_TFX_MODULATE, clut8_bp,
                                    GS_PSMCT32, 0, 0, 1));
    gs_write_reg(GS_TEX1_1, gs_tex1(0, 0, 1, 1));
    gs_write_reg(GS_CLAMP_1, gs_clamp(GS_WRAP_REPEAT, GS_WRAP_REPEAT));
    // Where the filtered alpha is under 0x40 neither colour nor depth is written, so what lies
    // behind shows through.
    gs_write_reg(GS_TEST_1, gs_test(1, GS_ATST_GEQUAL, 0x40, GS_AFAIL_KEEP, 0, 0, 1, GS_ZTST_GEQUAL));
    gs_write_reg(GS_PRMODE, GS_PRIM_IIP | GS_PRIM_TME);
    gs_write_reg(GS_PRIM, GS_PRIM_TRISTRIP);
    const double quad[4][4] = {{330, 60, 1.0, 0}, {600, 110, 0.5, 0}, {350, 300, 1.0, 1}, {590, 260, 0.5, 1}};
    for (int k = 0; k < 4; k++) {
        f32 q = f32(quad[k][2]);
        auto [gx, gy] = at(quad[k][0], quad[k][1]);
        // S and T are multiplied by Q because the GS divides by the interpolated Q at each pixel:
        // at the right edge, 2 * 0.5 over 0.5 is 2, so the texture repeats twice.
        gs_write_reg(GS_ST, gs_st(f32(k & 1 ? 2 : 0) * q, f32(quad[k][3] * 2) * q));
        gs_write_reg(GS_RGBAQ, gs_rgbaq(128, 128, 128, 0x80, q));
        gs_write_reg(GS_XYZ2, gs_xyz2(px(gx), px(gy), 200));
    }
    gs_write_reg(GS_TEST_1, gs_test(0, 0, 0, 0, 0, 0, 1, GS_ZTST_GEQUAL));

    // A translucent 4-bit sprite over both, blended (Cs - Cd) As + Cd.
    gs_write_reg(GS_TEX0_1, gs_tex0(tex4_bp, 2, GS_PSMT4, 4, 4, 0, GS_TFX_MODULATE, clut4_bp,
                                    GS_PSMCT32, 0, 0, 1));
    gs_write_reg(GS_TEX1_1, gs_tex1(0, 0, 0, 0));
    gs_write_reg(GS_ALPHA_1, gs_alpha(GS_BLEND_CS, GS_BLEND_CD, GS_BLEND_AS, GS_BLEND_CD, 0));
    gs_write_reg(GS_PRMODE, GS_PRIM_TME | GS_PRIM_ABE | GS_PRIM_FST);
    gs_write_reg(GS_PRIM, GS_PRIM_SPRITE);
    auto [sx0, sy0] = at(220, 150);
    auto [sx1, sy1] = at(440, 330);
    // The palette's alpha of 0x80 leaves this alpha as it is, so the sprite weighs 0x50 / 0x80, or
    // 5/8, in the blend.
    gs_write_reg(GS_RGBAQ, gs_rgbaq(128, 128, 128, 0x50));
    gs_write_reg(GS_UV, gs_uv(0, 0));
    gs_write_reg(GS_XYZ2, gs_xyz2(px(sx0), px(sy0), 300));
    // UV counts sixteenths of a texel, so this is texel 32: the 16-texel checker repeats twice
    // each way under the REPEAT wrap set for the quad.
    gs_write_reg(GS_UV, gs_uv(32 * 16, 32 * 16));
    gs_write_reg(GS_XYZ2, gs_xyz2(px(sx1), px(sy1), 300));

    // A fogged triangle, half behind the quad.
    gs_write_reg(GS_FOGCOL, gs_fogcol(200, 180, 160));
    gs_write_reg(GS_PRMODE, GS_PRIM_IIP | GS_PRIM_FGE);
    gs_write_reg(GS_PRIM, GS_PRIM_TRIANGLE);
    // The third number is the fog coefficient: 255 keeps the vertex's own colour, 0 gives the fog
    // colour alone.
    const double fog_tri[3][3] = {{40, 420, 255}, {620, 330, 0}, {470, 440, 128}};
    for (const auto& v : fog_tri) {
        auto [gx, gy] = at(v[0], v[1]);
        gs_write_reg(GS_RGBAQ, gs_rgbaq(30, 90, 40, 0x80));
        gs_write_reg(GS_XYZF2, gs_xyzf2(px(gx), px(gy), 150, u64(v[2])));
    }
    // Points and a line strip on top.
    gs_write_reg(GS_PRMODE, 0);
    gs_write_reg(GS_PRIM, GS_PRIM_LINESTRIP);
    for (int k = 0; k < 5; k++) vtx(20 + k * 30, 20 + (k & 1) * 25, 400, gs_rgbaq(255, 255, 0, 0x80));
    gs_write_reg(GS_PRIM, GS_PRIM_POINT);
    for (int k = 0; k < 10; k++) vtx(200 + k * 3, 30, 400, gs_rgbaq(255, 0, 255, 0x80));
}

// The display copy: the drawn frame scaled into the 512-wide display buffer in
// eight bilinear strips, then both read circuits on it, a line apart.
void copy_to_display() {
    const u32 W = frame_width, H = frame_height, Hd = 512, TWp = 1024, THp = 512;
    // Drawing now goes to the display buffer, and the finished frame at base 0 becomes the
    // texture.
    gs_write_reg(GS_FRAME_1, gs_frame(display_page, 8, GS_PSMCT32));
    // The target starts at 2048 - 256 = 1792, where the first strip starts.
    gs_write_reg(GS_XYOFFSET_1, gs_xyoffset(px(2048 - 256), px(2048 - Hd / 2)));
    gs_write_reg(GS_SCISSOR_1, gs_scissor(0, 511, 0, Hd - 1));
    // The strips have z 0, which the scene's GEQUAL test would reject wherever the stored depth is
    // greater.
    gs_write_reg(GS_TEST_1, gs_test(0, 0, 0, 0, 0, 0, 1, GS_ZTST_ALWAYS));
    gs_write_reg(GS_TEX0_1, gs_tex0(0, W / 64, GS_PSMCT32, 10, 9, 1, GS_TFX_DECAL));
    gs_write_reg(GS_TEX1_1, 0x60);
    gs_write_reg(GS_PRMODE, GS_PRIM_TME);
    gs_write_reg(GS_PRIM, GS_PRIM_SPRITE);
    // Eight steps take s from texel 1 to texel W - 1. A strip starts at the s where the one before
    // ended, so no seam shows.
    f32 s = 1.0f / TWp, step = f32(W - 2) / TWp / 8;
    for (u32 i = 0; i < 8; i++) {
        vertex_st((1792 + 64 * i), 2048 - Hd / 2, 0, s, 1.5f / THp, gs_rgbaq(128, 128, 128, 255));
        vertex_st((1792 + 64 * (i + 1)), 2048 + Hd / 2, 0, s + step, f32(H - 1) / THp,
                  gs_rgbaq(128, 128, 128, 255));
        s += step;
    }
    gs_priv.pmode = 0x8027;
    gs_priv.smode2 = 1;
    gs_priv.dispfb1 = gs_priv.dispfb2 = gs_dispfb(display_page, 8, GS_PSMCT32, 0, 0);
    // The width field is in video clocks less one, five to a pixel: 512 * 5 - 1 = 2559.
    gs_priv.display1 = u64(Hd - 1) << 44 | u64(2559) << 32 | 0x02048290;
    gs_priv.display2 = u64(Hd - 1) << 44 | u64(2559) << 32 | 0x02049291;
}

TEST(GsGolden, MixedScene) {
    draw_scene();
    copy_to_display();
    gs_image img;
    gs_read_display(&img);
    // Checked before the golden can be written, so a read-out of the wrong size never replaces it.
    ASSERT_EQ(img.width, 512u);
    ASSERT_EQ(img.height, 512u);

    const std::string golden =
        (test_support::source_dir() / "tests/platform/gs/golden/mixed_scene.png").string();
    std::string error;
    if (test_support::update_goldens()) {
        ASSERT_TRUE(host_png_write(golden, img.width, img.height, img.rgba.data(), &error)) << error;
        test_support::golden_rewritten(golden);
        return;
    }
    u32 w = 0, h = 0;
    std::vector<u8> want;
    ASSERT_TRUE(host_png_read(golden, &w, &h, &want, &error))
        << error << " (KOVIR_UPDATE_GOLDENS=1 writes it)";
    // The loop below indexes both pictures by the golden's size, so the sizes must match first.
    ASSERT_EQ(w, img.width);
    ASSERT_EQ(h, img.height);
    if (want == img.rgba) return;
    // Red where the pixels differ, a dim copy of the golden elsewhere.
    std::vector<u8> diff(want.size());
    u32 differing = 0;
    for (size_t i = 0; i < want.size(); i += 4) {
        // All four bytes count, so a pixel that differs just in alpha turns red too.
        bool same = std::equal(&want[i], &want[i] + 4, &img.rgba[i]);
        differing += !same;
        diff[i] = same ? want[i] / 4 : 255;
        diff[i + 1] = same ? want[i + 1] / 4 : 0;
        diff[i + 2] = same ? want[i + 2] / 4 : 0;
        diff[i + 3] = 255;
    }
    const std::string diff_path = (std::filesystem::current_path() / "mixed_scene.diff.png").string();
    // The results of these two writes are not looked at, since the test fails below either way.
    host_png_write(diff_path, w, h, diff.data(), &error);
    host_png_write((std::filesystem::current_path() / "mixed_scene.actual.png").string(), w, h,
                   img.rgba.data(), &error);
    FAIL() << differing << " pixels differ from " << golden << "; see " << diff_path;
}

} // namespace
