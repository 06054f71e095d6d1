// The replay banner's labels and glide, and the ranking board's opening,
// row timing and course swap.
#include "core/mode/mode.h"
#include "frontend/ranking.h"
#include "frontend/records.h"
#include "frontend/score_rank.h"
#include "render/sprite.h"
#include "render/sprite_quad.h"
#include "save/recplay.h"
#include "screens/ranking_board.h"
#include "screens/replay_banner.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

TEST(ReplayBanner, LabelsByKindAndLanguage) {
    struct row {
        u16 flags;
        u8 course, floor;
        s32 language;
        const char* label;
        u32 colour;
    } rows[] = {
        // A story stage counts from 0 in its world; a course floor from 1.
        {0x1000, 1, 4, 0, "WORLD 2-5", 0xFFFFFF},
        {0x800, 0, 10, 0, "MASTER EX. 10", 0xFFFFFF},
        {0x800, 0, 10, 2, "EX. MA\xCETRE 10", 0xFFFFFF},
        {64, 0, 1, 0, "MASTER 1", 0xFFFFFF},
        {32, 2, 3, 0, "EXPERT EX. 3", 0xFFFF00},
        {32, 2, 3, 3, "EX. EXPERTO 3", 0xFFFF00},
        {32, 2, 3, 1, "EXPERTE EX. 3", 0xFFFF00},
        {0, 0, 1, 0, "BEGINNER 1", 0xFFFFFF},
        {0, 1, 12, 4, "AVANZATO 12", 0xFFFFFF},
        {0, 7, 1, 0, "BEGINNER 1", 0xFFFFFF}, // a course outside the table
    };
    for (const row& r : rows) {
        replay_banner_record b{};
        b.head.flags = r.flags;
        b.head.course = r.course;
        b.head.floor = r.floor;
        replay_banner_label(&b, r.language);
        EXPECT_STREQ(b.label, r.label);
        EXPECT_EQ(b.label_colour, r.colour) << r.label;
        EXPECT_EQ(b.width, 40.0f + 20.0f * f32(std::strlen(r.label))) << r.label;
    }
}

TEST(ReplayBanner, GlidesInAndOutAtItsSpeed) {
    replay_playback = {};
    replay_banner_reset();
    const f32 w = replay_banner.width;
    EXPECT_EQ(replay_banner.x, -w);
    replay_banner.shown = 1;
    replay_banner.state = RBN_SLIDE_IN;
    s32 ticks = 0;
    while (replay_banner.x < 8.0f && ticks < 1000) {
        replay_banner_step();
        ++ticks;
    }
    EXPECT_EQ(replay_banner.x, 8.0f);
    EXPECT_EQ(ticks, s32(std::ceil((8.0f + w) / 10.666667f)));
    replay_banner_set(0);
    for (s32 i = 0; i < 1000; ++i)
        replay_banner_step();
    EXPECT_EQ(replay_banner.x, -w);
    EXPECT_EQ(replay_banner.state, RBN_IDLE);
}

// When the attract loop plays the next replay, no tick shows a label that
// names another replay than the one on screen: the old label leaves with its
// floor and the new one glides in to stay.
TEST(ReplayBanner, ALabelOnlyEverNamesTheReplayOnScreen) {
    replay_playback = {};
    replay_playback.slot[0] = 3;
    replay_banner_reset();
    replay_banner.shown = 1;
    replay_banner.state = RBN_SLIDE_IN;
    for (s32 i = 0; i < 60; ++i)
        replay_banner_step();
    ASSERT_EQ(replay_banner.x, 8.0f);
    ASSERT_EQ(replay_banner.slot, 3);
    replay_playback.slot[0] = 5; // the next showing starts
    for (s32 t = 0; t < 60; ++t) {
        replay_banner_step();
        if (replay_banner.x > -replay_banner.width) {
            EXPECT_EQ(replay_banner.slot, 5) << t;
        }
    }
    EXPECT_EQ(replay_banner.x, 8.0f);
    EXPECT_EQ(replay_banner.state, RBN_SHOWN);
    replay_banner_reset();
}

