// Sprite-font text through the 2-D layer: the glyph quads it queues (cells,
// advances, justification, limits, the mark-up sheet) and pictures of
// English, German and Japanese text and a message window, drawn from sheets
// rasterised from the free fonts the disc builder uses.
#include "font/font_writer.h"
#include "support/golden_check.h"
#include "render/font_sys.h"
#include "render/msgwin.h"
#include "render/text.h"
#include "render/text_markup.h"
#include "twod_fixture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

class TextSprite : public TwoDTest {
  protected:
    void SetUp() override {
        TwoDTest::SetUp();
        text_reset();
        text_set_pos(0, 0);
        msgwin_reset();
    }
    // The quads the logic part queued (phase 0 holds every quad).
    static std::vector<sprite_quad> queued() {
        return std::vector<sprite_quad>(sprite_buffer, sprite_buffer + sprite_buffer_count);
    }
    static void draw_queued(const char* s) {
        nlSprReset();
        text_draw_string(s);
    }
};

TEST_F(TextSprite, GlyphsTakeTheirCellsAndAdvance) {
    boot();
    text_set_font(FONT_ASCII);
    text_set_pos(100, 50);
    draw_queued("AB C");
    const std::vector<sprite_quad> q = queued();
    ASSERT_EQ(q.size(), 3u); // the space draws nothing
    const font_desc& fd = font_descs[FONT_ASCII];
    EXPECT_EQ(q[0].bitmap_id, u32(fd.texture));
    EXPECT_FLOAT_EQ(q[0].x, 100);
    EXPECT_FLOAT_EQ(q[1].x, 108);
    EXPECT_FLOAT_EQ(q[2].x, 124);
    EXPECT_FLOAT_EQ(q[0].u_left, fd.u_step * ('A' % 16));
    EXPECT_FLOAT_EQ(q[0].v_top, fd.v_step * ('A' / 16));
    EXPECT_FLOAT_EQ(q[0].scale_x, fd.u_step);
    EXPECT_EQ(q[0].flags & SPRQ_ANCHOR_MASK, SPRQ_ANCHOR_LEFT_TOP);
    EXPECT_FLOAT_EQ(text.x, 132);
}

TEST_F(TextSprite, AJustifiedLineSpreadsItsGapsAndDropsTheSpacing) {
    boot();
    text_set_font(FONT_ASCII);
    text_set_scale(2.5f, 2.5f); // five characters, 100 units
    text_set_spacing2(3, 0);
    text.justify_width = 140;
    text_set_align(TEXT_ALIGN_JUSTIFY);
    text_set_pos(10, 10);
    draw_queued("ABCDE");
    const std::vector<sprite_quad> q = queued();
    ASSERT_EQ(q.size(), 5u);
    for (size_t i = 0; i < 5; ++i)
        EXPECT_FLOAT_EQ(q[i].x, 10 + 30 * f32(i)) << i;
    EXPECT_FLOAT_EQ(text.char_spacing, 3); // restored at the end
}

TEST_F(TextSprite, TheCharacterLimitCountsSpaces) {
    boot();
    text_set_font(FONT_ASCII);
    text_set_max_chars(3);
    draw_queued("A BCD");
    EXPECT_EQ(queued().size(), 2u); // A, space, B
}

TEST_F(TextSprite, Font9DrawsTheSlashAsGlyph92AndAdvances48) {
    boot();
    text_set_font(FONT_ASC_72x64);
    draw_queued("/A");
    const std::vector<sprite_quad> q = queued();
    ASSERT_EQ(q.size(), 2u);
    const font_desc& fd = font_descs[FONT_ASC_72x64];
    const s32 g = 92 - 48;
    const f32 inset = fd.u_step * 0.5f * f32(72 - 48) / 72.0f;
    EXPECT_FLOAT_EQ(q[0].u_left, fd.u_step * f32(g % 7) + inset);
    EXPECT_FLOAT_EQ(q[0].v_top, fd.v_step * f32(g / 7));
    EXPECT_FLOAT_EQ(q[1].x, 48);
}

