// Two to four players from the selection menu, end to end: the players
// screen as pads join, a two-player normal game whose turn passes after a
// fall-out, a four-player competition in four views with each ball steered
// by its own pad and the results screen, the two-way split, and a
// two-player race started from the menu reaching its board.
#include "e2e/e2e_road.h"
#include "e2e/e2e_run.h"
#include "support/test_support.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace {

using e2e::road::after_demo;
using e2e::road::frame_after_demo;
using e2e::road::TITLE;

using e2e::mode_change;
using e2e::play;
using e2e::press;
using e2e::ticks_of;
using e2e::traced_run;
using e2e::road::with_pads;

bool near(int v, int want, int by) {
    return std::abs(v - want) <= by;
}

// The players screen's rows: the title at y 100, a row a player from y 176,
// 48 apart, the player's label from x 150 and its state from x 240.
constexpr unsigned PLAYER_ROW_Y = 176, PLAYER_ROW_STEP = 48;

TEST(PlayersEndToEnd, ThePlayersScreenAskedForThePluggedPadsAndShowsWhoJoined) {
    // Two pads: the screen waits; Start on pad 1 joins it as the first player.
    const std::string pads = with_pads(2) + press(after_demo(214), 1, "start");
    test_support::temp_dir shots;
    const traced_run r =
        play(pads, frame_after_demo(229), {frame_after_demo(209), frame_after_demo(225)}, shots);
    ASSERT_EQ(r.result.exit_code, 0) << r.result.output;
    EXPECT_NE(r.result.output.find("mode MD_SEL sub-mode SMD_SEL_NGC_MAIN\n"), std::string::npos);
    // The font's letters are shaded: white text is light grey at its
    // strokes' middles, the rows' grey a darker grey, yellow and red keep
    // their hue.
    const auto white = [](int R, int G, int B) { return R > 150 && G > 150 && B > 150; };
    const auto yellow = [](int R, int G, int B) { return R > 110 && G > 110 && B < 60; };
    const auto red = [](int R, int G, int B) { return R > 110 && G < 40 && B < 40; };
    // "PRESS START" (white or grey as it blinks) and the darker grey of
    // "NO CONTROLLER" over the panel's blue.
    const auto asking = [](int R, int G, int B) {
        return std::max({R, G, B}) > 85 && std::abs(R - G) < 20 && std::abs(G - B) < 25;
    };
    const auto greyed = [](int R, int G, int B) {
        return std::max({R, G, B}) > 40 && std::max({R, G, B}) <= 80 && std::abs(R - G) < 20 &&
               std::abs(G - B) < 25;
    };
    const auto row = [](int i) { return PLAYER_ROW_Y + PLAYER_ROW_STEP * unsigned(i); };
    const auto in_row = [&](int frame, int i, unsigned x0, unsigned x1, auto test) {
        return e2e::count_pixels(r.shots, frame, x0, row(i) - 11, x1, row(i) + 11, test);
    };

    // Before anyone joined: two rows ask for Start, two have no pad.
    const int before = frame_after_demo(209);
    EXPECT_GT(e2e::count_pixels(r.shots, before, 150, 88, 490, 112, white), 300);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        if (i < 2) {
            EXPECT_GT(in_row(before, i, 235, 480, asking), 400);
        } else {
            EXPECT_EQ(in_row(before, i, 235, 480, asking), 0);
            EXPECT_GT(in_row(before, i, 235, 480, greyed), 3000);
        }
        EXPECT_EQ(in_row(before, i, 145, 480, yellow), 0);
        EXPECT_EQ(in_row(before, i, 145, 480, red), 0);
    }
    // Pad 1 joined: the first row's label in the first player's red and
    // its state lit; the second still asks.
    const int after = frame_after_demo(225);
    EXPECT_GT(in_row(after, 0, 145, 200, red), 50);
    EXPECT_GT(in_row(after, 0, 235, 480, yellow), 150);
    EXPECT_EQ(in_row(after, 0, 235, 480, asking), 0);
    EXPECT_EQ(in_row(after, 1, 145, 480, yellow), 0);
    EXPECT_GT(in_row(after, 1, 235, 480, asking), 400);
    // Above the panel (y 70 to 430) only the stage behind the menu shows:
    // the jungle's green, none of the menu's colours.
    const auto green = [](int R, int G, int B) { return G > R + 40 && G > B + 40; };
    EXPECT_GT(e2e::count_pixels(r.shots, after, 0, 0, 640, 60, green), 640 * 60 / 2);
    EXPECT_EQ(e2e::count_pixels(r.shots, after, 0, 0, 640, 60, yellow), 0);
    EXPECT_EQ(e2e::count_pixels(r.shots, after, 0, 0, 640, 60, red), 0);
}

