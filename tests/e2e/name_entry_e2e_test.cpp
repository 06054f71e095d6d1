// The road of a name, headless from boot: a run on the demo course scores on
// its first floor, falls out on the second until the game is over, declines
// the continue, and the name-entry scene takes "ABC" with the letter wheel;
// the trace shows the commit into the beginner board before the title, and
// the frames show the wheel with its characters and the board.
#include "e2e/e2e_road.h"
#include "e2e/e2e_run.h"
#include "e2e/e2e_story_card.h"
#include "e2e/e2e_text_ink.h"
#include "frontend/ranking.h"
#include "frontend/settings.h"
#include "save/mc_files.h"
#include "save/sysdata.h"
#include "support/test_support.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <vector>

namespace {

using e2e::road::after_demo;
using e2e::road::frame_after_demo;

using e2e::mode_change;

// The first floor's goal plays its replay, and both floors open with their
// titles: every tick of the road past them comes that much later.
constexpr int REPLAY = int(e2e::road::GOAL_REPLAY_TICKS) + 2 * e2e::road::TITLE;
// A game starts with five lives (the extra apes of a new record), and the
// second floor takes one every 375 ticks: the ticks below are counted as if
// three falls brought the continue offer, FALLS adds the other two.
constexpr int FALLS = (e2e::road::START_LIVES - 3) * 375;

// Start ending the attract movie, Start on the title, A on the card notice,
// Start on the selection menu; forward to the first floor's goal, backward
// off the second floor five times, B on the continue prompt. The scene's
// first tick is 1961 after Start on the demo (and the goal's replay); it
// ends at 2659 (and the replay), and the
// game's save (no card) waits for A before the title.
constexpr unsigned SCENE_END_TICK = after_demo(2659 + REPLAY + FALLS);
// The road up to its name: the game's start (the lines to the first floor),
// then every tick `later` ticks later than on the no-card road.
std::string road_to_the_name(const char* a, const char* b, const std::string& start,
                             unsigned later) {
    std::string s = start + std::to_string(e2e::road::PLAY_TICK + later) + " 0 ly=-128\n" +
                    std::to_string(after_demo(620 + e2e::road::TITLE) + later) + " 0 ly=127\n" +
                    std::to_string(after_demo(1758 + REPLAY + FALLS) + later) + " 0 " + b +
                    "\n+2 0\n";
    // The intro: A during the first line skips to the second, A again ends it.
    // Then A, L, A, L, A takes "ABC"; four R turn back to the end letter,
    // A confirms it.
    const std::vector<std::pair<int, std::string>> keys = {
        {after_demo(2141 + REPLAY + FALLS), a},    {after_demo(2148 + REPLAY + FALLS), a},
        {after_demo(2218 + REPLAY + FALLS), a},    {after_demo(2238 + REPLAY + FALLS), "l1"},
        {after_demo(2258 + REPLAY + FALLS), a},    {after_demo(2278 + REPLAY + FALLS), "l1"},
        {after_demo(2298 + REPLAY + FALLS), a},    {after_demo(2318 + REPLAY + FALLS), "r1"},
        {after_demo(2338 + REPLAY + FALLS), "r1"}, {after_demo(2358 + REPLAY + FALLS), "r1"},
        {after_demo(2378 + REPLAY + FALLS), "r1"}, {after_demo(2398 + REPLAY + FALLS), a},
    };
    for (const auto& [tick, word] : keys)
        s += std::to_string(tick + int(later)) + " 0 " + word + "\n+2 0\n";
    return s;
}

// ... then A on the board closes the scene early, and A answers the game's
// save (no card).
std::string run_script(const char* a, const char* b) {
    std::string s = road_to_the_name(a, b, e2e::road::to_the_first_floor(a), 0);
    for (unsigned tick : {unsigned(after_demo(2608 + REPLAY + FALLS)),
                          SCENE_END_TICK + e2e::road::NAME_ENTRY_SAVE_A_DELAY})
        s += std::to_string(tick) + " 0 " + a + "\n+2 0\n";
    return s;
}

constexpr int FRAMES = frame_after_demo(2757 + REPLAY + FALLS);

struct run {
    e2e::run_result result;
    std::vector<mode_change> trace;
};

run play(const std::string& script, const std::string& extra, int frames = FRAMES) {
    test_support::temp_dir dir;
    const std::string path = e2e::write_script(dir.path().string(), script);
    run r;
    r.result = e2e::run_kovir("--disc " KOVIR_DEMO_DISC
                              " --headless --seed 7 --no-card --trace-modes --trace-records "
                              "--frames " +
                              std::to_string(frames) + " --input " + path + " " + extra);
    r.trace = e2e::trace_of(r.result.output);
    return r;
}

unsigned tick_of(const std::vector<mode_change>& t, const std::string& sub) {
    for (const mode_change& c : t)
        if (c.sub_mode == sub) return c.tick;
    return 0;
}

// Frame n holds the picture drawn after tick 2n - 23.
int frame_after(unsigned tick) {
    return int(tick + 23) / 2 + 2;
}

// The wheel while the name is entered, and the board with the new name.
constexpr unsigned ENTRY_TICK = after_demo(2328 + REPLAY + FALLS);
constexpr unsigned BOARD_TICK = after_demo(2548 + REPLAY + FALLS);

// The commit line of the trace: "record board 0 ROW ABC    SCORE".
void expect_commit_before_title(const run& r) {
    const std::string& out = r.result.output;
    const size_t commit = out.find(" record board 0 4 ABC    ");
    ASSERT_NE(commit, std::string::npos) << out;
    const size_t title = out.find("sub-mode SMD_ADV_TITLE_REINIT");
    ASSERT_NE(title, std::string::npos) << out;
    EXPECT_LT(commit, title);
    EXPECT_GT(tick_of(r.trace, "SMD_GAME_NAMEENTRY_MAIN"), tick_of(r.trace, "SMD_GAME_OVER_INIT"));
}

// The wheel's grey ring around (320, 220) with its hole clear, and the
// stage's blue floor all across y 300 to 340, as the scene's camera frames
// them while a name is entered (the one-player scene: some 860 ring pixels
// and 21 800 floor pixels; a camera left looking past the wheel shows a
// white screen with a huge ring edge at its foot).
void expect_wheel_in_place(const std::string& dir, int frame) {
    SCOPED_TRACE(frame);
    auto grey = [](u8 red, u8 g, u8 b) {
        return red > 90 && red < 210 && std::abs(red - g) < 12 && std::abs(g - b) < 16;
    };
    auto floor_blue = [](u8 red, u8 g, u8 b) { return b > 150 && red < 120 && g > 100; };
    EXPECT_GT(e2e::count_pixels(dir, frame, 270, 170, 370, 270, grey), 500);
    EXPECT_LT(e2e::count_pixels(dir, frame, 270, 170, 370, 270, grey), 2000);
    EXPECT_LT(e2e::count_pixels(dir, frame, 305, 205, 335, 235, grey), 40) << "the hole";
    EXPECT_GT(e2e::count_pixels(dir, frame, 0, 300, 640, 340, floor_blue), 18000);
}

TEST(NameEntryEndToEnd, AFinishedRunEntersABCWithTheWheelAndCommitsItBeforeTheTitle) {
    test_support::temp_dir shots;
    const run r = play(run_script("cross", "circle"),
                       "--shots " + shots.path().string() + " --shot-frames " +
                           std::to_string(frame_after(ENTRY_TICK)) + "," +
                           std::to_string(frame_after(BOARD_TICK)));
    ASSERT_EQ(r.result.exit_code, 0) << r.result.output;
    expect_commit_before_title(r);

    const std::string dir = shots.path().string();
    auto yellow = [](u8 red, u8 g, u8 b) { return red > 200 && g > 150 && b < 120; };
    auto bright = [](u8 red, u8 g, u8 b) { return red > 180 && g > 180 && b > 180; };
    auto brown = [](u8 red, u8 g, u8 b) { return red > 90 && red < 220 && g > 40 && g < 140 && b < 90; };
    // Entering: the wheel's yellow letters above the middle, and characters.
    const int entry = frame_after(ENTRY_TICK);
    EXPECT_GT(e2e::count_pixels(dir, entry, 240, 100, 400, 220, yellow), 40);
    EXPECT_GT(e2e::count_pixels(dir, entry, 0, 0, 640, 480, brown), 200);
    expect_wheel_in_place(dir, entry);
    // The letter balls are whole balls, their inner shell tinted with the
    // player's colour: the white behind a decoration ball (the one left of
    // the wheel) shows through nowhere in its middle, which is a deep green
    // nearly all over, lit or shaded, wherever its letter has turned to
    // (the ball's spin is the random sequence's).
    auto white = [](u8 red, u8 g, u8 b) { return red > 235 && g > 235 && b > 235; };
    EXPECT_EQ(e2e::count_pixels(dir, entry, 222, 147, 242, 167, white), 0);
    EXPECT_GT(e2e::count_pixels(dir, entry, 222, 147, 242, 167,
                                [](u8 red, u8 g, u8 b) { return g > red + 25 && g > b + 25; }),
              250);
    // The board: the new fifth row's name in white letters.
    const int board = frame_after(BOARD_TICK);
    EXPECT_GT(e2e::count_pixels(dir, board, 119, 388, 240, 428, bright), 60);
    e2e::check_frame_golden(dir, entry, 0, 0, 640, 480, "name_entry_wheel");
}

TEST(NameEntryEndToEnd, TheGermanWheelShowsItsOwnHelpCaption) {
    // The same keys up to the third letter; the run stops at the entry frame.
    test_support::temp_dir shots;
    const int entry = frame_after(ENTRY_TICK);
    const run r = play(run_script("cross", "circle"),
                       "--language de --shots " + shots.path().string() + " --shot-frames " +
                           std::to_string(entry),
                       entry + 1);
    ASSERT_EQ(r.result.exit_code, 0) << r.result.output;
    ASSERT_GT(tick_of(r.trace, "SMD_GAME_NAMEENTRY_MAIN"), 0u) << r.result.output;
    // The caption in orange (0xFF8000) in the help band (y 370 to 430): the
    // thin letters keep the hue, half as much green as red and no blue.
    auto orange = [](u8 red, u8 g, u8 b) {
        return red > 110 && 2 * g > red * 0.7 && 2 * g < red * 1.4 && b < red / 4;
    };
    const std::string dir = shots.path().string();
    EXPECT_GT(e2e::count_pixels(dir, entry, 20, 370, 620, 430, orange), 200);
    e2e::check_frame_golden(dir, entry, 0, 0, 640, 480, "name_entry_wheel_de");
}

TEST(NameEntryEndToEnd, TheJapaneseSceneRunsItsOwnStatesToTheTitle) {
    // A and B swap in Japanese.
    const run r = play(run_script("circle", "cross"), "--language ja");
    ASSERT_EQ(r.result.exit_code, 0) << r.result.output;
    expect_commit_before_title(r);
}

// Two players in turns, both on pads of their own: each takes the goals of
// the first two floors, then falls off the third until the game is over
// (B on the player's own pad declines the continue). Both results reach the
// beginner board, so the scene serves each player in turn: the first names
// "ABC" on pad 0, the second "AA" on pad 1, and the board shows both rows.
TEST(NameEntryEndToEnd, TwoPlayersInTurnsEachNameTheirOwnRow) {
    // Start on pad 0 and pad 1 join them, Start on the games screen: the
    // first floor plays from four ticks later than alone.
    const unsigned join = e2e::road::SELECT_DOWN_TICK, floor = e2e::road::PLAY_TICK + 4;
    constexpr unsigned GOAL_REPLAY = e2e::road::GOAL_REPLAY_TICKS;
    constexpr unsigned TITLE = e2e::road::TITLE_TICKS;
    std::string s = e2e::road::to_the_selection_menu();
    s.insert(4, "0 1\n");
    const auto key = [&s](unsigned tick, int pad, const std::string& word) {
        s += std::to_string(tick) + " " + std::to_string(pad) + " " + word + "\n+2 " +
             std::to_string(pad) + "\n";
    };
    key(join, 0, "start");
    key(join + 4, 1, "start");
    key(join + 8, 0, "start");
    // Forward through the first two floors each, backward from the third:
    // four goals, each with its replay.
    for (const auto& [tick, stick] :
         {std::pair{floor, "ly=-128"},
          std::pair{floor + 1326 + 4 * GOAL_REPLAY + 3 * TITLE, "ly=127"}})
        for (int pad = 0; pad < 2; ++pad)
            s += std::to_string(tick) + " " + std::to_string(pad) + " " + stick + "\n";
    // The third floor takes a life every 367 ticks, the turn passing at
    // each fall: the ticks below count three lives each, TURN_FALLS the
    // other two of both players.
    constexpr unsigned TURN_FALLS = 2 * (e2e::road::START_LIVES - 3) * 367;
    // Each player's first two floors and the third open with their titles
    // (the first's is in PLAY_TICK); a floor tried again has none.
    key(floor + 3286 + 4 * GOAL_REPLAY + 5 * TITLE + TURN_FALLS, 0, "ly=127 circle");
    key(floor + 3862 + 4 * GOAL_REPLAY + 5 * TITLE + TURN_FALLS, 1, "ly=127 circle");
    // The first scene from its first tick: A twice skips the intro, then
    // A, L, A, L, A takes "ABC", four R back to the end letter, A confirms,
    // A on the board. The second: A, A takes "AA", two R, A, A on the board.
    const unsigned first = floor + 4065 + 4 * GOAL_REPLAY + 5 * TITLE + TURN_FALLS,
                   second = first + 699;
    for (const auto& [at, word] : std::vector<std::pair<unsigned, const char*>>{{180, "cross"},
                                                                                {187, "cross"},
                                                                                {257, "cross"},
                                                                                {277, "l1"},
                                                                                {297, "cross"},
                                                                                {317, "l1"},
                                                                                {337, "cross"},
                                                                                {357, "r1"},
                                                                                {377, "r1"},
                                                                                {397, "r1"},
                                                                                {417, "r1"},
                                                                                {437, "cross"},
                                                                                {647, "cross"}})
        key(first + at, 0, word);
    for (const auto& [at, word] : std::vector<std::pair<unsigned, const char*>>{{180, "cross"},
                                                                                {187, "cross"},
                                                                                {257, "cross"},
                                                                                {277, "cross"},
                                                                                {297, "r1"},
                                                                                {317, "r1"},
                                                                                {337, "cross"},
                                                                                {547, "cross"}})
        key(second + at, 1, word);
    const int board = frame_after(second + 499);
    // Each player's wheel while a letter is being chosen (the second player
    // ends the entry sooner), 290 ticks into their scene.
    constexpr unsigned WHEEL_AT = 290;
    const int wheels[] = {frame_after(first + WHEEL_AT), frame_after(second + WHEEL_AT)};
    test_support::temp_dir shots;
    const run r =
        play(s,
             "--shots " + shots.path().string() + " --shot-frames " + std::to_string(wheels[0]) +
                 "," + std::to_string(wheels[1]) + "," + std::to_string(board),
             frame_after(second + 560));
    ASSERT_EQ(r.result.exit_code, 0) << r.result.output;

    // One scene a player, both after the second player's game over.
    std::vector<unsigned> scenes, overs;
    for (const mode_change& c : r.trace) {
        if (c.sub_mode == "SMD_GAME_NAMEENTRY_INIT") scenes.push_back(c.tick);
        if (c.sub_mode == "SMD_GAME_OVER_INIT") overs.push_back(c.tick);
    }
    ASSERT_EQ(overs.size(), 2u) << r.result.output;
    ASSERT_EQ(scenes.size(), 2u) << r.result.output;
    EXPECT_GT(scenes[0], overs[1]);
    // The first player's row commits before the second player's scene, the
    // second player's below it (the same score, entered later).
    const std::string& out = r.result.output;
    const size_t abc = out.find(" record board 0 3 ABC    ");
    const size_t aa = out.find(" record board 0 4 AA     ");
    ASSERT_NE(abc, std::string::npos) << out;
    ASSERT_NE(aa, std::string::npos) << out;
    const std::string init = "sub-mode SMD_GAME_NAMEENTRY_INIT";
    const size_t second_scene = out.find(init, out.find(init) + 1);
    EXPECT_LT(abc, second_scene);
    EXPECT_LT(second_scene, aa);

    // The second scene's board: both names in white on rows 4 and 5.
    auto bright = [](u8 red, u8 g, u8 b) { return red > 180 && g > 180 && b > 180; };
    const std::string dir = shots.path().string();
    EXPECT_GT(e2e::count_pixels(dir, board, 119, 320, 240, 362, bright), 60) << "ABC";
    EXPECT_GT(e2e::count_pixels(dir, board, 119, 388, 240, 428, bright), 40) << "AA";

    // Each player's scene stands where the one-player scene does: the wheel
    // around the screen's middle and the floor across it below.
    for (int wheel : wheels)
        expect_wheel_in_place(dir, wheel);
}

// With the name-entry switch the run ends on the ring floor instead: the
// ring lights up, play begins, and a roll to the right presses the button
// of the letter there.
TEST(NameEntryEndToEnd, WithTheSwitchAGameOverPlaysTheRingFloorAndARollTypesALetter) {
    std::string script = run_script("cross", "circle");
    script = script.substr(0, script.find(std::to_string(after_demo(2141 + REPLAY + FALLS)) + " "));
    script += std::to_string(after_demo(2100 + REPLAY + FALLS)) + " 0 lx=127\n" +
              std::to_string(after_demo(2200 + REPLAY + FALLS)) + " 0\n";
    constexpr int RING_FRAME = frame_after_demo(2097 + REPLAY + FALLS);
    // Eleven ticks after the "O" (2224 ticks after the demo's end).
    constexpr int LINE_FRAME = frame_after_demo(2235 + REPLAY + FALLS);
    test_support::temp_dir shots;
    test_support::temp_dir dir;
    const std::string path = e2e::write_script(dir.path().string(), script);
    const e2e::run_result result = e2e::run_kovir(
        "--disc " KOVIR_DEMO_DISC " --headless --seed 7 --no-card --trace-modes --trace-records "
        "--dip NAMEENTRY --frames " +
        std::to_string(frame_after_demo(2237 + REPLAY + FALLS)) + " --input " + path + " --shots " +
        shots.path().string() + " --shot-frames " + std::to_string(RING_FRAME) + "," +
        std::to_string(LINE_FRAME));
    ASSERT_EQ(result.exit_code, 0) << result.output;
    const std::vector<mode_change> trace = e2e::trace_of(result.output);
    const unsigned over = tick_of(trace, "SMD_GAME_OVER_INIT");
    const unsigned ring = tick_of(trace, "SMD_GAME_NAMEENTRY_READY_INIT");
    ASSERT_GT(over, 0u) << result.output;
    EXPECT_GT(ring, over);
    EXPECT_EQ(tick_of(trace, "SMD_GAME_NAMEENTRY_INIT"), 0u);
    EXPECT_NE(result.output.find(" record letter 1 O "), std::string::npos) << result.output;
    // The ring's yellow letters float above the buttons ahead of the ball.
    auto yellow = [](u8 red, u8 g, u8 b) { return red > 200 && g > 180 && b < 140; };
    EXPECT_GT(e2e::count_pixels(shots.path().string(), RING_FRAME, 0, 240, 640, 330, yellow), 100);
    // Each button's glow adds light over it: its middle burns white (the
    // button alone is a mid grey, 214).
    auto white = [](u8 red, u8 g, u8 b) { return red > 245 && g > 245 && b > 245; };
    EXPECT_GT(e2e::count_pixels(shots.path().string(), RING_FRAME, 0, 300, 640, 335, white), 600);
    e2e::check_frame_golden(shots.path().string(), RING_FRAME, 0, 160, 640, 448, "ring_floor_buttons");

    // The entry line at the top, slid in to x 0 with no heads-up display
    // over it: the headings at y 36, the typed "O" at (172, 60), the score
    // from x 396; the face, swinging after the letter at x 218, leaves the
    // letter clear.
    const std::string at = shots.path().string();
    // The letters are thin white strokes: light and grey (the floor is a
    // light blue, the face orange).
    auto light_grey = [](u8 red, u8 g, u8 b) {
        return red > 120 && g > 120 && b > 120 && std::abs(red - b) < 40 && std::abs(red - g) < 40;
    };
    EXPECT_GT(e2e::count_pixels(at, LINE_FRAME, 65, 36, 160, 60, light_grey), 120) << "RANK";
    EXPECT_GT(e2e::count_pixels(at, LINE_FRAME, 172, 60, 198, 84, light_grey), 20) << "the O";
    EXPECT_GT(e2e::count_pixels(at, LINE_FRAME, 396, 60, 570, 84, light_grey), 200) << "the score";
    e2e::check_frame_golden(at, LINE_FRAME, 0, 0, 640, 140, "ring_entry_line");
}

// A ring floor left with no letter typed, its result too low for the board:
// the road rolls the ball forward from the start plate off the first floor
// and, on the ring floor, straight through the ring's gap to the goal. The
// result takes no place (the commit at 3816 says -1): when the board comes
// its line goes, so no heading, name or score of the entry lies over the
// board's rows, nor the entry's bar under them.
TEST(NameEntryEndToEnd, ARingResultThatPlacesNowhereLeavesTheBoardClearOfItsLine) {
    const std::string script =
        "0 0\n140 0 start\n+2 0\n240 0 start\n+2 0\n+65 0 cross\n+2 0\n358 0 start\n+2 0\n"
        "710 0 ly=-128\n960 0 ly=127\n3348 0 circle\n+2 0\n+2 0\n+2 0\n+2 0\n3700 0 ly=-128\n";
    constexpr int ENTRY_FRAME = 1915; // the floor, the entry line at the top
    const std::vector<int> board_frames = {1940, 2000, 2060};
    test_support::temp_dir dir, shots;
    const std::string path = e2e::write_script(dir.path().string(), script);
    std::string frames = std::to_string(ENTRY_FRAME);
    for (int f : board_frames)
        frames += "," + std::to_string(f);
    const e2e::run_result r = e2e::run_kovir(
        "--disc " KOVIR_DEMO_DISC " --headless --seed 1 --no-card --dip NAMEENTRY "
        "--trace-records --trace-text --frames 2100 --input " +
        path + " --shots " + shots.path().string() + " --shot-frames " + frames);
    ASSERT_EQ(r.exit_code, 0) << r.output;
    ASSERT_NE(r.output.find(" record ring 0 -1 KOL 11816"), std::string::npos) << r.output;
    // Whether a line of text reading `text` is laid out in the frame.
    auto laid_out = [&r](int frame, const std::string& text) {
        const std::string head = "kovir: frame " + std::to_string(frame) + " text line ";
        const std::string tail = " \"" + text + "\"";
        for (size_t at = r.output.find(head); at != std::string::npos;
             at = r.output.find(head, at + 1)) {
            const std::string line = r.output.substr(at, r.output.find('\n', at) - at);
            if (line.size() >= tail.size() &&
                line.compare(line.size() - tail.size(), tail.size(), tail) == 0)
                return true;
        }
        return false;
    };
    // On the floor the line stands at the top with its heading and score.
    EXPECT_TRUE(laid_out(ENTRY_FRAME, "RANK"));
    EXPECT_TRUE(laid_out(ENTRY_FRAME, "0011816"));
    // The entry's bar: orange pieces under its line.
    auto orange = [](u8 red, u8 g, u8 b) { return red > 180 && g > 100 && g < 200 && b < 90; };
    const std::string at = shots.path().string();
    for (int f : board_frames) {
        EXPECT_FALSE(laid_out(f, "RANK")) << f;
        EXPECT_FALSE(laid_out(f, "SCORE")) << f;
        EXPECT_FALSE(laid_out(f, "0011816")) << f;
        EXPECT_EQ(e2e::count_pixels(at, f, 30, 140, 420, 165, orange), 0) << f;
    }
}

// A record shown is on the card when the run ends under its board. On a
// fresh card (the title's save: YES, then A on "saved"), Start on the
// selection menu and the road above, each tick later by the time the
// title's save took; the name "ABC" stands on the board from its write
// (2711 after the goal's replay) and the run ends (2859) while the board
// still shows it, before the
// scene's end and the game's own save. The card's system file, read back as
// the game loads it, holds ABC in the beginner board's fifth row.
constexpr unsigned CARD_START_TICK = 530;
constexpr unsigned CARD_LATER = CARD_START_TICK - e2e::road::SELECT_START_TICK;
const int CARD_BOARD_FRAMES = frame_after(BOARD_TICK + CARD_LATER) - 2;

TEST(NameEntryEndToEnd, ARecordShownIsOnTheCardWhenTheRunEndsUnderItsBoard) {
    test_support::temp_dir dir;
    const std::filesystem::path cards = dir.path() / "cards";
    const std::string start = e2e::road::to_the_selection_menu_saving() +
                              std::to_string(CARD_START_TICK) + " 0 start\n+2 0\n";
    const std::string path = e2e::write_script(
        dir.path().string(), road_to_the_name("cross", "circle", start, CARD_LATER));
    test_support::temp_dir shots;
    const e2e::run_result r = e2e::run_kovir(
        "--disc " KOVIR_DEMO_DISC " --headless --seed 7 --card " + cards.string() +
        " --trace-modes --trace-records --trace-card --frames " +
        std::to_string(CARD_BOARD_FRAMES) + " --input " + path + " --shots " +
        shots.path().string() + " --shot-frames " + std::to_string(CARD_BOARD_FRAMES - 1));
    ASSERT_EQ(r.exit_code, 0) << r.output;
    const size_t commit = r.output.find(" record board 0 4 ABC    ");
    ASSERT_NE(commit, std::string::npos) << r.output;
    // The run ended in the scene, the board up: the new fifth row's name in
    // white letters on its last frame.
    const size_t closing = r.output.find("kovir: frames ");
    ASSERT_NE(closing, std::string::npos) << r.output;
    EXPECT_NE(r.output.find("sub-mode SMD_GAME_NAMEENTRY_MAIN", closing), std::string::npos)
        << r.output;
    auto bright = [](u8 red, u8 g, u8 b) { return red > 180 && g > 180 && b > 180; };
    EXPECT_GT(
        e2e::count_pixels(shots.path().string(), CARD_BOARD_FRAMES - 1, 119, 388, 240, 428, bright),
        60);
    // Written as the run ended: its icon.sys (step 28) after the commit.
    const size_t written = r.output.find(" card phase 0 step 28 ", commit);
    ASSERT_NE(written, std::string::npos) << r.output;
    EXPECT_LT(written, closing);

    ASSERT_TRUE(e2e::load_card_rankings(cards));
    EXPECT_STREQ(ranking_boards[0][4].name, "ABC   ");
    EXPECT_GT(ranking_boards[0][4].score, 0u);
    ranking_init();
}


// With Autosave off the game asks before its end-of-game save, once the name
// is entered: the "Save Game Data" window stands over the scene, its
// question and both answers (YES lit, NO dim) readable over the letter
// balls, which no longer show through the window. On a card holding the
// game's save with Autosave off (loaded at the start, the menu later by
// that), the road above; A on the board closes the scene early. Every glyph
// of the window leaves its own ink on the frames while the window stands
// open, and the balls' green stays out of the window's face.
TEST(NameEntryEndToEnd, WithAutosaveOffTheSaveQuestionStandsOverTheLetterBalls) {
    namespace ink = e2e::text_ink;
    test_support::temp_dir dir;
    const std::filesystem::path cards = dir.path() / "cards";
    std::string why;
    ASSERT_TRUE(e2e::write_system_card(cards, [] { settings_set_autosave(false); }, &why)) << why;
    constexpr unsigned LATER =
        e2e::road::LOADED_SELECT_START_TICK - e2e::road::SELECT_START_TICK;
    const std::string start = "0 0\n" + e2e::road::past_the_title() +
                              std::to_string(e2e::road::LOADED_SELECT_START_TICK) +
                              " 0 start\n+2 0\n";
    const std::string script =
        road_to_the_name("cross", "circle", start, LATER) +
        std::to_string(after_demo(2608 + REPLAY + FALLS) + int(LATER)) + " 0 cross\n+2 0\n";
    const std::string path = e2e::write_script(dir.path().string(), script);
    // The scene closes some 50 ticks after the A; the question follows.
    const int first = frame_after(unsigned(after_demo(2608 + REPLAY + FALLS)) + LATER);
    const int last = first + 150;
    test_support::temp_dir shots;
    const e2e::run_result r = e2e::run_kovir(
        "--disc " KOVIR_DEMO_DISC " --headless --seed 7 --card " + cards.string() +
        " --trace-text --frames " + std::to_string(last + 1) + " --input " + path + " --shots " +
        shots.path().string() + " --shot-frames " + std::to_string(first) + "-" +
        std::to_string(last));
    ASSERT_EQ(r.exit_code, 0) << r.output;
    int asked = -1;
    for (int f = first; f <= last && asked < 0; ++f)
        if (!ink::lines_holding(ink::lines_of(r.output, unsigned(f)), "Save Game Data").empty())
            asked = f;
    ASSERT_GE(asked, 0) << "no save question";
    // Open after 8 ticks; read over the next second.
    ASSERT_LE(asked + 30, last);
    for (int f : {asked + 6, asked + 30}) {
        SCOPED_TRACE(f);
        std::vector<ink::line> window;
        const std::vector<ink::line> lines = ink::lines_of(r.output, unsigned(f));
        for (const char* word : {"Save Game Data", "YES", "NO"}) {
            const ink::line* front = nullptr;
            for (const ink::line& l : lines)
                if (l.text == word) front = &l; // the last laid out: over its shadow
            ASSERT_NE(front, nullptr) << word;
            window.push_back(*front);
        }
        const std::vector<std::string> faults =
            ink::faults(ink::picture_of(shots.path().string(), unsigned(f)), window);
        EXPECT_TRUE(faults.empty()) << ink::joined(faults);
        // The balls' green does not show through the window round its words.
        auto ball_green = [](u8 red, u8 g, u8 b) { return g > 90 && g > red + 40 && g > b + 40; };
        EXPECT_LT(e2e::count_pixels(shots.path().string(), f, 170, 240, 470, 292, ball_green), 50);
    }
}

} // namespace
