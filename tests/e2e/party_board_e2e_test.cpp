// A party game's board end to end: "MINI MODE", then "RACE2" with two pads;
// the stand-in race ends, player 1 types "AB" with the wheel, player 2 takes
// the default name, the frames show the entry row and then the full board
// with both names, the trace shows the commit into category 0, the records
// go to the card (none here: its notice takes A), the module goes back to
// the menu and Start leaves for the logos.
#include "e2e/e2e_road.h"
#include "e2e/e2e_run.h"
#include "e2e/e2e_story_card.h"
#include "frontend/ranking.h"
#include "frontend/ranking_pages.h"
#include "save/mc_files.h"
#include "save/sysdata.h"
#include "support/test_support.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using e2e::mode_change;

using e2e::road::after_demo;
using e2e::road::frame_after_demo;
using e2e::road::frame_of;

// A race's best-record page follows its board (the tables start from their
// defaults in every run, so the first race of a run always beats a row):
// up as the board lets the race go, it takes a player's name from four A
// presses 20 ticks apart from 30 ticks on (three letters and the end sign),
// the next player's from the tick after; once the last name is in it
// stands its time and fades, BEST_PAGE_TICKS after it came up for one
// name, BEST_PAGE_TICKS_TWO for two.
constexpr int BEST_PAGE_KEYS_FROM = 30;
constexpr int BEST_PAGE_KEY_TICKS = 20;
constexpr int BEST_PAGE_TICKS = 225;
constexpr int BEST_PAGE_TICKS_TWO = 305;

// A board after a race stands until it asks for A, four seconds into its
// last phase, and a player presses it: the roads press A BOARD_A ticks after
// the board's commit (the tick the records' trace names) and the race goes
// on BOARD_GOES ticks after the press, once the board has faded.
constexpr int BOARD_A = 240;
constexpr int BOARD_GOES = 16;

// The keys naming `players` rows on the page up at tick `up`: tick and
// "PAD cross".
std::vector<std::pair<int, std::string>> best_page_keys(int up, int players = 1) {
    std::vector<std::pair<int, std::string>> keys;
    for (int p = 0; p < players; ++p)
        for (int i = 0; i < 4; ++i)
            keys.push_back({up + BEST_PAGE_KEYS_FROM + (4 * p + i) * BEST_PAGE_KEY_TICKS,
                            std::to_string(p) + " cross"});
    return keys;
}

// The road's ticks, counted from Start on the demo: A + B on the title opens
// the debug start menu, four downs to "MINI MODE", eleven to "RACE2" (linked
// at 173). The board's entry takes input from 681: A, L, A types "AB", three
// R turn back to the end letter and A ends it; the second player's wheel is
// up from 1031, where two R and A take the default. The board commits at
// 1301 and takes A after; it lets the module go for the best-record page,
// where each player types "AAA"; the game-end save's no-card notice follows
// and takes an A.
constexpr int PARTY_TICK_FIRST_A = after_demo(710);
constexpr int PARTY_TICK_SECOND_PLAYER = after_demo(1060);
constexpr int PARTY_TICK_COMMIT = after_demo(1301);
constexpr int PARTY_TICK_BOARD_A = PARTY_TICK_COMMIT + BOARD_A;
constexpr int PARTY_TICK_BEST_PAGE = PARTY_TICK_BOARD_A + BOARD_GOES;
constexpr int PARTY_TICK_NO_CARD_A =
    PARTY_TICK_BEST_PAGE + BEST_PAGE_TICKS_TWO + int(e2e::road::NAME_ENTRY_SAVE_A_DELAY);
constexpr int PARTY_TICK_LEAVE = PARTY_TICK_BEST_PAGE + 116 + BEST_PAGE_TICKS_TWO;
constexpr int PARTY_TICK_ENTRY_ROW = after_demo(845);  // "AB" on the entry row
constexpr int PARTY_TICK_FULL_BOARD = after_demo(1320); // both names on the board
constexpr int PARTY_FRAMES =
    int(frame_of(unsigned(PARTY_TICK_BEST_PAGE + 193 + BEST_PAGE_TICKS_TWO)));

std::string party_road_script() {
    std::string s = "0 0\n0 1\n" + e2e::road::past_the_title("cross circle");
    for (int i = 0; i < 4; ++i) s += "+2 0 down\n+2 0\n";
    s += "+4 0 cross\n+2 0\n";
    for (int i = 0; i < 11; ++i) s += "+2 0 down\n+2 0\n";
    s += "+4 0 cross\n+2 0\n";
    std::vector<std::pair<int, std::string>> keys = {
        {PARTY_TICK_FIRST_A, "0 cross"},           {PARTY_TICK_FIRST_A + 20, "0 l1"},
        {PARTY_TICK_FIRST_A + 40, "0 cross"},      {PARTY_TICK_FIRST_A + 60, "0 r1"},
        {PARTY_TICK_FIRST_A + 80, "0 r1"},         {PARTY_TICK_FIRST_A + 100, "0 r1"},
        {PARTY_TICK_FIRST_A + 120, "0 cross"},     {PARTY_TICK_SECOND_PLAYER, "1 r1"},
        {PARTY_TICK_SECOND_PLAYER + 20, "1 r1"},   {PARTY_TICK_SECOND_PLAYER + 40, "1 cross"},
        {PARTY_TICK_BOARD_A, "0 cross"},           {PARTY_TICK_NO_CARD_A, "0 cross"},
        {PARTY_TICK_LEAVE, "0 start"},
    };
    const auto best = best_page_keys(PARTY_TICK_BEST_PAGE, 2);
    keys.insert(keys.end() - 2, best.begin(), best.end());
    for (const auto& [tick, line] : keys)
        s += std::to_string(tick) + " " + line + "\n+2 " + line.substr(0, 1) + "\n";
    return s;
}

