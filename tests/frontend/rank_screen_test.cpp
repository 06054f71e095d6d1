// The party games' best records, their rank screens' name entry driven by
// pad presses, and the RANKING test screen.
#include "core/mode/event.h"
#include "core/mode/mode.h"
#include "core/os/game_rand.h"
#include "core/pad/pad.h"
#include "frontend/rank_record.h"
#include "frontend/rank_screen.h"
#include "frontend/ranking_test.h"
#include "render/bitmap.h"
#include "render/sprite.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Mirrors one stored record as raw bytes: three name characters, a character number and four value
// bytes. Every member is a u8, so there is no padding and the struct can be copied out through a
// byte pointer. What v holds depends on the kind of table, which is why timed, scored and golf
// each fill it differently.
struct rec8 {
    char name[3];
    u8 character;
    u8 v[4];
};

// A time takes one byte each for minutes, seconds and hundredths, then a flag. timed(99, 59, 99)
// serves below as a time too slow to earn a row.
rec8 timed(u8 m, u8 s, u8 h = 0, u8 flag = 0) {
    return {{'P', 'L', 'Y'}, 1, {m, s, h, flag}};
}
// The score is stored low byte first, so scored(300) gives v = {44, 1, flag, 0}. In a 6-byte
// bowling record the copy stops after the score and drops the flag.
rec8 scored(u16 score, u8 flag = 0) {
    rec8 r = {{'P', 'L', 'Y'}, 2, {u8(score), u8(score >> 8), flag, 0}};
    return r;
}
// Two 16-bit values, each low byte first. The table ranks by their sum and the lower sum wins: 100
// + 97 takes the first row below, while 100 + 98 ties and stays out.
rec8 golf(u16 a, u16 b) {
    return {{'P', 'L', 'Y'}, 0, {u8(a), u8(a >> 8), u8(b), u8(b >> 8)}};
}

// Stops at a zero byte or after three characters, because a full name has no terminator: the
// character number follows it directly. A cleared name reads as "".
std::string name_at(const u8* rec) {
    std::string s;
    for (s32 i = 0; i < 3 && rec[i]; ++i)
        s += char(rec[i]);
    return s;
}

std::string row_name(s32 kind, s32 row) {
    return name_at(rank_record_table(kind) + row * rank_record_size(kind));
}

class BestRecords : public testing::Test {
  protected:
    // Tests that loop over cases also call this directly, because an insertion changes both the
    // tables and the screen state while each case counts on the default rows. Anything added here
    // must stand being run twice without a TearDown between.
    void SetUp() override {
        rank_record_defaults();
        rank_screen_state = {};
        std::memset(pad_records, 0, sizeof pad_records);
        std::memset(pad_dirs, 0, sizeof pad_dirs);
        for (s32& p : player_pad_map)
            p = -1;
        // Only the first pad is plugged in: the batches here are nobody's,
        // and every record's name is read from it.
        for (s32 p = 1; p < PAD_COUNT; ++p)
            pad_records[p].current.err = PAD_ERR_NO_PAD;
        sprite_kill_all();
    }
    // Records of 8 bytes; bowling keeps 6 of each.
    static std::vector<u8> bytes(s32 kind, std::initializer_list<rec8> recs) {
        std::vector<u8> b;
        for (const rec8& r : recs) {
            const u8* p = reinterpret_cast<const u8*>(&r);
            // Packs the records at the kind's own stride. Copying all 8 bytes for bowling would
            // put the second record 2 bytes too late.
            b.insert(b.end(), p, p + rank_record_size(kind));
        }
        return b;
    }
    // One tick of the "RANK" sprite with pad 1 pressing these buttons.
    static void tick(u16 pressed = 0, u16 repeat = 0) {
        pad_records[0].pressed.button = pressed;
        // A fresh press counts as a repeat too; passing repeat alone moves the cursor without
        // pressing anything, as type does.
        pad_records[0].repeat.button = repeat | pressed;
        ranking_name_entry(nullptr, nullptr);
        pad_records[0].pressed.button = 0;
        pad_records[0].repeat.button = 0;
    }
    static void wait(s32 n) {
        for (s32 i = 0; i < n; ++i) tick();
    }
    // Moves the cursor to a character of the alphabet and confirms it.
    static void type(char c) {
        // The character must be in rank_alphabet: the index is a pointer difference, which means
        // nothing if strchr finds no match.
        const s32 target = s32(std::strchr(rank_alphabet, c) - rank_alphabet);
        while (rank_screen_state.cursor != target)
            tick(0, rank_screen_state.cursor < target ? PAD_BTN_RIGHT : PAD_BTN_LEFT);
        // The entry ignores A at first (seven presses do nothing in
        // ConfirmWaitsEightTicksAndEndAfterOneLetterKeepsOne), so idle ticks go by before
        // confirming.
        wait(8);
        tick(PAD_BTN_A);
    }
    static void type_name(const char* name) {
        for (const char* c = name; *c; ++c)
            type(*c);
        // A name shorter than three letters has to be closed by choosing ']'.
        if (rank_screen_state.letter_pos < 3) type(']');
        else {
            wait(8);
            tick(PAD_BTN_A); // the closing choice stands on end
        }
    }
};

