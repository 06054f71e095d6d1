// The records a player looks up on the selection menu, end to end: the
// normal game's MASTER and ULTIMATE MODE boards and the story board show
// what the card holds; the party games' best records come on their rank
// screens with the page arrows swinging at the top; and Y on a row of the
// menu that chooses a game opens its how-to pages, which turn and close
// back onto the menu.
#include "e2e/e2e_road.h"
#include "e2e/e2e_run.h"
#include "e2e/e2e_story_card.h"
#include "frontend/ranking.h"
#include "frontend/ranking_pages.h"
#include "support/test_support.h"

#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace {

using e2e::road::after_demo;
using e2e::road::frame_after_demo;
using e2e::road::frame_of;

auto board_ink = [](u8 r, u8 g, u8 b) { return r > 150 && g > 150 && b > 150; };

// A card whose top rows say who holds them: "WWWWWW" on the MASTER board and
// the story board, a nameless top row on the ULTIMATE board. The menu comes
// up on its games after the card's load (one pad: normal game, story,
// practice, party games, records, options): four downs and A open the
// records on the BEGINNER board; rights turn to MASTER, ULTIMATE and STORY.
constexpr unsigned CARD_DOWN = e2e::road::LOADED_SELECT_DOWN_TICK;
constexpr unsigned CARD_RECORDS_A = CARD_DOWN + 40;
constexpr unsigned MASTER_SHOT = CARD_RECORDS_A + 60;
constexpr unsigned ULTIMATE_SHOT = MASTER_SHOT + 40;
constexpr unsigned STORY_SHOT = ULTIMATE_SHOT + 40;

std::string card_boards_script() {
    std::string s = "0 0\n" + e2e::road::past_the_title();
    for (unsigned i = 0; i < 4; ++i) s += e2e::press(CARD_DOWN + 10 * i, 0, "down");
    s += e2e::press(CARD_RECORDS_A, 0, "cross");
    // Three rights to MASTER MODE, one to ULTIMATE MODE, one to the story.
    for (unsigned i = 0; i < 3; ++i) s += e2e::press(CARD_RECORDS_A + 10 + 10 * i, 0, "right");
    s += e2e::press(MASTER_SHOT + 10, 0, "right");
    s += e2e::press(ULTIMATE_SHOT + 10, 0, "right");
    return s;
}

TEST(RankingPagesEndToEnd, TheMasterUltimateAndStoryBoardsShowTheCardsRecords) {
    test_support::temp_dir dir;
    const std::filesystem::path cards = dir.path() / "cards";
    std::string why;
    ASSERT_TRUE(e2e::write_system_card(
        cards,
        [] {
            std::memcpy(ranking_boards[3][0].name, "WWWWWW", 6);
            std::memcpy(ranking_boards[4][0].name, "      ", 6);
            std::memcpy(ranking_story_board[0].name, "WWWWWW", 6);
            std::memcpy(ranking_story_board[1].name, "      ", 6);
        },
        &why))
        << why;
    test_support::temp_dir shots;
    const std::string script = e2e::write_script(dir.path().string(), card_boards_script());
    const int master = int(frame_of(MASTER_SHOT)), ultimate = int(frame_of(ULTIMATE_SHOT)),
              story = int(frame_of(STORY_SHOT));
    const e2e::run_result r = e2e::run_kovir(
        "--disc " KOVIR_DEMO_DISC " --headless --seed 7 --card " + cards.string() + " --frames " +
        std::to_string(story + 1) + " --trace-modes --input " + script + " --shots " +
        shots.path().string() + " --shot-frames " + std::to_string(master) + "," +
        std::to_string(ultimate) + "," + std::to_string(story));
    ASSERT_EQ(r.exit_code, 0) << r.output;
    // Still on the menu: the records led nowhere else.
    EXPECT_EQ(r.output.find("MD_GAME"), std::string::npos) << r.output;
    const std::string s = shots.path().string();
    // A challenge board's row 1 (its band from y 122, the band's board_ink edge
    // left out): six name cells 34 apart from x 119. Every cell holds a W on
    // MASTER; all are empty on ULTIMATE, whose second row keeps its default
    // name.
    for (int cell = 0; cell < 6; ++cell) {
        const unsigned x = 119 + 34 * unsigned(cell);
        EXPECT_GT(e2e::count_pixels(s, master, x, 127, x + 30, 150, board_ink), 25) << cell;
        EXPECT_EQ(e2e::count_pixels(s, ultimate, x, 127, x + 30, 150, board_ink), 0) << cell;
    }
    EXPECT_GT(e2e::count_pixels(s, ultimate, 119, 195, 323, 218, board_ink), 60);
    // The story board's names stand 28 apart from x 100: a W in each cell of
    // row 1, nothing in row 2 (68 lower).
    for (int cell = 0; cell < 6; ++cell) {
        const unsigned x = 100 + 28 * unsigned(cell);
        EXPECT_GT(e2e::count_pixels(s, story, x, 127, x + 26, 150, board_ink), 20) << cell;
        EXPECT_EQ(e2e::count_pixels(s, story, x, 195, x + 26, 218, board_ink), 0) << cell;
    }
}