// Two players in turns: the first player's READY, a fall-out off the side,
// and the second player's READY on the same floor with the second player's
// label; the second player's ball rolls by pad 1.
TEST(PlayersEndToEnd, TwoPlayersTakeTurnsAndTheTurnPassesAfterAFallOut) {
    // Start on pad 0 and on pad 1 (both in: on to the games), Start: the
    // normal game. Pad 0 pushes the stick right from play on.
    const std::string pads =
        with_pads(2) + press(after_demo(214), 0, "start") + press(after_demo(218), 1, "start") +
        press(after_demo(222), 0, "start") + std::to_string(after_demo(374 + TITLE)) + " 0 lx=127\n";
    test_support::temp_dir shots;
    const traced_run r =
        play(pads, frame_after_demo(661 + 2 * TITLE),
             {frame_after_demo(297 + TITLE), frame_after_demo(643 + 2 * TITLE), frame_after_demo(657 + 2 * TITLE)}, shots);
    ASSERT_EQ(r.result.exit_code, 0) << r.result.output;
    const std::vector<unsigned> ready = ticks_of(r.trace, "SMD_GAME_READY_INIT");
    const std::vector<unsigned> ringout = ticks_of(r.trace, "SMD_GAME_RINGOUT_INIT");
    ASSERT_EQ(ready.size(), 2u) << r.result.output;
    ASSERT_EQ(ringout.size(), 1u) << r.result.output;
    EXPECT_LT(ready[0], ringout[0]);
    EXPECT_LT(ringout[0], ready[1]);
    // No retry: the floor passes to the other player.
    EXPECT_TRUE(ticks_of(r.trace, "SMD_GAME_RETRY_INIT").empty());

    // "READY" over the player's label in the player's colour, in the middle
    // band: red (255, 0, 0) for the first, blue (44, 101, 255) for the second.
    const auto red = [](int R, int G, int B) { return R > 200 && G < 60 && B < 60; };
    const auto blue = [](int R, int G, int B) {
        return near(R, 44, 30) && near(G, 101, 30) && B > 200;
    };
    const int first = frame_after_demo(297 + TITLE), second = frame_after_demo(643 + 2 * TITLE);
    ASSERT_LT(unsigned(2 * second - 23), ready[1] + TITLE + 150) << "the frame is within the READY";
    EXPECT_GT(e2e::count_pixels(r.shots, first, 200, 280, 440, 340, red), 200);
    EXPECT_EQ(e2e::count_pixels(r.shots, first, 200, 280, 440, 340, blue), 0);
    EXPECT_GT(e2e::count_pixels(r.shots, second, 200, 280, 440, 340, blue), 200);
    EXPECT_EQ(e2e::count_pixels(r.shots, second, 200, 280, 440, 340, red), 0);
    // The HUD's player label beside the lives (610, 96) follows the turn.
    EXPECT_GT(e2e::count_pixels(r.shots, second, 570, 70, 640, 125, blue), 5);
    EXPECT_EQ(e2e::count_pixels(r.shots, second, 570, 70, 640, 125, red), 0);
    // It is one 28 x 16 cell of the label sheet centred there (596-624 x
    // 88-104): its letters, in the player's colour as READY is (red for
    // the first player, blue for the second), stand inside that box, clear
    // of the lives box and the screen's edge.
    const auto inside = [&](int frame, auto colour) {
        // Below the banana counter's yellow, right of the face.
        return e2e::ink_box(r.shots, frame, 570, 56, 640, 160, colour);
    };
    EXPECT_EQ(e2e::count_pixels(r.shots, first, 570, 70, 640, 125, blue), 0);
    for (const auto& [frame, box] :
         {std::pair{first, inside(first, red)}, {second, inside(second, blue)}}) {
        EXPECT_GE(box.x0, 596u) << "frame " << frame;
        EXPECT_LE(box.x1, 624u) << "frame " << frame;
        EXPECT_GE(box.y0, 88u) << "frame " << frame;
        EXPECT_LE(box.y1, 104u) << "frame " << frame;
        EXPECT_GT(box.x1, box.x0 + 8) << "frame " << frame; // "1P" / "2P" is there
    }
}

// A column or a row of the frame that the split's divider covers: near
// white over at least nine in ten of its pixels (the time display in the
// middle excepted).
bool divider_at(const std::string& shots, int frame, bool vertical, unsigned at) {
    const auto light = [](int R, int G, int B) { return R > 200 && G > 200 && B > 200; };
    int lit = 0, total = 0;
    for (unsigned t = 0; t < (vertical ? 480u : 640u); ++t) {
        if (vertical ? (t > 205 && t < 285) : (t > 250 && t < 390)) continue;
        ++total;
        lit += vertical ? e2e::count_pixels(shots, frame, at - 2, t, at + 3, t + 1, light) > 0
                        : e2e::count_pixels(shots, frame, t, at - 2, t + 1, at + 3, light) > 0;
    }
    return lit * 10 >= total * 9;
}