// Frame n holds the picture drawn after tick 2n - 23.
int party_frame_after(int tick) {
    return (tick + 23) / 2 + 2;
}

TEST(PartyBoardEndToEnd, TwoPlayersNameTheirRaceRecordsAndTheModuleGoesBack) {
    test_support::temp_dir dir;
    test_support::temp_dir shots;
    const std::string path = e2e::write_script(dir.path().string(), party_road_script());
    const e2e::run_result r = e2e::run_kovir(
        "--disc " KOVIR_DEMO_DISC " --headless --seed 3 --no-card --frames " +
        std::to_string(PARTY_FRAMES) +
        " --dip DEBUG,DISP --trace-modes --trace-records --trace-card --input " + path +
        " --shots " + shots.path().string() + " --shot-frames " +
        std::to_string(party_frame_after(PARTY_TICK_ENTRY_ROW)) + "," +
        std::to_string(party_frame_after(PARTY_TICK_FULL_BOARD)));
    ASSERT_EQ(r.exit_code, 0) << r.output;
    const std::string& out = r.output;
    const size_t first = out.find(" record party 0 0 AB     11500");
    const size_t second = out.find(" record party 0 1 NUUNUU 11700");
    const size_t back = out.find("sub-mode SMD_MINI_SELECT_INIT", out.find("SMD_MINI_RACE2_MAIN"));
    ASSERT_NE(first, std::string::npos) << out;
    ASSERT_NE(second, std::string::npos) << out;
    ASSERT_NE(back, std::string::npos) << out;
    EXPECT_LT(second, back);
    // Then each player named his own row of the best records, in turn.
    const size_t best_first = out.find(" record best 0 0 AAA 11500", second);
    const size_t best_second = out.find(" record best 0 1 AAA 11700", second);
    EXPECT_LT(best_first, best_second) << out;
    EXPECT_LT(best_second, back) << out;
    // The records were saved (with no card, the save ends on its notice)
    // before the menu came back.
    const size_t saved = out.find(" card end result -3", second);
    EXPECT_LT(saved, back) << out;
    std::vector<std::string> steps;
    for (const mode_change& c : e2e::trace_of(out))
        if (c.sub_mode == "SMD_MINI_RACE2_INIT" || !steps.empty()) steps.push_back(c.sub_mode);
    const std::vector<std::string> expect = {"SMD_MINI_RACE2_INIT",  "SMD_MINI_RACE2_MAIN",
                                             "SMD_MINI_SELECT_INIT", "SMD_MINI_SELECT_MAIN",
                                             "SMD_ADV_LOGO_INIT",    "SMD_ADV_LOGO_MAIN"};
    EXPECT_EQ(steps, expect) << out;

    const std::string s = shots.path().string();
    auto white = [](u8 red, u8 g, u8 b) { return red > 220 && g > 220 && b > 220; };
    // The entry row at y 54: the rank, "AB" (thin letters) and nothing after
    // it, the time.
    const int entry = party_frame_after(PARTY_TICK_ENTRY_ROW);
    EXPECT_GT(e2e::count_pixels(s, entry, 36, 58, 60, 84, white), 20);
    EXPECT_GT(e2e::count_pixels(s, entry, 119, 58, 186, 90, white), 5);
    EXPECT_EQ(e2e::count_pixels(s, entry, 190, 62, 330, 84, white), 0);
    EXPECT_GT(e2e::count_pixels(s, entry, 360, 58, 480, 84, white), 60);
    // The full board: "AB" in row 1, six letters in row 2 (55 lower).
    const int board = party_frame_after(PARTY_TICK_FULL_BOARD);
    EXPECT_GT(e2e::count_pixels(s, board, 119, 124, 186, 150, white), 10);
    EXPECT_EQ(e2e::count_pixels(s, board, 190, 128, 330, 146, white), 0);
    EXPECT_GT(e2e::count_pixels(s, board, 119, 179, 330, 205, white), 60);
    // Two raced together, not alone in time attack: neither time carries
    // the race mark over its face.
    auto mark = [](u8 red, u8 g, u8 b) { return red > 220 && g > 180 && g < 220 && b < 40; };
    EXPECT_EQ(e2e::count_pixels(s, board, 588, 114, 612, 130, mark), 0);
    EXPECT_EQ(e2e::count_pixels(s, board, 588, 169, 612, 185, mark), 0);
}

// A race from the selection menu, then the menu's records: the race's
// board there shows the record the race entered and named, where the
// stored rows stood before. The road: three downs and A to the party
// games, A on the race; A every 40 ticks types "AAAAAA" and ends the name
// (the board commits at 1201); A once the board asks for it lets the race
// go; A answers the game-end save's no-card notice; back on the menu with
// the cursor on the party games, one down and A open the records on the
// first course board, six rights (past the story board) turn to the race's
// board.
constexpr int MENU_RACE_A = after_demo(320);
constexpr int MENU_NAME_FIRST_A = after_demo(360);
constexpr int MENU_NAME_LAST_A = after_demo(1160);
constexpr int MENU_BOARD_A = after_demo(1201) + BOARD_A;
constexpr int MENU_BEST_PAGE = MENU_BOARD_A + BOARD_GOES;
constexpr int MENU_NO_CARD_A =
    MENU_BEST_PAGE + BEST_PAGE_TICKS + int(e2e::road::NAME_ENTRY_SAVE_A_DELAY);
constexpr int MENU_RECORDS_DOWN = MENU_BEST_PAGE + 125 + BEST_PAGE_TICKS;
constexpr int MENU_RECORDS_PAGE =
    MENU_BEST_PAGE + 185 + BEST_PAGE_TICKS + 10 * (RANKING_PAGE_FIRST_PARTY - 3);
