// A run that ends during a name entry, in process: a party game's board
// (whose new rows stand in the category's table without names from the
// insert on), a course's challenge board and the story board, each at the
// moments the run can end there. The run's end settles the entry as one
// with nothing typed settles it: the rows the image for the card holds keep
// the new record under the default name of the player's character (a name
// confirmed with the end letter as it was confirmed), never a nameless row,
// and the card is owed the save.
#include "ball/ape.h"
#include "core/memory/pool.h"
#include "core/mode/mode.h"
#include "core/os/frame_clock.h"
#include "core/os/language.h"
#include "core/pad/pad.h"
#include "frontend/name_entry.h"
#include "frontend/name_entry_apes.h"
#include "frontend/name_entry_party.h"
#include "frontend/name_entry_scene.h"
#include "frontend/name_entry_wheel.h"
#include "frontend/ranking.h"
#include "game/run_end.h"
#include "modules/maingame/maingame.h"
#include "render/msgwin.h"
#include "render/sprite.h"
#include "render/twod_fixture.h"
#include "save/sysdata.h"
#include "save/sysdata_owed.h"
#include "world/ball_services.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

constexpr s32 R = 50;

enum class board_kind { party, course, story };

// A row of the board the card gets: its name and its key (a race time in
// hundredths, a score, the story's points).
struct card_row {
    std::string name;
    s32 key;
};

class NameEntryRunEnd : public TwoDTest {
  protected:
    void SetUp() override {
        TwoDTest::SetUp();
        boot();
        saved_language = language_index;
        language_index = 0;
        tick_rate = R;
        pool_init_all();
        sprite_kill_all();
        mode = {};
        mode.timer = 1;
        record_flags = 0;
        ranking_init();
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
        name_entry_wheel_balls_park();
        name_entry_wheel_reset();
        sysdata_owed_reset();
        board = nullptr;
    }
    void TearDown() override {
        name_entry_ape_make = ape_create_simple;
        name_entry_story = {};
        sprite_kill_all();
        main_mode = 0;
        sub_mode = 0;
        mode = {};
        maingame.naming = 0;
        player_ape_kind[0] = player_ape_kind[1] = 0;
        language_index = saved_language;
        ranking_init();
        ranking_party_defaults();
        sysdata_owed_reset();
        TwoDTest::TearDown();
    }

    // One tick of whichever entry runs, pad 0 (or the party's served
    // player's) pressing `buttons`.
    void tick(u16 buttons = 0) {
        for (pad_record& p : pad_records)
            p.current.button = p.pressed.button = 0;
        const s32 pad = board && name_entry_player >= 0 ? name_entry_player : 0;
        pad_records[pad].current.button = pad_records[pad].pressed.button = buttons;
        if (board)
            board->main(nullptr, board);
        else
            name_entry_main();
        ++frame_counter;
    }
    bool party_run_to(s8 phase, s32 limit = 40 * R) {
        for (s32 t = 0; t < limit && name_entry_party_phase() != phase; ++t)
            tick();
        return name_entry_party_phase() == phase;
    }
    u8 middle_code() const { return name_entry_wheel.window[NAME_ENTRY_WINDOW_MIDDLE].code; }
    // Turns the wheel until `code` is in the middle, then takes it.
    void take(u8 code) {
        for (s32 guard = 0; guard < 600 && middle_code() != code; ++guard) {
            tick(PAD_BTN_L);
            tick();
        }
        ASSERT_EQ(middle_code(), code);
        while (name_entry_work.cool_down > 0)
            tick();
        tick(PAD_BTN_A);
    }

    // The race of category 0 (its table 2:00.00, 2:05.00, ... from " KOLO "
    // down) with one result per player, entered and shown as after a race.
    void race(const std::vector<std::pair<s32, u8>>& results) {
        main_mode = MD_MINI;
        sub_mode = SMD_MINI_S_ROLL_INIT; // the scene needs no stage load here
        const s32 n = s32(results.size());
        // Each result, then its best lap (slower than the table's).
        std::vector<u8> recs(size_t(2 * n) * 12, 0);
        for (s32 i = 0; i < 2 * n; ++i) {
            u8* rec = &recs[size_t(i) * 12];
            const s32 h = i < n ? results[size_t(i)].first : 9000;
            rec[7] = results[size_t(i % n)].second;
            rec[8] = u8(h / 6000);
            rec[9] = u8(h / 100 % 60);
            rec[10] = u8(h % 100);
        }
        ASSERT_EQ(ranking_insert(0, recs.data(), n), 1u);
        ASSERT_EQ(ranking_show(0, 1), 1);
        board = sprite_find(RANKING_SPRITE_ID);
        ASSERT_NE(board, nullptr);
    }

