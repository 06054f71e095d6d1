// The boards the name-entry scene paints over the demo disc's pictures: the
// beginner board with a new second row, the story board with a new first
// row, and the Ultimate results panel. Positions and colours are the
// painters' own: the title yellow in the header band at y 47, rows 68 apart
// from y 122, the rank at x 36, the name from 119 in six places 34 apart,
// the floor column at 341, the score's seven digits from 407, the faces at
// 543; the story's points from 280, its stages from 410 and its time's
// three pairs at 488, 535 and 582.
#include "core/mode/mode.h"
#include "core/os/frame_clock.h"
#include "core/os/language.h"
#include "core/pad/pad.h"
#include "frontend/name_entry.h"
#include "frontend/name_entry_apes.h"
#include "frontend/name_entry_scene.h"
#include "frontend/name_entry_wheel.h"
#include "frontend/ranking.h"
#include "render/bitmap.h"
#include "render/sprite.h"
#include "screens/screen_picture.h"
#include "screens/ultimate_result.h"
#include "stage/course.h"
#include "stage/play_stats.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace {

constexpr f32 row_y(s32 i) {
    return 122.0f + 68.0f * f32(i);
}

class NameEntryBoardPicture : public ScreenPictureTest {
  protected:
    void SetUp() override {
        ScreenPictureTest::SetUp();
        if (HasFatalFailure()) return;
        language_index = 0;
        tick_rate = 50;
        game_tick_counter = 0; // the pulses at rest, the faces upright
        record_flags = 0;
        ranking_init();
        name_entry_work = {};
        ranking_face_step_a = 0;
        ranking_face_step_b = 1;
        bitmap_request_group(BMP_RNK);
        ASSERT_TRUE(bitmap_groups[BMP_RNK].loaded);
    }
    void TearDown() override {
        sprite_kill_all();
        bitmap_release_group(BMP_RNK);
        ScreenPictureTest::TearDown();
    }
    // The scene's board sprite in the board state of the given entry mode.
    static void board_up(u8 entry_mode, s8 new_rank, s8 state = 6) {
        name_entry_work_record& w = name_entry_work;
        w.name_entry_mode = entry_mode;
        w.name_entry_new_rank = new_rank;
        w.name_entry_state = state;
        w.name_entry_timer = 5 * tick_rate;
        sprite* s = sprite_alloc();
        ASSERT_NE(s, nullptr);
        s->id = 0;
        s->kind = SPRITE_KIND_PICTURE;
        s->depth = 1.0f;
        s->draw = name_entry_board_draw;
    }
    static bool white(u32 r, u32 g, u32 b) { return r > 220 && g > 220 && b > 220; }
    static bool yellow(u32 r, u32 g, u32 b) { return r > 200 && g > 200 && b < 80; }
    static bool lit(u32 r, u32 g, u32 b) { return r + g + b > 120; }
};

TEST_F(NameEntryBoardPicture, TheChallengeBoardWithANewSecondRow) {
    name_entry_work_record& w = name_entry_work;
    for (s32 r = 4; r > 1; --r)
        ranking_board_copies[0][r] = ranking_board_copies[0][r - 1];
    for (s32 r = 0; r < RANKING_BOARD_ROWS; ++r)
        w.ranking_board_rows[r] = ranking_board_copies[0][r];
    ranking_board_row& row = w.ranking_board_rows[1];
    std::memset(row.name, 0, sizeof row.name);
    std::memcpy(row.name, "ABC   ", 6);
    row.score = 42000;
    row.floor_code = 0x4005; // the advanced course's extra floor 5
    row.course_kind = 1;
    row.character = 2;
    board_up(NAME_ENTRY_MODE_CHALLENGE, 2);
    picture(); // the board's draw places the face sprites for the next frame
    const gs_image img = picture();

    EXPECT_GT(count(img, 200, 35, 440, 60, yellow), 100) << "BEGINNER MODE";
    for (s32 i = 0; i < RANKING_BOARD_ROWS; ++i) {
        const f32 y = row_y(i);
        SCOPED_TRACE(i);
        EXPECT_GT(count(img, 36, y, 60, y + 25, white), 15) << "rank";
        EXPECT_GT(count(img, 119, y, 150, y + 30, white), 30) << "first letter";
        EXPECT_GT(count(img, 407, y, 526, y + 25, white), 100) << "seven digits";
        EXPECT_GT(count(img, 543, y - 4, 640, y + 40, lit), 200) << "face";
    }
    // "ABC": three letters, then three blank places (inside the band's
    // bright edges).
    const f32 y = row_y(1);
    EXPECT_GT(count(img, 187, y + 5, 218, y + 25, white), 30) << "C";
    EXPECT_EQ(count(img, 222, y + 5, 320, y + 25, white), 0) << "the blank places";
    // Floor 0x4005 of course kind 1: the advanced icon left of the number,
    // and "  5" three places wide; the default rows show two thin dashes
    // and no number.
    EXPECT_GT(count(img, 331, y, 356, y + 25, lit), 100) << "icon";
    EXPECT_GT(count(img, 392, y + 5, 402, y + 25, white), 10) << "5 in the third place";
    EXPECT_EQ(count(img, 358, y + 5, 375, y + 25, white), 0) << "a blank place";
    const f32 y0 = row_y(0);
    EXPECT_GT(count(img, 344, y0, 392, y0 + 25, white), 20) << "dashes";
    EXPECT_EQ(count(img, 392, y0 + 5, 402, y0 + 25, white), 0) << "no number";
    check(img, "name_entry_challenge_board", "tests/frontend");
}

