// The party boards over the demo disc's rank group: a race board at its
// entry row and as the full board after two names, and a golf board.
#include "core/os/language.h"
#include "ball/ape.h"
#include "frontend/name_entry_apes.h"
#include "frontend/name_entry_party.h"
#include "frontend/ranking.h"
#include "frontend/ranking_party_board.h"
#include "render/bitmap.h"
#include "render/sprite.h"
#include "screens/screen_picture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

class RankingPartyPicture : public ScreenPictureTest {
  protected:
    void SetUp() override {
        ScreenPictureTest::SetUp();
        language_index = 0;
        // The launcher's name-entry test: no stage load for the board.
        main_mode = MD_MINI;
        sub_mode = SMD_MINI_S_ROLL_INIT;
        ranking_party_defaults();
        name_entry_work = {};
        name_entry_ape_make = nullptr; // no character files here
        ranking_face_step_a = 0;
        ranking_face_step_b = 1;
        bitmap_request_group(BMP_RNK);
        ASSERT_TRUE(bitmap_groups[BMP_RNK].loaded);
        bitmap_request_group(BMP_COM);
    }
    void TearDown() override {
        name_entry_ape_make = ape_create_simple;
        sprite_kill_all();
        bitmap_release_group(BMP_RNK);
        ScreenPictureTest::TearDown();
    }
    // Two race results of category 0 (1:55.00 and 1:57.00), their board up.
    void race_board() {
        u8 recs[4][12] = {};
        recs[1][7] = recs[3][7] = 1;
        recs[0][8] = recs[1][8] = 1;
        recs[0][9] = 55;
        recs[1][9] = 57;
        recs[2][9] = recs[3][9] = 26;
        ranking_insert(0, recs, 2);
        ASSERT_EQ(ranking_show(0, 1), 1);
    }
    static bool white(u32 r, u32 g, u32 b) { return r > 220 && g > 220 && b > 220; }
    static bool yellow(u32 r, u32 g, u32 b) { return r > 200 && g > 200 && b < 80; }
};

TEST_F(RankingPartyPicture, TheRaceBoardAtItsEntryRow) {
    race_board();
    name_entry_work_record& w = name_entry_work;
    name_entry_party_go(15);
    w.name_entry_timer = 0;
    std::memcpy(w.name_entry_name, "AB    ", 7);
    const gs_image img = picture();
    // The entry row at y 54: rank "1" at x 36, the name's letters from 119
    // (34 apart), the time 1:55.00 from 360; nothing of the full board below.
    EXPECT_GT(count(img, 36, 54, 60, 80, white), 20);
    EXPECT_GT(count(img, 119, 54, 150, 85, white), 40);
    EXPECT_GT(count(img, 153, 54, 184, 85, white), 40);
    EXPECT_EQ(count(img, 187, 60, 320, 85, white), 0) << "the other places are blank";
    EXPECT_GT(count(img, 360, 55, 480, 80, white), 60);
    EXPECT_EQ(count(img, 0, 100, 640, 360, white), 0) << "no full board under the row";
    check(img, "party_race_entry", "tests/frontend");
}

TEST_F(RankingPartyPicture, TheFullRaceBoardWithBothNames) {
    race_board();
    name_entry_work_record& w = name_entry_work;
    std::memcpy(w.ranking_board_rows[0].name, "AB    ", 7);
    std::memcpy(w.ranking_board_rows[1].name, "NUUNUU", 7);
    w.ranking_board_rows[0].batch_place = 1;
    w.ranking_board_rows[1].batch_place = 2;
    name_entry_party_go(21);
    w.name_entry_timer = 5 * tick_rate;
    game_tick_counter = 0; // the pulses at rest
    const gs_image img = picture();
    // The title in yellow in the band at y 47; five rows 55 apart from 122
    // and the extra row at 407, each with its rank at x 36.
    EXPECT_GT(count(img, 200, 35, 440, 60, yellow), 100);
    for (f32 y : {122.0f, 177.0f, 232.0f, 287.0f, 342.0f})
        EXPECT_GT(count(img, 36, y, 60, y + 25, white), 15) << y;
    EXPECT_GT(count(img, 119, 407, 320, 435, white), 100) << "the extra row's name";
    // No press-A caption before the last second.
    EXPECT_EQ(count(img, 20, 450, 200, 470, white), 0);
    check(img, "party_race_board", "tests/frontend");
}

