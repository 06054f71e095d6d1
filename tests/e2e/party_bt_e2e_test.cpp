// The baseball and tennis stand-ins end to end: "MINI MODE", then "TENNIS"
// plays its first track, lights the face board and makes its effects; Start
// opens its pause menu over the game, "How to play" opens the controls page
// and right turns to the rules, B shows the menu again and B continues; the
// match plays out and the menu is back. "BASEBALL" plays its own track until
// Start and "Exit game" lead to the selection mode. Checked: the modes, the
// pictures at those moments and the recording's notes.
#include "e2e/e2e_road.h"
#include "e2e/e2e_run.h"
#include "support/test_support.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <utility>
#include <sstream>
#include <string>
#include <vector>

namespace {

using e2e::road::after_demo;
using e2e::road::frame_after_demo;

using e2e::mode_change;

// The road's ticks (the input script's, counted from Start on the demo).
// TENNIS is linked 151 ticks after it and its match starts the next tick; the pause holds the match
// for 272 ticks.
constexpr int BT_TICK_TENNIS = after_demo(151);
constexpr int BT_TICK_PAUSE = after_demo(460);
constexpr int BT_TICK_HOWTO = after_demo(520);  // A on "How to play"
constexpr int BT_TICK_PAGE = after_demo(600);   // right: the rules page
constexpr int BT_TICK_CLOSE = after_demo(680);  // B: the menu again
constexpr int BT_TICK_RESUME = after_demo(730); // B: "Continue game"
// Tennis plays its score boards' timeline to the end (35 seconds of match).
constexpr int BT_TICK_BASEBALL = after_demo(2235);
constexpr int BT_TICK_BASEBALL_PAUSE = after_demo(2555);
constexpr int BT_TICK_EXIT = after_demo(2635); // A on "Exit game"
constexpr int BT_FRAMES = frame_after_demo(2793);
// Ticks at 50 a second; the recording has 960 frames a tick.
constexpr size_t BT_AUDIO_PER_TICK = 960;

std::string bt_road_script() {
    std::string s = "0 0\n" + e2e::road::past_the_title("cross circle");
    for (int i = 0; i < 4; ++i)
        s += "+2 0 down\n+2 0\n"; // to "MINI MODE"
    s += "+4 0 cross\n+2 0\n";
    s += "+20 0 down\n+2 0\n+4 0 cross\n+2 0\n"; // "TENNIS"
    const std::vector<std::pair<int, const char*>> keys = {
        {BT_TICK_PAUSE, "start"},          {BT_TICK_PAUSE + 40, "down"},
        {BT_TICK_HOWTO, "cross"},          {BT_TICK_PAGE, "right"},
        {BT_TICK_CLOSE, "circle"},         {BT_TICK_RESUME, "circle"},
        {BT_TICK_BASEBALL - 20, "circle"}, {BT_TICK_BASEBALL, "cross"},
        {BT_TICK_BASEBALL_PAUSE, "start"}, {BT_TICK_BASEBALL_PAUSE + 40, "down"},
        {BT_TICK_EXIT - 20, "down"},       {BT_TICK_EXIT, "cross"},
    };
    for (const auto& [tick, key] : keys)
        s += std::to_string(tick) + " 0 " + key + "\n+2 0\n";
    return s;
}

// Frames (each the picture after tick 2n - 23): the first face full grown
// (the board lit the tick after TENNIS) and the first sparks on the court, the pause menu
// settled at the top, the how-to window's controls and rules pages, the
// menu rising again after B, and the game after "Continue game".
constexpr int BT_FRAME_COURT = frame_after_demo(217);
constexpr int BT_FRAME_FACE = frame_after_demo(233);
constexpr int BT_FRAME_MENU = frame_after_demo(477);
constexpr int BT_FRAME_CONTROLS = frame_after_demo(577);
constexpr int BT_FRAME_RULES = frame_after_demo(637);
constexpr int BT_FRAME_AGAIN = frame_after_demo(717);
constexpr int BT_FRAME_RESUMED = frame_after_demo(767);
// The score boards' moments (match second T is picture (2 (m + 50 T) +
// pause) / 2, m the match's first tick): the match card and the introduction, the point board, the
// game-count board at rest, the set results, the titles, the menu after the
// match, and baseball's line score with its first call-out.
constexpr int BT_FRAME_CARD = frame_after_demo(201);
constexpr int BT_FRAME_POINTS = frame_after_demo(341);
constexpr int BT_FRAME_GAMES = frame_after_demo(1763);
constexpr int BT_FRAME_SETS = frame_after_demo(2103);
constexpr int BT_FRAME_TITLES = frame_after_demo(1911);
constexpr int BT_FRAME_MENU_AFTER = frame_after_demo(2217);
constexpr int BT_FRAME_LINE_SCORE = frame_after_demo(2352);

size_t bt_audio_at(int tick) {
    return size_t(tick) * BT_AUDIO_PER_TICK;
}

bool lit(u8 r, u8 g, u8 b) {
    return r + g + b > 120;
}

// The score boards' colours: the titles' blue plates, the boards' dark
// blue, the call-outs' yellow letters, the line score's green.
bool title_blue(u8 r, u8 g, u8 b) {
    return b > 90 && b > r + 50 && b > g + 30;
}
bool board_blue(u8 r, u8 g, u8 b) {
    return b >= 40 && b > r + 20 && b > g + 10;
}
bool callout_yellow(u8 r, u8 g, u8 b) {
    return r > 180 && g > 160 && b < 120;
}
bool board_green(u8 r, u8 g, u8 b) {
    return g >= 30 && g > r + 8 && g > b + 4;
}
bool any_board(u8 r, u8 g, u8 b) {
    return title_blue(r, g, b) || board_blue(r, g, b) || callout_yellow(r, g, b);
}

// The pause menu's dark blue panel.
bool menu_blue(u8 r, u8 g, u8 b) {
    return b >= 30 && b > r + 15 && b > g + 8;
}

int differing_pixels(const std::string& dir, int a, int b) {
    unsigned w = 0, h = 0, w2 = 0, h2 = 0;
    const std::vector<u8> pa = e2e::frame_rgba(dir, a, &w, &h);
    const std::vector<u8> pb = e2e::frame_rgba(dir, b, &w2, &h2);
    if (pa.size() != pb.size()) return -1;
    int n = 0;
    for (size_t i = 0; i + 3 < pa.size(); i += 4)
        if (std::abs(pa[i] - pb[i]) + std::abs(pa[i + 1] - pb[i + 1]) +
                std::abs(pa[i + 2] - pb[i + 2]) >
            60)
            ++n;
    return n;
}

TEST(PartyBtEndToEnd, TennisPausesAndPlaysOutBaseballIsLeftByItsMenu) {
    test_support::temp_dir dir;
    test_support::temp_dir shots;
    const std::string path = e2e::write_script(dir.path().string(), bt_road_script());
    const std::string wav = dir.path().string() + "/bt.wav";
    const int face = BT_FRAME_FACE, court = BT_FRAME_COURT, menu = BT_FRAME_MENU;
    const int controls = BT_FRAME_CONTROLS, rules = BT_FRAME_RULES, again = BT_FRAME_AGAIN;
    const int resumed = BT_FRAME_RESUMED;
    std::string frames;
    for (int f :
         {court, face, menu, controls, rules, again, resumed, BT_FRAME_CARD, BT_FRAME_POINTS,
          BT_FRAME_GAMES, BT_FRAME_SETS, BT_FRAME_TITLES, BT_FRAME_MENU_AFTER, BT_FRAME_LINE_SCORE})
        frames += (frames.empty() ? "" : ",") + std::to_string(f);
    const e2e::run_result r = e2e::run_kovir(
        "--disc " KOVIR_DEMO_DISC " --headless --seed 3 --frames " + std::to_string(BT_FRAMES) +
        " --dip DEBUG,DISP --trace-modes --input " + path + " --shots " + shots.path().string() +
        " --shot-frames " + frames + " --audio-out " + wav);
    ASSERT_EQ(r.exit_code, 0) << r.output;

    // The modes: each game is one INIT, tennis back to the menu after its
    // whole match (the trace's ticks, the run's, count the pause's hold
    // too), baseball left for the selection mode before its match ended.
    std::vector<mode_change> steps;
    for (const mode_change& c : e2e::trace_of(r.output))
        if (c.sub_mode == "SMD_MINI_TENNIS_INIT" || !steps.empty()) steps.push_back(c);
    const std::vector<std::string> expect = {
        "SMD_MINI_TENNIS_INIT",   "SMD_MINI_SELECT_INIT", "SMD_MINI_SELECT_MAIN",
        "SMD_MINI_BASEBALL_INIT", "SMD_SEL_NGC_REINIT",   "SMD_SEL_NGC_MAIN",
    };
    ASSERT_EQ(steps.size(), expect.size()) << r.output;
    for (size_t i = 0; i < expect.size(); ++i)
        EXPECT_EQ(steps[i].sub_mode, expect[i]) << i;
    EXPECT_EQ(steps[4].main_mode, "MD_SEL");
    // The match's INIT is said from its first tick, the one after the link:
    // the game runs its ticks inside the tick that linked it.
    EXPECT_EQ(steps[0].tick, unsigned(BT_TICK_TENNIS) + 1);
    EXPECT_GE(steps[1].tick - steps[0].tick, 1750u); // 35 seconds of play
    EXPECT_LT(steps[4].tick - steps[3].tick, 1200u);

    const std::string s = shots.path().string();
    // The face board's first face, full grown, and the effects on the court.
    EXPECT_GT(e2e::count_pixels(s, face, 100, 40, 540, 320, lit), 20000);
    e2e::check_frame_golden(s, face, 100, 40, 540, 320, "bt_face_board");
    EXPECT_GT(e2e::count_pixels(s, court, 0, 230, 640, 480, lit), 40);
    // The pause menu over the game.
    EXPECT_GT(e2e::count_pixels(s, menu, 120, 80, 520, 240, menu_blue), 40000);
    e2e::check_frame_golden(s, menu, 120, 80, 520, 240, "bt_pause_menu_tennis");
    // The how-to window's two pages differ over most of the screen; the menu
    // is back after B and gone after "Continue game".
    EXPECT_GT(differing_pixels(s, controls, rules), 60000);
    // The score boards under the menu have blue plates of their own: the
    // menu's going takes away most of the blue.
    const int menu_again = e2e::count_pixels(s, again, 120, 80, 520, 480, menu_blue);
    EXPECT_GT(menu_again, 40000);
    const int menu_gone = menu_again - e2e::count_pixels(s, resumed, 120, 80, 520, 480, menu_blue);
    EXPECT_GT(2 * menu_gone, menu_again);

    // The score boards: the match card's title and the first player's
    // introduction plate at its place, the point board's centre, the
    // game-count board at rest and the set results at the bottom, the
    // titles' yellow words; nothing of them on the menu after the match;
    // baseball's line score under its first call-out.
    EXPECT_GT(e2e::count_pixels(s, BT_FRAME_CARD, 200, 40, 440, 90, title_blue), 3000);
    EXPECT_GT(e2e::count_pixels(s, BT_FRAME_CARD, 380, 135, 570, 175, lit), 3000);
    EXPECT_GT(e2e::count_pixels(s, BT_FRAME_POINTS, 280, 215, 360, 265, board_blue), 1500);
    EXPECT_GT(e2e::count_pixels(s, BT_FRAME_GAMES, 150, 340, 490, 400, board_blue), 8000);
    EXPECT_GT(e2e::count_pixels(s, BT_FRAME_SETS, 130, 310, 510, 425, board_blue), 15000);
    // The set results' tags (the grey "COM" ones on the losing side, right of
    // its column; "1P" and "2P" left of the winners') stand beside the first
    // set's games (digits 16 wide at x 230 and 254, 394 and 418, y 322): no
    // tag's box over a digit.
    // (The tags' flat grey fill; the digits' soft edges pass for it at a
    // pixel or two.)
    const auto tag_grey = [](int R, int G, int B) {
        return std::abs(R - 80) < 5 && std::abs(G - 88) < 5 && std::abs(B - 102) < 5;
    };
    EXPECT_GT(e2e::count_pixels(s, BT_FRAME_SETS, 426, 312, 520, 344, tag_grey), 120);
    EXPECT_LT(e2e::count_pixels(s, BT_FRAME_SETS, 384, 309, 428, 336, tag_grey), 5);
    EXPECT_EQ(e2e::count_pixels(s, BT_FRAME_SETS, 220, 309, 264, 336,
                                [](int R, int G, int B) {
                                    return R > 140 && G < 80 && B < 80; // the red "1P" tag
                                }),
              0);
    EXPECT_GT(e2e::count_pixels(s, BT_FRAME_TITLES, 160, 185, 480, 225, callout_yellow), 1500);
    EXPECT_LT(e2e::count_pixels(s, BT_FRAME_MENU_AFTER, 0, 0, 640, 480, any_board), 100);
    EXPECT_GT(e2e::count_pixels(s, BT_FRAME_LINE_SCORE, 100, 320, 540, 410, board_green), 10000);
    EXPECT_GT(e2e::count_pixels(s, BT_FRAME_LINE_SCORE, 100, 150, 540, 330, callout_yellow), 500);

    // The recording: tennis's first track (440 Hz), quieter under the pause
    // menu; its second (587 Hz) after the first played out; the stream
    // heard on through the match's ninth second; baseball's first track (392 Hz).
    const e2e::wav_audio a = e2e::read_wav(wav);
    ASSERT_GT(a.frames(), bt_audio_at(BT_TICK_EXIT));
    const size_t first_from = bt_audio_at(BT_TICK_TENNIS + 40),
                 first_to = bt_audio_at(BT_TICK_PAUSE - 20);
    EXPECT_GT(a.tone(first_from, first_to, 440.0), 1000.0);
    EXPECT_LT(a.tone(first_from, first_to, 587.33), 100.0);
    const f64 playing = a.level(first_from, first_to);
    const f64 held = a.level(bt_audio_at(BT_TICK_PAUSE + 50), bt_audio_at(BT_TICK_PAUSE + 100));
    EXPECT_LT(held, playing * 0.85);
    EXPECT_GT(held, playing * 0.4);
    // Back to full volume once the menu closed.
    EXPECT_GT(a.level(bt_audio_at(BT_TICK_RESUME + 20), bt_audio_at(BT_TICK_RESUME + 120)),
              held * 1.15);
    const size_t second_from = bt_audio_at(after_demo(620)),
                 second_to = bt_audio_at(after_demo(840));
    EXPECT_GT(a.tone(second_from, second_to, 587.33), 1000.0);
    EXPECT_LT(a.tone(second_from, second_to, 440.0), 100.0);
    // The match's ninth and tenth seconds (its first tick + 450 + 274 on),
    // under the final card and "NICE SHOT!", go on with the tune.
    EXPECT_GT(a.level(bt_audio_at(after_demo(900)), bt_audio_at(after_demo(930))), 1000.0);
    const size_t bbl_from = bt_audio_at(BT_TICK_BASEBALL + 60),
                 bbl_to = bt_audio_at(BT_TICK_BASEBALL_PAUSE - 10);
    EXPECT_GT(a.tone(bbl_from, bbl_to, 392.0), 1000.0);
}

// The baseball stand-in's score boards: from "MINI MODE" the game plays its
// whole timeline, then the menu is back. Checked by colour where each board
// must stand at its moment: the count board's call-out over the line score,
// the status board, the field map small and then zoomed to the centre, the
// wheel panel with its icon, the final result, the verdict's title with
// both teams after it, and nothing of them on the menu afterwards.
// BASEBALL is linked 151 ticks after the demo's end and its match starts
// the tick after, m; match second T is picture (m + 50 T + 23) / 2.
constexpr int BBL_FRAME_BALL = frame_after_demo(277);     // T 2.5: "BALL" grows over the line score
constexpr int BBL_FRAME_VERDICT = frame_after_demo(2552); // T 48.0: the verdict's title holds
constexpr int BBL_FRAME_STATUS =
    frame_after_demo(1612); // T 29.2: the status board has counted a run
constexpr int BBL_FRAME_MAP_SMALL = frame_after_demo(881); // T 14.6: the field map at the top right
constexpr int BBL_FRAME_MAP_LARGE = frame_after_demo(1011); // T 17.2: zoomed to the centre
constexpr int BBL_FRAME_WHEEL = frame_after_demo(1311);     // T 23.2: the wheel panel, message 4
constexpr int BBL_FRAME_RESULT = frame_after_demo(2463);    // T 46.2: the final result
constexpr int BBL_FRAME_MENU = frame_after_demo(2691);      // the menu again
constexpr int BBL_FRAMES = frame_after_demo(2697);

std::string bbl_road_script() {
    std::string s = "0 0\n" + e2e::road::past_the_title("cross circle");
    for (int i = 0; i < 4; ++i)
        s += "+2 0 down\n+2 0\n"; // to "MINI MODE"
    s += "+4 0 cross\n+2 0\n";
    s += "+26 0 cross\n+2 0\n"; // "BASEBALL", the first game
    return s;
}

bool bbl_yellow(u8 r, u8 g, u8 b) {
    return r > 180 && g > 160 && b < 120;
}
bool bbl_plate_blue(u8 r, u8 g, u8 b) {
    return b > 90 && b > r + 50 && b > g + 30;
}
bool bbl_board_blue(u8 r, u8 g, u8 b) {
    return b >= 40 && b > r + 20 && b > g + 10;
}
bool bbl_grass(u8 r, u8 g, u8 b) {
    return g > r + 40 && g > b + 30;
}
bool bbl_verdict_red(u8 r, u8 g, u8 b) {
    return r > 100 && r > g + 50 && r > b + 50;
}
bool bbl_lit(u8 r, u8 g, u8 b) {
    return r + g + b > 300;
}
bool bbl_any_board(u8 r, u8 g, u8 b) {
    // (The menu's labels are green: the field's grass is not looked for.)
    return bbl_yellow(r, g, b) || bbl_plate_blue(r, g, b) || bbl_board_blue(r, g, b) ||
           bbl_verdict_red(r, g, b);
}

TEST(PartyBblBoardsEndToEnd, BaseballPlaysEveryBoardAndLeavesNone) {
    test_support::temp_dir dir;
    test_support::temp_dir shots;
    const std::string path = e2e::write_script(dir.path().string(), bbl_road_script());
    std::string frames;
    for (int f : {BBL_FRAME_BALL, BBL_FRAME_VERDICT, BBL_FRAME_STATUS, BBL_FRAME_MAP_SMALL,
                  BBL_FRAME_MAP_LARGE, BBL_FRAME_WHEEL, BBL_FRAME_RESULT, BBL_FRAME_MENU})
        frames += (frames.empty() ? "" : ",") + std::to_string(f);
    const e2e::run_result r =
        e2e::run_kovir("--disc " KOVIR_DEMO_DISC " --headless --seed 5 --frames " +
                       std::to_string(BBL_FRAMES) + " --dip DEBUG,DISP --trace-modes --input " +
                       path + " --shots " + shots.path().string() + " --shot-frames " + frames);
    ASSERT_EQ(r.exit_code, 0) << r.output;
    std::vector<std::string> modes;
    for (const e2e::mode_change& c : e2e::trace_of(r.output))
        if (c.sub_mode == "SMD_MINI_BASEBALL_INIT" || !modes.empty()) modes.push_back(c.sub_mode);
    ASSERT_GE(modes.size(), 2u) << r.output;
    EXPECT_EQ(modes[1], "SMD_MINI_SELECT_INIT");

    const std::string s = shots.path().string();
    EXPECT_GT(e2e::count_pixels(s, BBL_FRAME_BALL, 200, 150, 440, 250, bbl_yellow), 300);
    EXPECT_GT(e2e::count_pixels(s, BBL_FRAME_VERDICT, 200, 50, 440, 180, bbl_plate_blue), 3000);
    EXPECT_GT(e2e::count_pixels(s, BBL_FRAME_VERDICT, 80, 400, 210, 450, bbl_board_blue), 1000);
    EXPECT_GT(e2e::count_pixels(s, BBL_FRAME_STATUS, 10, 280, 150, 350, bbl_board_blue), 2000);
    EXPECT_GT(e2e::count_pixels(s, BBL_FRAME_STATUS, 400, 380, 640, 440, bbl_lit), 300);
    EXPECT_GT(e2e::count_pixels(s, BBL_FRAME_MAP_SMALL, 480, 20, 600, 140, bbl_grass), 3000);
    EXPECT_LT(e2e::count_pixels(s, BBL_FRAME_MAP_SMALL, 200, 120, 440, 360, bbl_grass), 100);
    EXPECT_GT(e2e::count_pixels(s, BBL_FRAME_MAP_LARGE, 220, 140, 420, 340, bbl_grass), 15000);
    EXPECT_GT(e2e::count_pixels(s, BBL_FRAME_WHEEL, 90, 370, 550, 460, bbl_board_blue), 15000);
    EXPECT_GT(e2e::count_pixels(s, BBL_FRAME_WHEEL, 76, 396, 116, 436, bbl_verdict_red), 300);
    EXPECT_GT(e2e::count_pixels(s, BBL_FRAME_RESULT, 100, 60, 540, 130, bbl_verdict_red), 4000);
    EXPECT_GT(e2e::count_pixels(s, BBL_FRAME_RESULT, 120, 370, 520, 430, bbl_lit), 500);
    EXPECT_LT(e2e::count_pixels(s, BBL_FRAME_MENU, 0, 0, 640, 480, bbl_any_board), 100);
}

// Baseball from the menu's party games: 23 seconds into the match the
// wheel's text panel (its top rim at y 372) stands alone at the bottom: no
// team tag of the status board (the red "1P", the grey "COM") in it or
// beside it, and its lines end inside its rim (x 56 to 584).
TEST(PartyBtEndToEnd, BaseballsWheelPanelStandsClearOfTheTeamTags) {
    std::string pads = e2e::road::to_the_selection_menu();
    for (int i = 0; i < 3; ++i)
        pads += std::to_string(after_demo(214 + 4 * i)) + " 0 down\n+2 0\n";
    pads += std::to_string(after_demo(230)) + " 0 cross\n+2 0\n";
    for (int i = 0; i < 3; ++i)
        pads += std::to_string(after_demo(250 + 6 * i)) + " 0 down\n+2 0\n";
    pads += std::to_string(after_demo(270)) + " 0 cross\n+2 0\n";
    constexpr int PANEL_FRAME = frame_after_demo(1437);
    test_support::temp_dir dir, shots;
    const std::string script = e2e::write_script(dir.path().string(), pads);
    const e2e::run_result r =
        e2e::run_kovir("--disc " KOVIR_DEMO_DISC " --headless --no-card --seed 7 --frames " +
                       std::to_string(PANEL_FRAME + 1) + " --input " + script + " --shots " +
                       shots.path().string() + " --shot-frames " + std::to_string(PANEL_FRAME));
    ASSERT_EQ(r.exit_code, 0) << r.output;
    const std::string sh = shots.path().string();
    const auto red = [](int R, int G, int B) { return R > 150 && G < 90 && B < 90; };
    const auto grey = [](int R, int G, int B) {
        return std::abs(R - 80) < 16 && std::abs(G - 88) < 16 && std::abs(B - 102) < 16;
    };
    const auto light = [](int R, int G, int B) { return std::min({R, G, B}) > 130; };
    EXPECT_GT(e2e::count_pixels(sh, PANEL_FRAME, 150, 384, 540, 456, light), 500); // the lines
    // No red tag inside the panel (the wheel's icon aside, left of x 130),
    // no grey one right of its rim, where the status board's "COM" stands.
    EXPECT_EQ(e2e::count_pixels(sh, PANEL_FRAME, 130, 376, 580, 462, red), 0);
    EXPECT_EQ(e2e::count_pixels(sh, PANEL_FRAME, 590, 360, 640, 420, grey), 0);
    EXPECT_EQ(e2e::count_pixels(sh, PANEL_FRAME, 588, 372, 640, 470, light), 0);
}

} // namespace