constexpr int MENU_RECORDS_FRAMES = int(frame_of(
    unsigned(MENU_BEST_PAGE + 215 + BEST_PAGE_TICKS + 10 * (RANKING_PAGE_FIRST_PARTY - 3))));

std::string menu_race_road_script() {
    std::string s = e2e::road::to_the_selection_menu();
    s += std::to_string(after_demo(220)) + " 0 down\n+4 0\n+4 0 down\n+4 0\n+4 0 down\n+4 0\n";
    s += "+6 0 cross\n+4 0\n";
    s += std::to_string(MENU_RACE_A) + " 0 cross\n+2 0\n";
    for (int t = MENU_NAME_FIRST_A; t <= MENU_NAME_LAST_A; t += 40)
        s += std::to_string(t) + " 0 cross\n+2 0\n";
    s += std::to_string(MENU_BOARD_A) + " 0 cross\n+2 0\n";
    for (const auto& [tick, line] : best_page_keys(MENU_BEST_PAGE))
        s += std::to_string(tick) + " " + line + "\n+2 0\n";
    s += std::to_string(MENU_NO_CARD_A) + " 0 cross\n+2 0\n";
    s += std::to_string(MENU_RECORDS_DOWN) + " 0 down\n";
    s += "+2 0\n+8 0 cross\n+2 0\n";
    for (int i = 0; i < RANKING_PAGE_FIRST_PARTY; ++i) s += "+8 0 right\n+2 0\n";
    return s;
}

// The race's board on that road, from before it to the no-card screen that
// follows it (ABoardThatPlacesNobodyStandsAsLongAndBothEndInBlack).
const int MENU_BOARD_FIRST_FRAME = party_frame_after(after_demo(1100));
const int MENU_BOARD_LAST_FRAME = party_frame_after(MENU_NO_CARD_A) - 4;

// The menu's race on no card (seed 3) to its records page is played once for
// the cases that read it: the page, and every frame of the board before.
struct menu_race_run {
    e2e::run_result r;
    std::unique_ptr<test_support::temp_dir> dir, shots;
};
const menu_race_run& the_menu_race() {
    static const menu_race_run run = [] {
        menu_race_run m;
        m.dir = std::make_unique<test_support::temp_dir>();
        m.shots = std::make_unique<test_support::temp_dir>();
        const std::string path = e2e::write_script(m.dir->path().string(), menu_race_road_script());
        const int page = party_frame_after(MENU_RECORDS_PAGE);
        m.r = e2e::run_kovir("--disc " KOVIR_DEMO_DISC " --headless --seed 3 --no-card --frames " +
                             std::to_string(MENU_RECORDS_FRAMES) +
                             " --trace-modes --trace-records --trace-card --input " + path +
                             " --shots " + m.shots->path().string() + " --shot-frames " +
                             std::to_string(MENU_BOARD_FIRST_FRAME) + "-" +
                             std::to_string(MENU_BOARD_LAST_FRAME) + "," + std::to_string(page));
        return m;
    }();
    return run;
}

TEST(PartyBoardEndToEnd, TheMenusRecordsShowTheRaceRecordJustMade) {
    const menu_race_run& run = the_menu_race();
    const e2e::run_result& r = run.r;
    const test_support::temp_dir& shots = *run.shots;
    const int page = party_frame_after(MENU_RECORDS_PAGE);
    ASSERT_EQ(r.exit_code, 0) << r.output;
    ASSERT_NE(r.output.find(" record party 0 0 AAAAAA 11500"), std::string::npos) << r.output;
    const size_t menu = r.output.find("sub-mode SMD_SEL_NGC_REINIT");
    ASSERT_NE(menu, std::string::npos) << r.output;
    EXPECT_LT(r.output.find(" card end result -3"), menu) << r.output;
    const std::string s = shots.path().string();
    auto white = [](u8 red, u8 g, u8 b) { return red > 220 && g > 220 && b > 220; };
    // Row 1 (its band from y 122): the record's six letters from x 119, 34
    // apart, in light grey; the stored " KOLO " it displaced leaves the first
    // and the sixth place empty.
    auto light = [](u8 red, u8 g, u8 b) { return red > 150 && g > 150 && b > 150; };
    EXPECT_GT(e2e::count_pixels(s, page, 119, 126, 153, 150, light), 30);
    EXPECT_GT(e2e::count_pixels(s, page, 289, 126, 323, 150, light), 30);
    // The page's corners hold no white square outline: the screen's left
    // and right edges between the title band and the first row, and below
    // the best lap's row and its tag.
    for (const auto& box : {std::array<unsigned, 4>{0, 66, 40, 118},
                            std::array<unsigned, 4>{600, 66, 640, 118},
                            std::array<unsigned, 4>{0, 450, 30, 470},
                            std::array<unsigned, 4>{600, 450, 640, 470}})
        EXPECT_EQ(e2e::count_pixels(s, page, box[0], box[1], box[2], box[3], white), 0)
            << box[0] << " " << box[1];
}

// A race record made on a card is kept on it. On a fresh card (the title's
// save: YES, then A on "saved"), three downs and A to the party games, A on
// the race; the name "ABC" with the wheel (A, L, A, L, A, four R to the end
// letter, A), A once the board (its commit at 1631) asks for it, and "AAA"
// on the best-record page that follows. The run ends
// right after that page: the game-end save has written the system data by
// then ("saved" still waits for A). The card's
// system file holds the record, and a start on that card shows it at the top
// of the race's board among the menu's records (one pad: the menu opens on
// its games at 386; four downs and A to the records, six rights to the
// race). A race on that card that takes no place saves nothing.
constexpr int CARD_RACE_FRAMES = 1300;
constexpr int CARD_RACE_BOARD_A = 1631 + BOARD_A;
constexpr int CARD_RACE_BEST_PAGE = CARD_RACE_BOARD_A + BOARD_GOES; // before the game's end save
constexpr int CARD_RECORDS_DOWN = 420;
constexpr int CARD_RECORDS_PAGE = 500 + 10 * (RANKING_PAGE_FIRST_PARTY - 3);