// One insertion table per family: rows, marks, flags and rank bits.
TEST_F(BestRecords, BatchesEnterTheirTableBelowEqualKeys) {
    struct row {
        const char* what;
        s32 kind;
        s32 count;
        std::vector<rec8> recs; // count records, then the extra records
        u32 result;
        std::vector<s8> marks;
        u32 flags;
        u32 rank_bits;
    };
    // Marks and bits count rows from 0. In the batch of 35 and 60, 35 first enters row 2, then 60
    // takes row 0 and pushes it to row 3: marks {3, 0}, bits 1<<3 | 1<<0 = 0x9. With 15 and 60,
    // the 15 is pushed off the end and its mark returns to -1. Mark 5 and bit 0x20 stand for the
    // extra row.
    const std::vector<row> rows = {
        {"target equal to row 1 goes below", 12, 1, {scored(40)}, 1, {2, -1, -1, -1}, 0, 0x4},
        {"target equal to row 4 stays out", 13, 1, {scored(10)}, 0, {-1, -1, -1, -1}, 0, 0},
        {"two records: the earlier moves down", 14, 2, {scored(35), scored(60)}, 1, {3, 0, -1, -1}, 0,
         0x9},
        {"two records: the earlier falls off", 15, 2, {scored(15), scored(60)}, 1, {-1, 0, -1, -1}, 0,
         0x1},
        {"race extra beaten without a row", 0, 1, {timed(99, 59, 99), timed(1, 0)}, 1,
         {5, -1, -1, -1}, 4, 0x20},
        {"race extra beaten with a row", 1, 1, {timed(2, 0), timed(1, 0)}, 1, {0, -1, -1, -1}, 2,
         0x21},
        {"boat extra beaten without a row", 24, 1, {timed(99, 59, 99), timed(0, 50)}, 1,
         {5, -1, -1, -1}, 4, 0x20},
        {"bowling challenge from 3, 2, 2, 1, 1", 19, 1, {scored(2)}, 1, {3, -1, -1, -1}, 0, 0x8},
        {"bowling normal equal to row 4 stays out", 18, 1, {scored(10)}, 0, {-1, -1, -1, -1}, 0, 0},
        {"golf by the sum", 21, 1, {golf(100, 97)}, 1, {0, -1, -1, -1}, 0, 0x1},
        {"golf equal sum stays out", 22, 1, {golf(100, 98)}, 0, {-1, -1, -1, -1}, 0, 0},
    };
    for (const row& r : rows) {
        // Restores the default rows and clears the marks, flags and bits of the case before.
        SetUp();
        std::vector<u8> b;
        for (const rec8& x : r.recs) {
            const u8* p = reinterpret_cast<const u8*>(&x);
            b.insert(b.end(), p, p + rank_record_size(r.kind));
        }
        EXPECT_EQ(rank_record_insert(r.kind, b.data(), r.count), r.result) << r.what;
        EXPECT_EQ(std::vector<s8>(rank_screen_state.marks, rank_screen_state.marks + 4), r.marks)
            << r.what;
        EXPECT_EQ(rank_screen_state.flags, r.flags) << r.what;
        EXPECT_EQ(rank_screen_state.rank_bits, r.rank_bits) << r.what;
        // A new row's name is blank until the player enters one, although the batch carried "PLY".
        // Mark 5 is skipped because the extra row is not one of the table's five.
        for (s8 m : r.marks)
            if (m >= 0 && m < 5) {
                EXPECT_EQ(row_name(r.kind, m), "") << r.what;
            }
    }
}