namespace {

// The party list's road with no card: PARTY GAMES, then `downs` rows down
// (2 tennis, 3 baseball) and A.
std::string party_game_road(int downs) {
    std::string pads = e2e::road::to_the_selection_menu();
    for (int i = 0; i < 3; ++i)
        pads += std::to_string(after_demo(214 + 4 * i)) + " 0 down\n+2 0\n";
    pads += std::to_string(after_demo(230)) + " 0 cross\n+2 0\n";
    for (int i = 0; i < downs; ++i)
        pads += std::to_string(after_demo(250 + 6 * i)) + " 0 down\n+2 0\n";
    pads += std::to_string(after_demo(270)) + " 0 cross\n+2 0\n";
    return pads;
}

struct bt_heard {
    e2e::wav_audio audio;
    int match = 0; // the match's first tick
    std::unique_ptr<test_support::temp_dir> dir;
    std::string shots;
};

// The road's match starts at this tick (the game is linked the tick before).
constexpr int BT_MATCH_TICK = 412;

// The frame holding the picture of `t` ticks into the match.
int bt_match_frame(int t) {
    return int(e2e::road::frame_of(unsigned(BT_MATCH_TICK + t)));
}

// Plays the game of that row to its end in a language and records it, with
// pictures of the frames asked for.
bt_heard bt_play_heard(int downs, const char* init, int match_seconds, const char* language,
                       const std::vector<int>& shot_frames = {}) {
    bt_heard h;
    h.dir = std::make_unique<test_support::temp_dir>();
    const std::string dir = h.dir->path().string();
    const std::string script = e2e::write_script(dir, party_game_road(downs));
    const std::string wav = dir + "/bt.wav";
    h.shots = dir + "/shots";
    std::string frames_asked;
    for (int f : shot_frames)
        frames_asked += (frames_asked.empty() ? "" : ",") + std::to_string(f);
    const int frames = e2e::road::frame_after_demo(300 + 50 * match_seconds);
    const e2e::run_result r = e2e::run_kovir(
        "--disc " KOVIR_DEMO_DISC " --headless --no-card --seed 7 --language " +
        std::string(language) + " --frames " + std::to_string(frames) + " --trace-modes --input " +
        script + " --audio-out " + wav +
        (frames_asked.empty() ? "" : " --shots " + h.shots + " --shot-frames " + frames_asked));
    EXPECT_EQ(r.exit_code, 0) << r.output;
    // The INIT is said from the match's first tick: the game runs its ticks
    // inside the tick that linked it.
    for (const mode_change& c : e2e::trace_of(r.output))
        if (c.sub_mode == init && h.match == 0) h.match = int(c.tick);
    EXPECT_EQ(h.match, BT_MATCH_TICK) << r.output;
    h.audio = e2e::read_wav(wav);
    return h;
}

// Half a second's windows in [from, to) ticks after the match's start that
// are quieter than `floor`.
std::vector<int> bt_quiet_windows(const bt_heard& h, int from, int to, f64 floor) {
    std::vector<int> quiet;
    for (int t = from; t + 25 <= to; t += 25) {
        const size_t a = bt_audio_at(h.match + t), b = bt_audio_at(h.match + t + 25);
        if (h.audio.level(a, b) < floor) quiet.push_back(t);
    }
    return quiet;
}

// The tunes are steady notes of a few hundred hertz: what changes fast from
// one sample to the next is the rest, the spoken calls above all. The
// loudest fifth of a second of the left channel's differences in [from, to)
// ticks after the match's start.
f64 bt_fast_level(const bt_heard& h, int from, int to) {
    f64 loudest = 0;
    for (int t = from; t + 10 <= to; t += 10) {
        const size_t a = bt_audio_at(h.match + t), b = bt_audio_at(h.match + t + 10);
        f64 sum = 0;
        for (size_t i = a + 1; i < b && i < h.audio.frames(); ++i) {
            const f64 d = f64(h.audio.pcm[2 * i]) - f64(h.audio.pcm[2 * (i - 1)]);
            sum += d * d;
        }
        loudest = std::max(loudest, std::sqrt(sum / f64(b - a)));
    }
    return loudest;
}

// A spoken call at `call` ticks after the match's start stands out of the
// tune as heard alone over [quiet_from, quiet_to) (the steady tune never
// rises above its own loudest pulse).
void bt_expect_call(const bt_heard& h, int call, int quiet_from, int quiet_to, const char* what) {
    const f64 tune = bt_fast_level(h, quiet_from, quiet_to);
    EXPECT_GT(tune, 100.0) << what;
    EXPECT_GT(bt_fast_level(h, call, call + 60), tune * 1.1) << what;
}

std::string ticks_text(const std::vector<int>& ticks) {
    std::string s;
    for (int t : ticks)
        s += std::to_string(t) + " ";
    return s;
}

// Ticks after the match's start (50 a second): play's music ends at 22 s
// (1100) with a 32-tick fade, the closing tune follows from about 1135.
constexpr int BT_PLAY_END = 1100;
constexpr int BT_CLOSING_FROM = 1160;
constexpr f64 BT_HEARD_LEVEL = 300.0;

} // namespace