// Four players: four views split at the screen's middle (x 320, y 240),
// every ball steered by its own pad (pads 0, 1 and 2 roll forward 12 ticks
// apart, pad 3 stays), their goals in that order, and the results screen.
TEST(PlayersEndToEnd, FourPlayersCompeteInFourViewsAndSeeTheResults) {
    std::string pads = with_pads(4);
    for (int p = 0; p < 4; ++p)
        pads += press(after_demo(212) + 2 * unsigned(p), p, "start");
    pads += press(after_demo(222), 0, "down") + press(after_demo(226), 0, "start");
    pads += std::to_string(after_demo(378 + TITLE)) + " 0 ly=-128\n" + std::to_string(after_demo(390 + TITLE)) +
            " 1 ly=-128\n" + std::to_string(after_demo(402 + TITLE)) + " 2 ly=-128\n";
    constexpr int START_FRAME = frame_after_demo(379 + TITLE), FOUR_VIEWS_FRAME = frame_after_demo(401 + TITLE),
                  TIME_FRAME = frame_after_demo(437 + TITLE);
    test_support::temp_dir shots;
    const traced_run r = play(pads, frame_after_demo(557 + TITLE),
                              {START_FRAME, FOUR_VIEWS_FRAME, TIME_FRAME, frame_after_demo(553 + TITLE)},
                              shots, " --trace-sounds --trace-music");
    ASSERT_EQ(r.result.exit_code, 0) << r.result.output;
    EXPECT_EQ(e2e::music_without_file(r.result.output), "");
    ASSERT_EQ(ticks_of(r.trace, "SMD_GAME_PLAY_INIT").size(), 1u) << r.result.output;
    ASSERT_EQ(ticks_of(r.trace, "SMD_GAME_RESULT_INIT").size(), 1u) << r.result.output;

    // The goal voice (label 88) of each finisher, filed under its player.
    std::vector<int> finishers;
    std::istringstream in(r.result.output);
    std::string line;
    while (std::getline(in, line)) {
        unsigned tick = 0;
        int label = 0, variant = 0, player = 0;
        if (std::sscanf(line.c_str(), "kovir: tick %u sound %d variant %d player %d", &tick, &label,
                        &variant, &player) == 4 &&
            label == 88)
            finishers.push_back(player);
    }
    EXPECT_EQ(finishers, (std::vector<int>{0, 1, 2})) << r.result.output;

    // On the start as play begins (the balls have just dropped onto it in
    // front of the cameras waiting there), before anyone rolls, the four
    // balls share one place:
    // each view shows its own player's ape standing out of the ball at the
    // view's middle, in the fur of the player's character (the demo disc's
    // apes: 1P (150, 90, 40), 2P (230, 150, 170), 3P (240, 200, 90), 4P
    // (90, 70, 60)), and none of the other three.
    static const int fur[4][3] = {{150, 90, 40}, {230, 150, 170}, {240, 200, 90}, {90, 70, 60}};
    for (int view = 0; view < 4; ++view) {
        const unsigned x0 = 320u * unsigned(view % 2) + 120, y0 = 240u * unsigned(view / 2) + 120;
        int counts[4] = {};
        for (int kind = 0; kind < 4; ++kind) {
            counts[kind] = e2e::count_pixels(
                r.shots, START_FRAME, x0, y0, x0 + 80, y0 + 50, [&](int R, int G, int B) {
                    int best = -1, best_d = 45 * 45;
                    for (int k = 0; k < 4; ++k) {
                        const int d = (R - fur[k][0]) * (R - fur[k][0]) +
                                      (G - fur[k][1]) * (G - fur[k][1]) +
                                      (B - fur[k][2]) * (B - fur[k][2]);
                        if (d < best_d) best = k, best_d = d;
                    }
                    return best == kind;
                });
        }
        SCOPED_TRACE(testing::Message() << "view " << view << ": " << counts[0] << " " << counts[1]
                                        << " " << counts[2] << " " << counts[3]);
        EXPECT_GT(counts[view], 150);
        for (int kind = 0; kind < 4; ++kind) {
            if (kind != view) {
                EXPECT_LT(4 * counts[kind], counts[view]) << kind;
            }
        }
    }

    // Each player wears one colour: the ball's shell and the view's "nP"
    // tag in red, blue, yellow and green for 1P to 4P (the shell table's
    // first four and the screens' player colours). The shells are seen
    // through, so each view's shell is measured by how far its mean colour
    // leans toward each shell colour, below the ape (view x 125-195 but
    // 148-172, y 200-231): a player's own view leans furthest toward its
    // colour. The tags stand 40 x 30 from (40, 120) on the left views and
    // (560, 120) on the right, 202 lower in the bottom views.
    static const int shell[4][3] = {{255, 0, 0}, {0, 76, 255}, {255, 229, 0}, {0, 204, 0}};
    static const int tag[4][3] = {{255, 0, 0}, {44, 101, 255}, {251, 255, 44}, {44, 255, 87}};
    double lean[4][4] = {}; // [view][colour]
    for (int view = 0; view < 4; ++view) {
        const unsigned vx = 320u * unsigned(view % 2), vy = 240u * unsigned(view / 2);
        double sum[3] = {};
        int n = 0;
        e2e::count_pixels(r.shots, START_FRAME, vx + 125, vy + 200, vx + 195, vy + 232,
                          [&](int R, int G, int B) {
                              sum[0] += R, sum[1] += G, sum[2] += B, ++n;
                              return false;
                          });
        e2e::count_pixels(r.shots, START_FRAME, vx + 148, vy + 200, vx + 173, vy + 232,
                          [&](int R, int G, int B) {
                              sum[0] -= R, sum[1] -= G, sum[2] -= B, --n;
                              return false;
                          });
        ASSERT_GT(n, 0);
        const double mean[3] = {sum[0] / n, sum[1] / n, sum[2] / n};
        const double grey = (mean[0] + mean[1] + mean[2]) / 3;
        for (int k = 0; k < 4; ++k) {
            const double kg = (shell[k][0] + shell[k][1] + shell[k][2]) / 3.0;
            for (int c = 0; c < 3; ++c)
                lean[view][k] += (mean[c] - grey) * (shell[k][c] - kg);
        }
        const unsigned tx = view % 2 ? 560 : 40, ty = view / 2 ? 322 : 120;
        int tags[4] = {};
        for (int k = 0; k < 4; ++k)
            tags[k] = e2e::count_pixels(
                r.shots, START_FRAME, tx, ty, tx + 40, ty + 30, [&](int R, int G, int B) {
                    return (R - tag[k][0]) * (R - tag[k][0]) + (G - tag[k][1]) * (G - tag[k][1]) +
                               (B - tag[k][2]) * (B - tag[k][2]) <
                           80 * 80;
                });
        SCOPED_TRACE(testing::Message() << "view " << view << " tag " << tags[0] << " " << tags[1]
                                        << " " << tags[2] << " " << tags[3]);
        EXPECT_GT(tags[view], 5);
        for (int k = 0; k < 4; ++k) {
            if (k != view) {
                EXPECT_EQ(tags[k], 0) << k;
            }
        }
    }
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(testing::Message() << "shell colour " << k << ": " << lean[0][k] << " "
                                        << lean[1][k] << " " << lean[2][k] << " " << lean[3][k]);
        for (int view = 0; view < 4; ++view) {
            if (view != k) {
                EXPECT_GT(lean[k][k], lean[view][k]) << view;
            }
        }
    }

    // In play: both dividers.
    EXPECT_TRUE(divider_at(r.shots, FOUR_VIEWS_FRAME, true, 320));
    EXPECT_TRUE(divider_at(r.shots, FOUR_VIEWS_FRAME, false, 240));
    // Behind the shared time display (its frame 120 x 60 from (260, 220),
    // the whole seconds from (320, 236); once GO has gone): inside the
    // frame the dividers stay dark, and no row of the digits is a solid
    // white bar.
    const auto bright = [](int R, int G, int B) { return std::max({R, G, B}) > 160; };
    EXPECT_EQ(e2e::count_pixels(r.shots, TIME_FRAME, 268, 237, 312, 244, bright), 0);
    EXPECT_EQ(e2e::count_pixels(r.shots, TIME_FRAME, 317, 255, 324, 262, bright), 0);
    for (unsigned y = 237; y < 252; ++y)
        EXPECT_LT(e2e::count_pixels(r.shots, TIME_FRAME, 322, y, 372, y + 1, bright), 40) << y;
    EXPECT_FALSE(divider_at(r.shots, FOUR_VIEWS_FRAME, true, 160));
    EXPECT_FALSE(divider_at(r.shots, FOUR_VIEWS_FRAME, false, 120));
    // The results screen's panel across the middle: its gold letters.
    const auto gold = [](int R, int G, int B) { return R > 220 && G > 160 && G < 230 && B < 90; };
    EXPECT_GT(e2e::count_pixels(r.shots, frame_after_demo(553 + TITLE), 220, 220, 420, 265, gold), 300);
}

