// The tennis and baseball pictures' words: every letter of a call-out or a
// title is one glyph of its own (accents and inverted marks included, no
// stray bytes), Japanese has its own words, the text decoder refuses what is
// not UTF-8, the status board's inning tag stands clear of the inning
// digits and the half's arrow that the board draws over it, and a side
// call-out's word stands on its box in every language.
#include "bitmaps/bitmap_art.h"
#include "bitmaps/bitmap_bt.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

// The glyphs of a picture's letters: runs of columns holding fill-coloured
// ink, the dark edges and the box left out. The letters stand apart by their
// edges, so each run is one glyph with its accent.
s32 glyph_runs(const art_canvas& c, bool (*fill)(u32)) {
    s32 runs = 0;
    bool in_run = false;
    for (u32 x = 0; x < c.width; ++x) {
        bool inked = false;
        for (u32 y = 0; y < c.height && !inked; ++y)
            inked = fill(c.pixels[y * c.width + x]);
        if (inked && !in_run) ++runs;
        in_run = inked;
    }
    return runs;
}

u32 ch(u32 argb, u32 shift) {
    return argb >> shift & 0xff;
}

// The call-outs' yellow (0xffe040) and the titles' white, well covered.
bool yellow_fill(u32 p) {
    return ch(p, 24) > 200 && ch(p, 16) > 200 && ch(p, 8) > 170 && ch(p, 0) < 120;
}
bool white_fill(u32 p) {
    return ch(p, 24) > 200 && ch(p, 16) > 200 && ch(p, 8) > 200 && ch(p, 0) > 200;
}

// A title's letters: its box's rim (3 texels, white) cut away.
art_canvas inside_rim(const art_canvas& c) {
    art_canvas out(c.width - 8, c.height - 8);
    for (u32 y = 0; y < out.height; ++y)
        for (u32 x = 0; x < out.width; ++x)
            out.pixels[y * out.width + x] = c.pixels[(y + 4) * c.width + x + 4];
    return out;
}

enum : s32 { TENNIS, BASEBALL };

const art_canvas& picture_of(s32 game, u32 index, s32 column) {
    static std::vector<art_canvas> cache[2][6];
    std::vector<art_canvas>& pictures = cache[game][column];
    if (pictures.empty())
        pictures = game == TENNIS ? bitmap_tennis_pictures(column) : bitmap_bbl_pictures(column);
    return pictures.at(index);
}

TEST(BitmapBt, EveryLetterOfAWordIsOneGlyph) {
    struct row {
        s32 game;
        u32 index;
        s32 column;
        bool title; // white letters in a box; else a yellow call-out
        const char* text;
        s32 glyphs; // its letters but the spaces
    };
    const row rows[] = {
        {TENNIS, 51, 1, false, "SCHÖNER SCHLAG!", 14},
        {TENNIS, 51, 3, false, "¡BUEN GOLPE!", 11},
        {TENNIS, 30, 3, false, "¡RED!", 5},
        {TENNIS, 31, 3, false, "¡DOBLE FALTA!", 12},
        {TENNIS, 100, 2, true, "ÉGALITÉ", 7},
        {TENNIS, 100, 4, true, "PARITÀ", 6},
        {TENNIS, 88, 3, true, "CAMPEÓN", 7},
        {BASEBALL, 119, 2, true, "DÉFAITE", 7},
        {BASEBALL, 110, 3, true, "EXHIBICIÓN", 10},
        {BASEBALL, 122, 3, false, "¡JONRÓN!", 8},
        {BASEBALL, 124, 1, false, "GLÜCKSRAD!", 10},
        {BASEBALL, 9, 3, false, "¡FIN DEL PARTIDO!", 15},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.text);
        const art_canvas& c = picture_of(r.game, r.index, r.column);
        ASSERT_GT(c.width, 16u);
        const s32 n = r.title ? glyph_runs(inside_rim(c), white_fill) : glyph_runs(c, yellow_fill);
        EXPECT_EQ(n, r.glyphs);
    }
}

// Japanese has its own call-outs, titles and verdicts, not the English
// pictures; the words that are names or marks ("1P", "VS") stay as they are.
TEST(BitmapBt, JapaneseHasItsOwnWords) {
    struct row {
        s32 game;
        u32 index;
        bool own;
    };
    const row rows[] = {
        {TENNIS, 51, true},    {TENNIS, 30, true},    {TENNIS, 27, true},    {TENNIS, 100, true},
        {BASEBALL, 9, true},   {BASEBALL, 110, true}, {BASEBALL, 112, true}, {BASEBALL, 116, true},
        {BASEBALL, 136, true}, {TENNIS, 43, false},   {BASEBALL, 80, false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.game << " " << r.index);
        const art_canvas& english = picture_of(r.game, r.index, 0);
        const art_canvas& japanese = picture_of(r.game, r.index, 5);
        ASSERT_GT(japanese.width, 0u);
        const bool same = english.width == japanese.width && english.height == japanese.height &&
                          english.pixels == japanese.pixels;
        EXPECT_EQ(same, !r.own);
    }
}

