// ARAM-font text drawn through the whole path: glyph quads over the cache's
// slot textures, placed by the engine's alignment, with marks, styles,
// shadow and outline; pictures checked against where the cells must lie.
#include "core/memory/ar.h"
#include "font/font_writer.h"
#include "support/golden_check.h"
#include "render/font_sys.h"
#include "render/sprite_quad.h"
#include "render/text.h"
#include "screen_fixture.h"
#include "support/test_support.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

class TextDraw : public ScreenTest {
  protected:
    void SetUp() override {
        ScreenTest::SetUp();
        AramEmuInit();
        // The 2-D state: position and one texture coordinate, the constant
        // colour, blending by source alpha, depth test less-or-equal.
        gx->vtx_attr_mask = 0x2200;
        GXSetTevOrder(0, 0, 0);
        GXSetBlendMode(1, 4, 5);
        GXSetZMode(1, 3, 1);
        // Quads draw at once, as while the 2-D pass drains its buffer.
        sprite_buffer_phase = SPRQ_PHASE_DRAIN;
        text_reset();
        text_set_pos(0, 0);
    }
    // Font 3's file put into ARAM at offset 0 and its glyphs loaded.
    static void load_font(const std::vector<u8>& file) {
        std::memcpy(reinterpret_cast<u8*>(uintptr_t(AramEmuGetBase())), file.data(), file.size());
        font_aram_place(FONT_ASC_24x24, 0);
        text_reset();
        font_cache_reset();
    }
    gs_image draw(void (*body)()) {
        body();
        kick();
        return drawn_frame();
    }
    // The bounding box of the pixels that are not black.
    struct box {
        u32 x0 = 640, y0 = 448, x1 = 0, y1 = 0;
        u32 count = 0;
    };
    static box lit(const gs_image& img, u32 x0 = 0, u32 y0 = 0, u32 x1 = 640, u32 y1 = 448) {
        box b;
        for (u32 y = y0; y < y1; ++y) {
            for (u32 x = x0; x < x1; ++x) {
                if (!rgb(img, x, y)) continue;
                b.x0 = std::min(b.x0, x);
                b.y0 = std::min(b.y0, y);
                b.x1 = std::max(b.x1, x + 1);
                b.y1 = std::max(b.y1, y + 1);
                ++b.count;
            }
        }
        return b;
    }
};

// Compares the frame with tests/render/golden/<name>.png (rewritten with
// KOVIR_UPDATE_GOLDENS=1); a mismatch leaves <name>.actual.png.
void check_golden(const gs_image& img, const std::string& name, u32 w = 640, u32 h = 448) {
    std::vector<u8> pixels(w * h * 4);
    for (u32 y = 0; y < h; ++y) {
        std::memcpy(&pixels[y * w * 4], &img.rgba[y * 640 * 4], w * 4);
        for (u32 x = 0; x < w; ++x)
            pixels[(y * w + x) * 4 + 3] = 255;
    }
    test_support::check_golden_png(pixels, w, h, "tests/render", name);
}

TEST_F(TextDraw, AGlyphFillsItsCellFromThePen) {
    load_font(font_file_build(font_descs[FONT_ASC_24x24].codes));
    const gs_image img = draw([] {
        text_set_font(FONT_ASC_24x24);
        text_set_color(0xFFFFFF);
        text_set_pos(100, 50);
        text_draw_string("A");
    });
    // The pattern glyph's frame (texels 2 to 21 of the 32 x 32 image) lies
    // inside the 24 x 24 cell at 3/4 of a unit per texel.
    const box b = lit(img);
    EXPECT_GE(b.x0, 101u);
    EXPECT_LE(b.x0, 102u);
    EXPECT_GE(b.y0, 51u);
    EXPECT_LE(b.y0, 52u);
    EXPECT_GE(b.x1, 116u);
    EXPECT_LE(b.x1, 117u);
    EXPECT_LE(b.y1, 67u);
    // The pen moved one cell.
    EXPECT_FLOAT_EQ(text.x, 124.0f);
}

TEST_F(TextDraw, CentredTextStraddlesThePen) {
    load_font(font_file_build(font_descs[FONT_ASC_24x24].codes));
    const gs_image img = draw([] {
        text_set_font(FONT_ASC_24x24);
        text_set_pos(320, 200);
        text_set_align(4); // centre column, middle row
        text_draw_string("ABCD");
    });
    // Four cells, 96 units wide and 24 high, centred on (320, 200).
    const box b = lit(img);
    EXPECT_GE(b.x0, 272u);
    EXPECT_LE(b.x1, 368u);
    EXPECT_GE(b.y0, 188u);
    EXPECT_LE(b.y1, 212u);
    EXPECT_GT(b.x1, 360u);
}