// Two players compete in halves, one above the other: one divider across
// the middle (y 240) and none down it.
TEST(PlayersEndToEnd, TwoPlayersCompeteInTheTopAndBottomHalves) {
    const std::string pads = with_pads(2) + press(after_demo(214), 0, "start") +
                             press(after_demo(218), 1, "start") +
                             press(after_demo(222), 0, "down") + press(after_demo(226), 0, "start");
    test_support::temp_dir shots;
    const traced_run r = play(pads, frame_after_demo(401 + TITLE), {frame_after_demo(397 + TITLE)}, shots);
    ASSERT_EQ(r.result.exit_code, 0) << r.result.output;
    ASSERT_EQ(ticks_of(r.trace, "SMD_GAME_PLAY_INIT").size(), 1u) << r.result.output;
    EXPECT_TRUE(divider_at(r.shots, frame_after_demo(397 + TITLE), false, 240));
    EXPECT_FALSE(divider_at(r.shots, frame_after_demo(397 + TITLE), true, 320));
}

// The race from the menu's party games with two players: the launcher
// links it from the selection mode and its board comes with the name entry.
TEST(PlayersEndToEnd, ARaceFromTheMenuReachesItsBoard) {
    const std::string pads =
        with_pads(2) + press(after_demo(212), 0, "start") + press(after_demo(216), 1, "start") +
        press(after_demo(220), 0, "down") + press(after_demo(224), 0, "down") +
        press(after_demo(228), 0, "cross") + press(after_demo(232), 0, "cross");
    test_support::temp_dir shots;
    const traced_run r =
        play(pads, frame_after_demo(721), {frame_after_demo(717)}, shots, " --trace-music");
    ASSERT_EQ(r.result.exit_code, 0) << r.result.output;
    EXPECT_EQ(e2e::music_without_file(r.result.output), "");
    std::vector<std::string> steps;
    for (const mode_change& c : r.trace)
        if (c.main_mode != "MD_ADV") steps.push_back(c.main_mode + " " + c.sub_mode);
    const std::vector<std::string> expect = {"MD_SEL SMD_SEL_NGC_INIT", "MD_SEL SMD_SEL_NGC_MAIN",
                                             "MD_MINI SMD_MINI_RACE2_INIT",
                                             "MD_MINI SMD_MINI_RACE2_MAIN"};
    EXPECT_EQ(steps, expect) << r.result.output;
    // The board's entry: its prompt box across the middle (light, with dark
    // letters) over the letter wheel.
    const auto light = [](int R, int G, int B) { return R > 200 && G > 200 && B > 200; };
    EXPECT_GT(e2e::count_pixels(r.shots, frame_after_demo(717), 150, 215, 500, 245, light), 2000);
}

} // namespace

