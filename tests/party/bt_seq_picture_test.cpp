// Pictures of the sequence steps over the demo disc's own groups 22 and 23
// and font 3: the tennis point board mid-drop, the set results, the baseball
// line score with the count board, and the wheel panel in English and in
// Japanese; each checked where its parts must stand and against its golden.
#include "bt_seq_fixture.h"

#include "bitmaps/bitmap_groups.h"
#include "core/mode/event.h"
#include "core/mode/mode.h"
#include "render/bitmap.h"
#include "render/text.h"
#include "support/golden_check.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

class BtSeqPicture : public BtSeqTest {
  protected:
    void SetUp() override {
        BtSeqTest::SetUp();
        if (HasFatalFailure()) return;
        place_font3();
        event_set_state(EVENT_SPRITE, STAT_NORMAL);
        main_mode = MD_MINI;
    }
    void TearDown() override {
        main_mode = 0;
        BtSeqTest::TearDown();
    }
    std::vector<mkdisc_file> files() override {
        static const std::vector<u8> com = bitmap_group_tpl(BMP_COM, 0);
        static const std::vector<u8> tennis = bitmap_group_tpl(BMP_TENNIS, 0);
        static const std::vector<u8> bbl = bitmap_group_tpl(BMP_BBL, 0);
        return {{"bmp_com.tpl", com}, {"bmp_tennis.tpl", tennis}, {"bmp_bbl.tpl", bbl}};
    }
    gs_image picture() { return frame_2d(); }
    static void check(const gs_image& img, const std::string& name) {
        check_frame_golden(img, "tests/party", name);
    }
    // Lit pixels in a box of screen units.
    static u32 lit(const gs_image& img, f32 x0, f32 y0, f32 x1, f32 y1) {
        u32 n = 0;
        for (u32 y = line_of(y0); y < line_of(y1); ++y)
            for (u32 x = u32(x0); x < u32(x1); ++x) {
                const u32 c = rgb(img, x, y);
                if ((c & 0xff) + (c >> 8 & 0xff) + (c >> 16 & 0xff) > 90) ++n;
            }
        return n;
    }
    template <class F> static u32 count(const gs_image& img, f32 x0, f32 y0, f32 x1, f32 y1, F want) {
        u32 n = 0;
        for (u32 y = line_of(y0); y < line_of(y1); ++y)
            for (u32 x = u32(x0); x < u32(x1); ++x)
                if (want(rgb(img, x, y))) ++n;
        return n;
    }
    static bool white(u32 c) { return (c & 0xff) > 180 && (c >> 8 & 0xff) > 180 && (c >> 16 & 0xff) > 180; }
    static bool yellow(u32 c) { return (c & 0xff) > 150 && (c >> 8 & 0xff) > 120 && (c >> 16 & 0xff) < 80; }
    // What some slots add to the frame: the pixels that change when they are
    // hidden, and the box of them (in picture pixels).
    struct ink {
        std::vector<bool> at = std::vector<bool>(640 * 448);
        s32 x0 = 640, y0 = 448, x1 = -1, y1 = -1;
        f32 centre_x() const { return f32(x0 + x1) / 2.0f; }
    };
    ink ink_of(std::initializer_list<s32> slots) {
        const gs_image with = picture();
        for (s32 n : slots)
            slot(n)->hidden |= SPRITE_HIDDEN;
        const gs_image without = picture();
        for (s32 n : slots)
            slot(n)->hidden &= ~SPRITE_HIDDEN;
        ink out;
        for (s32 y = 0; y < 448; ++y)
            for (s32 x = 0; x < 640; ++x) {
                if (rgb(with, u32(x), u32(y)) == rgb(without, u32(x), u32(y))) continue;
                out.at[size_t(y) * 640 + size_t(x)] = true;
                out.x0 = std::min(out.x0, x);
                out.x1 = std::max(out.x1, x);
                out.y0 = std::min(out.y0, y);
                out.y1 = std::max(out.y1, y);
            }
        return out;
    }
    static u8 red(u32 c) { return u8(c & 0xff); }
    static u8 green(u32 c) { return u8(c >> 8 & 0xff); }
    static u8 blue(u32 c) { return u8(c >> 16 & 0xff); }
};