class RankingBoard : public testing::Test {
  protected:
    void SetUp() override {
        sprite_init();
        mode = {};
        main_mode = MD_ADV;
        ranking_reset_scores();
        ranking_board_reset();
    }
    // Ticks until row i first stands at x 0.
    static s32 ticks_until_row_in(s32 i) {
        for (s32 t = 1; t < 2000; ++t) {
            ranking_board_step();
            if (ranking_board.rows[i].x == 0.0f) return t;
        }
        return -1;
    }
};

TEST_F(RankingBoard, TheFirstOpeningWaits90TicksAndRowsFollow12Apart) {
    ranking_board_show(1);
    EXPECT_EQ(ranking_board.course_letter, '1');
    EXPECT_EQ(ranking_board.rows[0].score_row, score_rank_block_get(1, nullptr));
    const s32 first = ticks_until_row_in(0);
    // Opening, 90-tick wait (down past 0), start, one tick, rows in, then
    // 740 units at 21.333334 a tick.
    EXPECT_GT(first, 90);
    ranking_board_reset();
    ranking_board_show(1);
    const s32 last = ticks_until_row_in(4);
    EXPECT_EQ(last - first, 4 * 12);
    EXPECT_EQ(ranking_board.width, 640);
}

TEST_F(RankingBoard, InTheOptionsModeTheRowsComeAtOnce) {
    main_mode = MD_OPTION;
    ranking_board_show(0);
    const s32 no_wait = ticks_until_row_in(0);
    // The rows stand 4 lower: row i's white score digits at y 116 + 62 i + 2.
    for (s32 t = 0; t < 100; ++t)
        ranking_board_step();
    nlSprReset();
    ranking_board_paint_rows();
    s32 digits_at[RB_ROWS] = {};
    for (s32 q = 0; q < sprite_buffer_count; ++q) {
        const sprite_quad& d = sprite_buffer[q];
        if (d.bitmap_id != 0x412 || d.colour != 0xffffff) continue;
        for (s32 i = 0; i < RB_ROWS; ++i)
            digits_at[i] += d.y == 118.0f + 62.0f * f32(i);
    }
    for (s32 i = 0; i < RB_ROWS; ++i)
        EXPECT_EQ(digits_at[i], 7) << "row " << i;
    main_mode = MD_ADV;
    ranking_board_reset();
    ranking_board_show(0);
    EXPECT_EQ(ticks_until_row_in(0) - no_wait, 91);
    EXPECT_EQ(ranking_board.no_wait, 0);
}

TEST_F(RankingBoard, ACourseSwapGoesRowByRowAndCoursesOutsideAreRefused) {
    ranking_board_show(0);
    for (s32 t = 0; t < 400; ++t)
        ranking_board_step();
    ranking_board_show(2);
    EXPECT_EQ(ranking_board.course_letter, '2');
    const score_rank_entry* course2 = score_rank_block_get(2, nullptr);
    s32 swapped_at[RB_ROWS] = {};
    for (s32 t = 1; t < 600; ++t) {
        ranking_board_step();
        for (s32 i = 0; i < RB_ROWS; ++i)
            if (!swapped_at[i] && ranking_board.rows[i].score_row == &course2[i]) swapped_at[i] = t;
    }
    for (s32 i = 1; i < RB_ROWS; ++i)
        EXPECT_EQ(swapped_at[i] - swapped_at[i - 1], 12) << i;
    for (const ranking_board_line& r : ranking_board.rows)
        EXPECT_EQ(r.x, 0.0f);
    ranking_board_show(3);
    ranking_board_show(-1);
    EXPECT_EQ(ranking_board.course_letter, '2');
}

