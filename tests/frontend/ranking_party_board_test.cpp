// The party boards' families as tables over the categories: titles by
// language and place, their scales, the row pitch and the extra row; a board
// shown from the selection mode; and which rows' values pulse.
#include "core/mode/mode.h"
#include "core/os/frame_clock.h"
#include "core/os/language.h"
#include "core/pad/pad.h"
#include "ball/ape.h"
#include "frontend/name_entry_apes.h"
#include "frontend/name_entry_party.h"
#include "frontend/ranking.h"
#include "frontend/ranking_paint.h"
#include "frontend/ranking_party_board.h"
#include "core/memory/pool.h"
#include "render/sprite.h"

#include <cstring>
#include <gtest/gtest.h>
#include <set>
#include <string>

namespace {

TEST(RankingPartyTitles, ByFamilyLanguageAndPlace) {
    struct title_case {
        s32 category, language;
        const char* title;
    };
    // The language numbers run English, German, French, Spanish, Italian, Japanese. Accented
    // letters are written as single-byte escapes, so the comparison is byte for byte.
    const title_case cases[] = {
        {0, 0, "Race -Jungle Circuit-"},
        {11, 0, "Race -Starlight Highway-"},
        {12, 0, "Race -Jungle Circuit-"}, // 12-23 take the titles of 0-11
        {23, 1, "Rennen -Sternen-Highway-"},
        {18, 1, "Rennen -Turmuhr-H\xfcgel-"},
        {24, 0, "Target 1 - 5 Rounds-"},
        {30, 4, "BERSAGLIO 2 -6 Round / 5 palle-"},
        {34, 3, "Bolos -Desaf\xedo 1-"},
        {38, 0, "Bowling -Special Mode lv. 3-"},
        {39, 2, "Mini-golf -Tour complet-"},
        {40, 0, "Normal Golf -Full Round-"},
        {42, 3, "BARCO -R\xcdO ARCO DE MADERA-"},
        {43, 0, "Boat -Water Dragon Route-"},
        {45, 1, "SCHUSS -Fortg. Level-"},
        {49, 2, "CHASSE -10 minutes-"},
        // Japanese in the font's two-byte codes: "ドッグファイト -3ぷん-".
        {47, 5, "\x83\x68\x83\x62\x83\x4f\x83\x74\x83\x40\x83\x43\x83\x67 -3\x82\xd5\x82\xf1-"},
    };
    for (const title_case& c : cases)
        EXPECT_EQ(std::string(ranking_party_title(c.category, c.language)), c.title)
            << c.category << " " << c.language;
    // The place is the position within a family. Category 13 is in the second set of race tables,
    // so 13 - 12 = 1; category 44 opens its family and gives 0.
    EXPECT_EQ(ranking_party_place(13), 1);
    EXPECT_EQ(ranking_party_place(44), 0);
}

// The selection menu's records show each race course once (the second set
// of race tables as the first) and every other category: in every language
// each of those boards names its own course or mode.
TEST(RankingPartyTitles, EveryBoardTheRecordsShowHasATitleOfItsOwn) {
    for (s32 language = 0; language < 6; ++language) {
        // A fresh set for each language: two languages may share a title, but two boards in one
        // language may not.
        std::set<std::string> seen;
        for (s32 c = 0; c < RANKING_CATEGORIES; ++c) {
            // These categories repeat the titles of 0 to 11 by design and would fail the
            // uniqueness check. The line after the loop covers them with one sample, 15 against 3.
            if (c >= 12 && c < 24) continue;
            const std::string title = ranking_party_title(c, language);
            EXPECT_FALSE(title.empty()) << c << " " << language;
            EXPECT_TRUE(seen.insert(title).second) << c << " " << language << " " << title;
        }
        EXPECT_EQ(std::string(ranking_party_title(12 + 3, language)), ranking_party_title(3, language));
    }
}

TEST(RankingPartyTitles, ScalesByFamilyAndLanguage) {
    struct scale_case {
        s32 category, language;
        f32 x, y;
    };
    // The scale can change with the place inside a family as well as with the language: in
    // language 4, category 26 is drawn at 0.9 both ways but 27 at 0.75 by 0.85. Width and height
    // are checked separately because long titles may be squeezed more across than down.
    const scale_case cases[] = {
        {5, 3, 0.85f, 0.85f},  {24, 0, 0.9f, 0.9f},   {24, 3, 0.85f, 0.85f},
        {26, 4, 0.9f, 0.9f},   {27, 4, 0.75f, 0.85f}, {31, 0, 0.8f, 0.8f},
        {31, 5, 0.9f, 0.9f},   {31, 4, 0.75f, 0.75f}, {39, 4, 0.9f, 0.9f},
        {40, 4, 0.75f, 0.85f}, {40, 3, 0.85f, 0.85f}, {41, 2, 0.75f, 0.85f},
        {41, 3, 0.9f, 0.9f},   {42, 3, 0.75f, 0.85f}, {42, 1, 0.9f, 0.9f},
        {43, 1, 0.75f, 0.85f}, {44, 0, 1.0f, 1.0f},   {44, 4, 0.87f, 0.87f},
        {46, 5, 0.89f, 0.89f}, {48, 5, 0.9f, 0.9f},
    };
    for (const scale_case& c : cases) {
        const ranking_title_scale s = ranking_party_title_scale(c.category, c.language);
        EXPECT_FLOAT_EQ(s.x, c.x) << c.category << " " << c.language;
        EXPECT_FLOAT_EQ(s.y, c.y) << c.category << " " << c.language;
    }
}

TEST(RankingPartyBoards, RowPitchAndTheExtraRow) {
    struct pitch_case {
        s32 category;
        f32 pitch;
        bool extra;
    };
    // The two properties go together: boards with the extra row pack their rows at 55 to leave
    // room for it, the others spread them at 68. The cases sit on both sides of the changes at
    // 23/24, 40/41 and 42/43.
    const pitch_case cases[] = {{0, 55, true},   {23, 55, true},  {24, 68, false},
                                {38, 68, false}, {40, 68, false}, {41, 55, true},
                                {42, 55, true},  {43, 68, false}, {49, 68, false}};
    for (const pitch_case& c : cases) {
        EXPECT_EQ(ranking_party_row_pitch(c.category), c.pitch) << c.category;
        EXPECT_EQ(ranking_party_shows_extra_row(c.category), c.extra) << c.category;
    }
}

class RankingPartyBoard : public testing::Test {
  protected:
    // Board, tables, sprites and pads are all globals, so each test starts by resetting them. The
    // language is saved because the tests change it; TearDown puts it back along with the ape
    // maker that is cleared here.
    void SetUp() override {
        saved_language = language_index;
        language_index = 0;
        tick_rate = R;
        pool_init_all();
        sprite_kill_all();
        ranking_party_defaults();
        name_entry_work = {};
        name_entry_ape_make = nullptr; // no character files here
        ranking_board_flags = 0;
        ranking_batch_single = 0;
        std::memset(pad_records, 0, sizeof pad_records);
    }
    void TearDown() override {
        name_entry_ape_make = ape_create_simple;
        sprite_kill_all();
        main_mode = 0;
        sub_mode = 0;
        language_index = saved_language;
    }
    // Ticks per second, so 100 * R below is a hundred seconds.
    static constexpr s32 R = 50;
    s32 saved_language = 0;
};

TEST_F(RankingPartyBoard, TheSelectionModeShowsTheStoredRecordsAndHoldsTheBoard) {
    main_mode = MD_SEL;
    sub_mode = SMD_SEL_NGC_MAIN;
    // Category 1's first row, seen through category 13.
    std::memcpy(rank_category[1].table, "ZIPZAP", 7);
    ASSERT_EQ(ranking_show(13, 0), 1);
    // A reference and not a copy, so the checks after each board->main call see the current state.
    const name_entry_work_record& w = name_entry_work;
    EXPECT_EQ(std::string(w.ranking_board_rows[0].name), "ZIPZAP");
    EXPECT_EQ(w.ranking_board_rows[1].minutes, 2);
    EXPECT_EQ(w.ranking_board_rows[1].seconds, 5);
    EXPECT_EQ(std::string(w.ranking_board_rows[RANKING_EXTRA_ROW].name), " KOLO ");
    EXPECT_EQ(w.ranking_board_rows[RANKING_EXTRA_ROW].seconds, 25);
    EXPECT_EQ(ranking_board_category, 13);
    EXPECT_EQ(w.name_entry_mode, NAME_ENTRY_MODE_PARTY);
    EXPECT_EQ(w.name_entry_timer, 100 * R);
    sprite* board = sprite_find(RANKING_SPRITE_ID);
    ASSERT_NE(board, nullptr);
    EXPECT_STREQ(board->text, "RANK");
    // No input is taken and nothing pulses; the timer cycles.
    for (s32 t = 0; t < 10; ++t) {
        pad_records[0].pressed.button = PAD_BTN_A;
        board->main(nullptr, board);
        EXPECT_EQ(w.name_entry_state, 21);
    }
    EXPECT_EQ(w.name_entry_timer, 100 * R - 10);
    // In the selection mode an expired timer starts again at its full length and does not close
    // the board.
    name_entry_work.name_entry_timer = 0;
    board->main(nullptr, board);
    EXPECT_EQ(w.name_entry_timer, 100 * R);
    // Gives row 2 a batch place, which makes a row's value pulse in some families outside the
    // selection mode; here it must stay dark.
    name_entry_work.ranking_board_rows[2].batch_place = 3;
    for (s32 row = 0; row < 6; ++row) {
        EXPECT_FALSE(ranking_party_value_pulses(row)) << row;
        EXPECT_EQ(ranking_white_pulse(u32(row * 7)), 0u);
    }
    // Changing the language while the board is up sends it to state 41 on its next tick.
    language_index = 5;
    board->main(nullptr, board);
    EXPECT_EQ(w.name_entry_state, 41);
    EXPECT_EQ(name_entry_party_busy(), -1) << "the selection's board is closed by its owner";
}

TEST_F(RankingPartyBoard, WhichRowsValuesPulseByFamily) {
    main_mode = MD_MINI;
    name_entry_work_record& w = name_entry_work;
    // The two sources point at different rows on purpose: the new rank, counted from 1, means row
    // 1, while the batch place is set on row 3. Whichever row pulses shows which source the family
    // uses.
    w.name_entry_new_rank = 2;
    w.ranking_board_rows[3].batch_place = 4;
    struct pulse_case {
        s32 category;
        s8 single;
        bool row1, row3;
    };
    // Categories 24 and 47 follow the new rank, and 24 shows that this needs a single-record
    // batch. Categories 44, 31 and 39 follow the batch place, with 31 pulsing even when the single
    // flag is 0.
    const pulse_case cases[] = {
        {24, 1, true, false},  {24, 0, false, false}, {47, 1, true, false},
        {44, 1, false, true},  {31, 0, false, true},  {39, 1, false, true},
    };
    for (const pulse_case& c : cases) {
        ranking_board_category = s8(c.category);
        ranking_batch_single = c.single;
        EXPECT_EQ(ranking_party_value_pulses(1), c.row1) << c.category;
        EXPECT_EQ(ranking_party_value_pulses(3), c.row3) << c.category;
    }
}

TEST_F(RankingPartyBoard, CategoriesOutsideTheTableAreRefused) {
    main_mode = MD_MINI;
    // Valid categories are 0 to 49, so -1 and 50 are the nearest values outside.
    for (s32 c : {-1, 50, 127})
        EXPECT_EQ(ranking_board_create_race(c, 0), 0) << c;
    // Being inside the table is not enough: the golf entry point also turns away a category of
    // another family.
    EXPECT_EQ(ranking_board_create_golf(0, 0), 0) << "a race category is not golf's";
    // A refused call must leave no board sprite behind.
    EXPECT_EQ(sprite_find(RANKING_SPRITE_ID), nullptr);
}

} // namespace