std::string card_race_script() {
    std::string s = "0 0\n" + e2e::road::past_the_title() + "320 0 cross\n+2 0\n457 0 cross\n+2 0\n";
    s += "520 0 down\n+2 0\n528 0 down\n+2 0\n536 0 down\n+2 0\n550 0 cross\n+2 0\n";
    s += "580 0 cross\n+2 0\n";
    const char* name[] = {"cross", "l1", "cross", "l1", "cross", "r1", "r1", "r1", "r1", "cross"};
    for (int i = 0; i < 10; ++i)
        s += std::to_string(1250 + 20 * i) + " 0 " + name[i] + "\n+2 0\n";
    s += std::to_string(CARD_RACE_BOARD_A) + " 0 cross\n+2 0\n";
    for (const auto& [tick, line] : best_page_keys(CARD_RACE_BEST_PAGE))
        s += std::to_string(tick) + " " + line + "\n+2 0\n";
    return s;
}

// The menu from the title again (at 386): three downs and A to the party
// games, A on the race (its name from 474); its board shows at once when
// nothing placed (at about 574) and asks for A four seconds later; the
// named road presses it, the board fades to black and lets the race go for
// the best-record page, whose name that road types: then the menu is back.
constexpr int CARD_AGAIN_BOARD_A = 810;
constexpr int CARD_AGAIN_BEST_PAGE = CARD_AGAIN_BOARD_A + BOARD_GOES;
constexpr int CARD_AGAIN_FRAMES = int(frame_of(CARD_AGAIN_BEST_PAGE + BEST_PAGE_TICKS)) + 8;

std::string card_race_again_script() {
    std::string s = "0 0\n" + e2e::road::past_the_title();
    s += std::to_string(CARD_RECORDS_DOWN) + " 0 down\n";
    for (int i = 0; i < 2; ++i) s += "+2 0\n+8 0 down\n";
    s += "+2 0\n+8 0 cross\n+2 0\n+20 0 cross\n+2 0\n";
    return s;
}

std::string card_race_again_named_script() {
    std::string s = card_race_again_script();
    s += std::to_string(CARD_AGAIN_BOARD_A) + " 0 cross\n+2 0\n";
    for (const auto& [tick, line] : best_page_keys(CARD_AGAIN_BEST_PAGE))
        s += std::to_string(tick) + " " + line + "\n+2 0\n";
    return s;
}

std::string card_records_script() {
    std::string s = "0 0\n" + e2e::road::past_the_title();
    s += std::to_string(CARD_RECORDS_DOWN) + " 0 down\n";
    for (int i = 0; i < 3; ++i) s += "+2 0\n+8 0 down\n";
    s += "+2 0\n+8 0 cross\n+2 0\n";
    for (int i = 0; i < RANKING_PAGE_FIRST_PARTY; ++i) s += "+8 0 right\n+2 0\n";
    return s;
}

// The card's system file, read back as a load checks and applies it: "ABC"
// on top of the race's table at 11500, the default row it displaced below.
std::vector<u8> expect_abc_on_top(const std::filesystem::path& cards) {
    const std::filesystem::path file =
        cards / "card0" / mc_file_table[MC_KIND_SYSTEM].dir / mc_file_table[MC_KIND_SYSTEM].dir;
    std::ifstream in(file, std::ios::binary);
    const std::vector<u8> bytes{std::istreambuf_iterator<char>(in), {}};
    EXPECT_EQ(bytes.size(), mc_card_size(SYSDATA_SIZE));
    if (bytes.size() != mc_card_size(SYSDATA_SIZE)) return bytes;
    EXPECT_EQ(mc_file_check(bytes.data(), u32(bytes.size()), mc_file_table[MC_KIND_SYSTEM].version),
              0);
    ranking_init();
    ranking_load_from(bytes.data() + MC_HEADER_SIZE);
    const u8* top = rank_category[0].table;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(top), 6), "ABC   ");
    EXPECT_EQ(ranking_record_key(RANKING_FAMILY_RACE, top), 11500);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(top + 12), 6), " KOLO ");
    ranking_init();
    return bytes;
}

// Every row of the race's table faster than any race (rewritten as the game
// writes its file): a race on that card takes no place. The new file's bytes.
std::vector<u8> beat_the_race_table(const std::filesystem::path& cards) {
    const std::filesystem::path file =
        cards / "card0" / mc_file_table[MC_KIND_SYSTEM].dir / mc_file_table[MC_KIND_SYSTEM].dir;
    std::ifstream in(file, std::ios::binary);
    std::vector<u8> bytes{std::istreambuf_iterator<char>(in), {}};
    EXPECT_EQ(bytes.size(), mc_card_size(SYSDATA_SIZE));
    if (bytes.size() != mc_card_size(SYSDATA_SIZE)) return bytes;
    for (int row = 0; row < 5; ++row) {
        u8* rec = bytes.data() + MC_HEADER_SIZE + RANKING_SAVE_PARTY + row * 12;
        rec[8] = 1;
        rec[9] = 0;
        rec[10] = 0;
    }
    mc_file_header_fill(bytes.data(), u32(bytes.size()), MC_KIND_SYSTEM,
                        mc_file_table[MC_KIND_SYSTEM].version);
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bytes;
}

