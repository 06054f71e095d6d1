// What each game earns and what the points buy, through the game's own
// roads on a card folder. A normal game on a fresh card with the debug goal
// (ten floors a goal) clears the Beginner course: its ending plays, then the
// course-cleared screen shows the floors, the score and the points it brought, the narrator says
// so, and after the name entry the card holds the course's bit, the play
// points and one game played; the same course cleared again on a card whose
// Advanced and Expert courses are cleared opens the Ultimate course, whose
// news shows on the screen. The options' Points screen sells a movie and an
// extra for their prices, refuses what the points do not pay for, keeps
// the purchases on the card and plays the bought movie, after a restart too.
#include "e2e/e2e_road.h"
#include "e2e/e2e_run.h"
#include "frontend/otakara.h"
#include "memcard/memcard_writer.h"
#include "save/mc_files.h"
#include "save/sysdata.h"
#include "support/test_support.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string earned_press(unsigned tick, const char* what) {
    return std::to_string(tick) + " 0 " + what + "\n+2 0\n";
}

e2e::run_result earned_run(const fs::path& cards, const std::string& pads, int frames,
                           const std::string& extra = "") {
    test_support::temp_dir dir;
    const std::string path = e2e::write_script(dir.path().string(), pads);
    return e2e::run_kovir("--disc " KOVIR_DEMO_DISC " --headless --seed 7 --trace-modes "
                          "--trace-card --trace-sounds --card " +
                          cards.string() + " --frames " + std::to_string(frames) + " --input " +
                          path + " " + extra);
}

fs::path earned_system_file(const fs::path& cards) {
    const char* dir = mc_file_table[MC_KIND_SYSTEM].dir;
    return cards / "card0" / dir / dir;
}

// The card's system save image (empty when the file is not a whole save).
std::vector<u8> earned_card_image(const fs::path& cards) {
    std::ifstream in(earned_system_file(cards), std::ios::binary);
    const std::vector<u8> file{std::istreambuf_iterator<char>(in), {}};
    if (file.size() != mc_card_size(SYSDATA_SIZE) ||
        mc_file_check(file.data(), u32(file.size()), mc_file_table[MC_KIND_SYSTEM].version) != 0)
        return {};
    return {file.begin() + MC_HEADER_SIZE, file.begin() + MC_HEADER_SIZE + SYSDATA_SIZE};
}