TEST_F(BestRecords, BatchesOutsideOneToFourAreRefused) {
    // Ten records cover even the refused count of 5 with its five extra records, so a missing
    // check would fail the test and not read past the array.
    rec8 recs[10] = {};
    const std::vector<u8> before(rank_record_table(0), rank_record_table(0) + 48);
    for (s32 count : {0, 5})
        EXPECT_EQ(rank_record_insert(0, recs, count), 0u) << count;
    // Kinds run from 0 to 25, so these are the nearest values outside on either side.
    for (s32 kind : {-1, 26})
        EXPECT_EQ(rank_record_insert(kind, recs, 1), 0u) << kind;
    EXPECT_EQ(std::vector<u8>(rank_record_table(0), rank_record_table(0) + 48), before);
}

// --- The name entry on a page ---------------------------------------------

TEST_F(BestRecords, ConfirmWaitsEightTicksAndEndAfterOneLetterKeepsOne) {
    std::vector<u8> b = bytes(12, {scored(55)});
    ASSERT_EQ(rank_record_insert(12, b.data(), 1), 1u);
    ranking_page_target(12, 1);
    // Seven presses are ignored and the eighth, after the loop, is taken. The cursor has not
    // moved, so the letter stored is the one it starts on, "A".
    for (s32 t = 0; t < 7; ++t)
        tick(PAD_BTN_A);
    EXPECT_EQ(rank_screen_state.letter_pos, 0);
    tick(PAD_BTN_A);
    EXPECT_EQ(rank_screen_state.letter_pos, 1);
    EXPECT_EQ(row_name(12, 0), "A");
    type(']');
    EXPECT_EQ(row_name(12, 0), "A");
    EXPECT_FALSE(rank_screen_state.flags & RANK_SCREEN_ENTRY_ON);
}

// Doubled and tripled X are replaced even with '[' between them, yet "XXA" passes, so the check
// looks at the whole name and not at its first letters.
TEST_F(BestRecords, ForbiddenNamesBecomeDashes) {
    const struct {
        const char* typed;
        const char* stored;
    } rows[] = {{"XX", "---"}, {"XXX", "---"}, {"X[X", "---"}, {"XXA", "XXA"}, {"SEX", "---"},
                {"KOL", "KOL"}};
    for (const auto& r : rows) {
        SetUp();
        std::vector<u8> b = bytes(13, {scored(55)});
        rank_record_insert(13, b.data(), 1);
        ranking_page_target(13, 1);
        type_name(r.typed);
        EXPECT_EQ(row_name(13, 0), r.stored) << r.typed;
    }
}

TEST_F(BestRecords, TwoRecordsAreNamedInTurnThenThePanelSlidesOut) {
    // 45 enters row 1 and moves 40 down to row 2, so 35 lands in row 3. The names checked below
    // follow these rows in batch order.
    std::vector<u8> b = bytes(14, {scored(45), scored(35)});
    rank_record_insert(14, b.data(), 2);
    ranking_page_target(14, 1);
    EXPECT_EQ(rank_screen_state.current, 0);
    type_name("ONE");
    // Closing the first name moves on to the second record and leaves the entry on; it goes off
    // after the last one.
    EXPECT_EQ(rank_screen_state.current, 1);
    EXPECT_TRUE(rank_screen_state.flags & RANK_SCREEN_ENTRY_ON);
    type_name("TWO");
    EXPECT_FALSE(rank_screen_state.flags & RANK_SCREEN_ENTRY_ON);
    EXPECT_EQ(row_name(14, 1), "ONE");
    EXPECT_EQ(row_name(14, 3), "TWO");
    wait(8);
    EXPECT_EQ(rank_screen_state.slide_step, 0);
}