namespace {

// The records from the menu: a course board on the menu's black, then the
// race's board on its own picture, the race picture's diagonal stripes (80
// pixels a period across) over the whole screen, at the right edge too.
TEST(MenuRoadsEndToEnd, ThePartyTablesOfTheRecordsStandOnTheirGamesPicture) {
    std::string pads = with_pads(1);
    for (int i = 0; i < 4; ++i)
        pads += press(after_demo(214 + 4 * i), 0, "down");
    pads += press(after_demo(230), 0, "cross");
    // Six rights: past ADVANCED, EXPERT, MASTER, ULTIMATE and the story to
    // the first party board, the race's.
    for (int i = 0; i < 6; ++i)
        pads += press(after_demo(236 + 6 * i), 0, "right");
    constexpr int BOARD = frame_after_demo(234), TABLE = frame_after_demo(280);
    test_support::temp_dir shots;
    const traced_run r = play(pads, TABLE + 2, {BOARD, TABLE}, shots);
    ASSERT_EQ(r.result.exit_code, 0) << r.result.output;
    const auto stripe = [](int R, int G, int B) { return B > 100 && B > R + 60 && G > R + 20; };
    // Above the table (between the course board's tab and its band) and the
    // right edge above the party board's title band.
    EXPECT_EQ(e2e::count_pixels(r.shots, BOARD, 220, 0, 318, 20, stripe), 0);
    EXPECT_GT(e2e::count_pixels(r.shots, TABLE, 0, 0, 640, 20, stripe), 640 * 20 * 9 / 10);
    EXPECT_GT(e2e::count_pixels(r.shots, TABLE, 600, 0, 640, 60, stripe), 40 * 60 * 9 / 10);
    // Light and dark stripes change every 40 pixels along a row.
    unsigned w = 0, h = 0;
    const std::vector<u8> rgba = e2e::frame_rgba(r.shots, TABLE, &w, &h);
    ASSERT_EQ(w, 640u);
    int changes = 0;
    bool light = false;
    for (unsigned x = 0; x < w; ++x) {
        const bool now = rgba[(10 * w + x) * 4 + 2] > 180;
        if (x > 0 && now != light) ++changes;
        light = now;
    }
    EXPECT_GE(changes, 15);
    EXPECT_LE(changes, 17);
}

// B from the records: the menu comes back with nothing of the board beside
// its panel (its right edge at x 561), only the stage behind the menu; the
// board's faces (x 545-575) go with the board.
TEST(MenuRoadsEndToEnd, BackFromTheRecordsTheMenuStandsAlone) {
    std::string pads = with_pads(1);
    for (int i = 0; i < 4; ++i)
        pads += press(after_demo(214 + 4 * i), 0, "down");
    pads += press(after_demo(230), 0, "cross") + press(after_demo(300), 0, "circle");
    constexpr int BOARD = frame_after_demo(290), MENU = frame_after_demo(330);
    test_support::temp_dir shots;
    const traced_run r = play(pads, MENU + 1, {BOARD, MENU}, shots);
    ASSERT_EQ(r.result.exit_code, 0) << r.result.output;
    const auto face = [](int R, int, int B) { return R > 120 && R > B + 60; };
    const auto any = [](int R, int G, int B) { return std::max({R, G, B}) > 40; };
    EXPECT_GT(e2e::count_pixels(r.shots, BOARD, 540, 100, 580, 440, face), 200);
    EXPECT_EQ(e2e::count_pixels(r.shots, MENU, 566, 0, 640, 480, face), 0);
    EXPECT_GT(e2e::count_pixels(r.shots, MENU, 200, 160, 440, 360, any), 1000); // the menu is up
}

} // namespace

