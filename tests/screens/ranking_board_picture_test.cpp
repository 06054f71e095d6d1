// The attract mode's "RANKING" board, drawn from the demo disc's rank
// pictures and font over black: the beginner course's five default results,
// each row standing at its place once every row has slid in; the rows gone
// and the board closed; and the "REPLAY" banner beside it.
#include "screen_picture.h"
#include <algorithm>
#include "core/os/language.h"
#include "bitmaps/bitmap_groups.h"
#include "core/mode/mode.h"
#include "frontend/records.h"
#include "save/recplay.h"
#include "screens/ranking_board.h"
#include "screens/replay_banner.h"

#include <string>

namespace {

class RankingBoardPicture : public ScreenPictureTest {
  protected:
    void SetUp() override {
        ScreenPictureTest::SetUp();
        if (HasFatalFailure()) return;
        bitmap_request_group(BMP_RNK);
        ASSERT_TRUE(bitmap_groups[BMP_RNK].loaded);
        main_mode = MD_ADV;
        ranking_reset_scores();
        ranking_board_reset();
    }
    void TearDown() override {
        ranking_board_reset();
        replay_banner_reset();
        ScreenPictureTest::TearDown();
    }
    static bool lit(u32 r, u32 g, u32 b) { return r + g + b > 60; }
    static bool white(u32 r, u32 g, u32 b) { return r > 235 && g > 235 && b > 235; }
};

TEST_F(RankingBoardPicture, TheOpenBoardShowsFiveRowsAtTheirPlaces) {
    ranking_board_show(0);
    run(400);
    for (const ranking_board_line& r : ranking_board.rows)
        ASSERT_EQ(r.x, 0.0f);
    ASSERT_EQ(ranking_board.width, 640);
    const gs_image img = picture();
    // Row i stands at y 112 + 62 i: its rank number in white at x 36, its
    // score's seven white digits from x 407, 18 apart, centred 2 lower, and
    // its face at x 573; between the rows' digits no white.
    auto white = [](u32 r, u32 g, u32 b) { return r > 235 && g > 235 && b > 235; };
    for (s32 i = 0; i < RB_ROWS; ++i) {
        const f32 y = 112.0f + 62.0f * f32(i);
        EXPECT_GT(count(img, 36, y - 10, 66, y + 14, white), 40) << "rank of row " << i;
        EXPECT_GT(count(img, 405, y - 8, 533, y + 12, white), 400) << "score of row " << i;
        EXPECT_EQ(count(img, 395, y + 16, 545, y + 44, white), 0) << "below row " << i;
        EXPECT_EQ(count(img, 533, y - 20, 550, y + 20, white), 0) << "an eighth digit in row " << i;
    }
    check(img, "ranking_board_open");
}

// A score past seven digits (the Ultimate's cap, 999999999) keeps all nine,
// narrowed into the seven-digit column: white digits from x 405, none past
// 533 where the face stands, and not the seven nines of a smaller score.
TEST_F(RankingBoardPicture, ANineDigitScoreStaysWholeInItsColumn) {
    ranking_board_show(0);
    run(400);
    auto* row = const_cast<score_rank_entry*>(ranking_board.rows[0].score_row);
    ASSERT_NE(row, nullptr);
    const f32 y = 112.0f;
    row->score = 9999999;
    const gs_image seven = picture();
    row->score = 999999999;
    const gs_image nine = picture();
    EXPECT_GT(count(nine, 405, y - 8, 533, y + 12, white), 400);
    EXPECT_EQ(count(nine, 533, y - 20, 550, y + 20, white), 0) << "a digit over the face";
    bool differs = false;
    for (u32 py = 0; py < 448 && !differs; ++py)
        for (u32 px = 380; px < 533 && !differs; ++px)
            differs = rgb(seven, px, py) != rgb(nine, px, py);
    EXPECT_TRUE(differs) << "nine digits drawn as seven nines";
}

// The banner opens while the board still stands (the showing's slide-out
// tick): pushed left of the board's edge, the 240-wide banner stands at
// -240, wholly off screen, and draws nothing (nothing wraps to the right).
// The rows then leave to the left while headings and bands stay; once the
// board has closed nothing of it is left, and the banner stands at its own
// place at the top left.
TEST_F(RankingBoardPicture, TheBannerWaitsOffScreenAndTheClosedBoardLeavesNothing) {
    replay_playback = {};
    replay_banner_reset();
    ranking_board_show(0);
    run(400);
    ASSERT_EQ(ranking_board.width, 640);
    screen_replay_banner();
    run(40);
    // An empty slot reads as beginner floor 1: "BEGINNER 1", 40 + 20 x 10.
    ASSERT_EQ(replay_banner.width, 240.0f);
    ASSERT_EQ(replay_banner.x, 8.0f);
    const gs_image with_banner = picture();
    // The same frame with the banner's draw left out.
    sprite* banner = nullptr;
    for (sprite& sp : sprites)
        if (sp.draw && sp.id != 101 && std::string(sp.text) == "RANKING") banner = &sp;
    ASSERT_NE(banner, nullptr);
    const sprite_draw_fn draw = banner->draw;
    banner->draw = [](sprite*) {};
    const gs_image board_alone = picture();
    banner->draw = draw;
    EXPECT_TRUE(with_banner.rgba == board_alone.rgba) << "the banner drew beside the open board";
    EXPECT_EQ(count(with_banner, 0, 0, 80, 48, white), 0) << "the banner at the left edge";

    ranking_board_slide_out();
    run(100);
    const gs_image rows_out = picture();
    for (s32 i = 0; i < RB_ROWS; ++i) {
        const f32 y = 112.0f + 62.0f * f32(i);
        EXPECT_EQ(count(rows_out, 0, y - 12, 640, y + 40, white), 0) << "row " << i << " stayed";
    }
    // Headings at y 74 (x 41, 188, 322, 429, 538) and the bands at y 20 and 440.
    for (f32 hx : {41.0f, 188.0f, 322.0f, 429.0f, 538.0f})
        EXPECT_GT(count(rows_out, hx - 30, 64, hx + 30, 86, lit), 20) << "heading at x " << hx;
    EXPECT_GT(count(rows_out, 320, 14, 640, 26, lit), 1500) << "top band";
    EXPECT_GT(count(rows_out, 320, 434, 640, 446, lit), 1500) << "bottom band";

    ranking_board_hide(0);
    s32 ticks = 0;
    while (ranking_board.shown && ticks < 400) {
        run(1);
        ++ticks;
    }
    ASSERT_EQ(ranking_board.shown, 0);
    // Width 640 at 21 a tick and alpha 1 at 1/30 a tick: 31 ticks to close.
    EXPECT_EQ(ticks, 31);
    run(1);
    EXPECT_EQ(ranking_board_width(), 0);
    const gs_image closed = picture();
    // The banner's two lines at x 8: "REPLAY" at y 8, the label at y 26.
    EXPECT_GT(count(closed, 8, 8, 248, 48, white), 60) << "banner";
    EXPECT_EQ(count(closed, 0, 48, 640, 480, lit), 0) << "something of the board stayed";
    EXPECT_EQ(count(closed, 260, 0, 640, 48, lit), 0) << "something of the board stayed";
}

} // namespace

