// The rankings store: the party categories' batch insertions, the extra
// rows, the save-image copies, and the name entry's ranking and commit.
#include "world/ball_record.h"
#include "core/mode/mode.h"
#include "frontend/ranking.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Resets the global ranking state before each test. Tests that walk a table of cases with inserts
// or commits call SetUp again for each case, so one case's rows don't shift the next one's places.
// It leaves ball_pool and name_entry_story alone; a test that sets those has to put them back
// itself.
class RankingStore : public testing::Test {
  protected:
    void SetUp() override {
        mode = {};
        record_flags = 0;
        // Inside the name-entry scene's sub-mode a batch's entry loads no stage.
        sub_mode = SMD_GAME_NAMEENTRY_INIT;
        // The story rows hold the board's defaults until a load replaces them.
        for (s32 r = 0; r < 5; ++r)
            ranking_story_rows[r] = {" KOLO ", u32(50000 - 10000 * r), u32(50 - 10 * r),
                                     u32(324000 - 36000 * r)};
        // Comes after the story rows are filled, since those are the story board's defaults. The
        // story cases below lean on the formula: row 2 works out to 30000 points, 30 stages and a
        // time of 252000.
        ranking_init();
        ranking_party_defaults();
        name_entry_work = {};
        // A score of -1 marks an empty slot. Zeroing the lists instead would make the slots look
        // like results of 0 points.
        for (auto& list : ranking_recent_lists)
            for (ranking_recent_entry& e : list)
                e = {-1, 0xffff, 0xff, {}};
    }
};

// Builds the record as raw bytes, the form in which the store takes records of every family.
// race(2, 5) stands for 2:05.00.
std::vector<u8> race(u8 minutes, u8 seconds, u8 hundredths = 0) {
    race_rank_record r = {"PLAYER", 2, minutes, seconds, hundredths, 1};
    std::vector<u8> b(sizeof r);
    std::memcpy(b.data(), &r, sizeof r);
    return b;
}

// Serves the families ranked by one number. The score starts at byte 8 in both layouts: a 10-byte
// record has room for 16 bits there, the longer ones hold 32.
std::vector<u8> points(u32 size, s32 value) {
    std::vector<u8> b(size, 0);
    // Seven bytes take the terminator along with the six letters, so the byte set next follows the
    // name directly.
    std::memcpy(b.data(), "PLAYER", 7);
    b[7] = 1;
    if (size == 10) {
        const u16 v = u16(value);
        std::memcpy(&b[8], &v, 2);
    } else {
        std::memcpy(&b[8], &value, 4);
    }
    return b;
}

// The two halves count only through their sum, and the lower sum ranks higher: golf(40, 55) is 95
// and goes above golf(30, 90), which is 120.
std::vector<u8> golf(u16 first, u16 second) {
    golf_rank_record r = {"PLAYER", 0, first, second};
    std::vector<u8> b(sizeof r);
    std::memcpy(b.data(), &r, sizeof r);
    return b;
}