TEST_F(BtSeqPicture, TennisPointBoardMidDrop) {
    tennis();
    bt_seq_state.scores[0][0] = 30;
    bt_seq_state.scores[0][1] = 15;
    // Singles: each side's two plates name its one player.
    const s32 controllers[4] = {1, 1, 2, 2};
    for (s32 i = 0; i < 4; ++i)
        bt_seq_state.controllers[i] = controllers[i];
    bt_seq_step_start_a(&bt_seq_state, 2);
    update_a(20); // t = 40: y = 240 - 40^2 / 80 = 220
    ASSERT_FLOAT_EQ(slot(22)->y, 220.0f);
    const gs_image img = picture();
    // The board's centre box at (320, 220), the digit pairs 84 units to each
    // side, the plates 70 units above: nothing below the board yet.
    EXPECT_GT(blue(at(img, 320, 220)), red(at(img, 320, 220)));
    EXPECT_GT(lit(img, 200, 195, 270, 245), 100u) << "left digits";
    EXPECT_GT(lit(img, 370, 195, 440, 245), 100u) << "right digits";
    EXPECT_GT(lit(img, 200, 135, 270, 165), 50u) << "left plate";
    EXPECT_EQ(lit(img, 0, 320, 640, 480), 0u);
    check(img, "bt_seq_point_board_drop");
}

TEST_F(BtSeqPicture, TennisSetResults) {
    tennis();
    bt_seq_state.sets[0] = 2;
    bt_seq_state.sets[1] = 1;
    bt_seq_state.controllers[0] = 1;
    bt_seq_state.controllers[2] = 0;
    const s32 games[4][2] = {{6, 4}, {3, 6}, {7, 5}, {0, 0}};
    for (s32 n = 0; n < 4; ++n)
        for (s32 k = 0; k < 2; ++k)
            bt_seq_state.set_games[n][k] = games[n][k];
    bt_seq_step_start_a(&bt_seq_state, 15);
    const gs_image img = picture();
    // The board centred at (320, 368), the set rows 32 units apart, the
    // winner's name and "WINS!" at y 62.
    EXPECT_GT(lit(img, 220, 310, 270, 335), 20u) << "set 1, side 0";
    EXPECT_GT(lit(img, 385, 405, 430, 430), 20u) << "set 4, side 1";
    EXPECT_GT(lit(img, 220, 45, 280, 80), 50u) << "the winner";
    EXPECT_GT(lit(img, 340, 45, 440, 80), 50u) << "wins";
    EXPECT_EQ(lit(img, 0, 100, 640, 290), 0u);
    check(img, "bt_seq_set_results");
}

TEST_F(BtSeqPicture, BaseballLineScoreWithTheCountBoard) {
    baseball();
    for (s32 i = 0; i < 13; ++i)
        bt_seq_state.scores[i][0] = bt_seq_state.scores[i][1] = -1;
    const s32 runs[4][2] = {{2, 3}, {1, 0}, {0, 3}, {1, -1}};
    for (s32 i = 0; i < 4; ++i) {
        bt_seq_state.scores[i][0] = runs[i][0];
        bt_seq_state.scores[i][1] = runs[i][1];
    }
    bt_seq_state.innings = 3;
    bt_seq_state.controllers[0] = 1;
    bt_seq_state.controllers[1] = 0;
    bt_seq_state.counts[0] = 2;
    bt_seq_state.counts[1] = 1;
    bt_seq_state.counts[2] = 1;
    bt_seq_step_start_b(&bt_seq_state, 29);
    bt_seq_step_start_b(&bt_seq_state, 31);
    const gs_image img = picture();
    // Lamps at x 64 and 96 of their rows: balls (green) at y 378, strikes
    // (yellow) at 410, outs (red) at 442.
    const u32 ball = at(img, 64, 378), strike = at(img, 96, 410), out = at(img, 64, 442);
    EXPECT_GT(green(ball), red(ball) + 40) << std::hex << ball;
    EXPECT_GT(red(strike), blue(strike) + 80) << std::hex << strike;
    EXPECT_GT(green(strike), blue(strike) + 80) << std::hex << strike;
    EXPECT_GT(red(out), green(out) + 80) << std::hex << out;
    EXPECT_LT(lit(img, 86, 434, 106, 450), 5u) << "no second out lamp";
    // The board from x 64 to 576 around (320, 360).
    EXPECT_GT(green(at(img, 320, 380)), red(at(img, 320, 380)));
    check(img, "bt_seq_line_score");
}