// The whole matches heard (PartyBtHeardEndToEnd, a suite of its own so that
// CTest can run its long runs beside the others).
//
// Tennis from the menu's party games to the champion: every half second of
// the match is heard (play's two tracks, then from the next games' boards
// through PLAY!, the tournament's titles and the champion the closing tune,
// 659 Hz, which neither play track has), and the titles' spoken calls stand
// out over the tune. In English and French (the calls are spoken in the
// game's language).
//
// The same runs' tournament cards: the semifinal's two words apart (French
// "DEMI-FINALE" beside "PARTEZ !" touched) and the champion's card with the
// champion alone (the rounds' "GO!" beside it), one blue plate in the middle.
// The plates' columns on the words' row, as runs of x.
std::vector<std::pair<int, int>> bt_plate_runs(const std::string& shots, int frame) {
    unsigned w = 0, hgt = 0;
    const std::vector<u8> rgba = e2e::frame_rgba(shots, frame, &w, &hgt);
    std::vector<std::pair<int, int>> runs;
    if (rgba.empty()) return runs;
    for (unsigned x = 0; x < w; ++x) {
        int blue = 0;
        for (unsigned y = 220; y < 256; ++y) {
            const u8* p = &rgba[(y * w + x) * 4];
            if (title_blue(p[0], p[1], p[2])) ++blue;
        }
        if (blue < 6) continue;
        if (!runs.empty() && runs.back().second == int(x) - 1)
            runs.back().second = int(x);
        else
            runs.push_back({int(x), int(x)});
    }
    return runs;
}