// Lays records end to end as a batch expects them. For a race batch the records to place come
// first, then as many again that are tried against the extra row: two records make four parts.
std::vector<u8> join(std::initializer_list<std::vector<u8>> parts) {
    std::vector<u8> all;
    for (const auto& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

// Finds the row by the category's own record size, as the families differ in length. The limit of
// 7 keeps the read inside the name field, and an empty string means the row waits for a name.
std::string row_name(s32 category, s32 row) {
    const u8* rec = rank_category[category].table + row * rank_category[category].record_size;
    return std::string(reinterpret_cast<const char*>(rec), strnlen(reinterpret_cast<const char*>(rec), 7));
}

// One table of batches for every family: the result, the marks, the board
// flags and which rows were left nameless.
TEST_F(RankingStore, BatchesPlaceBelowEqualKeysAndPushEarlierMarks) {
    struct row {
        const char* what;
        s32 category;
        s32 count;
        std::vector<u8> records;
        // Tells whether the batch took anything. It stays 1 in the dogfight case although the
        // first record ends up off the table, because the second one placed.
        u32 result;
        // One mark for each record, holding its row counted from 1, or -1 for no row. A later
        // record that lands higher moves earlier marks down: 2:12 first takes mark 4, then 1:00
        // goes in at the top and makes it 5.
        std::vector<s8> marks;
        // In these cases 4 means that only the extra row was beaten, and 2 that a row was taken as
        // well. Zero means the extra row stood.
        u32 board_flags;
    };
    const std::vector<row> rows = {
        {"race equal to row 1 goes below it", 0, 1, join({race(2, 5), race(9, 0)}), 1, {3, -1, -1, -1}, 0},
        {"race equal to row 4 stays out", 0, 1, join({race(2, 20), race(9, 0)}), 0, {-1, -1, -1, -1}, 0},
        {"race beating only the extra row", 3, 1, join({race(3, 0), race(0, 20)}), 1, {5, -1, -1, -1}, 4},
        {"race placing and beating the extra row", 3, 1, join({race(1, 0), race(0, 20)}), 1, {1, -1, -1, -1}, 2},
        {"second race record pushes the first down", 0, 2,
         join({race(2, 12), race(1, 0), race(9, 0), race(9, 0)}), 1, {5, 1, -1, -1}, 0},
        {"target equal points go below", 24, 1, points(16, 40), 1, {3, -1, -1, -1}, 0},
        {"dogfight pushes an earlier mark off row 4", 47, 2, join({points(16, 15), points(16, 100)}), 1,
         {-1, 1, -1, -1}, 0},
        {"bowling by its 16-bit score", 31, 2, join({points(10, 45), points(10, 60)}), 1, {3, 1, -1, -1}, 0},
        {"shot equal to row 4 stays out", 44, 1, points(12, 10), 0, {-1, -1, -1, -1}, 0},
        {"golf by the sum, lowest first", 39, 1, golf(40, 55), 1, {1, -1, -1, -1}, 0},
        {"golf equal sum goes below", 40, 1, golf(30, 90), 1, {3, -1, -1, -1}, 0},
        {"boat beating only the extra row", 42, 1,
         [] {
             // Eleven-byte records built by hand: 9 at byte 8 is too slow for the table, while 0
             // and 30 beat the extra row.
             std::vector<u8> a(11, 0), b(11, 0);
             a[8] = 9, b[8] = 0, b[9] = 30;
             return join({a, b});
         }(),
         1, {5, -1, -1, -1}, 4},
    };
    for (const row& r : rows) {
        SetUp();
        // The table is const and the insertion wants a writable pointer, so it works on a copy.
        std::vector<u8> records = r.records;
        EXPECT_EQ(ranking_insert(r.category, records.data(), r.count), r.result) << r.what;
        EXPECT_EQ(std::vector<s8>(ranking_batch_marks, ranking_batch_marks + 4), r.marks) << r.what;
        EXPECT_EQ(ranking_board_flags, r.board_flags) << r.what;
        // Raised for a batch that placed nothing too, such as the 2:20 race.
        EXPECT_EQ(ranking_entry_pending, 1) << r.what;
        // Every row the batch took waits nameless for the name entry.
        for (s8 m : r.marks)
            if (m >= 1 && m <= 5) {
                // Insertions into categories 12 to 23 land in the tables twelve lower, so the
                // nameless row has to be looked up there.
                const s32 c = r.category >= 12 && r.category <= 23 ? r.category - 12 : r.category;
                // Mark 5 has two meanings. With no board flags it is the last table row; with
                // flags it can stand for the extra row, and the table's last row then keeps its
                // name.
                if (m <= 4 || r.board_flags == 0) {
                    EXPECT_EQ(row_name(c, m - 1), "") << r.what;
                }
            }
    }
}

TEST_F(RankingStore, CheckAnswersThePlaceAndStoresNothing) {
    struct row {
        s32 category;
        std::vector<u8> record;
        // Counted from 0, unlike the batch marks: 2:05 answers 2 here and gets mark 3 when
        // inserted. -1 covers both a record that misses the table and a category out of range.
        s32 place;
    };
    const std::vector<row> rows = {
        {0, race(2, 5), 2},   {0, race(2, 20), -1}, {3, race(3, 0, 0), -1},
        {24, points(16, 55), 0}, {31, points(10, 10), -1}, {39, golf(90, 90), -1},
        {50, race(0, 1), -1}, {-1, race(0, 1), -1},
    };
    for (const row& r : rows) {
        // The whole block is compared, so a write to any category's table would show, not just one
        // to the category asked about.
        const std::vector<u8> before(ranking_party_block, ranking_party_block + RANKING_PARTY_BLOCK_SIZE);
        EXPECT_EQ(ranking_check(r.category, r.record.data()), r.place) << r.category;
        EXPECT_EQ(std::vector<u8>(ranking_party_block, ranking_party_block + RANKING_PARTY_BLOCK_SIZE),
                  before);
    }
    // A time that beats only the extra row: 5.
    ranking_extra_rows[5][8] = 5;
    EXPECT_EQ(ranking_check(5, race(3, 0).data()), 5);
}

TEST_F(RankingStore, CategoriesTwelveToTwentyThreeActOnTheFirstTwelve) {
    std::vector<u8> recs = join({race(1, 0), race(9, 0)});
    EXPECT_EQ(ranking_check(12 + 4, recs.data()), 0);
    EXPECT_EQ(ranking_insert(12 + 4, recs.data(), 1), 1u);
    EXPECT_EQ(row_name(4, 0), "");
    // The former top row moved down by one and kept its name.
    EXPECT_EQ(row_name(4, 1), " KOLO ");
    // The second set keeps its 99:59.99 rows.
    EXPECT_EQ(rank_category[16].table[8], 99);
}

TEST_F(RankingStore, BatchesOutsideTheDataModelAreRefused) {
    // Ten zeroed 16-byte records, more than the largest count tried, so the buffer would hold even
    // the refused batch of five.
    std::vector<u8> recs(16 * 10, 0);
    const std::vector<u8> before(ranking_party_block, ranking_party_block + RANKING_PARTY_BLOCK_SIZE);
    // A batch has four marks, so a count of 5 is refused as a whole and not cut down to four.
    for (s32 count : {0, 5, -1}) EXPECT_EQ(ranking_insert(24, recs.data(), count), 0u) << count;
    for (s32 category : {50, -1, 127}) {
        EXPECT_EQ(ranking_insert(category, recs.data(), 1), 0u) << category;
        EXPECT_EQ(ranking_show(category, 0), 0) << category;
    }
    EXPECT_EQ(std::vector<u8>(ranking_party_block, ranking_party_block + RANKING_PARTY_BLOCK_SIZE), before);
}

// The four regions round-trip byte for byte; nothing outside them is
// written, the games counter at 1128 included.
TEST_F(RankingStore, SaveImageRoundTripsItsFourRegionsOnly) {
    std::vector<u8> image(11468);
    // Neighbouring bytes differ in this pattern, as 7 and 256 share no factor, so a stray or
    // shifted write shows up.
    for (size_t i = 0; i < image.size(); ++i)
        image[i] = u8(i * 7 + 3);
    const std::vector<u8> sentinels = image;
    std::vector<u8> recs = join({race(0, 59), race(0, 1)});
    ranking_insert(2, recs.data(), 1);
    record_flags = 0x2d;
    ranking_boards[3][2].score = 123456;
    ranking_story_board[1].points = 777;
    ranking_save_to(image.data());
    for (size_t i = 0; i < image.size(); ++i) {
        // The regions fill two stretches, 984 to 1127 and 1132 to 5259. The four bytes between
        // them belong to the games counter.
        const bool inside = (i >= 984 && i < 1128) || (i >= 1132 && i < 5260);
        if (!inside) {
            ASSERT_EQ(image[i], sentinels[i]) << i;
        }
    }
    const std::vector<u8> saved = image;
    // Puts defaults back over the edited values, so that what is checked next can only have come
    // from the image.
    ranking_init();
    ranking_party_defaults();
    record_flags = 0;
    ranking_load_from(image.data());
    EXPECT_EQ(record_flags, 0x2du);
    EXPECT_EQ(ranking_board_copies[3][2].score, 123456);
    EXPECT_EQ(ranking_story_rows[1].points, 777u);
    // A second save must give the same bytes, which shows that the load dropped or altered nothing
    // in the regions.
    ranking_save_to(image.data());
    EXPECT_EQ(image, saved);
}

TEST_F(RankingStore, LoadTerminatesNamesAndClampsKinds) {
    // 0x7f in each byte gives names without a terminator and kinds far above their limits.
    std::vector<u8> image(11468, 0x7f);
    ranking_load_from(image.data());
    for (const auto& board : ranking_boards)
        for (const ranking_entry& e : board) {
            EXPECT_EQ(e.name[7], 0);
            EXPECT_LE(e.character, 3u);
            EXPECT_LE(e.course_kind, 4);
        }
    for (const story_rank_entry& e : ranking_story_board) EXPECT_EQ(e.name[7], 0);
    for (s32 c = 0; c < RANKING_CATEGORIES; ++c) {
        EXPECT_EQ(rank_category[c].table[6], 0) << c;
        EXPECT_LE(rank_category[c].table[7], 3) << c;
    }
    // Only the eighth byte is replaced by the terminator; the seven before it survive.
    EXPECT_EQ(std::strlen(ranking_board_copies[0][0].name), 7u);
}

// --- The name entry's ranking and commit ----------------------------------

TEST_F(RankingStore, AllResultsOfARunThatPlaceGetTheName) {
    mode.current_player = 1;
    mode.course = 1;
    // The -1 ends the list, so the 60000 behind it is not offered. The other three place around
    // the 40000 row.
    const s32 scores[] = {47000, 35000, 33000, -1, 60000};
    for (s32 i = 0; i < 5; ++i) ranking_recent_lists[1][i].score = scores[i];
    name_entry_work.name_entry_mode = NAME_ENTRY_MODE_CHALLENGE;
    name_entry_board_prepare();
    // Several results placed; the rank reported is that of the best one.
    EXPECT_EQ(name_entry_work.name_entry_new_rank, 2);
    EXPECT_EQ(name_entry_work.no_entry, 0);
    std::memcpy(name_entry_work.name_entry_name, "ABCDEF", 7);
    // The name goes into the prepared rows first, and the commit then carries those to the board.
    // The order can't be swapped.
    name_entry_name_write();
    name_entry_commit();
    const char* expect[5] = {" KOLO ", "ABCDEF", "NUUNUU", "ABCDEF", "ABCDEF"};
    for (s32 r = 0; r < 5; ++r) EXPECT_STREQ(ranking_boards[1][r].name, expect[r]) << r;
    EXPECT_EQ(ranking_boards[1][4].score, 33000u);
    EXPECT_EQ(ranking_boards[1][2].time, 0u);
    EXPECT_EQ(ranking_boards[1][2].mark, 0xff);
    // The other boards are rebuilt as they were.
    EXPECT_STREQ(ranking_boards[0][1].name, "NUUNUU");
}

TEST_F(RankingStore, ResultsBelowRowFourGiveNoRank) {
    ranking_recent_lists[0][0].score = 10000; // equal to row 4: stays below
    ranking_recent_lists[0][1].score = 500;
    name_entry_board_prepare();
    EXPECT_EQ(name_entry_work.name_entry_new_rank, 0);
    EXPECT_EQ(name_entry_work.no_entry, 1);
}

// Ties go the other way here than on the other boards: a story equal in points, stages and time
// takes the older row's place.
TEST_F(RankingStore, StoryRanksByPointsThenStagesThenTimeAboveEqualRows) {
    struct row {
        s32 points, stages, play_time;
        s32 place;
    };
    const row rows[] = {
        {30000, 30, 252000, 3},   // all equal: above the older row
        {30000, 30, 252001, 4},   // slower: below
        {30000, 31, 999999, 3},   // more stages
        {40001, 0, 0, 2},         {9999, 99, 0, 0},
    };
    for (const row& r : rows) {
        SetUp();
        name_entry_work.name_entry_mode = NAME_ENTRY_MODE_STORY;
        // The hooks are lambdas without captures, so they can only reach the case through static
        // storage.
        static row current;
        current = r;
        name_entry_story.points = [] { return current.points; };
        name_entry_story.stages = [] { return current.stages; };
        // The hook counts in units sixty times finer than the board's time: 252000 on the board is
        // 15120000 here.
        name_entry_story.play_time = [] { return current.play_time * 60; };
        name_entry_board_prepare();
        EXPECT_EQ(name_entry_work.name_entry_new_rank, r.place) << r.points << " " << r.play_time;
        if (r.place) {
            // Six spaces count as no name, and the commit then shows the default name that goes
            // with character 2.
            std::memcpy(name_entry_work.name_entry_name, "      ", 7);
            name_entry_work.character = 2;
            name_entry_name_write();
            name_entry_commit();
            EXPECT_STREQ(ranking_story_board[r.place - 1].name, " VEVI ");
            EXPECT_EQ(ranking_story_board[r.place - 1].points, u32(r.points));
        }
    }
    // SetUp does not clear these hooks, so they would stay installed for later tests.
    name_entry_story = {};
}

TEST_F(RankingStore, RecentResultsKeepEqualScoresAhead) {
    for (s32 score : {300, 500, 300, 100}) {
        ball_pool[0].score = score;
        ranking_recent_add();
    }
    const s32 expect[5] = {500, 300, 300, 100, -1};
    for (s32 i = 0; i < 5; ++i) EXPECT_EQ(ranking_recent_lists[0][i].score, expect[i]) << i;
    // The place of the result added last, counted from 1: 100 went in fourth.
    EXPECT_EQ(name_entry_work.name_entry_new_rank, 4);
    ball_pool[0].score = 0;
}

// A run's end enters its result into the recent list and then prepares the
// board: the result stands on the board once, at its place, and an earlier
// run's recent result of this game is offered too.
TEST_F(RankingStore, APreparedBoardHoldsTheRunsResultOnce) {
    const u32 top = ranking_boards[0][0].score;
    // -1 means no earlier run. The other case puts a result five points above the top row, ahead
    // of the run's own.
    for (s32 earlier : {-1, s32(top) + 5}) {
        SCOPED_TRACE(earlier);
        for (auto& list : ranking_recent_lists)
            for (ranking_recent_entry& e : list)
                e = {-1, 0xffff, 0xff, {}};
        if (earlier >= 0) {
            ball_pool[0].score = earlier;
            ranking_recent_add();
        }
        ball_pool[0].score = s32(top) + 1;
        ranking_recent_add();
        ranking_board_prepare();
        s32 marked = 0, with_score = 0;
        for (s32 r = 0; r < 5; ++r) {
            // Rows that came from the recent list carry mark 0, while rows already on the board
            // keep 0xff.
            marked += name_entry_work.ranking_board_rows[r].mark == 0;
            with_score += name_entry_work.ranking_board_rows[r].score == s32(top) + 1;
        }
        EXPECT_EQ(with_score, 1);
        EXPECT_EQ(marked, earlier >= 0 ? 2 : 1);
        EXPECT_EQ(name_entry_work.name_entry_new_rank, earlier >= 0 ? 2 : 1);
    }
    ball_pool[0].score = 0;
}

} // namespace