TEST(BitmapBt, TextIsReadAsUtf8AndNothingElse) {
    EXPECT_EQ(art_utf8("A\xC3\x96\xC2\xA1\xE3\x83\x8D\xF0\x9F\x98\x80"),
              std::u32string(U"AÖ¡ネ\U0001F600"));
    for (const char* bad : {"\xC3", "\x96", "A\xC3(", "\xC0\xAF", "\xE0\x80\xAF", "\xED\xA0\x80",
                            "\xF8\x88\x80\x80\x80"}) {
        SCOPED_TRACE(testing::PrintToString(std::string(bad)));
        EXPECT_THROW(art_utf8(bad), std::runtime_error);
    }
    // A character no font draws stops the build rather than drawing a box.
    EXPECT_THROW(art_text_width(ART_SANS_BOLD, 20, std::u32string(U"A\U0010FFFD")),
                 std::runtime_error);
    // Kana come from the Japanese face, as wide as their advance.
    EXPECT_GT(art_text_width(ART_SANS_BOLD, 20, std::u32string(U"ネット")), 40);
}

// The status board draws the inning's tag centred at (centre_x, centre_y)
// and over it the inning's digits and the half's arrow: no texel of the tag
// may lie under them. Boxes in screen units, from the board's layout.
struct screen_box {
    f32 x0, y0, x1, y1;
};

TEST(BitmapBt, TheInningTagStandsClearOfItsDigitsAndArrow) {
    const screen_box digit = {509, 309, 527, 339}, tens = {479, 309, 497, 339},
                     arrow = {572, 342, 592, 358};
    const screen_box digit_ja = {525, 301, 543, 331}, tens_ja = {495, 301, 513, 331},
                     arrow_ja = {582, 332, 602, 348};
    struct row {
        u32 index;
        s32 column;
        f32 centre_x, centre_y;
        std::vector<screen_box> over;
    };
    const row rows[] = {
        {11, 0, 560, 340, {digit, arrow}},       {11, 2, 560, 340, {digit, arrow}},
        {11, 3, 560, 340, {digit, arrow}},       {10, 0, 552, 340, {digit, tens, arrow}},
        {10, 3, 552, 340, {digit, tens, arrow}}, {31, 5, 552, 352, {digit_ja, tens_ja, arrow_ja}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.index << " " << r.column);
        const art_canvas& c = picture_of(BASEBALL, r.index, r.column);
        const f32 left = r.centre_x - f32(c.width) / 2, top = r.centre_y - f32(c.height) / 2;
        u32 inked = 0, covered = 0;
        for (u32 y = 0; y < c.height; ++y)
            for (u32 x = 0; x < c.width; ++x) {
                if (ch(c.pixels[y * c.width + x], 24) == 0) continue;
                ++inked;
                const f32 sx = left + f32(x) + 0.5f, sy = top + f32(y) + 0.5f;
                for (const screen_box& b : r.over)
                    if (sx >= b.x0 && sx < b.x1 && sy >= b.y0 && sy < b.y1) ++covered;
            }
        EXPECT_GT(inked, 150u);
        EXPECT_EQ(covered, 0u);
    }
}

// The side call-outs (TIME OUT, SERVICE, ADVANTAGE, CHANGE ENDS): the box
// (picture 59, 200 x 36 with a 3-texel rim) is drawn centred at (x, 410),
// its word centred at a height of each language's own (394 in English,
// German and Japanese, 410 in French, 428 in Spanish and Italian) and a few
// units off x (4 left in English; 4 right in Japanese, 8 for TIME OUT).
// Every letter's white ink lands inside the box's rim in every language.
TEST(BitmapBt, TheSideCallOutsWordsStandOnTheirBox) {
    const f32 word_y[6] = {394, 394, 410, 428, 428, 394};
    const art_canvas& box = picture_of(TENNIS, 59, 0);
    ASSERT_EQ(box.width, 200u);
    ASSERT_EQ(box.height, 36u);
    const screen_box inside = {-97, 410 - 15, 97, 410 + 15};
    for (s32 column = 0; column < 6; ++column)
        for (u32 index : {95u, 96u, 97u, 98u}) {
            SCOPED_TRACE(testing::Message() << "picture " << index << " column " << column);
            const f32 dx = column == 0 ? -4.0f : column == 5 ? (index == 95 ? 8.0f : 4.0f) : 0.0f;
            const art_canvas& c = picture_of(TENNIS, index, column);
            const f32 left = dx - f32(c.width) / 2, top = word_y[column] - f32(c.height) / 2;
            u32 letters = 0, outside = 0;
            for (u32 y = 0; y < c.height; ++y)
                for (u32 x = 0; x < c.width; ++x) {
                    if (!white_fill(c.pixels[y * c.width + x])) continue;
                    ++letters;
                    const f32 sx = left + f32(x) + 0.5f, sy = top + f32(y) + 0.5f;
                    if (sx < inside.x0 || sx >= inside.x1 || sy < inside.y0 || sy >= inside.y1)
                        ++outside;
                }
            EXPECT_GT(letters, 150u);
            EXPECT_EQ(outside, 0u);
        }
}

} // namespace