TEST_F(TextSprite, SpriteFont143KeepsItsMarkUpAndTextSetFontSelectsFont3) {
    boot();
    text.font = FONT_JAP_24x24_2;
    draw_queued("h/KAc/0xff0000/A");
    const std::vector<sprite_quad> q = queued();
    ASSERT_EQ(q.size(), 2u);
    const font_desc& fd = font_descs[FONT_JAP_24x24_2];
    EXPECT_FLOAT_EQ(q[0].u_left, fd.u_step * f32(15 % 20));
    EXPECT_EQ(q[0].colour & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(q[1].colour & 0xFFFFFF, 0xFF0000u);
    EXPECT_FLOAT_EQ(q[1].x, 24);
    text_set_font(FONT_JAP_24x24_2);
    EXPECT_EQ(text.font, FONT_ASC_24x24);
}

TEST_F(TextSprite, AButtonOfTheMarkUpDrawsFromTheButtonSheet) {
    boot();
    text.font = FONT_JAP_24x24_2;
    draw_queued("p/BUTTON_R/");
    const std::vector<sprite_quad> q = queued();
    ASSERT_EQ(q.size(), 1u);
    const font_desc& b = font_descs[FONT_JAP_24x24_I];
    EXPECT_EQ(q[0].bitmap_id, u32(b.texture));
    EXPECT_FLOAT_EQ(q[0].u_left, b.u_step * 4);
}

// A centred line of the mark-up sheets is measured by what it draws: the
// codes (mode, colour, blink, sheet switches) take no room, a kana spelt in
// letters is one glyph, a button picture one cell and a glyph of the
// proportional sheet its own width. Each row: the string, the drawn width
// at scale 2, and its first glyph's x when centred on 320.
TEST_F(TextSprite, ACentredMarkUpLineCountsOnlyWhatDraws) {
    boot();
    const f32 fp_a = 2.0f * f32(markup_glyph_width(200)); // "A" on the proportional sheet
    struct row {
        const char* s;
        f32 width;
    };
    const row rows[] = {
        {"ABC", 144},
        {"c/0xff0000/ABC", 144},
        {"a/b/ABC/b", 144},
        {"h/KAKUa/A", 144},      // ka, ku, then an alphabet A
        {"p/BUTTON_A/a/AB", 144}, // the button is a cell, as a letter is
        {"p/LEVER/a/ p/BUTTON_B/", 144},
        {"fp/A", fp_a},
        {"fp/c/0x00ff00/A", fp_a},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.s);
        text_reset();
        text.font = FONT_JAP_24x24_2;
        text_set_scale(2, 2);
        text_set_align(3); // centred columns, top row
        text_set_pos(320, 100);
        draw_queued(r.s);
        const std::vector<sprite_quad> q = queued();
        ASSERT_FALSE(q.empty());
        EXPECT_FLOAT_EQ(q[0].x, 320 - r.width / 2);
        EXPECT_FLOAT_EQ(text_width_scaled(r.s), r.width);
    }
    // Each line of a block is centred on its own, the parser's mode carried
    // over the newline: the second line's "KA" is one kana of hiragana.
    text_reset();
    text.font = FONT_JAP_24x24_2;
    text_set_align(3);
    text_set_pos(320, 100);
    draw_queued("h/KAKU\nKA");
    const std::vector<sprite_quad> q = queued();
    ASSERT_EQ(q.size(), 3u);
    EXPECT_FLOAT_EQ(q[0].x, 320 - 24);
    EXPECT_FLOAT_EQ(q[2].x, 320 - 12);
    EXPECT_EQ(text_line_count("h/KAKU\nKA"), 2);
    EXPECT_EQ(text_max_line_chars("h/KAKU\nKA"), 2);
}