TEST_F(BestRecords, ABeatenExtraRowTakesTheNameOfItsRow) {
    // With a count of 1, the second record is the extra one: 1:30 earns row 0 and 0:40 beats the
    // extra row, so one typed name has to reach both places.
    std::vector<u8> b = bytes(2, {timed(1, 30), timed(0, 40)});
    rank_record_insert(2, b.data(), 1);
    ranking_page_race(2, 1);
    EXPECT_FLOAT_EQ(rank_screen_state.spacing6, 43.5f);
    type_name("RUN");
    EXPECT_EQ(row_name(2, 0), "RUN");
    EXPECT_EQ(name_at(rank_record_extra_row(2)), "RUN");
}

TEST_F(BestRecords, CancelStepsBackAfterThePanelHasSlidIn) {
    std::vector<u8> b = bytes(16, {scored(55)});
    rank_record_insert(16, b.data(), 1);
    ranking_page_target(16, 1);
    type('B');
    type('C');
    EXPECT_EQ(rank_screen_state.letter_pos, 2);
    // Each typed letter took at least nine ticks, so the panel is already in and the cancel is
    // accepted at once.
    tick(PAD_BTN_B);
    EXPECT_EQ(rank_screen_state.letter_pos, 1);
    EXPECT_EQ(rank_alphabet[rank_screen_state.cursor], 'C');
    EXPECT_EQ(row_name(16, 0), "BC"); // the third place was cleared
}

// --- The RANKING test screen ----------------------------------------------

class RankingScreen : public BestRecords {
  protected:
    // The order matters: the base fixture resets the state, the sound entry is saved and replaced,
    // and then ranking_test_init runs, since it starts the sound service. The sub mode moves to
    // MAIN last, as the tests drive ranking_test_main.
    void SetUp() override {
        BestRecords::SetUp();
        // No disc here: the ranking pictures count as loaded (and empty).
        bitmap_groups[BMP_RNK].loaded = 1;
        bitmap_groups[BMP_RNK].set = nullptr;
        // The sound service needs a disc; the screen only starts it.
        saved_sound_ = event_table[EVENT_SOUND];
        event_table[EVENT_SOUND].init = event_none;
        event_table[EVENT_SOUND].dest = event_none_dest;
        mode = {};
        main_mode = MD_MINI;
        sub_mode = SMD_MINI_RANKING_INIT;
        ranking_test_init();
        sub_mode = SMD_MINI_RANKING_MAIN;
    }
    void TearDown() override {
        event_dest(EVENT_SOUND);
        bitmap_groups[BMP_RNK].loaded = 0;
        event_table[EVENT_SOUND] = saved_sound_;
        sub_mode_dest = nullptr;
        sub_mode_request = SMD_REQUEST_NONE;
        sprite_kill_all();
    }
    // Sets both button fields for one step of the test screen, then clears the whole pad record so
    // no press carries over.
    static void test_tick(u16 pressed) {
        pad_records[0].pressed.button = pressed;
        pad_records[0].repeat.button = pressed;
        ranking_test_main();
        pad_records[0] = {};
    }
    event_info saved_sound_;
};

// There are 26 pages, 0 to 25: left from 0 gives 25 and right from 25 gives 0. The cursor and the
// displayed kind must change together.
TEST_F(RankingScreen, PagesWrapAtBothEnds) {
    EXPECT_EQ(sub_mode_request, SMD_MINI_RANKING_MAIN);
    EXPECT_EQ(rank_screen_state.kind, 0);
    test_tick(PAD_BTN_LEFT);
    EXPECT_EQ(mode.cursor, 25);
    EXPECT_EQ(rank_screen_state.kind, 25);
    test_tick(PAD_BTN_RIGHT);
    EXPECT_EQ(mode.cursor, 0);
    EXPECT_EQ(rank_screen_state.kind, 0);
}

TEST_F(RankingScreen, YMakesARaceBatchThatOpensTheEntryWithTheExtraRowUp) {
    // The batch is random, so a fixed seed makes it repeatable. Either extra-row flag is accepted,
    // as the record may or may not also earn a row.
    game_srand(7);
    test_tick(PAD_BTN_Y);
    EXPECT_TRUE(rank_screen_state.flags & RANK_SCREEN_ENTRY_ON);
    EXPECT_TRUE(rank_screen_state.flags & (RANK_SCREEN_EXTRA_WITH_ROW | RANK_SCREEN_EXTRA_ONLY));
    EXPECT_FLOAT_EQ(rank_screen_state.spacing6, 43.5f);
}

} // namespace