TEST_F(BtSeqPicture, TheWheelPanelInEnglishAndJapanese) {
    struct row {
        s32 language, message;
        const char* golden;
    };
    for (const row& r : {row{0, 10, "bt_seq_wheel_panel_en"}, row{5, 3, "bt_seq_wheel_panel_ja"}}) {
        language_index = r.language;
        baseball();
        bt_seq_state.wheel_message = r.message;
        bt_seq_step_start_b(&bt_seq_state, 56);
        run_out_b(56);
        const gs_image img = picture();
        // Three white lines inside the panel (416 +/- 26), the yellow icon
        // of "Lucky Seven" at x 96 only for messages from 4 on.
        EXPECT_GT(count(img, 140, 380, 500, 400, white), 40u) << r.golden;
        EXPECT_GT(count(img, 140, 432, 500, 452, white), 40u) << r.golden;
        const u32 icon = count(img, 76, 396, 116, 436, yellow);
        if (r.message >= 4) {
            EXPECT_GT(icon, 200u) << r.golden;
        } else {
            EXPECT_EQ(icon, 0u) << r.golden;
        }
        check(img, r.golden);
        bt_seq_end(&bt_seq_state);
    }
}

// The status board in the bottom of the third, 1P 4 to COM 3, whoever bats
// and in English and Japanese: both totals drawn the same height, each
// team's tag above its own two digits (and not above the other's), and
// nothing drawn over the inning's tag.
TEST_F(BtSeqPicture, TheStatusBoardsTotalsStandOneSizeUnderTheirOwnTags) {
    struct row {
        s32 language, side_flag;
    };
    for (const row& r : {row{0, 0}, row{0, 1}, row{5, 0}, row{5, 1}}) {
        SCOPED_TRACE(testing::Message() << "language " << r.language << " side flag " << r.side_flag);
        language_index = r.language;
        baseball();
        bt_seq_state.scores[0][0] = 4;
        bt_seq_state.scores[0][1] = 3;
        bt_seq_state.controllers[0] = 1;
        bt_seq_state.controllers[1] = 0;
        bt_seq_state.inning = 3;
        bt_seq_state.side_flag = u8(r.side_flag);
        bt_seq_step_start_b(&bt_seq_state, 41);
        // Slots 18 and 19 the units and tens of team 0 ("4", "0"), 20 and 21
        // team 1's ("3", "0"), 23 and 24 their tags.
        const ink tens0 = ink_of({19}), tens1 = ink_of({21}), units0 = ink_of({18}), units1 = ink_of({20});
        ASSERT_GT(tens0.y1 - tens0.y0, 12);
        EXPECT_EQ(tens0.y1 - tens0.y0, tens1.y1 - tens1.y0);
        EXPECT_EQ(tens0.x1 - tens0.x0, tens1.x1 - tens1.x0);
        EXPECT_NEAR(units0.y1 - units0.y0, units1.y1 - units1.y0, 1);
        const ink tag0 = ink_of({23}), tag1 = ink_of({24});
        const struct {
            const ink& tag;
            const ink &tens, &units, &other_units;
        } teams[2] = {{tag0, tens0, units0, units1}, {tag1, tens1, units1, units0}};
        for (const auto& t : teams) {
            EXPECT_GE(t.tag.centre_x(), f32(t.tens.x0));
            EXPECT_LE(t.tag.centre_x(), f32(t.units.x1));
            EXPECT_LT(t.tag.y1, t.tens.y0);
            EXPECT_GT(t.tens.y0 - t.tag.y1, 2);
            EXPECT_LT(t.tens.y0 - t.tag.y1, 30);
            EXPECT_TRUE(t.tag.centre_x() < f32(t.other_units.x0 - 30) || t.tag.centre_x() > f32(t.other_units.x1 + 30));
        }
        // The inning's digit and the half's arrow (slots 31 and 30) cover
        // none of the inning's tag (slot 29).
        const ink over = ink_of({30, 31});
        slot(30)->hidden |= SPRITE_HIDDEN;
        slot(31)->hidden |= SPRITE_HIDDEN;
        const ink tag = ink_of({29});
        slot(30)->hidden &= ~SPRITE_HIDDEN;
        slot(31)->hidden &= ~SPRITE_HIDDEN;
        u32 tag_pixels = 0, covered = 0;
        for (size_t i = 0; i < tag.at.size(); ++i) {
            tag_pixels += tag.at[i];
            covered += tag.at[i] && over.at[i];
        }
        EXPECT_GT(tag_pixels, 150u);
        EXPECT_EQ(covered, 0u);
        bt_seq_end(&bt_seq_state);
    }
}

} // namespace