// The party games' best records, no card: four downs and A open the records
// on the BEGINNER board, Left turns back round to the last page, the boat's
// third course on its rank screen, and Left again to the boat's second
// course; two rights come back round to the BEGINNER board.
constexpr int RECORDS_A = after_demo(260);
constexpr int LAST_PAGE_LEFT = after_demo(280);
constexpr int ARROWS_SHOT_A = after_demo(320);
constexpr int ARROWS_SHOT_B = after_demo(336);
constexpr int SECOND_LEFT = after_demo(350);
constexpr int SECOND_SHOT = after_demo(380);
constexpr int BACK_RIGHT = after_demo(390);
constexpr int BACK_SHOT = after_demo(430);

std::string best_records_script() {
    std::string s = e2e::road::to_the_selection_menu();
    for (int i = 0; i < 4; ++i) s += e2e::press(unsigned(after_demo(220 + 10 * i)), 0, "down");
    s += e2e::press(unsigned(RECORDS_A), 0, "cross");
    s += e2e::press(unsigned(LAST_PAGE_LEFT), 0, "left");
    s += e2e::press(unsigned(SECOND_LEFT), 0, "left");
    s += e2e::press(unsigned(BACK_RIGHT), 0, "right");
    s += e2e::press(unsigned(BACK_RIGHT + 10), 0, "right");
    return s;
}

// The arrows' gold (the title is pure yellow, the subtitle orange).
auto page_arrow_gold = [](u8 r, u8 g, u8 b) { return r > 200 && g > 180 && g < 235 && b < 110; };

TEST(RankingPagesEndToEnd, TheBestRecordsTurnOnRankScreensWithTheirArrows) {
    test_support::temp_dir dir, shots;
    const std::string script = e2e::write_script(dir.path().string(), best_records_script());
    const int a = int(frame_of(unsigned(ARROWS_SHOT_A))), b = int(frame_of(unsigned(ARROWS_SHOT_B)));
    const int second = int(frame_of(unsigned(SECOND_SHOT))), back = int(frame_of(unsigned(BACK_SHOT)));
    const e2e::run_result r = e2e::run_kovir(
        "--disc " KOVIR_DEMO_DISC " --headless --seed 7 --no-card --frames " +
        std::to_string(back + 1) + " --trace-modes --input " + script + " --shots " +
        shots.path().string() + " --shot-frames " + std::to_string(a) + "," + std::to_string(b) +
        "," + std::to_string(second) + "," + std::to_string(back));
    ASSERT_EQ(r.exit_code, 0) << r.output;
    const std::string s = shots.path().string();
    // The right arrow swings about x 544, the left about x 46, both at the
    // top; between two frames 16 ticks apart they have moved.
    const auto right_arrow = [&](int f) {
        return e2e::ink_box(s, f, 480, 0, 640, 70, page_arrow_gold);
    };
    const auto left_arrow = [&](int f) { return e2e::ink_box(s, f, 0, 0, 120, 70, page_arrow_gold); };
    for (int f : {a, b, second}) {
        SCOPED_TRACE(f);
        EXPECT_GT(e2e::count_pixels(s, f, 480, 0, 640, 70, page_arrow_gold), 100);
        EXPECT_GT(e2e::count_pixels(s, f, 0, 0, 120, 70, page_arrow_gold), 100);
    }
    EXPECT_NE(right_arrow(a).x0, right_arrow(b).x0);
    EXPECT_NE(left_arrow(a).x0, left_arrow(b).x0);
    // The arrows swing in opposite directions.
    EXPECT_LT((int(right_arrow(b).x0) - int(right_arrow(a).x0)) *
                  (int(left_arrow(b).x0) - int(left_arrow(a).x0)),
              0);
    // The table: five rows of three-letter names from x 172, 36 apart.
    EXPECT_GT(e2e::count_pixels(s, a, 172, 110, 280, 420, board_ink), 300);
    // The right arrow points right, the left one left: each is widest at
    // its back, so its ink is wider on the side away from where it points.
    const auto ink = [&](int f, unsigned x0, unsigned x1) {
        return e2e::count_pixels(s, f, x0, 0, x1, 70, page_arrow_gold);
    };
    const e2e::frame_region ra = right_arrow(a), la = left_arrow(a);
    const unsigned rmid = (ra.x0 + ra.x1) / 2, lmid = (la.x0 + la.x1) / 2;
    EXPECT_GT(ink(a, ra.x0, rmid), ink(a, rmid + 1, ra.x1 + 1));
    EXPECT_GT(ink(a, lmid + 1, la.x1 + 1), ink(a, la.x0, lmid));
    // Back on the BEGINNER board the arrows are gone with the rank screen
    // (its title strip, gold as well, stands where the right one swung).
    EXPECT_EQ(e2e::count_pixels(s, back, 0, 0, 120, 70, page_arrow_gold), 0);
    EXPECT_EQ(r.output.find("MD_GAME"), std::string::npos) << r.output;
}