// The run ends while the board shows the record named a moment ago (its
// commit at 1631, the board up until its A, the game's own save after it):
// the last of --frames at tick 1677. The record is on the card all the
// same, written as the run ended, with no card screen on the way.
constexpr int CARD_RACE_BOARD_FRAMES = 850;

TEST(PartyBoardEndToEnd, ARaceRecordShownIsOnTheCardWhenTheRunEndsUnderItsBoard) {
    test_support::temp_dir dir;
    const std::filesystem::path cards = dir.path() / "cards";
    const std::string race = e2e::write_script(dir.path().string(), card_race_script());
    const e2e::run_result r =
        e2e::run_kovir("--disc " KOVIR_DEMO_DISC " --headless --seed 7 --card " + cards.string() +
                       " --frames " + std::to_string(CARD_RACE_BOARD_FRAMES) +
                       " --trace-records --trace-modes --trace-card --input " + race);
    ASSERT_EQ(r.exit_code, 0) << r.output;
    const size_t record = r.output.find(" record party 0 0 ABC    11500");
    ASSERT_NE(record, std::string::npos) << r.output;
    // The board still stood: the module never let the race go.
    EXPECT_EQ(r.output.find("sub-mode SMD_MINI_SELECT_INIT", record), std::string::npos)
        << r.output;
    // The save at the run's end: every step on its own, its icon.sys written
    // (step 28), before the run's closing line.
    const size_t written = r.output.find(" card phase 0 step 28 ", record);
    ASSERT_NE(written, std::string::npos) << r.output;
    EXPECT_LT(written, r.output.find("kovir: frames ")) << r.output;
    for (const char* asks : {" step 29 ", " step 2 ", " step 5 ", " step 6 ", " step 15 "})
        EXPECT_EQ(r.output.find(std::string(" card phase 0") + asks, record), std::string::npos)
            << asks << r.output;
    expect_abc_on_top(cards);
}

TEST(PartyBoardEndToEnd, ARaceRecordIsKeptOnTheCardAndShownAtTheNextStart) {
    test_support::temp_dir dir;
    const std::filesystem::path cards = dir.path() / "cards";
    const std::string race = e2e::write_script(dir.path().string(), card_race_script());
    const e2e::run_result first = e2e::run_kovir(
        "--disc " KOVIR_DEMO_DISC " --headless --seed 7 --card " + cards.string() + " --frames " +
        std::to_string(CARD_RACE_FRAMES) + " --trace-records --trace-card --input " + race);
    ASSERT_EQ(first.exit_code, 0) << first.output;
    const size_t record = first.output.find(" record party 0 0 ABC    11500");
    ASSERT_NE(record, std::string::npos) << first.output;
    // After the record the game-end save writes the system file: its
    // icon.sys last, then "saved".
    EXPECT_NE(first.output.find(" card phase 0 step 8 ", record), std::string::npos)
        << first.output;

    const std::filesystem::path file = cards / "card0" / mc_file_table[MC_KIND_SYSTEM].dir /
                                       mc_file_table[MC_KIND_SYSTEM].dir;
    const std::vector<u8> bytes = expect_abc_on_top(cards);
    ASSERT_EQ(bytes.size(), mc_card_size(SYSDATA_SIZE));

    test_support::temp_dir shots;
    const std::string look = e2e::write_script(dir.path().string(), card_records_script());
    const int page = (CARD_RECORDS_PAGE + 23) / 2;
    const e2e::run_result second = e2e::run_kovir(
        "--disc " KOVIR_DEMO_DISC " --headless --seed 7 --card " + cards.string() + " --frames " +
        std::to_string(page + 1) + " --trace-card --input " + look + " --shots " +
        shots.path().string() + " --shot-frames " + std::to_string(page));
    ASSERT_EQ(second.exit_code, 0) << second.output;
    EXPECT_NE(second.output.find(" card end result 0 has-result 1"), std::string::npos)
        << second.output;
    // Row 1 (its band from y 122): "ABC" in the first three of the name's
    // six cells (34 apart from x 119), the last three empty where the
    // default " KOLO " has its "LO".
    const std::string sh = shots.path().string();
    auto light = [](u8 red, u8 g, u8 b) { return red > 150 && g > 150 && b > 150; };
    EXPECT_GT(e2e::count_pixels(sh, page, 119, 126, 153, 150, light), 30);
    EXPECT_GT(e2e::count_pixels(sh, page, 187, 126, 221, 150, light), 30);
    EXPECT_EQ(e2e::count_pixels(sh, page, 221, 126, 323, 150, light), 0);

    // With every row of the table faster than the race, the race takes no
    // place: no card job follows its board and the card is left as it was.
    const std::vector<u8> fast = beat_the_race_table(cards);
    const std::string again =
        e2e::write_script(dir.path().string(), card_race_again_named_script());
    const e2e::run_result third = e2e::run_kovir(
        "--disc " KOVIR_DEMO_DISC " --headless --seed 7 --card " + cards.string() +
        " --frames " + std::to_string(CARD_AGAIN_FRAMES) + " --trace-card --trace-modes --input " +
        again);
    ASSERT_EQ(third.exit_code, 0) << third.output;
    const size_t raced = third.output.find("sub-mode SMD_MINI_RACE2_MAIN");
    ASSERT_NE(raced, std::string::npos) << third.output;
    EXPECT_NE(third.output.find("sub-mode SMD_SEL_NGC_REINIT", raced), std::string::npos)
        << third.output;
    EXPECT_EQ(third.output.find(" card phase 0 "), std::string::npos) << third.output;
    std::ifstream after(file, std::ios::binary);
    EXPECT_EQ(std::vector<u8>(std::istreambuf_iterator<char>(after), {}), fast);
}