TEST_F(TextDraw, ExtentCoversTheCellsOfTheLine) {
    load_font(font_file_build(font_descs[FONT_ASC_24x24].codes));
    draw([] {
        text_set_font(FONT_ASC_24x24);
        text_set_pos(100, 50);
        text_extent_begin();
        text_draw_string("ABC");
        text_extent_end();
    });
    EXPECT_FLOAT_EQ(text_get_extent(0), 100.0f);
    EXPECT_FLOAT_EQ(text_get_extent(1), 172.0f);
    EXPECT_FLOAT_EQ(text_get_extent(2), 50.0f);
    EXPECT_FLOAT_EQ(text_get_extent(3), 74.0f);
}

TEST_F(TextDraw, ColourEscapeRecoloursTheFollowingGlyphs) {
    load_font(font_file_build(font_descs[FONT_ASC_24x24].codes));
    const gs_image img = draw([] {
        text_set_font(FONT_ASC_24x24);
        text_set_pos(100, 50);
        text_draw_string("Ac/0xFF0000/A");
    });
    // The escape draws nothing and takes no room: the second glyph is red.
    const box first = lit(img, 100, 50, 124, 74);
    const box second = lit(img, 124, 50, 148, 74);
    ASSERT_GT(first.count, 0u);
    ASSERT_GT(second.count, 0u);
    const u32 c1 = rgb(img, first.x0, first.y0);
    const u32 c2 = rgb(img, second.x0, second.y0);
    EXPECT_EQ(c1 & 0xFF, (c1 >> 16) & 0xFF); // white: blue as strong as red
    EXPECT_EQ((c2 >> 16) & 0xFF, 0u);        // red: no blue
    EXPECT_GT(c2 & 0xFF, 0u);
    EXPECT_EQ(lit(img, 148, 0, 640, 448).count, 0u);
}

TEST_F(TextDraw, AnOutlineOfWidthZeroStillSitsOneUnitOnEachDiagonal) {
    load_font(font_file_build(font_descs[FONT_ASC_24x24].codes));
    const box plain = lit(draw([] {
        text_set_font(FONT_ASC_24x24);
        text_set_pos(100, 50);
        text_draw_string("A");
    }));
    SetUp();
    load_font(font_file_build(font_descs[FONT_ASC_24x24].codes));
    // The outline copies are drawn in colour 0 with the add colour kept.
    const box outlined = lit(draw([] {
        text_set_font(FONT_ASC_24x24);
        text_set_pos(100, 50);
        text_set_add_color(0x004000);
        text_outline_on();
        text_set_attr(0);
        text_draw_string("A");
    }));
    EXPECT_EQ(outlined.x0, plain.x0 - 1);
    EXPECT_EQ(outlined.y0, plain.y0 - 1);
    EXPECT_EQ(outlined.x1, plain.x1 + 1);
    EXPECT_EQ(outlined.y1, plain.y1 + 1);
}

TEST_F(TextDraw, AMarkOverACapitalSitsFiveUnitsHigher) {
    // Every glyph blank but the acute mark.
    const u16* codes = font_descs[FONT_ASC_24x24].codes;
    std::vector<u8> file = font_file_build(codes);
    for (s32 i = 0; codes[i]; ++i)
        if (codes[i] != 0x814C)
            std::memset(&file[size_t(i) * FONT_FILE_RECORD + FONT_FILE_PALETTE], 0,
                        FONT_FILE_IMAGE);
    load_font(file);
    const gs_image img = draw([] {
        text_set_font(FONT_ASC_24x24);
        text_set_pos(100, 100);
        text_draw_string("&Eacute;.&eacute;.");
    });
    const box over_capital = lit(img, 90, 80, 124, 130);
    const box over_small = lit(img, 124, 80, 160, 130);
    ASSERT_GT(over_capital.count, 0u);
    EXPECT_EQ(over_capital.y0 + 5, over_small.y0);
    EXPECT_EQ(over_capital.x0 + 24, over_small.x0);
}

// Real glyphs rasterised from the Debian fonts the disc builder uses.
class TextPicture : public TextDraw {
  protected:
    void SetUp() override {
        TextDraw::SetUp();
        std::string why;
        const std::vector<u8> file =
            font_file_render(font_descs[FONT_ASC_24x24].codes, FONT_ASC_24x24, &why);
        ASSERT_FALSE(file.empty()) << why;
        load_font(file);
    }
};