    // The scene after a course's game of player 0 (character 3, "RAKRAK")
    // that scored 45000 on the beginner board (50000, 40000, ... from
    // " KOLO " down), or after a story game of 35000 points.
    void scene(board_kind kind) {
        main_mode = MD_GAME;
        sub_mode = SMD_GAME_NAMEENTRY_MAIN;
        player_ape_kind[0] = 3;
        name_entry_work.name_entry_mode =
            kind == board_kind::story ? NAME_ENTRY_MODE_STORY : NAME_ENTRY_MODE_CHALLENGE;
        name_entry_rankings_reset();
        ranking_recent_lists[0][0] = {45000, 1, 0, {}};
        name_entry_story = {[] { return 35000; }, [] { return 20; }, [] { return 60 * 3600; }};
        std::memcpy(name_entry_work.name_entry_name, "      ", 7);
        name_entry_board_prepare();
        name_entry_work.board_prepared = 1;
        ASSERT_NE(name_entry_work.name_entry_new_rank, 0);
        name_entry_work.character = name_entry_apes_kind();
        name_entry_state_reset();
    }
    // Into the scene's entry (as the intro leaves it) and types `letters`.
    void scene_type(const char* letters) {
        name_entry_work.name_entry_state = 3;
        name_entry_wheel_entry_state = 3;
        name_entry_work.name_entry_timer = R;
        name_entry_wheel.idle = 1;
        for (s32 t = 0; t < 20; ++t)
            tick();
        for (const char* c = letters; *c; ++c)
            take(u8(*c));
    }

    // The board the card gets: the image the run-end save gathers, read back
    // as a load applies it.
    static std::vector<card_row> card_board(board_kind kind) {
        std::vector<u8> image(SYSDATA_SIZE, 0);
        ranking_save_to(image.data());
        ranking_init();
        ranking_party_defaults();
        ranking_load_from(image.data());
        std::vector<card_row> rows;
        for (s32 r = 0; r < 3; ++r) {
            if (kind == board_kind::party) {
                const u8* rec = rank_category[0].table + r * 12;
                rows.push_back({std::string(reinterpret_cast<const char*>(rec), 6),
                                ranking_record_key(RANKING_FAMILY_RACE, rec)});
            } else if (kind == board_kind::course) {
                rows.push_back(
                    {std::string(ranking_boards[0][r].name, 6), s32(ranking_boards[0][r].score)});
            } else {
                rows.push_back({std::string(ranking_story_board[r].name, 6),
                                s32(ranking_story_board[r].points)});
            }
        }
        return rows;
    }

    sprite* board = nullptr;
    s32 saved_language = 0;
};

void PrintTo(const card_row& r, std::ostream* os) {
    *os << "\"" << r.name << "\" " << r.key;
}
bool operator==(const card_row& a, const card_row& b) {
    return a.name == b.name && a.key == b.key;
}

struct run_end_case {
    const char* name;
    board_kind kind;
    void (*play)(NameEntryRunEnd&); // the entry up to the moment the run ends
    std::vector<card_row> rows;     // the board's first three rows on the card
};

void PrintTo(const run_end_case& c, std::ostream* os) {
    *os << c.name;
}

class NameEntryRunEndAt : public NameEntryRunEnd, public testing::WithParamInterface<run_end_case> {
  public:
    using NameEntryRunEnd::party_run_to;
    using NameEntryRunEnd::race;
    using NameEntryRunEnd::scene;
    using NameEntryRunEnd::scene_type;
    using NameEntryRunEnd::take;
    using NameEntryRunEnd::tick;
};
NameEntryRunEndAt& at(NameEntryRunEnd& t) {
    return static_cast<NameEntryRunEndAt&>(t);
}

const std::vector<card_row> RACE_VEVI = {{" VEVI ", 11500}, {" KOLO ", 12000}, {"NUUNUU", 12500}};
const std::vector<card_row> RACE_AB_NUUNUU = {
    {"AB    ", 11500}, {"NUUNUU", 11700}, {" KOLO ", 12000}};
const std::vector<card_row> COURSE_RAKRAK = {
    {" KOLO ", 50000}, {"RAKRAK", 45000}, {"NUUNUU", 40000}};
const std::vector<card_row> STORY_RAKRAK = {
    {" KOLO ", 50000}, {" KOLO ", 40000}, {"RAKRAK", 35000}};

// Two players' race: the first types "AB" and ends the name.
void race_first_named(NameEntryRunEnd& t) {
    at(t).race({{11500, 0}, {11700, 1}});
    ASSERT_TRUE(at(t).party_run_to(15));
    at(t).take('A');
    at(t).take('B');
    at(t).take(NAME_ENTRY_CODE_END);
}