// How to play from the menu, no card. On the games screen (one pad: normal
// game, story, practice, party games, records, options) Y on the normal
// game opens its pages: the controls page's title in orange at the top,
// Right turns to the rules page (another title), B closes them onto the
// menu. Down to the records, which have no pages: Y opens nothing. Up to
// the party games, A, and Y on the race opens the race's pages.
constexpr int HOWTO_Y = after_demo(230);
constexpr int HOWTO_SHOT = after_demo(300);
constexpr int HOWTO_RIGHT = after_demo(310);
constexpr int HOWTO_RULES_SHOT = after_demo(360);
constexpr int HOWTO_B = after_demo(370);
constexpr int HOWTO_CLOSED_SHOT = after_demo(400);
constexpr int RECORDS_Y = after_demo(450);
constexpr int RECORDS_Y_SHOT = after_demo(500);
constexpr int RACE_Y = after_demo(540);
constexpr int RACE_SHOT = after_demo(610);

std::string howto_script() {
    std::string s = e2e::road::to_the_selection_menu();
    s += e2e::press(unsigned(HOWTO_Y), 0, "triangle");
    s += e2e::press(unsigned(HOWTO_RIGHT), 0, "right");
    s += e2e::press(unsigned(HOWTO_B), 0, "circle");
    for (int i = 0; i < 4; ++i) s += e2e::press(unsigned(after_demo(410 + 8 * i)), 0, "down");
    s += e2e::press(unsigned(RECORDS_Y), 0, "triangle");
    s += e2e::press(unsigned(after_demo(510)), 0, "up");
    s += e2e::press(unsigned(after_demo(520)), 0, "cross");
    s += e2e::press(unsigned(RACE_Y), 0, "triangle");
    return s;
}

// The title's orange (0xFF8000, its green half its red) on the title band;
// the menu itself shows none.
auto howto_title_orange = [](u8 r, u8 g, u8 b) {
    return r > 150 && g * 10 > r * 4 && g * 10 < r * 6 && b < 40;
};

TEST(RankingPagesEndToEnd, YOnAGamesRowOpensItsHowToPagesAndTheyCloseOntoTheMenu) {
    test_support::temp_dir dir, shots;
    const std::string script = e2e::write_script(dir.path().string(), howto_script());
    const int controls = int(frame_of(unsigned(HOWTO_SHOT)));
    const int rules = int(frame_of(unsigned(HOWTO_RULES_SHOT)));
    const int closed = int(frame_of(unsigned(HOWTO_CLOSED_SHOT)));
    const int records = int(frame_of(unsigned(RECORDS_Y_SHOT)));
    const int race = int(frame_of(unsigned(RACE_SHOT)));
    std::string frames;
    for (int f : {controls, rules, closed, records, race})
        frames += (frames.empty() ? "" : ",") + std::to_string(f);
    const e2e::run_result r = e2e::run_kovir(
        "--disc " KOVIR_DEMO_DISC " --headless --seed 7 --no-card --frames " +
        std::to_string(race + 1) + " --trace-modes --input " + script + " --shots " +
        shots.path().string() + " --shot-frames " + frames);
    ASSERT_EQ(r.exit_code, 0) << r.output;
    const std::string s = shots.path().string();
    const e2e::frame_region title{160, 0, 480, 50};
    const auto orange = [&](int f) {
        return e2e::count_pixels(s, f, title.x0, title.y0, title.x1, title.y1, howto_title_orange);
    };
    EXPECT_GT(orange(controls), 150);
    EXPECT_GT(orange(rules), 150);
    // "Challenge Mode Controls" and "Challenge Mode Rules" differ in their
    // last word.
    EXPECT_GT(e2e::changed_pixels(s, controls, rules, title), 100);
    EXPECT_EQ(orange(closed), 0);
    EXPECT_EQ(orange(records), 0);
    EXPECT_GT(orange(race), 150);
    // Nothing was chosen: no game started, and Y on the records opened no
    // records either.
    EXPECT_EQ(r.output.find("MD_GAME"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("MD_MINI"), std::string::npos) << r.output;
}

} // namespace