TEST_F(TextPicture, EnglishGermanAndJapaneseLines) {
    const gs_image img = draw([] {
        text_set_font(FONT_ASC_24x24);
        text_set_flags(TEXT_PROPORTIONAL);
        text_set_pos(16, 16);
        text_draw_string("Hello, world! 0123456789 (say: \"this\"; 50% & more?)\n");
        text_set_color(0xFFD040);
        text_draw_string("Gr&uuml;.&szlig;.e aus M&uuml;.nchen: \xC4rger \xFC\xF6\xE4 \xC7"
                         "a\n");
        text_set_color(0x80FFFF);
        text_draw_string("\x82\xB1\x82\xF1\x82\xC9\x82\xBF\x82\xCD \x83\x4C\x83\x83\x83\x89\n");
        text_set_color(0xFFFFFF);
        text_shadow_on();
        text_draw_string("Shadow p/BUTTON_A/ &#9829;. ");
        text_outline_on();
        text_set_add_color(0x300030);
        text_draw_string("Outline\n");
        text_outline_off();
        text_set_add_color(0);
        for (u8 style = 2; style <= 5; ++style) {
            text_set_param_b(style);
            text_draw_string("Style ");
        }
        text_set_param_b(0);
        text_set_pos(320, 300);
        text_set_align(4);
        text_set_scale(1.5f, 1.5f);
        text_draw_string("c/0xFF8000/Centred\nc/0x40FF40/two lines");
    });
    // Each line's colour stands where the pen put it: the yellow German line
    // below the white first one, the Japanese cyan below that, and the two
    // centred lines (orange over green) straddling x 320.
    const auto coloured = [&](u32 r, u32 g, u32 b) {
        box out;
        for (u32 y = 0; y < 448; ++y)
            for (u32 x = 0; x < 640; ++x) {
                const u32 c = rgb(img, x, y);
                const auto near = [](u32 have, u32 want) {
                    return have + 12 >= want && have <= want + 12;
                };
                if (!near(c & 0xff, r) || !near(c >> 8 & 0xff, g) || !near(c >> 16 & 0xff, b))
                    continue;
                out.x0 = std::min(out.x0, x);
                out.y0 = std::min(out.y0, y);
                out.x1 = std::max(out.x1, x + 1);
                out.y1 = std::max(out.y1, y + 1);
                ++out.count;
            }
        return out;
    };
    const box yellow = coloured(0xFF, 0xD0, 0x40);
    const box cyan = coloured(0x80, 0xFF, 0xFF);
    const box orange = coloured(0xFF, 0x80, 0x00);
    const box green = coloured(0x40, 0xFF, 0x40);
    for (const box* b : {&yellow, &cyan, &orange, &green})
        ASSERT_GT(b->count, 50u);
    const box first = lit(img, 0, 0, 640, yellow.y0);
    ASSERT_GT(first.count, 0u);
    EXPECT_GE(first.x0, 16u);
    EXPECT_LT(first.y1, yellow.y0 + 1);
    EXPECT_LE(yellow.y1, cyan.y0 + 2);
    EXPECT_GE(yellow.x0, 16u);
    EXPECT_GE(cyan.x0, 16u);
    EXPECT_LE(orange.y1, green.y0 + 2);
    EXPECT_NEAR(f32(orange.x0 + orange.x1) / 2, 320.0f, 3.0f);
    EXPECT_NEAR(f32(green.x0 + green.x1) / 2, 320.0f, 3.0f);
    check_golden(img, "text_aram_lines");
}

} // namespace

// Code 0x8441 of font 3 is the registered sign, a ring round an R: across
// its middle the pen crosses the ring, the R and the ring again, where a
// heart would be one solid run.
TEST_F(TextPicture, CodeEightyFourFortyOneIsTheRegisteredSign) {
    const gs_image img = draw([] {
        text_set_font(FONT_ASC_24x24);
        text_set_pos(200, 150);
        text_set_scale(4.0f, 4.0f);
        text_draw_string("\x84\x41");
    });
    const box sign = lit(img);
    ASSERT_GT(sign.count, 0u);
    const auto runs = [&](u32 y) {
        u32 n = 0;
        bool inside = false;
        for (u32 x = sign.x0; x < sign.x1; ++x) {
            const u32 c = rgb(img, x, y);
            const bool bright = (c & 0xff) > 128;
            if (bright && !inside) ++n;
            inside = bright;
        }
        return n;
    };
    const u32 middle = (sign.y0 + sign.y1) / 2;
    EXPECT_GE(runs(middle), 3u);
    EXPECT_GE(runs((sign.y0 + 3 * sign.y1) / 4), 3u);
}

// The grey button pictures (here X and the lever) on a dark window: a white
// rim stands round the picture's own grey, which stays dark enough for the
// light windows.
TEST_F(TextPicture, GreyButtonPicturesCarryALightRimOnDarkWindows) {
    static const char* glyph;
    for (const char* each : {"/cd83b4/", "/cd83ad/"}) {
        glyph = each;
        const gs_image pic = draw([] {
            text_set_font(FONT_ASC_24x24);
            text_set_pos(200, 150);
            text_set_scale(3.0f, 3.0f);
            text_draw_string(glyph);
        });
        const box cell = lit(pic);
        ASSERT_GT(cell.count, 0u) << glyph;
        u32 light = 0, dark_grey = 0;
        for (u32 y = cell.y0; y < cell.y1; ++y)
            for (u32 x = cell.x0; x < cell.x1; ++x) {
                const u32 c = rgb(pic, x, y);
                const u32 r = c & 0xff, gr = c >> 8 & 0xff, b = c >> 16 & 0xff;
                if (r > 230 && gr > 230 && b > 230) ++light;
                if (r < 130 && gr < 130 && b < 130 && r + gr + b > 150) ++dark_grey;
            }
        EXPECT_GT(light, 60u) << glyph << ": the rim";
        EXPECT_GT(dark_grey, 60u) << glyph << ": the picture's own grey";
    }
}
