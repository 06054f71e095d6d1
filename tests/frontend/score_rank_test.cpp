// The score lists: ordering with ties, the empty rows, the course boards and
// the owner bookkeeping of the name entry.
#include "core/mode/mode.h"
#include "frontend/records.h"
#include "frontend/score_rank.h"
#include "stage/info.h"
#include "world/ball_record.h"

#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace {

// Checks the score ranking against global state: a five-row list per player and a five-row board
// per course. A test puts a result in the mode, ball and info globals, has it inserted into the
// current player's list, and compares the order by reading elapsed times back as tags. The merge
// test carries on from there: a player's list goes into a course board, the rows it wins carry
// that player's number, and writing the name releases them. Both kinds of table are reset before
// each test.
class ScoreRank : public testing::Test {
  protected:
    // The globals outlive a test body, so without this reset one test's rows would shift the
    // places expected in the next.
    void SetUp() override {
        mode = {};
        info = {};
        ranking_reset_scores();
        score_rank_clear();
    }
    // Enters a result for player 0; the time word tells the results apart.
    static void enter(s32 score, u32 tag, s32 player = 0) {
        // The insert takes no arguments: player, score and time must all be in the globals before
        // it runs.
        mode.current_player = player;
        ball_pool[player].score = score;
        info.elapsed = tag;
        score_rank_insert();
    }
    // Reads a list from the top down. A negative score marks an empty row and reads as 0, so real
    // tags start at 1.
    static std::vector<u32> tags(s32 player = 0) {
        std::vector<u32> v;
        for (const score_rank_entry& e : score_rank_lists[player])
            v.push_back(e.score < 0 ? 0 : e.time);
        return v;
    }
};

TEST_F(ScoreRank, DefaultsAndClear) {
    EXPECT_EQ(score_rank_block.size, 244u);
    const char* holders[] = {"KOL", "NUU", "VEV", "RAK", "BAN"};
    for (s32 c = 0; c < SCORE_RANK_COURSES; ++c)
        for (s32 r = 0; r < SCORE_RANK_ROWS; ++r) {
            const score_rank_entry& e = score_rank_block.boards[c][r];
            EXPECT_STREQ(e.name, holders[r]);
            // Gives 50000 down to 46000; the place and merge tests count on these steps.
            EXPECT_EQ(e.score, 50000 - 1000 * r);
            EXPECT_EQ(e.time, 3596400u);
            EXPECT_EQ(e.floor, 0xFFFF);
            EXPECT_EQ(e.course_kind, 0);
            EXPECT_EQ(e.owner, 0);
        }
    for (const auto& list : score_rank_lists)
        for (const score_rank_entry& e : list) {
            EXPECT_STREQ(e.name, "---");
            EXPECT_EQ(e.score, -1);
            EXPECT_EQ(e.floor, 0xFFFF);
        }
}

TEST_F(ScoreRank, PlayerListKeepsOrderAndPutsTiesBelow) {
    enter(0, 1); // after a clear even a zero result takes row 0
    EXPECT_EQ(tags(), (std::vector<u32>{1, 0, 0, 0, 0}));
    enter(500, 2);
    enter(500, 3); // equal: below the older one
    enter(100, 4);
    enter(900, 5);
    EXPECT_EQ(tags(), (std::vector<u32>{5, 2, 3, 4, 1}));
    enter(0, 6); // equal to the last row of a full list: does not enter
    EXPECT_EQ(tags(), (std::vector<u32>{5, 2, 3, 4, 1}));
    // 200 goes between 500 and 100: tag 7 takes row 3, tag 4 slides to row 4 and tag 1 drops out.
    enter(200, 7); // row 4 falls off
    EXPECT_EQ(tags(), (std::vector<u32>{5, 2, 3, 7, 4}));
    EXPECT_EQ(tags(1), (std::vector<u32>{0, 0, 0, 0, 0})); // other players untouched
}

TEST_F(ScoreRank, EntryTakesTheGameAndTheCourseKind) {
    struct row {
        u32 flags;
        u8 kind;
    } rows[] = {{0, 0}, {0x8, 1}, {0x10, 2}, {0x18, 2}, {0x800000, 3}, {0x800018, 3}};
    for (const row& r : rows) {
        mode.flag = r.flags;
        mode.current_player = 2;
        ball_pool[2].score = 1234;
        info.elapsed = 777;
        info.floor = 9;
        score_rank_entry e{};
        ASSERT_EQ(score_rank_entry_make(&e), &e);
        EXPECT_STREQ(e.name, "---");
        EXPECT_EQ(e.score, 1234);
        EXPECT_EQ(e.time, 777u);
        EXPECT_EQ(e.floor, 9);
        EXPECT_EQ(e.course_kind, r.kind) << r.flags;
    }
    EXPECT_EQ(score_rank_entry_make(nullptr), nullptr);
}