// The issue's road: a card holding a story's start (as "kovir-memcard CARD
// --story 0" writes it), the race from the menu (card_race_again_script);
// its results open the name entry at rank 1 with 1:55.00, nothing is typed
// and the run ends there, the wheel waiting for a name. The run's end
// closes the entry as one with nothing typed: the record is traced as
// entered and the card holds it under the default name of the player's
// character (" KOLO ", character 0), above the rows it pushed down; no row
// of the table is nameless.
constexpr int CARD_ENTRY_FRAMES = 330;

TEST(PartyBoardEndToEnd, ARunEndedInTheNameEntryKeepsTheRaceRecordUnderTheDefaultName) {
    test_support::temp_dir dir;
    const std::filesystem::path cards = dir.path() / "cards";
    // The card takes this process's records: the defaults, as the card
    // tool writes them (the cases above read records of their cards here).
    ranking_init();
    ranking_party_defaults();
    std::string why;
    ASSERT_TRUE(e2e::write_story_card(cards, 0, {}, &why)) << why;
    const std::string race = e2e::write_script(dir.path().string(), card_race_again_script());
    const e2e::run_result r = e2e::run_kovir(
        "--disc " KOVIR_DEMO_DISC " --headless --seed 7 --card " + cards.string() +
        " --frames " + std::to_string(CARD_ENTRY_FRAMES) +
        " --trace-records --trace-modes --trace-card --input " + race);
    ASSERT_EQ(r.exit_code, 0) << r.output;
    const size_t raced = r.output.find("sub-mode SMD_MINI_RACE2_MAIN");
    ASSERT_NE(raced, std::string::npos) << r.output;
    // The run ended in the race, its board's entry under way.
    EXPECT_EQ(r.output.find("sub-mode SMD_MINI_SELECT_INIT", raced), std::string::npos)
        << r.output;
    const size_t closing = r.output.find("kovir: frames ");
    const size_t record = r.output.find(" record party 0 0  KOLO  11500", raced);
    ASSERT_NE(record, std::string::npos) << r.output;
    EXPECT_LT(record, closing);
    EXPECT_NE(r.output.find(" card phase 0 step 28 ", record), std::string::npos) << r.output;

    ASSERT_TRUE(e2e::load_card_rankings(cards));
    const u8* table = rank_category[0].table;
    const std::pair<std::string, s32> expect[] = {
        {" KOLO ", 11500}, {" KOLO ", 12000}, {"NUUNUU", 12500}, {" VEVI ", 13000},
        {"RAKRAK", 13500}};
    for (int row = 0; row < 5; ++row) {
        SCOPED_TRACE(row);
        const u8* rec = table + row * 12;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(rec), 6), expect[row].first);
        EXPECT_EQ(ranking_record_key(RANKING_FAMILY_RACE, rec), expect[row].second);
    }
    ranking_init();
    ranking_party_defaults();
}

// A board that places nobody stands until it asks for A and A is pressed,
// as one that names a record does, and both end in black, never in a bare
// picture. Two roads: the menu's race on no card, named "AAAAAA" (its board
// slides in after the name and takes the A of MENU_BOARD_A, the card's
// screens follow on black); and the same race on a card whose table it
// cannot beat (a fresh card the title saved, its race rows rewritten),
// whose board shows at once as its scene fades in from black and takes the
// A of CARD_AGAIN_BOARD_A, the best-record page following (the menu after
// it). The board is up while
// the blue band behind its title stands in place at full colour: its two
// ends, clear of the title, x 72-120 and 522-570, y 34-58 (the band is
// centred at (320, 47), 512 wide). The frames after it, up to the next
// screen, are the board fading, black, then that screen: none mostly white,
// none one flat colour other than black.
constexpr int BOARD_FRAMES_PER_SECOND = 25; // 50 ticks a second, a frame every two

bool band_blue(u8 red, u8 g, u8 b) {
    return b >= 60 && b > red + 40 && b > g + 20 && red < 60;
}

// The band shades from top to bottom and is even across: each of its rows
// one blue (the striped picture of the best-record page after the board is
// blue too, its stripes two blues across a row).
bool board_up(const std::string& dir, int frame) {
    constexpr int BOX = 48 * 24;
    unsigned w = 0, h = 0;
    const std::vector<u8> rgba = e2e::frame_rgba(dir, frame, &w, &h);
    if (w < 640 || h < 58) return false;
    auto at = [&](unsigned x, unsigned y) { return &rgba[(size_t(y) * w + x) * 4]; };
    int ends = 0;
    for (unsigned x0 : {72u, 522u})
        for (unsigned y = 34; y < 58; ++y) {
            const u8* first = at(x0, y);
            for (unsigned x = x0; x < x0 + 48; ++x) {
                const u8* p = at(x, y);
                const bool even = std::abs(p[0] - first[0]) <= 10 &&
                                  std::abs(p[1] - first[1]) <= 10 &&
                                  std::abs(p[2] - first[2]) <= 10;
                ends += even && band_blue(p[0], p[1], p[2]);
            }
        }
    return ends * 10 >= 2 * BOX * 9;
}

// Mostly white, or one flat colour other than black: nothing of a scene.
std::string bare_picture(const std::string& dir, int frame) {
    unsigned w = 0, h = 0;
    const std::vector<u8> rgba = e2e::frame_rgba(dir, frame, &w, &h);
    if (w == 0 || h == 0) return "no picture";
    const u8* corner = rgba.data();
    size_t white = 0, flat = 0;
    for (size_t i = 0; i < size_t(w) * h; ++i) {
        const u8* p = &rgba[i * 4];
        if (p[0] > 200 && p[1] > 200 && p[2] > 200) ++white;
        if (std::abs(p[0] - corner[0]) <= 8 && std::abs(p[1] - corner[1]) <= 8 &&
            std::abs(p[2] - corner[2]) <= 8)
            ++flat;
    }
    const size_t all = size_t(w) * h;
    if (white * 2 > all) return "mostly white";
    if (flat * 20 > all * 19 && std::max({corner[0], corner[1], corner[2]}) > 24)
        return "flat colour";
    return "";
}

