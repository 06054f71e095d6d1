// The ring floor's name entry: button pushes typed into the name, the
// closing rules (default holder, forbidden names) and what the close writes
// into the score lists and the course boards.
#include "core/debug/debug_mode.h"
#include "core/mode/mode.h"
#include "frontend/name_entry.h"
#include "frontend/name_entry_event.h"
#include "frontend/records.h"
#include "frontend/score_rank.h"
#include "stage/info.h"
#include "world/ball_record.h"
#include "world/camera_record.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// These index name_entry_letter_cells and name_ring_positions alike. The letters stand in
// consecutive cells, so X is 23 cells after A: 3 + 23 = 26.
constexpr s32 CELL_A = 3, CELL_B = 4, CELL_C = 5, CELL_X = 26, CELL_SPACE = 2, CELL_DELETE = 45;

class NameEntryEvent : public testing::Test {
  protected:
    // The typing table calls this again before each row, so whatever a row changes (the typed
    // name, the camera mode, the flags) has to be put back here.
    void SetUp() override {
        mode = {};
        info = {};
        debug_flags = 0;
        sub_mode = SMD_GAME_NAMEENTRY_READY_MAIN;
        ranking_reset_scores();
        score_rank_clear();
        score_rank_mark();
        // A push is matched to its cell by the address of the cell's colour, so the cells must be
        // filled before a test points a block at one.
        for (s32 i = 0; i < NAME_RING_CELLS; ++i) {
            name_entry_letter_cells[i] = {name_ring_positions[i].character, -1, {0.25f, 0.25f, 0.25f}};
        }
        name_entry_event_state = {};
        // State 5 is the one that takes letters. Starting there skips the ring's lighting (3) and
        // the opening (4), which have tests of their own.
        name_entry_event_state.state = 5;
        name_entry_event_state.count = 0;
        std::memset(name_entry_event_state.name, 0, sizeof name_entry_event_state.name);
        name_entry_event_state.place = -1;
        camera_pool[0].mode = 34;
        stobj_chosen_block = nullptr;
    }
    // The chosen block may still point at this fixture's own pushed member, which dies with the
    // fixture, so the global must not outlive it.
    void TearDown() override { stobj_chosen_block = nullptr; }

    // A push of cell i's button, then the ticks until letters may be typed
    // again.
    void push(s32 cell) {
        pushed = {};
        pushed.source = &name_entry_letter_cells[cell].colour;
        stobj_chosen_block = &pushed;
        // The three ticks take in the push and bring the entry back to state 5. The block pointer
        // must be null by then, or the same push could be typed again.
        for (int t = 0; t < 3; ++t)
            name_entry_event_main();
        EXPECT_EQ(name_entry_event_state.state, 5);
        EXPECT_EQ(stobj_chosen_block, nullptr);
    }
    // The floor's time runs out: the name closes.
    void time_over() {
        // Closing takes two ticks, one to reach state 7 and one to reach 8. The name is checked in
        // the lists and boards only after both.
        info.flags |= INFO_FLAG_TIME_OVER;
        name_entry_event_main();
        EXPECT_EQ(name_entry_event_state.state, 7);
        name_entry_event_main();
        EXPECT_EQ(name_entry_event_state.state, 8);
    }
    stobj pushed{};
};

std::string typed() {
    const name_entry_event_record& s = name_entry_event_state;
    // The count is -1 until the entry opens, and as a size_t that would be a huge length, so it is
    // clamped to 0. Taking the length from the count also leaves out characters past it.
    return std::string(s.name, size_t(std::max(s.count, 0)));
}

TEST_F(NameEntryEvent, PushesTypeLettersAsATable) {
    struct row {
        std::vector<s32> cells;
        std::string name;
        // The camera does not simply follow the count: the third letter sets 37 and a delete from
        // three sets 36, while two characters typed straight up, as in " X", leave it at 34.
        s32 camera;
    };
    const row rows[] = {
        {{CELL_A}, "A", 34},
        {{CELL_A, CELL_B, CELL_C}, "ABC", 37},
        // A fourth letter is ignored until one is deleted.
        {{CELL_A, CELL_B, CELL_C, CELL_X}, "ABC", 37},
        {{CELL_A, CELL_B, CELL_C, CELL_DELETE}, "AB", 36},
        {{CELL_A, CELL_B, CELL_C, CELL_DELETE, CELL_X}, "ABX", 37},
        {{CELL_DELETE, CELL_DELETE}, "", 34},
        {{CELL_SPACE, CELL_X}, " X", 34},
    };
    for (const row& r : rows) {
        SetUp();
        for (s32 c : r.cells)
            push(c);
        EXPECT_EQ(typed(), r.name) << r.name;
        EXPECT_EQ(camera_pool[0].mode, r.camera) << r.name;
    }
}

TEST_F(NameEntryEvent, APushOutsideTheEntryOrOfAnotherBlockIsDropped) {
    stobj other{};
    stobj_block_colour not_a_cell{};
    // The source is a valid colour but belongs to no ring cell, so the push must be consumed
    // without typing or leaving state 5.
    other.source = &not_a_cell;
    stobj_chosen_block = &other;
    name_entry_event_main();
    EXPECT_EQ(stobj_chosen_block, nullptr);
    EXPECT_EQ(name_entry_event_state.state, 5);
    EXPECT_EQ(name_entry_event_state.count, 0);

    // While the ring lights up no letter is taken.
    name_entry_event_state.state = 3;
    name_entry_event_state.count = -1;
    name_entry_event_state.timer = 0;
    // With the timer stopped the entry cannot open on this tick, so state 3 holds while the push
    // is dropped. A null hit shows that the push is not kept for later.
    info.flags |= INFO_FLAG_TIMER_STOP;
    pushed.source = &name_entry_letter_cells[CELL_A].colour;
    stobj_chosen_block = &pushed;
    name_entry_event_main();
    EXPECT_EQ(stobj_chosen_block, nullptr);
    EXPECT_EQ(name_entry_event_state.hit, nullptr);
    EXPECT_EQ(name_entry_event_state.state, 3);
}

