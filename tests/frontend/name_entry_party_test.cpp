// The name entry on a party board, in process through ranking_insert and
// ranking_show: two placed players enter their names in turn while the
// characters change, a batch that only beat the extra row names only it, a
// board shown at once lets the module go after a second of its last phase,
// and a batch that placed nobody shows the board without an entry.
#include "ball/ape.h"
#include "core/memory/pool.h"
#include "core/mode/mode.h"
#include "core/os/frame_clock.h"
#include "core/os/language.h"
#include "core/pad/pad.h"
#include "frontend/name_entry_apes.h"
#include "frontend/name_entry_party.h"
#include "frontend/name_entry_scene.h"
#include "frontend/name_entry_wheel.h"
#include "frontend/ranking.h"
#include "frontend/ranking_party_board.h"
#include "render/msgwin.h"
#include "render/twod_fixture.h"
#include "render/sprite.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

constexpr s32 PARTY_R = 50;

struct race_result {
    s32 hundredths;
    s32 lap;
    u8 character;
};

// A disc without files: the board asks for its picture group and goes on.
class NameEntryParty : public TwoDTest {
  protected:
    void SetUp() override {
        TwoDTest::SetUp();
        boot();
        saved_language = language_index;
        language_index = 0;
        tick_rate = PARTY_R;
        // The launcher's name-entry test: the scene needs no stage load here.
        main_mode = MD_MINI;
        sub_mode = SMD_MINI_S_ROLL_INIT;
        pool_init_all();
        sprite_kill_all();
        ranking_party_defaults();
        std::memset(pad_records, 0, sizeof pad_records);
        for (s32& p : player_pad_map)
            p = -1;
        msgwin_clear_states();
        name_entry_work = {};
        name_entry_apes = {};
        name_entry_ape_make = nullptr; // no character files here
        name_entry_wheel = {};
        name_entry_letters();
        ranking_trace_hook = trace;
        traced.clear();
    }
    void TearDown() override {
        name_entry_ape_make = ape_create_simple;
        ranking_trace_hook = nullptr;
        sprite_kill_all();
        main_mode = 0;
        sub_mode = 0;
        language_index = saved_language;
        TwoDTest::TearDown();
    }

    static void trace(const char* where, s32 index, s32 row, const char* name, s32 value) {
        traced.push_back(std::string(where) + " " + std::to_string(index) + " " +
                         std::to_string(row) + " " + name + " " + std::to_string(value));
    }

    // A race batch of category 0 and its board with flag.
    void race_batch(const std::vector<race_result>& results, u32 flag) {
        const s32 n = s32(results.size());
        std::vector<u8> recs(size_t(2 * n) * 12, 0);
        for (s32 i = 0; i < n; ++i) {
            u8* main = &recs[size_t(i) * 12];
            u8* lap = &recs[size_t(n + i) * 12];
            main[7] = lap[7] = results[size_t(i)].character;
            put_time(main, results[size_t(i)].hundredths);
            put_time(lap, results[size_t(i)].lap);
        }
        ranking_insert(0, recs.data(), n);
        ASSERT_EQ(ranking_show(0, flag), 1);
        board = sprite_find(RANKING_SPRITE_ID);
        ASSERT_NE(board, nullptr);
    }
    static void put_time(u8* rec, s32 h) {
        rec[8] = u8(h / 6000);
        rec[9] = u8(h / 100 % 60);
        rec[10] = u8(h % 100);
    }

    // One tick of the board with pad `pad` holding and pressing `buttons`.
    void tick(s32 pad = 0, u16 buttons = 0) {
        for (s32 p = 0; p < 4; ++p)
            pad_records[p].current.button = pad_records[p].pressed.button = 0;
        pad_records[pad].current.button = pad_records[pad].pressed.button = buttons;
        board->main(nullptr, board);
        ++frame_counter;
    }
    s8 phase() const { return name_entry_party_phase(); }
    // Ticks until the phase is reached (false when it never is).
    bool run_to(s8 wanted, s32 limit = 40 * PARTY_R) {
        for (s32 t = 0; t < limit && phase() != wanted; ++t)
            tick();
        return phase() == wanted;
    }
    u8 middle_code() const { return name_entry_wheel.window[NAME_ENTRY_WINDOW_MIDDLE].code; }
    // Turns the wheel with the served player's pad until `code` is in the
    // middle, then takes it.
    void take(u8 code) {
        const s32 pad = name_entry_player;
        for (s32 guard = 0; guard < 600 && middle_code() != code; ++guard) {
            tick(pad, PAD_BTN_L);
            tick(pad);
        }
        ASSERT_EQ(middle_code(), code);
        while (name_entry_work.cool_down > 0)
            tick(pad);
        tick(pad, PAD_BTN_A);
        if (phase() == 15) tick(pad);
    }
    std::string stored_name(s32 row) const {
        return std::string(reinterpret_cast<const char*>(rank_category[0].table + row * 12), 6);
    }

    static inline std::vector<std::string> traced;
    sprite* board = nullptr;
    s32 saved_language = 0;
};