namespace {

// Start on pads 0 to count - 1 in turn: each joins, the last one's Start
// going on to the games.
std::string all_join(int count) {
    std::string pads = with_pads(count);
    for (int p = 0; p < count; ++p)
        pads += press(after_demo(212 + 2 * p), p, "start");
    return pads;
}

bool trace_has(const std::vector<mode_change>& trace, const std::string& step) {
    for (const mode_change& c : trace)
        if (c.main_mode + " " + c.sub_mode == step) return true;
    return false;
}

// Four players, no debug switch: every mode the menu offers is reached, any
// pad moving the cursor. The games screen's rows for more than one player:
// normal game, competition, party games, records, options; the party list:
// race, golf, tennis, baseball, then the games not in this build.
TEST(MenuRoadsEndToEnd, FourPlayersReachEveryModeFromTheMenu) {
    struct road {
        const char* name;
        std::string presses;
        int frames;
        std::vector<std::string> steps; // in this order among the mode changes
    };
    std::string tour;
    // Party games: a game not in this build is refused, B goes back.
    tour += press(after_demo(222), 0, "down") + press(after_demo(226), 1, "down") +
            press(after_demo(230), 2, "cross");
    for (int i = 0; i < 4; ++i)
        tour += press(after_demo(234 + 4 * i), 3, "down");
    tour += press(after_demo(250), 0, "cross") + press(after_demo(254), 1, "circle");
    // The records, a page on and back.
    tour += press(after_demo(258), 2, "down") + press(after_demo(262), 3, "cross") +
            press(after_demo(266), 0, "right") + press(after_demo(270), 1, "circle");
    // The options' menu, B back to the selection menu, whose players are
    // the four still and whose cursor stands on the options again: two rows
    // up, the party games' tennis.
    tour += press(after_demo(274), 2, "down") + press(after_demo(278), 3, "cross") +
            press(after_demo(360), 1, "circle");
    tour += press(after_demo(404), 3, "up") + press(after_demo(408), 2, "up") +
            press(after_demo(412), 1, "cross") + press(after_demo(416), 0, "down") +
            press(after_demo(420), 0, "down") + press(after_demo(424), 3, "cross");
    const std::string party = press(after_demo(222), 1, "down") +
                              press(after_demo(226), 2, "down") +
                              press(after_demo(230), 3, "cross");
    const road roads[] = {
        {"normal game in turns",
         press(after_demo(222), 3, "cross"),
         frame_after_demo(240),
         {"MD_GAME SMD_GAME_READY_INIT"}},
        {"golf",
         party + press(after_demo(234), 0, "down") + press(after_demo(238), 1, "cross"),
         frame_after_demo(246),
         {"MD_MINI SMD_MINI_GOLF2_INIT"}},
        {"baseball",
         party + press(after_demo(234), 0, "down") + press(after_demo(238), 1, "down") +
             press(after_demo(242), 2, "down") + press(after_demo(246), 3, "cross"),
         frame_after_demo(254),
         {"MD_MINI SMD_MINI_BASEBALL_INIT"}},
        {"records, options, tennis",
         tour,
         frame_after_demo(432),
         {"MD_OPTION SMD_OPTION_SELECT_MAIN", "MD_SEL SMD_SEL_NGC_REINIT",
          "MD_MINI SMD_MINI_TENNIS_INIT"}},
    };
    for (const road& rd : roads) {
        SCOPED_TRACE(rd.name);
        test_support::temp_dir shots;
        const traced_run r = play(all_join(4) + rd.presses, rd.frames, {rd.frames - 2}, shots);
        ASSERT_EQ(r.result.exit_code, 0) << r.result.output;
        size_t at = 0;
        for (const std::string& step : rd.steps) {
            while (at < r.trace.size() &&
                   r.trace[at].main_mode + " " + r.trace[at].sub_mode != step)
                ++at;
            EXPECT_LT(at, r.trace.size()) << step << "\n" << r.result.output;
        }
        // Nothing but the menu's own modes and the one chosen.
        EXPECT_FALSE(trace_has(r.trace, "MD_TEST SMD_TEST_SELECT_INIT"));
        EXPECT_FALSE(trace_has(r.trace, "MD_MINI SMD_MINI_SELECT_INIT"));
    }
}

// Three players compete in the layout chosen on the menu: the third (the
// first two players side by side at the top, the third across the bottom),
// so the divider down the middle runs in the top half alone, where the
// first layout has it in the bottom half.
TEST(MenuRoadsEndToEnd, ThreePlayersCompeteInTheLayoutChosenOnTheMenu) {
    const std::string pads =
        all_join(3) + press(after_demo(222), 1, "down") + press(after_demo(226), 2, "cross") +
        press(after_demo(230), 0, "right") + press(after_demo(234), 2, "right") +
        press(after_demo(238), 1, "cross");
    constexpr int READY = frame_after_demo(332);
    test_support::temp_dir shots;
    const traced_run r = play(pads, READY + 2, {READY}, shots);
    ASSERT_EQ(r.result.exit_code, 0) << r.result.output;
    ASSERT_TRUE(trace_has(r.trace, "MD_GAME SMD_GAME_READY_INIT")) << r.result.output;
    const auto light = [](int R, int G, int B) { return R > 200 && G > 200 && B > 200; };
    // Across the middle (y 238 to 242) both sides of the READY letters.
    EXPECT_GT(e2e::count_pixels(r.shots, READY, 0, 238, 150, 243, light), 5 * 150 * 8 / 10);
    EXPECT_GT(e2e::count_pixels(r.shots, READY, 500, 238, 640, 243, light), 5 * 140 * 8 / 10);
    // Column x 318 to 322: lit all down the top half (the time display at
    // its foot excepted), nowhere in the bottom half.
    EXPECT_GT(e2e::count_pixels(r.shots, READY, 318, 10, 323, 200, light), 5 * 190 * 8 / 10);
    EXPECT_LT(e2e::count_pixels(r.shots, READY, 318, 290, 323, 470, light), 5 * 180 / 10);
}

// The layout chosen is the card's as soon as it is chosen: on a fresh card
// (the title's save: YES, then A on "saved"), three players choose the
// third layout as above, every tick later by the time the save took, and
// the run ends at the floor's READY, before any save of the game's own. The
// run's end writes the system data: its split-screen layout byte, read from
// the card's file, is the one chosen where the title's save held the first.
TEST(MenuRoadsEndToEnd, TheLayoutChosenIsOnTheCardWhenTheRunEndsRightAfter) {
    constexpr int LATER = 170;
    std::string pads = e2e::road::to_the_selection_menu_saving();
    pads.insert(4, "0 1\n0 2\n");
    for (int p = 0; p < 3; ++p)
        pads += press(after_demo(LATER + 212 + 2 * p), p, "start");
    pads += press(after_demo(LATER + 222), 1, "down") + press(after_demo(LATER + 226), 2, "cross") +
            press(after_demo(LATER + 230), 0, "right") +
            press(after_demo(LATER + 234), 2, "right") + press(after_demo(LATER + 238), 1, "cross");
    test_support::temp_dir dir;
    const std::string cards = (dir.path() / "cards").string();
    const std::string path = e2e::write_script(dir.path().string(), pads);
    const e2e::run_result r = e2e::run_kovir(
        "--disc " KOVIR_DEMO_DISC " --headless --seed 7 --trace-modes --trace-card --card " +
        cards + " --frames " + std::to_string(frame_after_demo(LATER + 332)) + " --input " + path);
    ASSERT_EQ(r.exit_code, 0) << r.output;
    ASSERT_NE(r.output.find("sub-mode SMD_GAME_READY_INIT"), std::string::npos) << r.output;
    const std::string file = cards + "/card0/KOVIR-000000QKSYSTEM/KOVIR-000000QKSYSTEM";
    std::FILE* f = std::fopen(file.c_str(), "rb");
    ASSERT_NE(f, nullptr) << file;
    std::vector<unsigned char> bytes(16384);
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), f));
    std::fclose(f);
    // The data file's 100-byte header, then the image: byte 914 the layout.
    ASSERT_EQ(bytes.size(), 16384u);
    EXPECT_EQ(bytes[100 + 914], 2) << r.output;
    // Two saves of the system data: the title's and the run's end.
    size_t written = 0;
    for (size_t at = r.output.find(" card phase 0 step 28 "); at != std::string::npos;
         at = r.output.find(" card phase 0 step 28 ", at + 1))
        ++written;
    EXPECT_EQ(written, 2u) << r.output;
}