struct board_road {
    const char* name;
    bool placed;
    int first_frame, last_frame; // the frames looked at: before the board to the next screen
    int a_tick;                  // the A that takes the board
};

TEST(PartyBoardEndToEnd, ABoardThatPlacesNobodyStandsUntilItsAAsOneThatDoesAndBothEndInBlack) {
    const board_road roads[] = {
        {"a record named", true, MENU_BOARD_FIRST_FRAME, MENU_BOARD_LAST_FRAME, MENU_BOARD_A},
        {"no place taken", false, int(frame_of(474)), int(frame_of(CARD_AGAIN_BEST_PAGE)) + 8,
         CARD_AGAIN_BOARD_A},
    };
    for (int i = 0; i < 2; ++i) {
        const board_road& rd = roads[i];
        SCOPED_TRACE(rd.name);
        test_support::temp_dir dir;
        test_support::temp_dir own_shots;
        std::string s = own_shots.path().string();
        const std::string range = " --shot-frames " + std::to_string(rd.first_frame) + "-" +
                                  std::to_string(rd.last_frame);
        e2e::run_result r;
        if (rd.placed) {
            // The menu's race, played once with the records page's case
            // (the_menu_race): its board's frames are among its pictures.
            const menu_race_run& run = the_menu_race();
            r = run.r;
            s = run.shots->path().string();
            ASSERT_NE(r.output.find(" record party 0 0 AAAAAA 11500"), std::string::npos)
                << r.output;
        } else {
            const std::filesystem::path cards = dir.path() / "cards";
            const std::string fresh = e2e::write_script(
                dir.path().string(),
                "0 0\n" + e2e::road::past_the_title() +
                    std::to_string(e2e::road::FRESH_CARD_YES_TICK) + " 0 cross\n+2 0\n" +
                    std::to_string(e2e::road::FRESH_CARD_SAVED_TICK) + " 0 cross\n+2 0\n");
            const e2e::run_result saved = e2e::run_kovir(
                "--disc " KOVIR_DEMO_DISC " --headless --seed 7 --card " + cards.string() +
                " --frames " + std::to_string(frame_of(e2e::road::FRESH_CARD_SAVED_TICK + 20)) +
                " --input " + fresh);
            ASSERT_EQ(saved.exit_code, 0) << saved.output;
            beat_the_race_table(cards);
            const std::string path =
                e2e::write_script(dir.path().string(), card_race_again_named_script());
            r = e2e::run_kovir("--disc " KOVIR_DEMO_DISC " --headless --seed 7 --card " +
                               cards.string() + " --frames " + std::to_string(CARD_AGAIN_FRAMES) +
                               " --trace-records --trace-modes --input " + path + " --shots " +
                               s + range);
            EXPECT_EQ(r.output.find(" record party "), std::string::npos) << r.output;
            EXPECT_NE(r.output.find("sub-mode SMD_SEL_NGC_REINIT"), std::string::npos) << r.output;
        }
        ASSERT_EQ(r.exit_code, 0) << r.output;
        int first = -1, last = -1;
        for (int f = rd.first_frame; f <= rd.last_frame; ++f)
            if (board_up(s, f)) {
                if (first < 0) first = f;
                last = f;
            }
        ASSERT_GE(first, 0);
        // One stretch: the board never drops out and comes back.
        for (int f = first; f <= last; ++f)
            EXPECT_TRUE(board_up(s, f)) << f;
        EXPECT_LT(last, rd.last_frame - 12);
        for (int f = last + 1; f <= rd.last_frame; ++f)
            EXPECT_EQ(bare_picture(s, f), "") << f;
        // It stood at least until it asked for A, four seconds, and on to the
        // A, going within its fade after it.
        EXPECT_GE(last - first + 1, BOARD_FRAMES_PER_SECOND * 4);
        EXPECT_GE(last, int(frame_of(unsigned(rd.a_tick))) - 1);
        EXPECT_LE(last, int(frame_of(unsigned(rd.a_tick + BOARD_GOES))) + 1);
    }
}

// A race result that beats a row of the race's best-record table gets its
// page and three-letter name entry after the board. On a card holding a
// story's start, the menu's race (card_race_again_script); the board's entry
// takes "AAAAAA" from A every 40 ticks, the board A once it asks for it;
// the best-record page takes A, right, A, right, A: "ABC", and A on the end
// sign. Its
// first row then holds "ABC" at 1:55.00, its best lap the same name; the
// page goes, and only then the game's end save writes the card, which
// keeps the board's record.
constexpr int BEST_BOARD_A = 1353 + BOARD_A; // the board's commit at 1353
constexpr int BEST_PAGE_FRAMES = 1052;
constexpr int BEST_PAGE_FRAME = 902; // "ABC" typed, the end sign under the cursor

std::string best_page_script() {
    std::string s = card_race_again_script();
    for (int t = 512; t <= 1392; t += 40)
        s += std::to_string(t) + " 0 cross\n+2 0\n";
    s += std::to_string(BEST_BOARD_A) + " 0 cross\n+2 0\n";
    const std::pair<int, const char*> keys[] = {{74, "cross"},  {94, "right"},  {114, "cross"},
                                                {134, "right"}, {154, "cross"}, {194, "cross"}};
    for (const auto& [after, key] : keys)
        s += std::to_string(BEST_BOARD_A + BOARD_GOES + after) + " 0 " + key + "\n+2 0\n";
    return s;
}