TEST_F(NameEntryEvent, TheEntryOpensWhenTheFloorIsInPlay) {
    name_entry_event_state.state = 3;
    name_entry_event_state.count = -1;
    name_entry_event_state.timer = -15;
    info.flags |= INFO_FLAG_TIMER_STOP;
    // The timer runs on from -15 to 85 in 100 ticks, yet the state stays 3: the opening waits for
    // the stop flag to clear, not for a timer value.
    for (int t = 0; t < 100; ++t)
        name_entry_event_main();
    EXPECT_EQ(name_entry_event_state.state, 3);
    EXPECT_EQ(name_entry_event_state.timer, 85);
    info.flags &= ~INFO_FLAG_TIMER_STOP;
    name_entry_event_main();
    EXPECT_EQ(name_entry_event_state.state, 4);
    EXPECT_EQ(name_entry_event_state.count, 0);
}

TEST_F(NameEntryEvent, ClosingRulesAsATable) {
    struct row {
        const char* typed;
        s32 count;
        const char* stored;
    };
    // Two X's with nothing but blanks beside them are refused like three, but another letter lets
    // them stand, as in "XXA". An empty name takes the default holder's.
    const row rows[] = {
        {"", 0, score_rank_default_name()},
        {"XX", 2, "---"},
        {"XX ", 3, "---"},
        {"X X", 3, "---"},
        {"SEX", 3, "---"},
        {"XXX", 3, "---"},
        {"XXA", 3, "XXA"},
        {"ABC", 3, "ABC"},
        {"A", 1, "A"},
    };
    for (const row& r : rows) {
        char out[NAME_RING_LETTERS + 1];
        name_entry_close_name(r.typed, r.count, out);
        EXPECT_STREQ(out, r.stored) << r.typed;
    }
}

TEST_F(NameEntryEvent, TheCloseNamesThePlayersRowsOnTheBoard) {
    // Two results of this run: one ranks second on the course board, one
    // nowhere.
    mode.current_player = 0;
    mode.course = 1;
    // 49500 goes into row 1 of course 1's board, the row where course 0 still holds 49000. The
    // later score of 10 reaches no row.
    ball_pool[0].score = 49500;
    score_rank_insert();
    ball_pool[0].score = 10;
    score_rank_insert();
    // "XX" is a forbidden name, so finding "---" in both the player's list and the board shows
    // that the closing rules ran before either was written.
    push(CELL_X);
    push(CELL_X);
    time_over();
    EXPECT_STREQ(score_rank_lists[0][0].name, "---");
    const score_rank_entry* board = score_rank_block.boards[1];
    EXPECT_STREQ(board[1].name, "---");
    EXPECT_EQ(board[1].score, 49500);
    // Once the close has named the row, it no longer belongs to a player.
    EXPECT_EQ(board[1].owner, SCORE_RANK_NO_OWNER);
    EXPECT_EQ(board[4].score, 47000);
    // The other courses are untouched.
    EXPECT_EQ(score_rank_block.boards[0][1].score, 49000);
    EXPECT_TRUE(info.flags & INFO_FLAG_GOAL);
    EXPECT_FALSE(info.flags & INFO_FLAG_TIME_OVER);
}

TEST_F(NameEntryEvent, AResultThatRanksNowhereLeavesTheBoards) {
    mode.current_player = 0;
    ball_pool[0].score = 5;
    score_rank_insert();
    // The copy is taken after the insertion and before the close, so a difference found below can
    // only come from typing and closing the name.
    const score_rank_block_record before = score_rank_block;
    push(CELL_A);
    time_over();
    EXPECT_STREQ(score_rank_lists[0][0].name, "A");
    for (s32 c = 0; c < SCORE_RANK_COURSES; ++c)
        for (s32 r = 0; r < SCORE_RANK_ROWS; ++r) {
            EXPECT_STREQ(score_rank_block.boards[c][r].name, before.boards[c][r].name);
            EXPECT_EQ(score_rank_block.boards[c][r].score, before.boards[c][r].score);
        }
}

TEST(NameRing, ButtonsStandOnTheRingWithTheirLetters) {
    std::string letters;
    s32 buttons = 0;
    for (s32 i = 0; i < NAME_RING_CELLS; ++i) {
        // Cells without a model carry no button and are not counted. Letters are gathered in cell
        // order, so the comparison below also checks that they run alphabetically round the ring.
        if (!name_ring_positions[i].model) continue;
        ++buttons;
        if (name_ring_positions[i].character >= 'A' && name_ring_positions[i].character <= 'Z')
            letters += char(name_ring_positions[i].character);
    }
    EXPECT_EQ(buttons, 44);
    EXPECT_EQ(letters, "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    EXPECT_EQ(name_ring_positions[45].character, NAME_RING_DELETE);
    // Half a cell off the start, then one 48th of a turn per cell, turning
    // the negative way.
    EXPECT_EQ(name_ring_angle(0), s16(-682));
    EXPECT_EQ(name_ring_angle(23), s16(-32085));
    // A turn is 65536 units, so a cell is about 1365.33. Cell 24 lies 24.5 cells round, at -33450,
    // which is below the s16 range and wraps to -33450 + 65536 = 32086. Cell 23, at -32085, is the
    // last that fits.
    EXPECT_EQ(name_ring_angle(24), s16(32086));
}

} // namespace