// In the 2-D pass (a sprite's own text, drawn while the string's sheet is
// bound) a button picture still comes from the button sheet: group 0's
// picture 0, red in the test group, where the mark-up sheet (picture 5) is
// the test frame.
TEST_F(TextSprite, AButtonInASpritesTextDrawsFromTheButtonSheetInThePass) {
    boot();
    event_set_state(EVENT_SPRITE, STAT_NORMAL);
    sprite* s = sprite_alloc();
    ASSERT_NE(s, nullptr);
    s->kind = SPRITE_KIND_TEXT;
    s->font = FONT_JAP_24x24_2;
    s->x = 200;
    s->y = 200;
    // The test pictures are small: scaled up, the button's cell of the
    // 16 x 16 red picture is 32 x 80.
    s->scale_x = s->scale_y = 10;
    s->r = s->g = s->b = 255;
    sprite_set_text(s, "p/BUTTON_A/A");
    const gs_image img = frame_2d();
    sprite_kill_all();
    // The cell stands at the sprite's place: x 200 to 232 and y 200 to 280,
    // which are lines 187 to 261 of the 448; all of it red, nothing red
    // outside it.
    u32 x0 = 640, x1 = 0, y0 = 448, y1 = 0;
    s32 red = 0;
    for (u32 y = 0; y < 448; ++y)
        for (u32 x = 0; x < 640; ++x) {
            const u32 c = rgb(img, x, y);
            if (!((c & 0xff) > 200 && (c >> 8 & 0xff) < 40 && (c >> 16 & 0xff) < 40)) continue;
            ++red;
            x0 = std::min(x0, x);
            x1 = std::max(x1, x);
            y0 = std::min(y0, y);
            y1 = std::max(y1, y);
        }
    EXPECT_EQ(x0, 200u);
    EXPECT_EQ(x1, 231u);
    EXPECT_EQ(y0, line_of(200) + 1);
    EXPECT_EQ(y1, line_of(280));
    EXPECT_EQ(red, 32 * 75);
}

// Compares the frame with tests/render/golden/<name>.png (rewritten with
// KOVIR_UPDATE_GOLDENS=1); a mismatch leaves <name>.actual.png.
void check_golden(const gs_image& img, const std::string& name) {
    const u32 w = 640, h = 448;
    std::vector<u8> pixels(img.rgba.begin(), img.rgba.begin() + w * h * 4);
    for (size_t i = 3; i < pixels.size(); i += 4)
        pixels[i] = 255;
    test_support::check_golden_png(pixels, w, h, "tests/render", name);
}

// Group 0 with sheets rasterised for the fonts drawn below.
std::vector<u8> sheet_group0(std::string* why) {
    std::vector<std::pair<u32, tpl_image>> images;
    for (s32 font : {FONT_ASCII, FONT_ASC_8x16, FONT_ASC_16x16P, FONT_ICON_SD, FONT_JAP_24x24_2,
                     FONT_JAP_24x24_I}) {
        tpl_image img = font_sheet_render(font, why);
        if (img.levels.empty()) return {};
        images.push_back({u32(font_descs[font].texture) & 0xFF, std::move(img)});
    }
    images.push_back({BITMAP_COM_OVERLAY, twod::flat(64, 32, twod::GREEN)});
    images.push_back({BITMAP_COM_WHITE, twod::flat(8, 8, twod::WHITE)});
    return twod::group_tpl(97, images);
}

TEST_F(TextSprite, EnglishGermanAndJapaneseOnTheSheets) {
    std::string why;
    const std::vector<u8> group0 = sheet_group0(&why);
    ASSERT_FALSE(group0.empty()) << why;
    boot({{"bmp_com.tpl", group0}});
    const gs_image img = frame_2d([] {
        text_reset();
        text.font = FONT_ASC_8x16;
        text_set_scale(2, 2);
        text_set_pos(20, 20);
        text_draw_string("The quick brown fox, 123!\n");
        text_set_color(0xFFD040);
        text_draw_string("Gr\xFC\xDF"
                         "e aus M\xFC"
                         "nchen: \xC4rger, \xE9t\xE9, \xC7"
                         "a\n");
        text.font = FONT_ASC_16x16P;
        text_set_scale(1.5f, 1.5f);
        text_set_color(0x80FFFF);
        text_draw_string("AVATAR \xC0 \xC9 \xD1 \xBF\n");
        text.font = FONT_JAP_24x24_2;
        text_set_scale(1, 1);
        text_set_color(0xFFFFFF);
        text_draw_string("h/KONNNICHIHA k/KYARA a/ OK p/SHOKYUU/ p/MARU/ p/BUTTON_A/\n");
        text.font = FONT_JAP_24x24_2P;
        text_draw_string("fp/h/SHA CHI TTA c/0xff8000/k/RA-MENN a/Width: iiWW\n");
    });
    check_golden(img, "text_sprite_fonts");
}