// The Ultimate board's score past seven digits (its cap, 999999999) keeps
// all nine, narrowed into the seven-digit column short of the face, and is
// not drawn as the seven nines of a smaller score.
TEST_F(NameEntryBoardPicture, ANineDigitScoreStaysWholeInItsColumn) {
    name_entry_work_record& w = name_entry_work;
    for (s32 r = 0; r < RANKING_BOARD_ROWS; ++r)
        w.ranking_board_rows[r] = ranking_board_copies[4][r];
    board_up(NAME_ENTRY_MODE_CHALLENGE, 0);
    const f32 y = row_y(0);
    w.ranking_board_rows[0].score = 9999999;
    picture();
    const gs_image seven = picture();
    w.ranking_board_rows[0].score = 999999999;
    const gs_image nine = picture();
    EXPECT_GT(count(nine, 407, y, 526, y + 25, white), 100);
    EXPECT_EQ(count(nine, 530, y + 5, 541, y + 25, white), 0) << "a digit past the column";
    bool differs = false;
    for (u32 py = 0; py < 448 && !differs; ++py)
        for (u32 px = 400; px < 530 && !differs; ++px)
            differs = rgb(seven, px, py) != rgb(nine, px, py);
    EXPECT_TRUE(differs) << "nine digits drawn as seven";
}

TEST_F(NameEntryBoardPicture, TheStoryBoardWithANewFirstRow) {
    name_entry_work_record& w = name_entry_work;
    for (s32 r = 0; r < RANKING_BOARD_ROWS; ++r) {
        ranking_board_row& row = w.ranking_board_rows[r];
        const ranking_story_row& s = ranking_story_rows[r == 0 ? 0 : r - 1];
        std::memcpy(row.name, s.name, sizeof s.name);
        row.score = s32(s.points);
        row.second_value = s32(s.stages);
        row.time = s32(s.play_time);
    }
    ranking_board_row& row = w.ranking_board_rows[0];
    std::memset(row.name, 0, sizeof row.name);
    std::memcpy(row.name, "ABC   ", 6);
    row.score = 61000;
    row.second_value = 55;
    row.time = 324000; // an hour and a half: 90, 00, 00
    board_up(NAME_ENTRY_MODE_STORY, 1);
    const gs_image img = picture();

    EXPECT_GT(count(img, 220, 35, 420, 60, yellow), 100) << "STORY MODE";
    for (s32 i = 0; i < RANKING_BOARD_ROWS; ++i) {
        const f32 y = row_y(i);
        SCOPED_TRACE(i);
        EXPECT_GT(count(img, 24, y, 48, y + 25, white), 15) << "rank";
        EXPECT_GT(count(img, 280, y, 399, y + 25, white), 100) << "points";
        for (f32 x : {488.0f, 535.0f, 582.0f})
            EXPECT_GT(count(img, x, y, x + 34, y + 25, white), 30) << "time pair at " << x;
        // The stages and the time stand apart, and the time ends clear of
        // the band's end.
        EXPECT_GT(count(img, 444, y + 3, 470, y + 25, white), 30) << "stages";
        EXPECT_EQ(count(img, 472, y + 3, 487, y + 25, white), 0) << "between stages and time";
        EXPECT_EQ(count(img, 622, y + 3, 640, y + 25, white), 0) << "past the time";
    }
    // The name in places 28 apart from 100: three letters, then blanks.
    EXPECT_GT(count(img, 156, row_y(0) + 5, 180, row_y(0) + 25, white), 20) << "C";
    EXPECT_EQ(count(img, 186, row_y(0) + 5, 270, row_y(0) + 25, white), 0) << "the blank places";
    EXPECT_EQ(sprite_find(22), nullptr) << "the story board shows no faces";
    check(img, "name_entry_story_board", "tests/frontend");
}