// Three players on the four-view layout (three rights from the first): the
// quarter no player has, bottom right, films the floor from above (the
// players' overview), with the dividers' cross over it; the third player's
// heads-up display stays in the bottom-left view.
TEST(MenuRoadsEndToEnd, ThreePlayersInFourViewsSeeTheFloorFromAboveInTheFourthQuarter) {
    const std::string pads =
        all_join(3) + press(after_demo(222), 1, "down") + press(after_demo(226), 2, "cross") +
        press(after_demo(230), 0, "right") + press(after_demo(234), 2, "right") +
        press(after_demo(238), 0, "right") + press(after_demo(242), 1, "cross");
    constexpr int READY = frame_after_demo(336);
    test_support::temp_dir shots;
    const traced_run r = play(pads, READY + 2, {READY}, shots);
    ASSERT_EQ(r.result.exit_code, 0) << r.result.output;
    ASSERT_TRUE(trace_has(r.trace, "MD_GAME SMD_GAME_READY_INIT")) << r.result.output;
    const auto black = [](int R, int G, int B) { return R < 16 && G < 16 && B < 16; };
    const auto light = [](int R, int G, int B) { return R > 200 && G > 200 && B > 200; };
    // The quarter below the time display (y 290 on) and right of the
    // vertical divider (x 330 on): the floor's light blue top from above.
    const auto floor_blue = [](int R, int G, int B) { return B > 170 && G > 120 && R < 130 && B > G; };
    EXPECT_GT(e2e::count_pixels(r.shots, READY, 330, 290, 640, 480, floor_blue), 5000);
    // The dividers still cross over it: the vertical one down to the foot.
    EXPECT_GT(e2e::count_pixels(r.shots, READY, 318, 300, 323, 480, light), 5 * 180 * 8 / 10);
    // None of the four quarters is black.
    for (const e2e::frame_region q :
         {e2e::frame_region{0, 0, 310, 220}, e2e::frame_region{330, 0, 640, 220},
          e2e::frame_region{0, 290, 310, 480}, e2e::frame_region{330, 290, 640, 480}})
        EXPECT_LT(e2e::count_pixels(r.shots, READY, q.x0, q.y0, q.x1, q.y1, black), 1000);
    // The third player's speed, "0 mph" in white at the bottom-left view's
    // foot (x 30 to 130, y 420 to 445).
    EXPECT_GT(e2e::count_pixels(r.shots, READY, 30, 415, 130, 450, light), 25);
}

// One player who joined on pad 1, pad 0 plugged in beside it and never
// joined (a keyboard and a gamepad): pad 1 chooses STORY MODE, sits through
// the opening scene and takes the first entry on the world select with its
// A, and the story is pad 1's. Its stick rolls the ball to the goal and its
// Start holds the game under the pause menu; pad 0's stick moves nothing
// and pad 0's Start holds nothing. STORY MODE is chosen at after_demo(580):
// the world select comes up STORY_SELECT_TICK - SELECT_START_TICK later and
// takes the A 12 ticks after that, and the floor plays STORY_FLOOR_PLAY_DELAY
// after the A.
constexpr int STORY_CHOSEN = 580;
constexpr int STORY_SELECT_A =
    STORY_CHOSEN + int(e2e::road::STORY_SELECT_A_TICK - e2e::road::SELECT_START_TICK);
constexpr int STORY_PLAY = STORY_SELECT_A + int(e2e::road::STORY_FLOOR_PLAY_DELAY);

// Up to the world select; `select_pad` answers it.
std::string story_on_pad_1(int select_pad = 1) {
    return with_pads(2) + press(after_demo(280), 1, "start") + press(after_demo(340), 1, "cross") +
           press(after_demo(510), 1, "down") + press(after_demo(STORY_CHOSEN), 1, "cross") +
           press(after_demo(STORY_SELECT_A), select_pad, "cross");
}

