// The big banner words in Japanese: the kana of READY and of GAME OVER are
// found in the frame, one in each 72 x 64 cell of the big letters where the
// rules put it, each read back as the kana of font 3 that its ink matches
// best.
#include "screen_picture.h"
#include "core/os/language.h"
#include "core/util/game_text.h"
#include "screens/banner.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

// Font 3's glyphs as the disc holds them: a code's 32 x 32 coverage.
struct glyph_book {
    std::vector<u8> file;
    const u16* codes = font_descs[FONT_ASC_24x24].codes;
    glyph_book() {
        std::string why;
        file = font_file_render(codes, FONT_ASC_24x24, &why);
    }
    bool inked(s32 index, u32 u, u32 v) const {
        const u8 b = file[size_t(index) * FONT_FILE_RECORD + FONT_FILE_PALETTE + (v * 32 + u) / 2];
        return (u % 2 ? b >> 4 : b & 15) >= 8;
    }
};

// The two-byte codes of a converted text, in order.
std::vector<u16> codes_of(const char* s) {
    std::vector<u16> out;
    for (; s[0] && s[1]; s += 2)
        out.push_back(u16(u8(s[0]) << 8 | u8(s[1])));
    return out;
}

class JapaneseBanner : public ScreenPictureTest {
  protected:
    void SetUp() override {
        ScreenPictureTest::SetUp();
        language_index = 5;
    }
    void TearDown() override {
        language_index = 0;
        ScreenPictureTest::TearDown();
    }
    // The kana (and the long vowel mark) whose glyph stretched over the cell at
    // (x0, y0) agrees best with the lit pixels there: the pixels where one of
    // the two is inked and the other not are counted against it.
    static u16 letter_in_cell(const gs_image& img, f32 x0, f32 y0, const std::function<bool(u32)>& lit) {
        static const glyph_book book;
        u16 best = 0;
        s32 best_misses = 1 << 30;
        for (s32 i = 0; book.codes[i]; ++i) {
            const u16 code = book.codes[i];
            if (code != 0x815B && (code < 0x829F || code > 0x8396)) continue;
            s32 misses = 0;
            for (u32 y = line_of(y0); y < line_of(y0 + 64); ++y) {
                const f32 sy = f32(y) * 480.0f / 448.0f;
                const u32 v = std::min(31u, u32((sy - y0) * 32.0f / 64.0f));
                for (u32 x = u32(x0); x < u32(x0 + 72); ++x) {
                    const u32 u = std::min(31u, u32((f32(x) - x0) * 32.0f / 72.0f));
                    misses += book.inked(i, u, v) != lit(rgb(img, x, y));
                }
            }
            if (misses < best_misses) {
                best_misses = misses;
                best = code;
            }
        }
        return best;
    }
};

// READY at elapsed 70: whole, unscaled, its three kana of 72 units centred
// on (320, 240), in (255, 200, 0).
TEST_F(JapaneseBanner, ReadyShowsItsKanaInTheirCells) {
    screen_ready(120);
    run(70);
    const gs_image img = picture();
    const std::vector<u16> want = codes_of(game_text<"レディ">);
    ASSERT_EQ(want.size(), 3u);
    const f32 left = 320.0f - 72.0f * f32(want.size()) / 2;
    const auto yellow = [](u32 c) { return (c & 0xff) > 128 && (c >> 8 & 0xff) > 100 && (c >> 16 & 0xff) < 64; };
    for (size_t i = 0; i < want.size(); ++i)
        EXPECT_EQ(letter_in_cell(img, left + 72.0f * f32(i), 208, yellow), want[i]) << "letter " << i;
}

// GAME OVER after 48 ticks: every letter has hopped and landed at y 240,
// upright, each centred on the x of its row, in (255, 0, 32) at alpha 0.8.
TEST_F(JapaneseBanner, GameOverShowsItsKanaAtTheirRows) {
    screen_game_over(300);
    run(48);
    const gs_image img = picture();
    const auto red = [](u32 c) { return (c & 0xff) > 100 && (c >> 8 & 0xff) < 48; };
    s32 rows = 0;
    for (const game_over_letter* l = banner_game_over_letters(5); l->letter; ++l, ++rows)
        EXPECT_EQ(letter_in_cell(img, f32(l->x) - 36, 208, red), codes_of(l->letter).at(0))
            << "row " << rows;
    EXPECT_EQ(rows, 7);
}

} // namespace