TEST(PartyBoardEndToEnd, ARaceRecordThatBeatsABestRecordIsNamedOnItsPageAfterTheBoard) {
    test_support::temp_dir dir, shots;
    const std::filesystem::path cards = dir.path() / "cards";
    ranking_init();
    ranking_party_defaults();
    std::string why;
    ASSERT_TRUE(e2e::write_story_card(cards, 0, {}, &why)) << why;
    const std::string path = e2e::write_script(dir.path().string(), best_page_script());
    const e2e::run_result r = e2e::run_kovir(
        "--disc " KOVIR_DEMO_DISC " --headless --seed 7 --card " + cards.string() + " --frames " +
        std::to_string(BEST_PAGE_FRAMES) + " --trace-records --trace-card --input " + path +
        " --shots " + shots.path().string() + " --shot-frames " + std::to_string(BEST_PAGE_FRAME));
    ASSERT_EQ(r.exit_code, 0) << r.output;
    const std::string& out = r.output;
    const size_t board = out.find(" record party 0 0 AAAAAA 11500");
    ASSERT_NE(board, std::string::npos) << out;
    const size_t best = out.find(" record best 0 0 ABC 11500", board);
    ASSERT_NE(best, std::string::npos) << out;
    // The card is written after the page, not before it.
    EXPECT_EQ(out.find(" card phase 0 step 28 ", board), out.find(" card phase 0 step 28 ", best))
        << out;
    EXPECT_NE(out.find(" card phase 0 step 28 ", best), std::string::npos) << out;

    // The page while the name stands typed: the race's striped picture
    // above the table, the first row on the player's gold band with three
    // white letters in its name cells (from x 172, 36 apart).
    const std::string sh = shots.path().string();
    auto stripe_blue = [](u8 red, u8, u8 b) { return b > 150 && b > red + 60; };
    auto gold = [](u8 red, u8 g, u8 b) { return red > 150 && g > 110 && b < 90; };
    auto white = [](u8 red, u8 g, u8 b) { return red > 220 && g > 220 && b > 220; };
    EXPECT_GT(e2e::count_pixels(sh, BEST_PAGE_FRAME, 0, 0, 640, 30, stripe_blue), 4000);
    EXPECT_GT(e2e::count_pixels(sh, BEST_PAGE_FRAME, 300, 122, 520, 160, gold), 2000);
    for (unsigned x : {176u, 212u, 248u})
        EXPECT_GT(e2e::count_pixels(sh, BEST_PAGE_FRAME, x, 122, x + 28, 150, white), 20) << x;

    ASSERT_TRUE(e2e::load_card_rankings(cards));
    const u8* top = rank_category[0].table;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(top), 6), "AAAAAA");
    EXPECT_EQ(ranking_record_key(RANKING_FAMILY_RACE, top), 11500);
    ranking_init();
    ranking_party_defaults();
}

// The help line under the page's name entry speaks the run's language: its
// words in the help font's letters, every glyph found in the sheet and the
// whole line on the screen, not the kana line the Japanese run shows.
struct help_case {
    const char* language;
    const char* name_word;
};
class BestPageHelp : public testing::TestWithParam<help_case> {};

TEST_P(BestPageHelp, TheNameEntrysHelpLineIsInTheRunsLanguage) {
    test_support::temp_dir dir;
    const std::filesystem::path cards = dir.path() / "cards";
    std::string why;
    ASSERT_TRUE(e2e::write_story_card(cards, 0, {}, &why)) << why;
    const std::string path = e2e::write_script(dir.path().string(), best_page_script());
    const e2e::run_result r = e2e::run_kovir(
        "--disc " KOVIR_DEMO_DISC " --headless --seed 7 --card " + cards.string() +
        " --language " + GetParam().language + " --frames " + std::to_string(BEST_PAGE_FRAME + 1) +
        " --trace-text --input " + path + " --shots " + (dir.path() / "shots").string() +
        " --shot-frames " + std::to_string(BEST_PAGE_FRAME));
    ASSERT_EQ(r.exit_code, 0) << r.output;
    const std::string frame = "kovir: frame " + std::to_string(BEST_PAGE_FRAME) + " text ";
    bool name_word = false;
    std::istringstream in(r.output);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(frame + "line ", 0) != 0) continue;
        EXPECT_EQ(line.find("WOERANDE"), std::string::npos) << line;
        if (line.find("\"" + std::string(GetParam().name_word) + "\"") != std::string::npos)
            name_word = true;
    }
    EXPECT_TRUE(name_word) << r.output;
    // Every glyph of the page's help font drawn and on the screen.
    int glyphs = 0;
    std::istringstream again(r.output);
    for (std::string line; std::getline(again, line);) {
        if (line.rfind(frame + "glyph ", 0) != 0 || line.find(" font 143 ") == std::string::npos)
            continue;
        ++glyphs;
        EXPECT_NE(line.find(" drawn"), std::string::npos) << line;
        const size_t at = line.find(" at ");
        const size_t size = line.find(" size ");
        float x = 0, w = 0;
        ASSERT_EQ(std::sscanf(line.c_str() + at, " at %f", &x), 1) << line;
        ASSERT_EQ(std::sscanf(line.c_str() + size, " size %f", &w), 1) << line;
        EXPECT_GE(x, 0.0f) << line;
        EXPECT_LE(x + w, 640.0f) << line;
    }
    EXPECT_GT(glyphs, 10) << r.output;
}

INSTANTIATE_TEST_SUITE_P(Languages, BestPageHelp,
                         testing::Values(help_case{"en", "NAME"}, help_case{"de", "NAMEN"},
                                         help_case{"fr", "NOM"}, help_case{"es", "NOMBRE"},
                                         help_case{"it", "NOME"}),
                         [](const auto& info) { return std::string(info.param.language); });

} // namespace