// The entry view's column headings at height 29 stand over the scene's
// white sky: each cell's white letters come inside a dark edge, so a
// heading reads on white as well as on the board's dark bands.
TEST_F(NameEntryBoardPicture, TheEntryHeadingsReadOverAWhiteSky) {
    std::memcpy(name_entry_work.name_entry_name, "      ", 7);
    board_up(NAME_ENTRY_MODE_CHALLENGE, 5, 3); // the entry state
    picture(0xffffffff);                       // the clear of the next frame, and the faces placed
    const gs_image img = picture(0xffffffff);
    auto dark = [](u32 r, u32 g, u32 b) { return r + g + b < 200; };
    // RANK, NAME, FLOOR, SCORE and PLAYER: the cells' middles (128 wide).
    for (f32 x : {41.0f, 188.0f, 332.0f, 429.0f, 538.0f}) {
        SCOPED_TRACE(x);
        const f32 mid = std::min(x + 64.0f, 620.0f);
        EXPECT_GT(count(img, mid - 20, 29, mid + 20, 50, dark), 40) << "the letters' edge";
        EXPECT_GT(count(img, mid - 20, 29, mid + 20, 50, white), 20) << "the letters";
    }
    check(img, "name_entry_entry_headings", "tests/frontend");
}

TEST_F(NameEntryBoardPicture, TheUltimatePanel) {
    ultimate_record = {};
    ultimate_record.state = PLAY_STATS_COURSE_DONE;
    ultimate_record.score = 1234567;
    ultimate_record.elapsed = 5 * 3600 + 7 * 60; // 0:05:07
    ultimate_record.floors_total = 42;
    ultimate_record.bananas = 321;
    play_stats = {};
    play_stats.continues = 2;
    play_stats.lost_balls = 17;
    play_stats.longest_run = 12;
    ASSERT_NE(ultimate_result_sprite(), nullptr);
    const gs_image img = picture();

    // The title centred on x 320 at y 95 over the panel; each label from
    // x 110 and its value ending at x 540 on its line; the rating's name
    // from x 330 at y 365; nothing past the panel's light edge at x 556.
    EXPECT_GT(count(img, 100, 95, 320, 125, white), 150) << "title, left half";
    EXPECT_GT(count(img, 320, 95, 545, 125, white), 150) << "title, right half";
    EXPECT_EQ(count(img, 560, 95, 640, 125, white), 0) << "title, past the panel's edge";
    EXPECT_EQ(count(img, 0, 95, 95, 125, white), 0) << "title, left margin";
    for (f32 y : {140.0f, 165.0f, 190.0f, 215.0f, 240.0f, 265.0f}) {
        EXPECT_GT(count(img, 110, y, 300, y + 20, white), 50) << "label at " << y;
        EXPECT_GT(count(img, 480, y, 541, y + 20, white), 15) << "value at " << y;
        EXPECT_EQ(count(img, 560, y, 640, y + 20, white), 0) << "past the panel at " << y;
    }
    EXPECT_GT(count(img, 330, 360, 600, 390, white), 80) << "rating";
    EXPECT_GT(count(img, 200, 380, 480, 470, lit), 0) << "the panel reaches below the rating";
    check(img, "name_entry_ultimate_panel", "tests/frontend");
}