TEST(PlayersEndToEnd, TheStoryIsPlayedByThePadOfThePlayerWhoChoseIt) {
    // The floor plays from STORY_PLAY (1120 ticks after Start on the demo);
    // the stick from 55 ticks later, Start 30 after that (pad 1's lets the
    // stick go: the menu's cursor stays on its first item).
    constexpr int STICK = STORY_PLAY + 55, START = STICK + 30;
    const std::string stick_0 = std::to_string(after_demo(STICK)) + " 0 ly=-128\n";
    const std::string stick_1 = std::to_string(after_demo(STICK)) + " 1 ly=-128\n";
    const std::string start_0 = press(after_demo(START), 0, "start");
    const std::string start_1 = press(after_demo(START), 1, "start");
    const int frames = frame_after_demo(START + 210);
    struct road {
        const char* name;
        std::string input;
        bool goal_as_alone; // the goal at the tick of pad 1's stick alone
        bool paused;
    };
    test_support::temp_dir alone_shots;
    const traced_run alone = play(story_on_pad_1() + stick_1, frames, {frames - 2}, alone_shots);
    ASSERT_EQ(alone.result.exit_code, 0) << alone.result.output;
    ASSERT_TRUE(trace_has(alone.trace, "MD_GAME SMD_GAME_SCENARIO_MAIN")) << alone.result.output;
    const std::vector<unsigned> play_init = ticks_of(alone.trace, "SMD_GAME_PLAY_INIT");
    ASSERT_EQ(play_init.size(), 1u) << "pad 1's A on the world select\n" << alone.result.output;
    EXPECT_EQ(play_init[0], unsigned(after_demo(STORY_PLAY)));
    const std::vector<unsigned> goal = ticks_of(alone.trace, "SMD_GAME_GOAL_INIT");
    ASSERT_EQ(goal.size(), 1u) << "pad 1's stick reaches the goal\n" << alone.result.output;
    ASSERT_GT(goal[0], unsigned(after_demo(START)));

    // The world select is the player's too: pad 0's A there plays nothing.
    {
        test_support::temp_dir none;
        const int end = frame_after_demo(STORY_PLAY + 20);
        const traced_run r = play(story_on_pad_1(0), end, {end - 1}, none);
        ASSERT_EQ(r.result.exit_code, 0) << r.result.output;
        ASSERT_TRUE(trace_has(r.trace, "MD_GAME SMD_GAME_SCENARIO_MAIN")) << r.result.output;
        EXPECT_TRUE(ticks_of(r.trace, "SMD_GAME_PLAY_INIT").empty()) << r.result.output;
    }

    const road roads[] = {
        {"pad 0's stick", stick_0, false, false},
        {"pad 0's Start", stick_1 + start_0, true, false},
        {"pad 1's Start", stick_1 + start_1, false, true},
    };
    for (const road& rd : roads) {
        SCOPED_TRACE(rd.name);
        test_support::temp_dir shots;
        const int pause_frame = frame_after_demo(START + 70);
        const traced_run r =
            play(story_on_pad_1() + rd.input, frames, {pause_frame}, shots, " --trace-text");
        ASSERT_EQ(r.result.exit_code, 0) << r.result.output;
        const std::vector<unsigned> goals = ticks_of(r.trace, "SMD_GAME_GOAL_INIT");
        if (rd.goal_as_alone) {
            ASSERT_EQ(goals.size(), 1u) << r.result.output;
            EXPECT_EQ(goals[0], goal[0]);
        } else {
            EXPECT_TRUE(goals.empty()) << r.result.output;
        }
        // The pause menu's first item, "Continue game" in the cursor's
        // yellow once the panel has slid down (y 140 to 180). Unpaused, the
        // goal's confetti (of random colours) may fly there: the game's own
        // text lines tell that no pause menu was laid out.
        const auto yellow = [](int R, int G, int B) { return R > 150 && G > 130 && B < 90; };
        const int menu = e2e::count_pixels(r.shots, pause_frame, 215, 140, 412, 180, yellow);
        const bool laid_out = r.result.output.find("\"Continue game\"") != std::string::npos;
        if (rd.paused) {
            EXPECT_GT(menu, 300);
            EXPECT_TRUE(laid_out);
        } else {
            EXPECT_FALSE(laid_out);
        }
    }
}

// One player who joined on pad 1: on the games screen pad 0, which never
// joined, neither moves the cursor nor chooses; pad 1's A then takes the
// first row, the normal game. Two joined players (pads 1 and 2) beside a
// pad that never joined (pad 0) alike.
TEST(PlayersEndToEnd, APadThatNeverJoinedDoesNotDriveTheGamesScreen) {
    struct road {
        const char* name;
        int pads;
        std::string joins;
    };
    const road roads[] = {
        {"one player on pad 1", 2,
         press(after_demo(280), 1, "start") + press(after_demo(340), 1, "cross")},
        {"two players on pads 2 and 1", 3,
         press(after_demo(280), 2, "start") + press(after_demo(290), 1, "start") +
             press(after_demo(340), 2, "cross")},
    };
    for (const road& rd : roads) {
        SCOPED_TRACE(rd.name);
        const std::string stray = press(after_demo(400), 0, "down") +
                                  press(after_demo(420), 0, "down") +
                                  press(after_demo(440), 0, "cross");
        const std::string chosen = press(after_demo(480), 1, "cross");
        test_support::temp_dir shots;
        const int frames = frame_after_demo(500);
        const traced_run r =
            play(with_pads(rd.pads) + rd.joins + stray + chosen, frames, {frames - 2}, shots);
        ASSERT_EQ(r.result.exit_code, 0) << r.result.output;
        const std::vector<unsigned> ready = ticks_of(r.trace, "SMD_GAME_READY_INIT");
        ASSERT_EQ(ready.size(), 1u) << r.result.output;
        EXPECT_GE(ready[0], unsigned(after_demo(480)));
        EXPECT_FALSE(trace_has(r.trace, "MD_GAME SMD_GAME_SCENARIO_INIT"));
    }
}

} // namespace