TEST_F(RankingPartyPicture, TheBestLapLabelStandsClearOfTheName) {
    // A race result that placed nowhere (2:30.00) but beat the extra row
    // (0:20.00 under 0:25.00): its entry row shows the label in place of the
    // rank, between x 36 and the name's first letter at 119.
    u8 recs[2][12] = {};
    recs[0][8] = 2;
    recs[0][9] = 30;
    recs[1][9] = 20;
    ranking_insert(0, recs, 1);
    ASSERT_EQ(ranking_show(0, 1), 1);
    ASSERT_TRUE(ranking_served_extra_only());
    name_entry_work_record& w = name_entry_work;
    name_entry_party_go(15);
    w.name_entry_timer = 0;
    std::memcpy(w.name_entry_name, "AB    ", 7);
    const gs_image img = picture();
    auto label = [](u32 r, u32 g, u32 b) { return r > 70 && r < 130 && g > 30 && g < 70 && b < 40; };
    EXPECT_GT(count(img, 36, 54, 116, 94, label), 200) << "the label's fill";
    EXPECT_EQ(count(img, 119, 50, 320, 98, label), 0) << "nothing of the label under the name";
    EXPECT_GT(count(img, 119, 54, 150, 85, white), 40) << "the name's first letter";
    check(img, "party_race_best_lap_entry", "tests/frontend");
}

TEST_F(RankingPartyPicture, TheGolfBoard) {
    ranking_board_category = 39;
    u8 rec[12] = {};
    rec[8] = 20;
    rec[10] = 25;
    ranking_insert(39, rec, 1);
    ASSERT_EQ(ranking_show(39, 0), 1);
    name_entry_work.name_entry_timer = 5 * tick_rate;
    name_entry_party_go(21);
    game_tick_counter = 0;
    const gs_image img = picture();
    // Row 0 (20 + 25): the two values at 372 and 423, their sum at 484; no
    // extra row at 407.
    EXPECT_GT(count(img, 372, 127, 410, 150, white), 20);
    EXPECT_GT(count(img, 423, 127, 460, 150, white), 20);
    EXPECT_GT(count(img, 484, 123, 540, 150, white), 30);
    EXPECT_EQ(count(img, 0, 440, 640, 448 * 480 / 448, white), 0);
    check(img, "party_golf_board", "tests/frontend");
}

// The golf entry row's marker stands 21 units left of the rank number
// (x 15 and 36): the mark of a single record ("C", grey) and the players'
// marks 1P-4P, each in its own colour, keep their discs left of the digit,
// so the digit's place reads the same, pixel for pixel, beside every mark.
TEST_F(RankingPartyPicture, TheGolfEntryMarkersLeaveTheRankWhole) {
    struct mark_case {
        s8 single, player;
        bool (*fill)(u32, u32, u32);
    } cases[] = {
        {1, 0, [](u32 r, u32 g, u32 b) { return r > 108 && r < 148 && g > r && b > g && b < 164; }},
        {0, 0, [](u32 r, u32 g, u32 b) { return r > 220 && g < 40 && b < 40; }},
        {0, 1, [](u32 r, u32 g, u32 b) { return r < 80 && g > 80 && g < 130 && b > 220; }},
        {0, 2, [](u32 r, u32 g, u32 b) { return r > 220 && g > 220 && b < 80; }},
        {0, 3, [](u32 r, u32 g, u32 b) { return r < 80 && g > 220 && b > 60 && b < 120; }},
    };
    std::vector<u32> digit_place[5];
    for (s32 i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        ranking_party_defaults();
        u8 rec[12] = {};
        rec[8] = 20;
        rec[10] = 25;
        ranking_insert(39, rec, 1);
        ASSERT_EQ(ranking_show(39, 1), 1);
        ranking_batch_single = cases[i].single;
        name_entry_player = cases[i].player;
        name_entry_party_go(15);
        name_entry_work.name_entry_timer = 0;
        const gs_image img = picture();
        // The row at y 54: the mark from x 15 (y 50 to 82), the digit from 36.
        EXPECT_GT(count(img, 15, 50, 36, 82, cases[i].fill), 60) << "no mark";
        EXPECT_GT(count(img, 36, 50, 80, 86, white), 20) << "no rank digit";
        for (u32 y = line_of(46); y < line_of(86); ++y)
            for (u32 x = 36; x < 80; ++x)
                digit_place[i].push_back(rgb(img, x, y));
        sprite_kill_all();
    }
    for (s32 i = 1; i < 5; ++i)
        EXPECT_EQ(digit_place[i], digit_place[0]) << "mark " << i << " reaches the digit";
}

} // namespace