// A window's lines type one after another: a line starts only once the
// line above it stands whole, and a line once typed stays whole, over every
// tick of the two lines' reveal and well after it.
TEST_F(TextSprite, AMessageWindowsLinesTypeOneAfterAnotherAndStayWhole) {
    boot();
    msgwin d{};
    d.x = 320;
    d.y = 300;
    d.tail = 11;
    d.columns = 6;
    d.lines = 2;
    d.text_colour = 0x00FF00;
    msgwin_set_state(0, MSGWIN_OPENING, &d);
    // Three and four glyphs in the mark-up sheet the window draws kana with.
    msgwin_add_text(0, "h/KAKIKU\nh/SASISUSE");
    for (s32 i = 0; i < 30; ++i)
        msgwin_update();
    ASSERT_EQ(msgwins[0].state, MSGWIN_OPEN);
    const u32 sheet = u32(font_descs[FONT_JAP_24x24_2P].texture);
    s32 before[2] = {0, 0};
    f32 first_y = 0;
    for (s32 t = 1; t <= 100; ++t) {
        msgwin_update();
        nlSprReset();
        msgwin_draw_all();
        // The text's glyphs (the frame is drawn in white), by line: the first
        // tick shows glyphs of the first line only.
        std::vector<f32> ys;
        for (const sprite_quad& q : queued())
            if (q.bitmap_id == sheet && (q.colour & 0xFFFFFF) == 0x00FF00u) ys.push_back(q.y);
        if (t == 1) {
            ASSERT_FALSE(ys.empty());
            first_y = ys[0];
        }
        s32 shown[2] = {0, 0};
        for (f32 y : ys)
            ++shown[std::fabs(y - first_y) < 12 ? 0 : 1];
        SCOPED_TRACE(t);
        // One glyph a tick (the tick that opened the window typed the
        // first); the second line waits for the first to count the columns.
        EXPECT_EQ(shown[0], std::min(t + 1, 3));
        EXPECT_EQ(shown[1], std::clamp(t - 4, 0, 4));
        EXPECT_GE(shown[0], before[0]);
        EXPECT_GE(shown[1], before[1]);
        before[0] = shown[0];
        before[1] = shown[1];
    }
}

TEST_F(TextSprite, AMessageWindowOpensAroundItsText) {
    std::string why;
    const std::vector<u8> group0 = sheet_group0(&why);
    ASSERT_FALSE(group0.empty()) << why;
    boot({{"bmp_com.tpl", group0}});
    // Font 3 in ARAM for the window's text.
    place_font3();
    ASSERT_FALSE(HasFatalFailure());
    msgwin d{};
    d.x = 320;
    d.y = 300;
    d.tail = 11;
    d.columns = 12;
    d.lines = 2;
    d.text_colour = 0xFFFFFF;
    d.align = 0;
    msgwin_set_state(0, MSGWIN_OPENING, &d);
    msgwin_add_text(0, "Roll the ball\nto the goal!");
    for (s32 i = 0; i < 60; ++i)
        msgwin_update();
    EXPECT_EQ(msgwins[0].state, MSGWIN_OPEN);
    const gs_image img = frame_2d([] { msgwin_draw_all(); });
    check_golden(img, "text_msgwin");
}

} // namespace
