// The ranking group's words in the language files, Japanese's among them:
// the column headings, the race boards' best-lap label and the course header
// are the language's own, and the player column's heading keeps clear of the
// screen's right edge.
#include "bitmaps/bitmap_art.h"
#include "bitmaps/bitmap_rnk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// The columns a box of a picture has ink in (alpha above a half), as a
// row of flags.
std::vector<bool> ink_columns(const art_canvas& c, u32 x0, u32 y0, u32 x1, u32 y1) {
    std::vector<bool> out(x1 - x0);
    for (u32 y = y0; y < y1; ++y)
        for (u32 x = x0; x < x1; ++x)
            if ((c.pixels[y * c.width + x] >> 24) > 128) out[x - x0] = true;
    return out;
}

s32 last_inked(const std::vector<bool>& columns) {
    for (s32 x = s32(columns.size()) - 1; x >= 0; --x)
        if (columns[size_t(x)]) return x;
    return -1;
}

// The headings sheet: the player cell (left half, rows 106 to 127) stands
// 538 units right of a board's left, 100 from the screen's edge; its word
// and dark rim end within 72 units of the cell's left in every language, its
// letters no smaller than the others' cells allow a reader.
// Each translated language's cells differ from English where its word does.
TEST(BitmapRnk, HeadingsAreTranslatedAndThePlayerWordFits) {
    const art_canvas english = bitmap_rnk_picture(BMP_RNK_HEADINGS, 0);
    for (s32 column = 0; column < BMP_RNK_COLUMNS; ++column) {
        SCOPED_TRACE(column);
        const art_canvas c = bitmap_rnk_picture(BMP_RNK_HEADINGS, column);
        ASSERT_EQ(c.width, 256u);
        const s32 player_end = last_inked(ink_columns(c, 0, 106, 128, 128));
        EXPECT_GT(player_end, 30);
        EXPECT_LE(player_end, 72);
        // Its letters keep a readable height: no long word squeezed small.
        s32 top = 128, bottom = -1;
        for (u32 y = 106; y < 128; ++y)
            for (u32 x = 0; x < 128; ++x)
                if ((c.pixels[y * c.width + x] & 0xffffff) == 0xffffff &&
                    (c.pixels[y * c.width + x] >> 24) > 128) {
                    top = std::min(top, s32(y));
                    bottom = std::max(bottom, s32(y));
                }
        EXPECT_GE(bottom - top + 1, 10) << "the player word's white letters";
        // The player cell ("SPIELER", "JOUEUR", "JUGADOR", "GIOC.",
        // "プレイヤー") and the name cell (but in German) are the language's own.
        if (column > 0) {
            EXPECT_NE(ink_columns(c, 0, 106, 128, 128), ink_columns(english, 0, 106, 128, 128));
            if (column != 1) {
                EXPECT_NE(ink_columns(c, 0, 22, 128, 43), ink_columns(english, 0, 22, 128, 43));
            }
        }
    }
}

// The best-lap label: two lines inside its 80 x 40 frame (border 2) in every
// language, the translated ones differing from English.
TEST(BitmapRnk, TheBestLapLabelIsTranslatedAndStaysInItsFrame) {
    const art_canvas english = bitmap_rnk_picture(BMP_RNK_EXTRA_LABEL, 0);
    for (s32 column = 0; column < BMP_RNK_COLUMNS; ++column) {
        SCOPED_TRACE(column);
        const art_canvas c = bitmap_rnk_picture(BMP_RNK_EXTRA_LABEL, column);
        ASSERT_EQ(c.width, 80u);
        // White letters inside the frame's border.
        s32 left = 80, right = -1;
        for (u32 y = 3; y < 37; ++y)
            for (u32 x = 0; x < 80; ++x) {
                const u32 p = c.pixels[y * 80 + x];
                if ((p & 0xffffff) == 0xffffff || ((p >> 16 & 0xff) > 200 && (p >> 8 & 0xff) > 200 && (p & 0xff) > 200)) {
                    if (x < 2 || x >= 78) continue; // the border
                    left = std::min(left, s32(x));
                    right = std::max(right, s32(x));
                }
            }
        EXPECT_GE(left, 3);
        EXPECT_LE(right, 76);
        if (column > 0) {
            EXPECT_NE(c.pixels, english.pixels);
        }
    }
}

// The course header ("COURSE" on the attract board's tab) is the language's
// own, and each board's name on the labels sheet is ink inside the sheet's
// fifth, apart from its neighbours.
TEST(BitmapRnk, TheCourseHeaderAndTheBoardNamesAreTheLanguagesOwn) {
    const art_canvas english = bitmap_rnk_picture(BMP_RNK_COURSE_HEADER, 0);
    for (s32 column = 0; column < BMP_RNK_COLUMNS; ++column) {
        SCOPED_TRACE(column);
        if (column > 0) {
            EXPECT_NE(bitmap_rnk_picture(BMP_RNK_COURSE_HEADER, column).pixels, english.pixels);
        }
        const art_canvas labels = bitmap_rnk_picture(BMP_RNK_BOARD_LABELS, column);
        ASSERT_EQ(labels.height, 160u);
        for (u32 b = 0; b < 5; ++b) {
            SCOPED_TRACE(b);
            const s32 end = last_inked(ink_columns(labels, 0, 32 * b, labels.width, 32 * b + 32));
            EXPECT_GT(end, 80);
            EXPECT_LT(end, s32(labels.width) - 2);
        }
    }
}

} // namespace

// The units beside a party board's scores (pins, points, lanes) are the
// language's own where its word differs, and every word has ink inside its
// 64-unit picture without touching either edge.
TEST(BitmapRnk, TheScoreUnitsAreTheLanguagesOwnAndFit) {
    const u32 units[3] = {BMP_RNK_UNIT_PINS, BMP_RNK_UNIT_POINTS, BMP_RNK_LANES};
    for (u32 unit : units) {
        SCOPED_TRACE(unit);
        const art_canvas english = bitmap_rnk_picture(unit, 0);
        for (s32 column = 0; column < BMP_RNK_COLUMNS; ++column) {
            SCOPED_TRACE(column);
            const art_canvas c = bitmap_rnk_picture(unit, column);
            ASSERT_EQ(c.width, 64u);
            const std::vector<bool> ink = ink_columns(c, 0, 0, c.width, c.height);
            const s32 first = s32(std::find(ink.begin(), ink.end(), true) - ink.begin());
            EXPECT_GT(first, 0);
            EXPECT_LT(last_inked(ink), 63);
            EXPECT_GT(last_inked(ink) - first, 8);
        }
        // Japanese never shows the English word.
        EXPECT_NE(bitmap_rnk_picture(unit, 5).pixels, english.pixels);
    }
}