// A lost Ultimate run made no row: the scene opens on the Ultimate board
// (KOLO 0050000, NUUNUU 0040000, ...) and its first tick raises the results
// panel, which holds until A. While it stands the board's rows, which run
// from y 122 every 68 across the panel's lines (names from x 119, scores
// from 407, faces at 543), leave the panel's box (x 97 to 553) as the panel
// alone paints it; A takes the panel away and the rows stand there again.
TEST_F(NameEntryBoardPicture, TheUltimateResultsStandClearOfTheBoardsRows) {
    std::memset(pad_records, 0, sizeof pad_records);
    for (s32& p : player_pad_map)
        p = -1;
    const auto tick = [](u16 pressed) {
        pad_records[0].current.button = pad_records[0].pressed.button = pressed;
        name_entry_main();
    };
    for (s32 language = 0; language < 6; ++language) {
        SCOPED_TRACE(language);
        language_index = language;
        sprite_kill_all();
        mode.flag = RANKING_MODE_ULTIMATE | RANKING_MODE_STATS_TAKEN;
        ultimate_record = {};
        ultimate_record.floors_total = 4;
        ultimate_record.bananas = 37;
        play_stats = {};
        play_stats.continues = 1;
        play_stats.lost_balls = 5;
        name_entry_work_record& w = name_entry_work;
        w = {};
        for (s32 r = 0; r < RANKING_BOARD_ROWS; ++r)
            w.ranking_board_rows[r] = ranking_board_copies[4][r];
        name_entry_letters();
        name_entry_wheel_balls_park();
        name_entry_wheel_reset();
        name_entry_apes = {};
        board_up(NAME_ENTRY_MODE_CHALLENGE, 0);
        name_entry_state_reset();
        ASSERT_EQ(name_entry_scene_phase(), 6);
        picture(); // the board before the first tick, its faces placed

        tick(0);
        ASSERT_TRUE(ultimate_result_shown());
        ASSERT_EQ(w.name_entry_timer, 250) << "held";
        picture(); // a frame in which the board could place its faces again
        const gs_image standing = picture();
        EXPECT_EQ(sprite_find(22), nullptr) << "a face of the board";
        sprite* board = sprite_find(0);
        ASSERT_NE(board, nullptr);
        board->hidden |= SPRITE_HIDDEN;
        const gs_image alone = picture();
        board->hidden &= ~SPRITE_HIDDEN;
        for (s32 i = 0; i < RANKING_BOARD_ROWS; ++i) {
            SCOPED_TRACE(i);
            const f32 y = row_y(i);
            s32 crossed = 0;
            for (u32 py = line_of(y - 4.0f); py < line_of(std::min(y + 40.0f, 479.0f)); ++py)
                for (u32 px = 97; px < 553; ++px)
                    crossed += rgb(standing, px, py) != rgb(alone, px, py);
            EXPECT_EQ(crossed, 0) << "pixels of the board's row over the panel";
        }

        tick(PAD_BTN_A);
        ASSERT_FALSE(ultimate_result_shown());
        EXPECT_EQ(w.name_entry_timer, 240);
        picture();
        const gs_image board_shown = picture();
        for (s32 i = 0; i < RANKING_BOARD_ROWS; ++i) {
            SCOPED_TRACE(i);
            const f32 y = row_y(i);
            EXPECT_GT(count(board_shown, 119, y, 150, y + 30, white), 30) << "first letter";
            EXPECT_GT(count(board_shown, 407, y, 526, y + 25, white), 100) << "seven digits";
            EXPECT_GT(count(board_shown, 543, y - 4, 640, y + 40, lit), 200) << "face";
        }
    }
    mode.flag = 0;
}

// The panel stands over the name-entry scene's bright sky, balls and ring:
// opaque enough that the scene behind changes its fill by little, and its
// white words read on it as well over white as over black (a contrast of
// 4.5 or more, as the other result screens have).
TEST_F(NameEntryBoardPicture, TheUltimatePanelReadsOverAnyScene) {
    ultimate_record = {};
    ultimate_record.score = 1234567;
    ASSERT_NE(ultimate_result_sprite(), nullptr);
    // Each sky twice: the first frame's clear may be the one before.
    picture(0xff000000);
    const gs_image over_black = picture(0xff000000);
    picture(0xffffffff);
    const gs_image over_white = picture(0xffffffff);
    const auto px = [](const gs_image& img, u32 x, f32 y) {
        const u32 c = rgb(img, x, line_of(y));
        return std::array<u8, 3>{u8(c), u8(c >> 8), u8(c >> 16)};
    };
    const auto linear = [](u8 c) {
        const f64 v = c / 255.0;
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    const auto luminance = [&](const std::array<u8, 3>& p) {
        return 0.2126 * linear(p[0]) + 0.7152 * linear(p[1]) + 0.0722 * linear(p[2]);
    };
    // The fill between the labels and their figures, over either sky.
    for (f32 y : {150.0f, 225.0f, 275.0f}) {
        SCOPED_TRACE(y);
        const auto a = px(over_black, 470, y), b = px(over_white, 470, y);
        for (int i = 0; i < 3; ++i)
            EXPECT_LE(std::abs(int(a[i]) - int(b[i])), 26) << "the sky shows through the panel";
    }
    for (const gs_image* img : {&over_black, &over_white}) {
        SCOPED_TRACE(img == &over_white ? "over white" : "over black");
        for (f32 y : {190.0f, 215.0f, 240.0f, 265.0f}) {
            SCOPED_TRACE(y);
            const f64 fill = luminance(px(*img, 470, y + 10.0f));
            f64 best = 0.0;
            for (f32 yy = y; yy < y + 20.0f; yy += 1.0f)
                for (u32 x = 110; x < 300; ++x) {
                    const f64 l = luminance(px(*img, x, yy));
                    best = std::max(best, (std::max(l, fill) + 0.05) / (std::min(l, fill) + 0.05));
                }
            EXPECT_GE(best, 4.5) << "the label against the panel";
        }
    }
}

} // namespace