std::vector<std::pair<int, int>> bt_lit_runs(const std::string& shots, int frame, int x0, int y0,
                                             int x1, int y1, bool (*lit_pixel)(u8, u8, u8));

TEST(PartyBtHeardEndToEnd, TennisIsHeardInEveryPhase) {
    constexpr int TENNIS_TICKS = 1755;
    // The semifinal's words stand from 30.9 s, the champion's from 33.7 s.
    const int semifinal = bt_match_frame(1545), champion = bt_match_frame(1685);
    for (const char* language : {"en", "fr"}) {
        const bt_heard h =
            bt_play_heard(2, "SMD_MINI_TENNIS_INIT", 36, language, {semifinal, champion});
        const auto words = bt_plate_runs(h.shots, semifinal);
        ASSERT_EQ(words.size(), 2u) << language;
        EXPECT_GE(words[1].first - words[0].second, 16) << language;
        const auto alone = bt_plate_runs(h.shots, champion);
        ASSERT_EQ(alone.size(), 1u) << language;
        EXPECT_NEAR((alone[0].first + alone[0].second) / 2, 320, 8) << language;
        // Under it the set results of the doubles: the losing side's "COM" tags
        // stand clear of the first set's games, "0 4" on their left.
        const auto right_column =
            bt_lit_runs(h.shots, champion, 380, 316, 520, 330, [](u8 r, u8 g, u8 b) {
                return std::max({r, g, b}) > 150;
            });
        ASSERT_GE(right_column.size(), 3u) << language;
        EXPECT_GE(right_column[2].first - right_column[1].second, 6) << language;
        ASSERT_GT(h.audio.frames(), bt_audio_at(h.match + TENNIS_TICKS)) << language;
        EXPECT_EQ(ticks_text(bt_quiet_windows(h, 25, TENNIS_TICKS - 50, BT_HEARD_LEVEL)), "")
            << language;
        const size_t closing_from = bt_audio_at(h.match + BT_CLOSING_FROM);
        const size_t closing_to = bt_audio_at(h.match + TENNIS_TICKS - 50);
        EXPECT_GT(h.audio.tone(closing_from, closing_to, 659.25), 1000.0) << language;
        EXPECT_LT(h.audio.tone(closing_from, closing_to, 587.33), 100.0) << language;
        EXPECT_LT(h.audio.tone(closing_from, closing_to, 440.0), 100.0) << language;
        // PLAY! (26.0 s), ROUND 1 (28.8 s), CHAMPION (33.0 s) over the tune
        // heard alone before the first.
        const std::string lang = language;
        bt_expect_call(h, 1300, 1170, 1290, (lang + " PLAY!").c_str());
        bt_expect_call(h, 1440, 1170, 1290, (lang + " ROUND 1").c_str());
        bt_expect_call(h, 1650, 1170, 1290, (lang + " CHAMPION").c_str());
    }
}