TEST_F(NameEntryParty, TwoPlacedPlayersEnterTheirNamesInTurn) {
    race_batch({{11500, 2600, 0}, {11700, 2600, 1}}, 1);
    EXPECT_EQ(name_entry_work.name_entry_state, 8);
    ASSERT_TRUE(run_to(15));
    EXPECT_EQ(name_entry_player, 0);
    EXPECT_EQ(name_entry_work.name_entry_new_rank, 1);
    EXPECT_EQ(name_entry_work.character, 0);
    take('A');
    take('B');
    take(NAME_ENTRY_CODE_END);
    EXPECT_EQ(std::string(name_entry_work.name_entry_name, 6), "AB    ");
    ASSERT_TRUE(run_to(17));
    EXPECT_EQ(name_entry_player, 1);
    EXPECT_EQ(name_entry_wheel.place_state[3], NAME_APE_NEXT_PLAYER);
    ASSERT_TRUE(run_to(15));
    // The second player's character and place.
    EXPECT_EQ(name_entry_work.character, 1);
    EXPECT_EQ(name_entry_work.name_entry_new_rank, 2);
    EXPECT_EQ(name_entry_work.name_entry_name[0], ' ');
    take(NAME_ENTRY_CODE_END); // at cursor 0: the default name
    ASSERT_TRUE(run_to(21));
    EXPECT_EQ(stored_name(0), "AB    ");
    EXPECT_EQ(stored_name(1), "NUUNUU");
    EXPECT_EQ(rank_category[0].table[7], 0);
    EXPECT_EQ(rank_category[0].table[12 + 7], 1);
    EXPECT_EQ(rank_category[0].table[12 + 9], 57);
    EXPECT_EQ(stored_name(2), " KOLO ") << "the old first row, pushed down";
    const std::vector<std::string> expect = {"party 0 0 AB     11500", "party 0 1 NUUNUU 11700"};
    EXPECT_EQ(traced, expect);
    EXPECT_EQ(ranking_board_flags, 0u);
    // The module may go on once the board has shown a second.
    EXPECT_EQ(name_entry_work.name_entry_timer, 5 * PARTY_R);
    while (name_entry_work.name_entry_timer >= 4 * PARTY_R) {
        EXPECT_EQ(name_entry_party_busy(), -1);
        tick();
    }
    EXPECT_EQ(name_entry_party_busy(), 0);
}

TEST_F(NameEntryParty, ABatchThatOnlyBeatTheExtraRowNamesOnlyIt) {
    race_batch({{15000, 2000, 2}}, 1);
    EXPECT_EQ(ranking_board_flags & 6u, 4u);
    ASSERT_TRUE(run_to(15));
    EXPECT_EQ(name_entry_work.name_entry_new_rank, 5);
    take(NAME_ENTRY_CODE_END);
    ASSERT_TRUE(run_to(21));
    const u8* extra = ranking_extra_row_of(0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(extra), 6), " VEVI ");
    EXPECT_EQ(extra[7], 2);
    EXPECT_EQ(extra[9], 20);
    EXPECT_EQ(stored_name(4), "BANANA") << "the fifth row keeps its record";
    EXPECT_EQ(rank_category[0].table[4 * 12 + 9], 20);
    const std::vector<std::string> expect = {"party 0 5  VEVI  2000"};
    EXPECT_EQ(traced, expect);
}

TEST_F(NameEntryParty, AMixedBatchNamesTheRowAndThenTheExtraRow) {
    // Player 0 takes the first row; player 1 places nowhere but beats the
    // extra row (0:20.00): both name what they made, in turn.
    race_batch({{11500, 2600, 0}, {15000, 2000, 1}}, 1);
    EXPECT_EQ(ranking_board_flags & 6u, 4u);
    EXPECT_EQ(ranking_extra_holder, 1);
    ASSERT_TRUE(run_to(15));
    EXPECT_EQ(name_entry_player, 0);
    EXPECT_FALSE(ranking_served_extra_only());
    take('A');
    take('B');
    take(NAME_ENTRY_CODE_END);
    ASSERT_TRUE(run_to(17)) << "the entry goes on to the second player";
    EXPECT_EQ(name_entry_player, 1);
    ASSERT_TRUE(run_to(15));
    EXPECT_TRUE(ranking_served_extra_only());
    EXPECT_EQ(name_entry_work.character, 1);
    take('C');
    take(NAME_ENTRY_CODE_END);
    ASSERT_TRUE(run_to(21));
    EXPECT_EQ(stored_name(0), "AB    ");
    EXPECT_EQ(rank_category[0].table[7], 0);
    EXPECT_EQ(stored_name(4), "RAKRAK") << "the fifth row is the old fourth, unnamed by player 1";
    const u8* extra = ranking_extra_row_of(0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(extra), 6), "C     ");
    EXPECT_EQ(extra[7], 1);
    EXPECT_EQ(extra[9], 20);
}