// The selection menu's course boards wear the attract board's frame: the
// "COURSE" tab and word, and the board's name centred on its band at
// (390, 28) (400 in German), the fifth of the label sheet that names it.
TEST_F(RankingBoard, TheMenusCourseBoardsWearTheAttractBoardsFrame) {
    struct header {
        u32 id;
        f32 x, y, v_top;
        u32 anchor;
        bool operator==(const header&) const = default;
    };
    const auto headers = [](sprite* s) {
        nlSprReset();
        s->draw(s);
        std::vector<header> v;
        for (s32 i = 0; i < sprite_buffer_count; ++i) {
            const sprite_quad& q = sprite_buffer[i];
            if (q.bitmap_id == 0x401 || q.bitmap_id == 0x41D || q.bitmap_id == 0x41E)
                v.push_back({q.bitmap_id, q.x, q.y, q.v_top, q.flags & SPRQ_ANCHOR_MASK});
        }
        return v;
    };
    for (s32 board = 0; board < RANKING_BOARDS; ++board) {
        SCOPED_TRACE(board);
        ranking_board_sprite(board);
        sprite* menu = sprite_find(RANKING_SPRITE_ID);
        ASSERT_NE(menu, nullptr);
        const std::vector<header> shown = headers(menu);
        // The tab, then the word and the name, then their shadows.
        ASSERT_EQ(shown.size(), 5u);
        EXPECT_EQ(shown[0].id, 0x401u);
        const header& name = shown[2];
        EXPECT_EQ(name.id, 0x41Eu);
        EXPECT_EQ(name.x, 390.0f);
        EXPECT_EQ(name.y, 28.0f);
        EXPECT_EQ(name.v_top, f32(board) / 5.0f);
        EXPECT_NE(name.anchor, SPRQ_ANCHOR_LEFT_TOP);
        sprite_kill(RANKING_SPRITE_ID);
        if (board > 2) continue;
        ranking_board_reset();
        ranking_board_show(board);
        for (s32 t = 0; t < 400; ++t)
            ranking_board_step();
        sprite* attract = sprite_find(RANKING_SPRITE_ID);
        ASSERT_NE(attract, nullptr);
        EXPECT_EQ(headers(attract), shown);
        sprite_kill(RANKING_SPRITE_ID);
    }
}

TEST_F(RankingBoard, ClosingResetsTheBoard) {
    ranking_board_show(0);
    for (s32 t = 0; t < 300; ++t)
        ranking_board_step();
    ranking_board_hide(0);
    for (s32 t = 0; t < 300; ++t)
        ranking_board_step();
    EXPECT_EQ(ranking_board.shown, 0);
    EXPECT_EQ(ranking_board.width, 0);
}

// The open board's pictures stand where the rows put them: row 0 of the
// beginner board (50000, no floor) shows seven score digits 18 apart from
// x 407 (leading zeros included, each the right cell of the digit sheet),
// its face at (573, 124) and two dashes for the floor; the five headings
// sit at y 74.
TEST_F(RankingBoard, TheOpenBoardDrawsDigitsFacesDashesAndHeadings) {
    ranking_board_show(0);
    for (s32 t = 0; t < 400; ++t)
        ranking_board_step();
    nlSprReset();
    ranking_board_paint_rows();
    auto quads_of = [](u32 id) {
        std::vector<const sprite_quad*> v;
        for (s32 i = 0; i < sprite_buffer_count; ++i)
            if (sprite_buffer[i].bitmap_id == id) v.push_back(&sprite_buffer[i]);
        return v;
    };
    // White digits of row 0 (y 112 + 2).
    std::string digits;
    for (const sprite_quad* q : quads_of(0x412))
        if (q->y == 114.0f && q->colour == 0xffffff) {
            const s32 cell = s32(std::lround(q->u_left * 6)) + 6 * s32(std::lround(q->v_top * 2));
            EXPECT_FLOAT_EQ(q->x, 407.0f + 18.0f * f32(digits.size()));
            digits += char('0' + cell);
        }
    EXPECT_EQ(digits, "0050000");
    s32 headings = 0;
    for (const sprite_quad* q : quads_of(0x424))
        if (q->y == 74.0f) ++headings;
    EXPECT_EQ(headings, 5);
    s32 dashes = 0;
    for (const sprite_quad* q : quads_of(0x416))
        if (q->y == 112.0f && q->colour == 0xffffff) ++dashes;
    EXPECT_EQ(dashes, 2);
    s32 faces = 0;
    for (s32 i = 0; i < sprite_buffer_count; ++i) {
        const sprite_quad& q = sprite_buffer[i];
        if (q.x == 573.0f && q.y == 124.0f && q.scale_x == 0.5f) ++faces;
    }
    EXPECT_EQ(faces, 2);
}

} // namespace