// Baseball from the menu's party games to its verdict: every half second is
// heard, the closing tune (349 Hz) under the status board, the last out, the
// game set, the result and the verdict, and the spoken result and verdict
// stand out over it.
// The closing tune alone: after the game set's sounds, before the result.
constexpr int BBL_TUNE_ALONE_FROM = 2030, BBL_TUNE_ALONE_TO = 2100;

// Lit columns of a box of a frame, as runs of x.
std::vector<std::pair<int, int>> bt_lit_runs(const std::string& shots, int frame, int x0, int y0,
                                             int x1, int y1, bool (*lit_pixel)(u8, u8, u8)) {
    unsigned w = 0, hgt = 0;
    const std::vector<u8> rgba = e2e::frame_rgba(shots, frame, &w, &hgt);
    std::vector<std::pair<int, int>> runs;
    if (rgba.empty()) return runs;
    for (int x = x0; x < x1; ++x) {
        bool any = false;
        for (int y = y0; y < y1 && !any; ++y) {
            const u8* p = &rgba[(size_t(y) * w + size_t(x)) * 4];
            any = lit_pixel(p[0], p[1], p[2]);
        }
        if (!any) continue;
        if (!runs.empty() && runs.back().second == x - 1)
            runs.back().second = x;
        else
            runs.push_back({x, x});
    }
    return runs;
}