TEST_F(NameEntryParty, FlagZeroShowsTheBoardAtOnceInEnglishAndJapanese) {
    for (s32 language : {0, 5}) {
        SCOPED_TRACE(language);
        language_index = language;
        race_batch({{11500, 2600, 0}}, 0);
        EXPECT_EQ(name_entry_work.name_entry_state, language == 5 ? 40 : 20);
        EXPECT_FALSE(name_entry_party_asks_press()) << "nothing asks before the commit";
        tick();
        EXPECT_EQ(name_entry_work.name_entry_state, language == 5 ? 41 : 21);
        // The commit's tick, then the board stands four seconds (the module
        // may go on after one) before it asks for A, and asks from then on.
        s32 ticks = 1;
        while (!name_entry_party_asks_press() && ticks < 10 * PARTY_R) {
            EXPECT_EQ(name_entry_party_busy(), ticks > PARTY_R + 1 ? 0 : -1) << ticks;
            tick();
            ++ticks;
        }
        EXPECT_EQ(ticks, 4 * PARTY_R + 2);
        for (s32 i = 0; i < 3 * PARTY_R; ++i)
            tick();
        EXPECT_TRUE(name_entry_party_asks_press()) << "the timer stands at 0 and the board waits";
        EXPECT_TRUE(traced.empty()) << "nobody named a row";
        sprite_kill_all();
        ranking_party_defaults();
    }
}

// The options' record pages show a party board at once, outside the
// selection, where the board keeps the rows it is given: the page gives it
// the stored records, never the rows a game's batch left behind.
TEST_F(NameEntryParty, ARecordPageOutsideTheSelectionShowsTheStoredRecords) {
    race_batch({{11500, 2600, 0}}, 1);
    sprite_kill_all();
    main_mode = MD_OPTION;
    sub_mode = 0;
    for (ranking_board_row& row : name_entry_work.ranking_board_rows) {
        std::memcpy(row.name, "STALE", 6);
        row.minutes = row.seconds = 0;
        row.batch_place = 1;
    }
    std::memcpy(rank_category[1].table, "ZIPZAP", 7);
    ranking_board_rows_load(13);
    ASSERT_EQ(ranking_show(13, 0), 1);
    const name_entry_work_record& w = name_entry_work;
    EXPECT_EQ(std::string(w.ranking_board_rows[0].name), "ZIPZAP");
    EXPECT_EQ(std::string(w.ranking_board_rows[1].name), "NUUNUU");
    EXPECT_EQ(w.ranking_board_rows[4].minutes, 2);
    EXPECT_EQ(w.ranking_board_rows[4].seconds, 20);
    EXPECT_EQ(std::string(w.ranking_board_rows[RANKING_EXTRA_ROW].name), " KOLO ");
    EXPECT_EQ(w.ranking_board_rows[RANKING_EXTRA_ROW].seconds, 25);
    for (s32 r = 0; r < RANKING_BOARD_ROWS; ++r)
        EXPECT_EQ(w.ranking_board_rows[r].batch_place, -1) << r;
    EXPECT_EQ(w.name_entry_state, 20) << "shown at once, nothing to enter";
}

// After a party game the board shown at once says "PRESS A" in its last
// second; shown as a page of the options' records it says nothing over the
// page's own help line.
TEST_F(NameEntryParty, ThePressACaptionFollowsAGameNotARecordPage) {
    static std::vector<std::string> lines;
    text_line_hook = [](f32, f32, f32, const char* line) { lines.emplace_back(line); };
    for (const s32 mode : {s32(MD_MINI), s32(MD_OPTION)}) {
        SCOPED_TRACE(mode);
        main_mode = mode;
        race_batch({{11500, 2600, 0}}, 0);
        bool captioned = false;
        for (s32 t = 0; t < 10 * PARTY_R && (t == 0 || phase() == 21); ++t) {
            tick();
            lines.clear();
            board->draw(board);
            for (const std::string& l : lines)
                captioned |= l.rfind("PRESS", 0) == 0;
        }
        EXPECT_EQ(captioned, mode == MD_MINI);
        sprite_kill_all();
        ranking_party_defaults();
    }
    text_line_hook = nullptr;
}

TEST_F(NameEntryParty, ABatchThatPlacedNobodyShowsTheBoardWithoutAnEntry) {
    race_batch({{30000, 9000, 3}}, 1);
    EXPECT_EQ(name_entry_player, -1);
    EXPECT_EQ(name_entry_work.name_entry_new_rank, 0);
    EXPECT_EQ(name_entry_work.name_entry_state, 20);
    ASSERT_TRUE(run_to(21, 3));
    EXPECT_EQ(stored_name(0), " KOLO ");
    EXPECT_TRUE(traced.empty());
}

TEST_F(NameEntryParty, TheJapaneseEntryRunsItsOwnStatesToTheBoard) {
    language_index = 5;
    name_entry_letters();
    race_batch({{11500, 2600, 1}}, 1);
    ASSERT_TRUE(run_to(15));
    EXPECT_EQ(name_entry_work.name_entry_state, 35);
    take(NAME_ENTRY_CODE_END);
    ASSERT_TRUE(run_to(21));
    EXPECT_EQ(name_entry_work.name_entry_state, 41);
    EXPECT_EQ(stored_name(0), "NUUNUU");
}

} // namespace