const run_end_case run_end_cases[] = {
    {"party_board_just_shown", board_kind::party,
     [](NameEntryRunEnd& t) {
         at(t).race({{11500, 2}});
     },
     RACE_VEVI},
    {"party_intro", board_kind::party,
     [](NameEntryRunEnd& t) {
         at(t).race({{11500, 2}});
         ASSERT_TRUE(at(t).party_run_to(12));
     },
     RACE_VEVI},
    {"party_letter_on_the_wheel", board_kind::party,
     [](NameEntryRunEnd& t) {
         at(t).race({{11500, 2}});
         ASSERT_TRUE(at(t).party_run_to(15));
         at(t).take('A');
         ASSERT_EQ(name_entry_work.name_entry_name[0], 'A');
     },
     RACE_VEVI},
    {"party_letter_on_the_wheel_japanese", board_kind::party,
     [](NameEntryRunEnd& t) {
         language_index = 5;
         at(t).race({{11500, 2}});
         ASSERT_TRUE(at(t).party_run_to(15));
         ASSERT_EQ(name_entry_work.name_entry_state, 35);
         at(t).take(name_entry_wheel.window[NAME_ENTRY_WINDOW_MIDDLE].code);
     },
     RACE_VEVI},
    {"party_first_name_confirmed", board_kind::party,
     [](NameEntryRunEnd& t) {
         race_first_named(t);
         ASSERT_TRUE(at(t).party_run_to(16));
     },
     RACE_AB_NUUNUU},
    {"party_second_players_turn", board_kind::party,
     [](NameEntryRunEnd& t) {
         race_first_named(t);
         ASSERT_TRUE(at(t).party_run_to(17));
     },
     RACE_AB_NUUNUU},
    {"course_intro", board_kind::course,
     [](NameEntryRunEnd& t) {
         at(t).scene(board_kind::course);
         at(t).tick();
         ASSERT_EQ(name_entry_scene_phase(), 1);
     },
     COURSE_RAKRAK},
    {"course_letters_on_the_wheel", board_kind::course,
     [](NameEntryRunEnd& t) {
         at(t).scene(board_kind::course);
         at(t).scene_type("AB");
         ASSERT_EQ(std::string(name_entry_work.name_entry_name, 2), "AB");
     },
     COURSE_RAKRAK},
    {"course_intro_japanese", board_kind::course,
     [](NameEntryRunEnd& t) {
         language_index = 5;
         at(t).scene(board_kind::course);
         at(t).tick();
         ASSERT_EQ(name_entry_work.name_entry_state, 24);
     },
     COURSE_RAKRAK},
    {"course_name_confirmed",
     board_kind::course,
     [](NameEntryRunEnd& t) {
         at(t).scene(board_kind::course);
         at(t).scene_type("AB");
         at(t).take(NAME_ENTRY_CODE_END);
         ASSERT_EQ(name_entry_scene_phase(), 4);
     },
     {{" KOLO ", 50000}, {"AB    ", 45000}, {"NUUNUU", 40000}}},
    // Two players in turns, both on the board: the run ends in the first
    // one's intro; the second one's scene never came.
    {"course_two_players_first_in_intro",
     board_kind::course,
     [](NameEntryRunEnd& t) {
         mode.game_kind = GAME_KIND_CHALLENGE;
         mode.player_count = 2;
         maingame.naming = 1;
         player_ape_kind[1] = 2;
         at(t).scene(board_kind::course);
         ranking_recent_lists[1][0] = {42000, 1, 0, {}};
         at(t).tick();
         ASSERT_EQ(name_entry_scene_phase(), 1);
     },
     {{" KOLO ", 50000}, {"RAKRAK", 45000}, {" VEVI ", 42000}}},
    {"story_intro", board_kind::story,
     [](NameEntryRunEnd& t) {
         at(t).scene(board_kind::story);
         at(t).tick();
         ASSERT_EQ(name_entry_scene_phase(), 1);
     },
     STORY_RAKRAK},
    {"story_letters_on_the_wheel", board_kind::story,
     [](NameEntryRunEnd& t) {
         at(t).scene(board_kind::story);
         at(t).scene_type("AB");
     },
     STORY_RAKRAK},
};

TEST_P(NameEntryRunEndAt, TheBoardOnTheCardKeepsTheRecordNamedAsAnEmptyEntryNamesIt) {
    const run_end_case& c = GetParam();
    c.play(*this);
    if (HasFatalFailure()) return;
    game_run_end_settle();
    EXPECT_TRUE(sysdata_save_owed()) << "the card is owed the record";
    EXPECT_EQ(card_board(c.kind), c.rows);
}

INSTANTIATE_TEST_SUITE_P(, NameEntryRunEndAt, testing::ValuesIn(run_end_cases),
                         [](const testing::TestParamInfo<run_end_case>& i) {
                             return std::string(i.param.name);
                         });

} // namespace