bool bbl_tag_red(u8 r, u8 g, u8 b) {
    return r > 140 && g < 80 && b < 80;
}

// In Italian, whose call-outs are the longest: the same run's pictures.
// The line score's team plates (their left edges from x 42) stand clear of
// the count board's letters B and S left of them (2.7 s, "BALL" over the
// line score); the home run's and the triple's call-outs in the middle end
// left of the status board's red "1P" tag (29.9 s, 38.7 s).
TEST(PartyBtHeardEndToEnd, BaseballIsHeardInEveryPhase) {
    constexpr int BASEBALL_TICKS = 2525;
    const int line_score = bt_match_frame(135), home_run = bt_match_frame(1495),
              triple = bt_match_frame(1935);
    const bt_heard h =
        bt_play_heard(3, "SMD_MINI_BASEBALL_INIT", 51, "it", {line_score, home_run, triple});
    // The letters' column and the plates' columns, with a gap between.
    const auto count_side =
        bt_lit_runs(h.shots, line_score, 0, 372, 130, 424, [](u8 r, u8 g, u8 b) {
            return std::max({r, g, b}) > 100;
        });
    ASSERT_GE(count_side.size(), 2u);
    EXPECT_LT(count_side[0].second, 42);
    EXPECT_GE(count_side[1].first - count_side[0].second, 3);
    for (int frame : {home_run, triple}) {
        const auto tag = bt_lit_runs(h.shots, frame, 400, 360, 640, 400, bbl_tag_red);
        const auto call = bt_lit_runs(h.shots, frame, 0, 360, 640, 410, bbl_yellow);
        ASSERT_FALSE(tag.empty()) << frame;
        ASSERT_FALSE(call.empty()) << frame;
        EXPECT_GE(tag.front().first - call.back().second, 6) << frame;
    }
    ASSERT_GT(h.audio.frames(), bt_audio_at(h.match + BASEBALL_TICKS));
    EXPECT_EQ(ticks_text(bt_quiet_windows(h, 25, BASEBALL_TICKS - 50, BT_HEARD_LEVEL)), "");
    const size_t closing_from = bt_audio_at(h.match + BT_CLOSING_FROM);
    const size_t closing_to = bt_audio_at(h.match + BASEBALL_TICKS - 50);
    EXPECT_GT(h.audio.tone(closing_from, closing_to, 349.23), 1000.0);
    EXPECT_LT(h.audio.tone(closing_from, closing_to, 523.25), 100.0);
    EXPECT_LT(h.audio.tone(closing_from, closing_to, 392.0), 100.0);
    // The result (44.6 s) and the verdict (46.5 s).
    bt_expect_call(h, 2230, BBL_TUNE_ALONE_FROM, BBL_TUNE_ALONE_TO, "RESULT");
    bt_expect_call(h, 2325, BBL_TUNE_ALONE_FROM, BBL_TUNE_ALONE_TO, "WINS!");
}

