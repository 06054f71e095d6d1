// The attract mode's "RANKING" board fully open, drawn from the demo disc's
// rank pictures and font over black: the beginner course's five default
// results, each row standing at its place once every row has slid in.
#include "screen_picture.h"
#include "core/mode/mode.h"
#include "frontend/records.h"
#include "screens/ranking_board.h"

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
        ScreenPictureTest::TearDown();
    }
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

} // namespace