TEST_F(ScoreRank, PlaceAndBlockGetCheckTheCourse) {
    score_rank_entry e{};
    struct row {
        // A tie places below the row it equals: 49000 matches row 1 and gets 2, while 46000
        // matches the last row and gets -1. Asking for a place inserts nothing, or the earlier
        // 60000 would have pushed 46000 off and left 46001 without a place.
        s32 course, score, place;
    } rows[] = {{0, 60000, 0}, {1, 49000, 2},   {2, 46000, -1}, {2, 45999, -1},
                {0, 46001, 4}, {-1, 60000, -1}, {3, 60000, -1}};
    for (const row& r : rows) {
        e.score = r.score;
        EXPECT_EQ(score_rank_place(r.course, &e), r.place) << r.course << " " << r.score;
    }
    // With no buffer the result is the live board itself; with one, the rows are copied and the
    // buffer comes back.
    EXPECT_EQ(score_rank_block_get(1, nullptr), score_rank_block.boards[1]);
    EXPECT_EQ(score_rank_block_get(3, nullptr), nullptr);
    EXPECT_EQ(score_rank_block_get(-1, nullptr), nullptr);
    score_rank_entry copy[SCORE_RANK_ROWS];
    EXPECT_EQ(score_rank_block_get(2, copy), copy);
    EXPECT_EQ(copy[4].score, 46000);
}

TEST_F(ScoreRank, MergeOwnsRowsUntilTheNameIsWritten) {
    score_rank_mark();
    enter(49500, 1, 1);
    enter(47500, 2, 1);
    enter(10, 3, 1); // places nowhere
    score_rank_merge(0, 1);
    const score_rank_entry* b = score_rank_block.boards[0];
    // 49500 takes row 1 and 47500 takes row 4, pushing out 47000 and 46000.
    const s32 scores[] = {50000, 49500, 49000, 48000, 47500};
    // 255 means no owner, since 0 is a valid player number.
    const u8 owners[] = {255, 1, 255, 255, 1};
    for (s32 r = 0; r < SCORE_RANK_ROWS; ++r) {
        EXPECT_EQ(b[r].score, scores[r]);
        EXPECT_EQ(b[r].owner, owners[r]);
    }
    score_rank_name(1, "ZED");
    EXPECT_STREQ(b[1].name, "ZED");
    EXPECT_STREQ(b[4].name, "ZED");
    EXPECT_STREQ(b[2].name, "NUU");
    for (s32 r = 0; r < SCORE_RANK_ROWS; ++r)
        EXPECT_EQ(b[r].owner, 255);
    EXPECT_EQ(score_rank_block.boards[1][1].score, 49000); // other courses untouched
}

// Random results against a sorted model: the list is always the five best,
// ties in arrival order.
TEST_F(ScoreRank, RandomInsertsMatchASortedModel) {
    std::mt19937 rng(53);
    for (s32 round = 0; round < 20; ++round) {
        // Tags restart at 1 each round, so the list must be emptied along with the model.
        score_rank_clear();
        std::vector<std::pair<s32, u32>> model; // (score, tag)
        for (u32 tag = 1; tag <= 40; ++tag) {
            // Eight possible scores over forty inserts force many ties, and 0 must still beat an
            // empty row.
            const s32 score = s32(rng() % 8) * 100;
            enter(score, tag);
            model.emplace_back(score, tag);
            // The stable sort keeps equal scores in arrival order, matching the rule that a tie
            // goes below the older result.
            std::stable_sort(model.begin(), model.end(),
                             [](auto& a, auto& b) { return a.first > b.first; });
            // Cutting after each insert loses nothing, because a result pushed out of the best
            // five cannot return.
            if (model.size() > SCORE_RANK_ROWS) model.resize(SCORE_RANK_ROWS);
            for (size_t r = 0; r < SCORE_RANK_ROWS; ++r) {
                const score_rank_entry& e = score_rank_lists[0][r];
                if (r < model.size()) {
                    ASSERT_EQ(e.score, model[r].first);
                    ASSERT_EQ(e.time, model[r].second);
                } else {
                    ASSERT_EQ(e.score, -1);
                }
            }
        }
    }
}

} // namespace