namespace {

// The board's name on the title strip in every language: the rank group of
// each language file, the strip drawn from x 320 (its rounded end, then its
// gold from 332 to 564) and the name's sheet over it. Each of the five
// names (the three courses, master, ultimate) has its white letters wholly
// on the gold with a few units to spare, the long German, Spanish and
// Italian ones too, and the Japanese kana.
class RankingBoardNames : public TwoDTest {
  protected:
    void SetUp() override {
        TwoDTest::SetUp();
        static const std::vector<u8> com = bitmap_group_tpl(BMP_COM, 0);
        static const std::vector<u8> rnk[6] = {
            bitmap_group_tpl(BMP_RNK, 0), bitmap_group_tpl(BMP_RNK, 1),
            bitmap_group_tpl(BMP_RNK, 2), bitmap_group_tpl(BMP_RNK, 3),
            bitmap_group_tpl(BMP_RNK, 4), bitmap_group_tpl(BMP_RNK, 5)};
        boot({{"bmp_com.tpl", com},
              {"bmp_rnk.tpl", rnk[0]},
              {"bmp_rnk_g.tpl", rnk[1]},
              {"bmp_rnk_f.tpl", rnk[2]},
              {"bmp_rnk_s.tpl", rnk[3]},
              {"bmp_rnk_i.tpl", rnk[4]},
              {"bmp_rnk_j.tpl", rnk[5]}});
    }
    void TearDown() override {
        language_index = 0;
        bitmap_groups_select_language();
        TwoDTest::TearDown();
    }
};

TEST_F(RankingBoardNames, EachNameStandsOnTheGoldOfItsStrip) {
    // The letters' full white; the band's edge under them is a paler grey.
    auto white = [](u32 r, u32 g, u32 b) { return r > 248 && g > 248 && b > 248; };
    for (s32 l = 0; l < 6; ++l) {
        language_index = l;
        bitmap_groups_select_language();
        bitmap_request_group(BMP_RNK);
        ASSERT_TRUE(bitmap_groups[BMP_RNK].loaded);
        for (s32 label = 0; label < 5; ++label) {
            SCOPED_TRACE(testing::Message() << "language " << l << " name " << label);
            const gs_image img = frame_2d([&] { ranking_board_frame_draw(0x403, label, 1.0f); });
            s32 left = 640, right = -1, n = 0;
            for (u32 y = line_of(12); y < line_of(44); ++y)
                for (u32 x = 250; x < 640; ++x)
                    if (const u32 c = rgb(img, x, y);
                        white(c & 0xff, c >> 8 & 0xff, c >> 16 & 0xff)) {
                        left = std::min(left, s32(x));
                        right = std::max(right, s32(x));
                        ++n;
                    }
            // (Kana have thinner strokes than the Latin capitals: fewer
            // pixels of full white.)
            EXPECT_GT(n, 30) << "no name";
            EXPECT_GE(left, 336) << "the name starts left of the gold";
            EXPECT_LE(right, 560) << "the name runs past the gold";
        }
        bitmap_release_group(BMP_RNK);
    }
}

} // namespace