namespace {

// TENNIS from the menu's PARTY GAMES, no switch: the list's third game
// starts at 485; from match second 8.5 to 10 the court smokes where a ball
// scorched it, puffs that rise and grow over the face board. Grey counted
// over the middle of the court, below the score board: little before the smoke, a column during
// it, and its middle higher a second later.
constexpr int SMOKE_BEFORE_FRAME = 448;
constexpr int SMOKE_FRAME = 488;
constexpr int SMOKE_RISEN_FRAME = 516;

bool smoke_grey(u8 r, u8 g, u8 b) {
    return std::abs(r - g) < 20 && std::abs(g - b) < 20 && r > 50 && r < 235;
}

// The grey pixels of the court's middle and their mean height.
std::pair<int, int> smoke_of(const std::string& dir, int frame) {
    unsigned w = 0, h = 0;
    const std::vector<u8> rgba = e2e::frame_rgba(dir, frame, &w, &h);
    int n = 0;
    long ys = 0;
    for (unsigned y = 130; y < 340 && y < h; ++y)
        for (unsigned x = 240; x < 400 && x < w; ++x) {
            const u8* p = &rgba[(size_t(y) * w + x) * 4];
            if (smoke_grey(p[0], p[1], p[2])) ++n, ys += y;
        }
    return {n, n ? int(ys / n) : -1};
}

TEST(PartyBtEndToEnd, TennisFromThePartyGamesSmokesOnTheCourt) {
    test_support::temp_dir dir, shots;
    std::string s = e2e::road::to_the_selection_menu();
    for (int t : {360, 368, 376})
        s += std::to_string(t) + " 0 down\n+2 0\n";
    s += "384 0 cross\n+2 0\n440 0 down\n+2 0\n448 0 down\n+2 0\n484 0 cross\n+2 0\n";
    const std::string path = e2e::write_script(dir.path().string(), s);
    const e2e::run_result r = e2e::run_kovir(
        "--disc " KOVIR_DEMO_DISC " --headless --seed 1 --no-card --trace-modes --frames " +
        std::to_string(SMOKE_RISEN_FRAME + 1) + " --input " + path + " --shots " +
        shots.path().string() + " --shot-frames " + std::to_string(SMOKE_BEFORE_FRAME) + "," +
        std::to_string(SMOKE_FRAME) + "," + std::to_string(SMOKE_RISEN_FRAME));
    ASSERT_EQ(r.exit_code, 0) << r.output;
    ASSERT_NE(r.output.find("mode MD_MINI sub-mode SMD_MINI_TENNIS_INIT"), std::string::npos)
        << r.output;
    const std::string sh = shots.path().string();
    const auto before = smoke_of(sh, SMOKE_BEFORE_FRAME);
    const auto during = smoke_of(sh, SMOKE_FRAME);
    const auto risen = smoke_of(sh, SMOKE_RISEN_FRAME);
    EXPECT_LT(before.first, 1000);
    EXPECT_GT(during.first, before.first + 5000);
    EXPECT_GT(risen.first, 3000);
    EXPECT_LT(risen.second, during.second - 30);
}

// Twenty games in one run, race and tennis in turn from PARTY GAMES, each
// left by its pause menu's Exit game soon after it began: each takes its
// looping sound as its play starts (the racers' roll, the crowd's murmur)
// and gives it back as it is left, so the last game's loop still starts
// and the menu after it still sounds its effects.
constexpr int GAME_PAIRS = 10;
constexpr int PAIR_TICKS = 550; // a race and a tennis match, menus between
constexpr int FIRST_RACE_A = after_demo(270);
constexpr int TENNIS_AFTER_RACE = 230; // the tennis match's menu press after the race's
constexpr int LAST_MENU_A = FIRST_RACE_A - 40 + GAME_PAIRS * PAIR_TICKS;

std::string twenty_games_script() {
    std::string s = e2e::road::to_the_selection_menu();
    for (int i = 0; i < 3; ++i)
        s += e2e::press(unsigned(after_demo(214 + 4 * i)), 0, "down");
    s += e2e::press(unsigned(after_demo(230)), 0, "cross"); // PARTY GAMES
    for (int p = 0; p < GAME_PAIRS; ++p) {
        const int menu = FIRST_RACE_A - 40 + p * PAIR_TICKS;
        // Back on the menu after a game, its cursor on PARTY GAMES and the
        // list's on tennis: A, then up twice to the race.
        if (p > 0)
            s += e2e::press(unsigned(menu), 0, "cross") + e2e::press(unsigned(menu + 20), 0, "up") +
                 e2e::press(unsigned(menu + 26), 0, "up");
        const int race = menu + 41; // linked the tick after the A
        s += e2e::press(unsigned(menu + 40), 0, "cross");
        // The race's pause: up wraps to Exit game.
        s += e2e::press(unsigned(race + 30), 0, "start") +
             e2e::press(unsigned(race + 70), 0, "up") + e2e::press(unsigned(race + 90), 0, "cross");
        const int back = menu + TENNIS_AFTER_RACE, tennis = back + 41;
        s += e2e::press(unsigned(back), 0, "cross") + e2e::press(unsigned(back + 20), 0, "down") +
             e2e::press(unsigned(back + 26), 0, "down") +
             e2e::press(unsigned(back + 40), 0, "cross");
        // Tennis's own pause: its third item is Exit game.
        s += e2e::press(unsigned(tennis + 100), 0, "start") +
             e2e::press(unsigned(tennis + 140), 0, "down") +
             e2e::press(unsigned(tennis + 160), 0, "down") +
             e2e::press(unsigned(tennis + 180), 0, "cross");
    }
    return s + e2e::press(unsigned(LAST_MENU_A), 0, "cross");
}

TEST(PartyGamesEndToEnd, TwentyGamesInOneRunGiveBackTheLoopsTheyTake) {
    test_support::temp_dir dir;
    const std::string path = e2e::write_script(dir.path().string(), twenty_games_script());
    const e2e::run_result r = e2e::run_kovir(
        "--disc " KOVIR_DEMO_DISC " --headless --no-card --seed 7 --trace-modes --trace-sounds "
        "--frames " +
        std::to_string(e2e::road::frame_of(unsigned(LAST_MENU_A + 20))) + " --input " + path);
    ASSERT_EQ(r.exit_code, 0) << r.output;
    std::vector<std::string> games;
    for (const mode_change& c : e2e::trace_of(r.output))
        if (c.sub_mode == "SMD_MINI_RACE2_INIT" || c.sub_mode == "SMD_MINI_TENNIS_INIT")
            games.push_back(c.sub_mode);
    std::vector<std::string> expect;
    for (int p = 0; p < GAME_PAIRS; ++p)
        expect.insert(expect.end(), {"SMD_MINI_RACE2_INIT", "SMD_MINI_TENNIS_INIT"});
    ASSERT_EQ(games, expect) << r.output;
    // Every game takes one loop and gives it back before the next: never
    // more than one alive, none alive at the end, none refused.
    int taken = 0, given = 0, last_alive = -1, most_alive = 0;
    std::istringstream in(r.output);
    for (std::string line; std::getline(in, line);) {
        const size_t at = line.find(" alive ");
        if (line.find(" loop ") == std::string::npos || at == std::string::npos) continue;
        last_alive = std::stoi(line.substr(at + 7));
        most_alive = std::max(most_alive, last_alive);
        (line.find(" loop taken ") != std::string::npos ? taken : given) += 1;
    }
    EXPECT_EQ(taken, 2 * GAME_PAIRS) << r.output;
    EXPECT_EQ(given, 2 * GAME_PAIRS) << r.output;
    EXPECT_EQ(most_alive, 1) << r.output;
    EXPECT_EQ(last_alive, 0) << r.output;
    EXPECT_EQ(r.output.find("every loop entry is in use"), std::string::npos) << r.output;
    // The menu's choice after the twentieth game is still heard: the
    // effect starts in the mix.
    const std::string chosen = "kovir: tick " + std::to_string(LAST_MENU_A) + " audio ";
    const size_t start = r.output.find(chosen);
    ASSERT_NE(start, std::string::npos) << r.output;
    EXPECT_NE(r.output.find("start label 110", start), std::string::npos) << r.output;
}

} // namespace