void earned_put_image(const fs::path& cards, const std::vector<u8>& image) {
    const std::vector<u8> file = memcard_system_file(image);
    std::ofstream(earned_system_file(cards), std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
}

// The unlock record and the games counter as the image holds them.
otakara_record earned_record_of(const std::vector<u8>& image) {
    otakara_record r{};
    std::memcpy(&r, image.data() + OTAKARA_SAVE_OFFSET, sizeof r);
    return r;
}

u32 earned_games_of(const std::vector<u8>& image) {
    u32 n = 0;
    std::memcpy(&n, image.data() + OTAKARA_GAMES_OFFSET, sizeof n);
    return n;
}

unsigned earned_tick_of(const std::vector<e2e::mode_change>& trace, const std::string& sub) {
    for (const e2e::mode_change& c : trace)
        if (c.sub_mode == sub) return c.tick;
    return 0;
}

// --- A course cleared ------------------------------------------------------------

// The course's last goal leads to the ending (course A) at this tick, on a
// fresh card and on one with a save alike (the game starts at 560 on both),
// and the ending to the cleared screen ENDING_TICKS later, its talk turned
// by A every 40 ticks (the debug goal's scores take the play points to their
// cap, so the talk has no page counting towards the next party game). The
// four floors the debug goal crosses open with their titles.
constexpr unsigned CLEARED_TITLES = 4 * e2e::road::TITLE_TICKS;
constexpr unsigned ENDING_TICK = 1777 + CLEARED_TITLES;
constexpr unsigned ENDING_TICKS = 844;
constexpr unsigned CLEARED_TICK = ENDING_TICK + ENDING_TICKS;

// The road: Start on the demo and the title, YES on the fresh card's
// save question and A on "saved" (the crosses at 320, 380 and 460; on a card
// with a save they meet the selection menu, whose A starts the same game),
// Start on NORMAL GAME; the debug goal (X, Y and left held) ends every floor
// at once with ten floors. A every 40 ticks through the ending, then every
// 20 ticks from 373 ticks into the cleared screen takes the name entry
// "AAA" and answers the save.
std::string earned_cleared_pads(bool fresh_card) {
    std::string s = "0 0\n" + earned_press(140, "start") + earned_press(240, "start");
    if (fresh_card)
        s += earned_press(320, "cross") + earned_press(380, "cross") + earned_press(460, "cross");
    s += earned_press(560, "start");
    s += "700 0 square triangle left\n" + std::to_string(1800 + CLEARED_TITLES) + " 0\n";
    for (unsigned t = ENDING_TICK + 40; t + 40 <= CLEARED_TICK; t += 40)
        s += earned_press(t, "cross");
    for (unsigned t = CLEARED_TICK + 373; t < CLEARED_TICK + 1623; t += 20)
        s += earned_press(t, "cross");
    return s;
}

constexpr int CLEARED_FRAMES = 1800 + int(CLEARED_TITLES / 2) + int(ENDING_TICKS / 2);
constexpr int SCREEN_FRAME = e2e::road::frame_of(CLEARED_TICK + 100);
constexpr int NEWS_FRAME = e2e::road::frame_of(CLEARED_TICK + 60);

// The cleared screen's words: yellow "BEGINNER" / "Course cleared!" at the
// top, green points below (rows at y 290 and 330), on black.
void expect_earned_cleared_screen(const std::string& dir, int frame) {
    SCOPED_TRACE(frame);
    auto yellow = [](u8 r, u8 g, u8 b) { return r > 200 && g > 200 && b < 80; };
    auto green = [](u8 r, u8 g, u8 b) { return r < 80 && g > 200 && b > 80 && b < 180; };
    EXPECT_GT(e2e::count_pixels(dir, frame, 200, 95, 440, 170, yellow), 60);
    EXPECT_GT(e2e::count_pixels(dir, frame, 400, 285, 530, 360, green), 40);
    // Nothing of the floor behind it: the screen stands on black.
    auto lit = [](u8 r, u8 g, u8 b) { return r + g + b > 60; };
    EXPECT_LT(e2e::count_pixels(dir, frame, 0, 0, 640, 90, lit), 20);
}

TEST(EarnedEndToEnd, AClearedCourseSaysSoAndKeepsItsBitPointsAndGamesAndTheThirdOpensUltimate) {
    test_support::temp_dir root;
    const fs::path cards = root / "cards";
    test_support::temp_dir shots;
    const std::string dir = shots.path().string();
    // 1. A fresh card: the Beginner course cleared.
    const e2e::run_result first =
        earned_run(cards, earned_cleared_pads(true), CLEARED_FRAMES,
                   "--dip DEBUG --shots " + dir + " --shot-frames " + std::to_string(SCREEN_FRAME));
    ASSERT_EQ(first.exit_code, 0) << first.output;
    const std::vector<e2e::mode_change> trace = e2e::trace_of(first.output);
    const unsigned cleared = earned_tick_of(trace, "SMD_GAME_OVER_POINT_INIT");
    const unsigned naming = earned_tick_of(trace, "SMD_GAME_NAMEENTRY_INIT");
    ASSERT_EQ(cleared, CLEARED_TICK) << first.output;
    EXPECT_EQ(earned_tick_of(trace, "SMD_GAME_ENDING_INIT"), ENDING_TICK);
    EXPECT_GT(naming, cleared);
    EXPECT_GT(earned_tick_of(trace, "SMD_ADV_TITLE_REINIT"), naming);
    // Heard: the narrator's clear starts on the screen.
    const size_t sound_at =
        first.output.find("kovir: tick " + std::to_string(CLEARED_TICK) + " audio ");
    ASSERT_NE(sound_at, std::string::npos);
    EXPECT_EQ(first.output.compare(first.output.find(" start ", sound_at), 17, " start label 171 "),
              0);
    expect_earned_cleared_screen(dir, SCREEN_FRAME);
    // The first clear without a continue opens the course's extra run, and
    // the news under the numbers says so.
    auto white = [](u8 r, u8 g, u8 b) { return r > 200 && g > 200 && b > 200; };
    EXPECT_GT(e2e::count_pixels(dir, SCREEN_FRAME, 100, 370, 540, 460, white), 200);

    const std::vector<u8> image = earned_card_image(cards);
    ASSERT_FALSE(image.empty());
    const otakara_record r = earned_record_of(image);
    EXPECT_EQ(r.courses, OTAKARA_COURSE_BEGINNER);
    EXPECT_GT(r.points, 10000); // the game's score (capped at 99999)
    EXPECT_LE(r.points, OTAKARA_POINTS_MAX);
    EXPECT_EQ(r.last_points, 0);
    EXPECT_EQ(r.extra_apes, 5);
    EXPECT_EQ(earned_games_of(image), 1u);

    // 2. The same card, its Advanced and Expert courses cleared before and
    // its points spent: the Beginner course is the third, and opens the
    // Ultimate course, whose news the cleared screen shows.
    std::vector<u8> patched = image;
    otakara_record before = r;
    before.courses = OTAKARA_COURSE_ADVANCED | OTAKARA_COURSE_EXPERT;
    before.points = 0;
    std::memcpy(patched.data() + OTAKARA_SAVE_OFFSET, &before, sizeof before);
    earned_put_image(cards, patched);
    test_support::temp_dir shots2;
    const std::string dir2 = shots2.path().string();
    const e2e::run_result second =
        earned_run(cards, earned_cleared_pads(false), CLEARED_FRAMES,
                   "--dip DEBUG --shots " + dir2 + " --shot-frames " + std::to_string(NEWS_FRAME));
    ASSERT_EQ(second.exit_code, 0) << second.output;
    const std::vector<e2e::mode_change> trace2 = e2e::trace_of(second.output);
    ASSERT_EQ(earned_tick_of(trace2, "SMD_GAME_OVER_POINT_INIT"), CLEARED_TICK) << second.output;
    // The news window (a box with white words about y 400) stands under the
    // cleared screen's numbers a second after it opened: the Ultimate course
    // opened (the extra run was open already).
    const int news_frame = NEWS_FRAME;
    EXPECT_GT(e2e::count_pixels(dir2, news_frame, 100, 370, 540, 460, white), 200) << news_frame;
    expect_earned_cleared_screen(dir2, news_frame);
    const std::vector<u8> image2 = earned_card_image(cards);
    ASSERT_FALSE(image2.empty());
    const otakara_record r2 = earned_record_of(image2);
    EXPECT_EQ(r2.courses, OTAKARA_COURSE_ULTIMATE_OPEN | OTAKARA_COURSE_BEGINNER |
                              OTAKARA_COURSE_ADVANCED | OTAKARA_COURSE_EXPERT);
    EXPECT_GT(r2.points, 10000);
    EXPECT_EQ(earned_games_of(image2), 2u);
}

// --- The Points screen --------------------------------------------------------

// The debug menu's OPTION (A and B together on the title, five downs, A);
// on the options' menu three downs to Play points, whose A opens it at 801.
std::string earned_to_points() {
    std::string s = "0 0\n" + earned_press(140, "start") + earned_press(240, "cross circle");
    for (unsigned i = 0; i < 5; ++i)
        s += earned_press(260 + 10 * i, "down");
    s += earned_press(320, "cross");
    for (unsigned i = 0; i < 3; ++i)
        s += earned_press(770 + 10 * i, "down");
    return s + earned_press(800, "cross");
}

// On the screen: three downs to Scene 3 (not on the demo disc, so never
// sold), whose A is refused; two ups to Scene 1 (open, 1000), A, left to
// YES, A buys it, and A answers the card's
// "saved"; eleven downs to the Sound Test (2500), bought the same way; down
// to the Golden Ball, refused for want of points; up to the Sound Test, A
// opens it and A plays a tune, B closes it; eleven ups to Scene 1, A shows
// it, and B ends the showing, which comes back to the screen.
constexpr unsigned LOCKED_TICK = 840;
constexpr unsigned SHORT_TICK = 1320;
constexpr unsigned TUNE_TICK = 1360;
constexpr unsigned WATCH_TICK = 1520;

std::string earned_shopping_pads() {
    std::string s = earned_to_points() + earned_press(810, "down") + earned_press(820, "down") +
                    earned_press(830, "down") + earned_press(LOCKED_TICK, "cross");
    s += earned_press(850, "up") + earned_press(860, "up") + earned_press(870, "cross") +
         earned_press(880, "left") + earned_press(890, "cross") + earned_press(1020, "cross");
    for (unsigned i = 0; i < 11; ++i)
        s += earned_press(1030 + 8 * i, "down");
    s += earned_press(1130, "cross") + earned_press(1140, "left") + earned_press(1150, "cross") +
         earned_press(1290, "cross");
    s += earned_press(1310, "down") + earned_press(SHORT_TICK, "cross");
    s += earned_press(1340, "up") + earned_press(1350, "cross") + earned_press(TUNE_TICK, "cross") +
         earned_press(1400, "circle");
    for (unsigned i = 0; i < 11; ++i)
        s += earned_press(1420 + 8 * i, "up");
    return s + earned_press(WATCH_TICK, "cross") + earned_press(1700, "circle");
}

// The note under the list (its red words about y 364) and the points held
// (green, about y 90).
int earned_red_note(const std::string& dir, int frame) {
    auto red = [](u8 r, u8 g, u8 b) { return r > 200 && g > 60 && g < 140 && b < 110; };
    return e2e::count_pixels(dir, frame, 100, 356, 540, 392, red);
}

std::vector<unsigned> earned_ticks_of(const std::string& out, const std::string& what) {
    std::vector<unsigned> ticks;
    for (size_t at = out.find(what); at != std::string::npos; at = out.find(what, at + 1)) {
        const size_t line = out.rfind("kovir: tick ", at);
        ticks.push_back(unsigned(std::stoul(out.substr(line + 12))));
    }
    return ticks;
}

TEST(EarnedEndToEnd,
     ThePointsScreenSellsAMovieAndAnExtraRefusesWhatThePointsDoNotPayAndShowsTheMovie) {
    test_support::temp_dir root;
    const fs::path cards = root / "cards";
    // A fresh card's save made at the title, then given 3600 play points and
    // Scene 1 and Scene 2 open for buying.
    const e2e::run_result made =
        earned_run(cards, e2e::road::to_the_selection_menu_saving(), e2e::road::frame_of(600));
    ASSERT_EQ(made.exit_code, 0) << made.output;
    std::vector<u8> image = earned_card_image(cards);
    ASSERT_FALSE(image.empty()) << made.output;
    otakara_record given = earned_record_of(image);
    given.points = 3600;
    given.movies_open = 0x6;
    std::memcpy(image.data() + OTAKARA_SAVE_OFFSET, &given, sizeof given);
    earned_put_image(cards, image);

    test_support::temp_dir shots;
    const std::string dir = shots.path().string();
    const int before_frame = e2e::road::frame_of(LOCKED_TICK - 4);
    const int locked_frame = e2e::road::frame_of(LOCKED_TICK + 10);
    const int short_frame = e2e::road::frame_of(SHORT_TICK + 10);
    const e2e::run_result shop =
        earned_run(cards, earned_shopping_pads(), e2e::road::frame_of(1950),
                   "--dip DEBUG --trace-music --shots " + dir + " --shot-frames " +
                       std::to_string(before_frame) + "," + std::to_string(locked_frame) + "," +
                       std::to_string(short_frame));
    ASSERT_EQ(shop.exit_code, 0) << shop.output;
    const std::vector<e2e::mode_change> trace = e2e::trace_of(shop.output);
    ASSERT_EQ(earned_tick_of(trace, "SMD_OPTION_POINT_MAIN"), 802u) << shop.output;
    // Two purchases, each with the buying sound, each saved at once.
    EXPECT_EQ(earned_ticks_of(shop.output, " sound 365 ").size(), 2u) << shop.output;
    // The refusals: the movie not on the disc, then the extra the points do
    // not pay.
    EXPECT_EQ(earned_red_note(dir, before_frame), 0);
    EXPECT_GT(earned_red_note(dir, locked_frame), 15);
    EXPECT_GT(earned_red_note(dir, short_frame), 15);
    // The sound test plays a tune the disc holds.
    const std::vector<unsigned> tunes = earned_ticks_of(shop.output, " music cross-fade row ");
    ASSERT_FALSE(tunes.empty());
    EXPECT_GE(tunes.back(), TUNE_TICK);
    EXPECT_EQ(shop.output.find("no file", shop.output.find(" music cross-fade row ")),
              std::string::npos);
    // The theatre: the author mode shows Scene 1 and comes back to the screen.
    std::vector<unsigned> shows;
    std::vector<unsigned> returns;
    for (const e2e::mode_change& c : trace) {
        if (c.sub_mode == "SMD_AUTHOR_PLAY_INIT") shows.push_back(c.tick);
        if (c.sub_mode == "SMD_OPTION_POINT_INIT") returns.push_back(c.tick);
    }
    ASSERT_EQ(shows.size(), 1u) << shop.output;
    EXPECT_GT(shows[0], WATCH_TICK);
    ASSERT_EQ(returns.size(), 2u) << shop.output;
    EXPECT_GT(returns[1], shows[0]);

    // On the card: 3600 less 1000 and 2500, Scene 1 owned, the Sound Test
    // owned and in use, nothing else.
    const std::vector<u8> after = earned_card_image(cards);
    ASSERT_FALSE(after.empty());
    const otakara_record r = earned_record_of(after);
    EXPECT_EQ(r.points, 100);
    EXPECT_EQ(r.movies_owned, 0x2);
    EXPECT_EQ(r.extras_owned, 1u << OTAKARA_EXTRA_SOUND_TEST);
    EXPECT_EQ(r.extras_in_use, 1u << OTAKARA_EXTRA_SOUND_TEST);

    // A restart: Scene 1 is still the player's and shows at once.
    const std::string again =
        earned_to_points() + earned_press(820, "down") + earned_press(830, "cross");
    const e2e::run_result next = earned_run(cards, again, e2e::road::frame_of(900), "--dip DEBUG");
    ASSERT_EQ(next.exit_code, 0) << next.output;
    const std::vector<e2e::mode_change> trace2 = e2e::trace_of(next.output);
    EXPECT_GT(earned_tick_of(trace2, "SMD_AUTHOR_PLAY_INIT"), 830u) << next.output;
}

// The golden ball: a card owning it with it switched on rolls the normal
// game's ball in a gold shell; the same card with it switched off shows the
// one player's usual green ball. The first floor's ball is measured as it
// stands at its start once play has begun (under READY the camera waits
// where the ball drops in), low in the middle of the view.
int earned_gold_pixels(const fs::path& cards, bool in_use) {
    std::vector<u8> image = earned_card_image(cards);
    otakara_record r = earned_record_of(image);
    r.extras_owned = 1u << OTAKARA_EXTRA_GOLDEN_BALL;
    r.extras_in_use = in_use ? r.extras_owned : 0;
    std::memcpy(image.data() + OTAKARA_SAVE_OFFSET, &r, sizeof r);
    earned_put_image(cards, image);
    test_support::temp_dir shots;
    constexpr unsigned PLAY_TICK = 700 + e2e::road::TITLE_TICKS;
    const int frame = e2e::road::frame_of(PLAY_TICK + 40);
    const std::string pads = "0 0\n" + earned_press(140, "start") + earned_press(240, "start") +
                             earned_press(560, "start");
    const e2e::run_result r2 =
        earned_run(cards, pads, frame + 1,
                   "--shots " + shots.path().string() + " --shot-frames " + std::to_string(frame));
    EXPECT_EQ(r2.exit_code, 0) << r2.output;
    // The shell over the blue floor: gold about (100, 125, 92), the usual
    // green about (37, 115, 92).
    auto gold = [](u8 red, u8 g, u8 b) {
        return red > 75 && red < 140 && g > 100 && g < 150 && b > 70 && b < 110;
    };
    return e2e::count_pixels(shots.path().string(), frame, 255, 300, 385, 425, gold);
}

TEST(EarnedEndToEnd, TheGoldenBallRollsAPlayerAloneInAGoldShellWhenSwitchedOn) {
    test_support::temp_dir root;
    const fs::path cards = root / "cards";
    const e2e::run_result made =
        earned_run(cards, e2e::road::to_the_selection_menu_saving(), e2e::road::frame_of(600));
    ASSERT_EQ(made.exit_code, 0) << made.output;
    ASSERT_FALSE(earned_card_image(cards).empty());
    const int off = earned_gold_pixels(cards, false);
    const int on = earned_gold_pixels(cards, true);
    EXPECT_GT(on, 3000) << off;
    EXPECT_LT(off, on / 4) << on;
}

// --- The extra apes are the lives a game starts with -------------------------------

// A card whose record holds n extra apes: a normal game started from it
// (Start on the demo, the title and NORMAL GAME; the card's save takes the
// place of the title's question) with the stick held back loses a life at
// every attempt of the first floor, so the floor is played n times, each
// opened by its READY, and the continue offer follows the n-th fall.
TEST(EarnedEndToEnd, AGameStartsWithTheExtraApesOfTheCardAsItsLives) {
    for (const u8 apes : {u8(2), u8(7)}) {
        SCOPED_TRACE(int(apes));
        test_support::temp_dir root;
        const fs::path cards = root / "cards";
        const e2e::run_result made =
            earned_run(cards, e2e::road::to_the_selection_menu_saving(), e2e::road::frame_of(600));
        ASSERT_EQ(made.exit_code, 0) << made.output;
        std::vector<u8> image = earned_card_image(cards);
        ASSERT_FALSE(image.empty()) << made.output;
        otakara_record given = earned_record_of(image);
        EXPECT_EQ(given.extra_apes, 5); // a new record's
        given.extra_apes = apes;
        std::memcpy(image.data() + OTAKARA_SAVE_OFFSET, &given, sizeof given);
        earned_put_image(cards, image);

        const std::string pads = "0 0\n" + earned_press(140, "start") +
                                 earned_press(240, "start") + earned_press(560, "start") +
                                 "700 0 ly=127\n";
        const e2e::run_result r =
            earned_run(cards, pads, e2e::road::frame_of(700 + (apes + 1u) * 368u));
        ASSERT_EQ(r.exit_code, 0) << r.output;
        unsigned readies = 0, offers = 0;
        for (const e2e::mode_change& c : e2e::trace_of(r.output)) {
            if (c.sub_mode == "SMD_GAME_CONTINUE_INIT") ++offers;
            if (c.sub_mode == "SMD_GAME_READY_INIT" && offers == 0) ++readies;
        }
        EXPECT_EQ(readies, apes) << r.output;
        EXPECT_EQ(offers, 1u) << r.output;
    }
}

} // namespace
