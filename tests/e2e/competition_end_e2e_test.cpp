// The ends of a competition with two, three and four players, end to end:
// the pause menu's Exit game and the last floor's results both hand the menu
// the whole screen; the places' points add up on each results screen; the
// line-up of the players' apes names the winner, or the draw, before the
// menu comes.
#include "e2e/e2e_road.h"
#include "e2e/e2e_run.h"
#include "support/test_support.h"

#include <algorithm>
#include <cstdio>
#include <gtest/gtest.h>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

// A namespace of its own: the end-to-end tests are built together.
namespace competition_end {

using e2e::mode_change;
using e2e::play;
using e2e::press;
using e2e::ticks_of;
using run = e2e::traced_run;
using e2e::road::after_demo;
using e2e::road::frame_of;
using e2e::road::with_pads;

// Every pad joins, then COMPETITION; three players take the first layout.
std::string to_a_competition(int players) {
    std::string pads = with_pads(players);
    for (int p = 0; p < players; ++p)
        pads += press(after_demo(212 + 2 * p), p, "start");
    if (players == 3)
        return pads + press(after_demo(222), 1, "down") + press(after_demo(226), 2, "cross") +
               press(after_demo(238), 1, "cross");
    return pads + press(after_demo(222), 0, "down") + press(after_demo(226), 0, "start");
}

// Play starts on the first floor at this tick: sticks pushed from here roll
// the balls forward to the goal of every straight floor of the course.
constexpr unsigned PLAY_TICK = after_demo(380) + e2e::road::TITLE;

// The menu fills the screen: each quarter holds part of its dark blue panel
// and nothing of the white a view left empty would show.
void expect_the_menu_fills_the_screen(const std::string& shots, int frame) {
    const auto white = [](int R, int G, int B) { return R > 235 && G > 235 && B > 235; };
    const auto panel = [](int R, int, int B) { return B > 40 && B > R + 15 && R < 60; };
    for (unsigned q = 0; q < 4; ++q) {
        const unsigned x0 = 320 * (q % 2), y0 = 240 * (q / 2);
        SCOPED_TRACE(testing::Message() << "frame " << frame << " quarter " << q);
        EXPECT_LT(e2e::count_pixels(shots, frame, x0, y0, x0 + 320, y0 + 240, white), 50);
        EXPECT_GT(e2e::count_pixels(shots, frame, x0, y0, x0 + 320, y0 + 240, panel), 8000);
    }
}

// The pause menu's Exit game from a competition, opened and answered by one
// player's pad: the menu that comes has the whole screen, whichever number
// of players split it.
TEST(CompetitionEndEndToEnd, ExitGameFromTheSplitScreenGivesTheMenuTheWholeScreen) {
    struct way {
        int players;
        int pad; // the pad that pauses and chooses Exit game
    };
    for (const way& w : {way{2, 1}, way{3, 2}, way{4, 0}}) {
        SCOPED_TRACE(testing::Message() << w.players << " players");
        // Start pauses; three downs reach Exit game; A. The game stands while
        // the menu is up, so the menu's frame is timed by the frames alone.
        const unsigned pause = PLAY_TICK + 150;
        const std::string pads =
            to_a_competition(w.players) + press(pause, w.pad, "start") +
            press(pause + 40, w.pad, "down") + press(pause + 60, w.pad, "down") +
            press(pause + 80, w.pad, "down") + press(pause + 120, w.pad, "cross");
        // The menu is up 267 ticks after the pause.
        const int MENU = int(frame_of(pause + 267));
        test_support::temp_dir shots;
        const run r = play(pads, MENU + 2, {MENU}, shots, " --trace-sounds");
        ASSERT_EQ(r.result.exit_code, 0) << r.result.output;
        ASSERT_EQ(ticks_of(r.trace, "SMD_GAME_PLAY_MAIN").size(), 1u) << r.result.output;
        ASSERT_FALSE(r.trace.empty());
        EXPECT_EQ(r.trace.back().main_mode, "MD_SEL") << r.result.output;
        EXPECT_EQ(r.trace.back().sub_mode, "SMD_SEL_NGC_MAIN") << r.result.output;
        expect_the_menu_fills_the_screen(r.shots, MENU);
    }
}

// Four views on the first floor, the first three players rolling.
//
// At the start of play the goal stands ahead near the top of each view, its
// clock under it: in the upper views the clock's digits stand below the
// banana bar, not under it (the bar's dark box, the clock's white digits
// beside the bar's columns).
//
// Three players roll to the first floor's goal one after another: the
// floor is recorded for every one of them, each ball into a slot of its own,
// and every recording is kept with its player's goal marked in it.
TEST(CompetitionEndEndToEnd, TheFloorsRecordingsHoldEveryPlayersBall) {
    std::string pads = to_a_competition(3);
    for (int p = 0; p < 3; ++p)
        pads +=
            std::to_string(PLAY_TICK + unsigned(10 * p)) + " " + std::to_string(p) + " ly=-128\n";
    test_support::temp_dir shots;
    const int result = int(frame_of(PLAY_TICK + 250));
    const run r = play(pads, result + 2, {result}, shots, " --trace-replay");
    ASSERT_EQ(r.result.exit_code, 0) << r.result.output;
    ASSERT_EQ(ticks_of(r.trace, "SMD_GAME_RESULT_INIT").size(), 1u) << r.result.output;
    std::vector<int> slots;
    std::istringstream lines(r.result.output);
    for (std::string line; std::getline(lines, line);) {
        unsigned tick = 0, flags = 0;
        int slot = -1;
        if (std::sscanf(line.c_str(), "kovir: tick %u replay kept slot %d flags %x", &tick, &slot,
                        &flags) != 3)
            continue;
        slots.push_back(slot);
        EXPECT_EQ(flags & 0x1, 0x1u) << line << ": a goal";
    }
    ASSERT_EQ(slots.size(), 3u) << r.result.output;
    std::sort(slots.begin(), slots.end());
    EXPECT_TRUE(std::adjacent_find(slots.begin(), slots.end()) == slots.end()) << "one slot each";
}

// On the RESULT the first three finished (1ST, 2ND, 3RD), the fourth did
// not. Each finisher's "BONUS +N" stands in a band of its own below the
// place badge (to 9 above the view's middle) and above "TOTAL" (from 42
// below): no row of its ink in the badge's band, a full line of it in its
// own; the fourth view shows no bonus.
TEST(CompetitionEndEndToEnd, FourViewsKeepTheGoalClockAndTheBonusClear) {
    std::string pads = to_a_competition(4);
    for (int p = 0; p < 3; ++p)
        pads +=
            std::to_string(PLAY_TICK + unsigned(10 * p)) + " " + std::to_string(p) + " ly=-128\n";
    // Play from PLAY_TICK, the RESULT from 118 ticks after; its bonuses have
    // faded in 179 ticks on: the check's frame is 192 ticks into the RESULT.
    const int start = int(frame_of(PLAY_TICK + 57));
    const int frame = int(frame_of(PLAY_TICK + 118 + 192));
    test_support::temp_dir shots;
    const run r = play(pads, frame + 2, {start, frame}, shots);
    ASSERT_EQ(r.result.exit_code, 0) << r.result.output;
    const std::vector<unsigned> results = ticks_of(r.trace, "SMD_GAME_RESULT_INIT");
    ASSERT_EQ(results.size(), 1u) << r.result.output;
    EXPECT_EQ(results[0], PLAY_TICK + 118);

    const auto dark = [](int R, int G, int B) { return std::max({R, G, B}) < 90; };
    const auto white = [](int R, int G, int B) { return std::min({R, G, B}) > 215; };
    struct upper_view {
        unsigned bar_x0, bar_x1;     // the banana bar's columns
        unsigned clock_x0, clock_x1; // the view's other columns, dividers left out
    };
    for (const upper_view& v : {upper_view{30, 135, 140, 310}, upper_view{540, 640, 330, 540}}) {
        SCOPED_TRACE(testing::Message() << "view from x " << v.clock_x0);
        int bar_bottom = -1, clock_top = -1, clock_ink = 0;
        for (unsigned y = 0; y < 120; ++y) {
            if (e2e::count_pixels(r.shots, start, v.bar_x0, y, v.bar_x1, y + 1, dark) >= 40)
                bar_bottom = int(y);
            const int ink =
                e2e::count_pixels(r.shots, start, v.clock_x0, y, v.clock_x1, y + 1, white);
            clock_ink += ink;
            if (ink > 0 && clock_top < 0) clock_top = int(y);
        }
        ASSERT_GE(bar_bottom, 0);
        EXPECT_GT(clock_ink, 40);
        EXPECT_GE(clock_top - bar_bottom, 8)
            << "bar to " << bar_bottom << ", clock from " << clock_top;
    }
    // The bonus's orange (255, 191, 0) over the floor, fading at its edges.
    const auto bonus_ink = [](int R, int G, int B) {
        return R > 120 && G > 0.6 * R && G < 0.85 * R && B < 0.3 * R;
    };
    // The place badge's dark box, its top rows solid from edge to edge: the
    // gold of the 1ST badge's letters inside it is the bonus's colour to the
    // filter (save while the badge flashes white, at random moments), so
    // the badge's band is read about the box, not in it.
    const auto badge_box = [&](int cx, int cy) {
        for (int y = cy - 41; y < cy + 8; ++y) {
            if (e2e::count_pixels(r.shots, frame, unsigned(cx - 110), unsigned(y),
                                  unsigned(cx + 110), unsigned(y + 1), dark) < 100)
                continue;
            e2e::frame_region box = e2e::ink_box(r.shots, frame, unsigned(cx - 110), unsigned(y),
                                                 unsigned(cx + 110), unsigned(y + 2), dark);
            box.y0 = unsigned(y);
            while (int(box.y1) + 1 < cy + 8 &&
                   e2e::count_pixels(r.shots, frame, box.x0, box.y1 + 1, box.x1 + 1, box.y1 + 2,
                                     dark) >= 50)
                ++box.y1;
            return box;
        }
        return e2e::frame_region{0, 0, 0, 0};
    };
    const auto ink_rows = [&](int cx, int cy, int from, int to, e2e::frame_region box) {
        int rows = 0;
        for (int y = cy + from; y < cy + to; ++y) {
            const bool boxed = box.x1 > 0 && unsigned(y) >= box.y0 && unsigned(y) <= box.y1;
            const int in_box = boxed ? e2e::count_pixels(r.shots, frame, box.x0, unsigned(y),
                                                         box.x1 + 1, unsigned(y + 1), bonus_ink)
                                     : 0;
            if (e2e::count_pixels(r.shots, frame, unsigned(cx - 110), unsigned(y),
                                  unsigned(cx + 110), unsigned(y + 1), bonus_ink) -
                    in_box >=
                6)
                ++rows;
        }
        return rows;
    };
    const int centres[4][2] = {{160, 120}, {480, 120}, {160, 360}, {480, 360}};
    for (int p = 0; p < 4; ++p) {
        SCOPED_TRACE(testing::Message() << "view " << p + 1);
        const int cx = centres[p][0], cy = centres[p][1];
        const e2e::frame_region box = p < 3 ? badge_box(cx, cy) : e2e::frame_region{0, 0, 0, 0};
        if (p < 3) {
            // A badge box as wide as the place's name, in the badge's band.
            EXPECT_GT(int(box.x1) - int(box.x0), 100) << box.x0 << " to " << box.x1;
            EXPECT_GT(int(box.y1) - int(box.y0), 15) << box.y0 << " to " << box.y1;
        }
        EXPECT_EQ(ink_rows(cx, cy, -41, 8, box), 0);
        if (p < 3) {
            EXPECT_GE(ink_rows(cx, cy, 8, 40, {}), 12);
        } else {
            EXPECT_EQ(ink_rows(cx, cy, 8, 40, {}), 0);
        }
    }
}

// The plates of the line-up's pedestals, each in its player's colour: the
// middle row of a plate's pixels (the confetti falling over the row is
// scattered and small beside a plate).
int plate_height(const std::string& shots, int frame, int player) {
    static const auto colour = [](int player, int R, int G, int B) {
        switch (player) {
        case 0:
            return R > 200 && G < 40 && B < 40;
        case 1:
            return B > 200 && R < 40 && G < 90;
        case 2:
            return R > 200 && G > 200 && B < 40;
        default:
            return G > 150 && R < 40 && B < 40;
        }
    };
    std::vector<int> rows;
    for (unsigned y = 250; y < 480; ++y) {
        const int n = e2e::count_pixels(shots, frame, 0, y, 640, y + 1, [&](int R, int G, int B) {
            return colour(player, R, G, B);
        });
        for (int i = 0; i < n; ++i)
            rows.push_back(int(y));
    }
    if (rows.size() < 600) return -1; // no plate
    return rows[rows.size() / 2];
}

// The course's later floors are no straight roll from the start: a floor
// the rolling balls have not finished when the debug goal comes (X and Y
// held on the first pad with Left, its stick kept as it is) ends at once,
// with no place and no points for anybody, and the course moves ten floors
// on (the competition plays every floor of its course: the road would
// otherwise take all 39). A floor they have finished is decided and the
// buttons do nothing there. The last comes before the line-up.
// A floor the debug goal ends takes one press's time, its stage title
// included; the line-up follows the seventh floor, from DEBUG_GOALS_UNTIL.
constexpr unsigned DEBUG_GOAL_EVERY = 400 + e2e::road::TITLE_TICKS, DEBUG_GOALS_UNTIL = 5124;
std::string debug_goals(const char* stick) {
    std::string pads;
    for (unsigned t = PLAY_TICK + DEBUG_GOAL_EVERY; t < DEBUG_GOALS_UNTIL; t += DEBUG_GOAL_EVERY)
        pads += std::to_string(t) + " 0 square triangle left" + stick + "\n+2 0" + stick + "\n";
    return pads;
}

// A competition played to its last floor. Each player's stick is pushed
// forward from its own tick (or never): the first to push reaches every
// goal the balls reach first, so the points of the places follow the order
// of pushing. The line-up after the last floor stands the players in the
// order of their totals under the banner the result calls for, with its
// cues; then the menu, on the whole screen.
struct ending {
    const char* name;
    int players;
    std::vector<int> push;       // per pad: the tick after play starts, -1 never
    std::vector<int> plate_rank; // per player: 0 highest pedestal
    std::vector<int> cues;       // the banner's cues, in order
    // Frames: the line-up with its banner, the menu.
    int lineup, menu;
};

void PrintTo(const ending& e, std::ostream* os) {
    *os << e.name;
}

class CompetitionEnding : public testing::TestWithParam<ending> {};

TEST_P(CompetitionEnding, TheLineUpNamesTheWinnerAndTheMenuHasTheWholeScreen) {
    const ending& e = GetParam();
    std::string pads = to_a_competition(e.players);
    for (int p = 0; p < e.players; ++p)
        if (e.push[size_t(p)] >= 0)
            pads += std::to_string(PLAY_TICK + unsigned(e.push[size_t(p)])) + " " +
                    std::to_string(p) + " ly=-128\n";
    pads += debug_goals(e.push[0] >= 0 ? " ly=-128" : "");
    test_support::temp_dir shots;
    const run r = play(pads, e.menu + 2, {e.lineup, e.menu}, shots,
                       " --dip DEBUG --trace-sounds --trace-background");
    ASSERT_EQ(r.result.exit_code, 0) << r.result.output;

    // Every floor of the course in its order: the first two are rolled to
    // their goals and each moves the course one floor on (once a floor,
    // however many balls reach the goal: Beginner's 201, 202, then 932).
    const std::vector<int> floors = e2e::floors_played(r.result.output);
    ASSERT_GE(floors.size(), 3u) << r.result.output;
    EXPECT_EQ(std::vector<int>(floors.begin(), floors.begin() + 3),
              (std::vector<int>{201, 202, 932}));

    // Floors and their results, then the line-up as the competition's game
    // over, then the menu.
    const std::vector<unsigned> results = ticks_of(r.trace, "SMD_GAME_RESULT_INIT");
    const std::vector<unsigned> over = ticks_of(r.trace, "SMD_GAME_OVER_MAIN");
    const std::vector<unsigned> menu = ticks_of(r.trace, "SMD_SEL_NGC_REINIT");
    ASSERT_GE(results.size(), 2u) << r.result.output;
    ASSERT_EQ(over.size(), 1u) << r.result.output;
    ASSERT_EQ(menu.size(), 1u) << r.result.output;
    EXPECT_LT(results.back(), over[0]);
    EXPECT_LT(over[0], menu[0]);
    const auto within = [](int frame, unsigned from, unsigned to) {
        const unsigned tick = unsigned(2 * frame - 23);
        return tick > from && tick < to;
    };
    ASSERT_TRUE(within(e.lineup, over[0], menu[0])) << over[0] << " " << menu[0];
    ASSERT_GT(unsigned(2 * e.menu - 23), menu[0] + 10);

    // The banner's cues play once the camera has passed the row.
    std::vector<int> cues;
    for (int label : e2e::sounds_between(r.result.output, over[0], menu[0]))
        if (label >= 489 && label <= 497) cues.push_back(label);
    EXPECT_EQ(cues, e.cues);

    // The line-up: the banner's letters across the top, the plates' heights
    // in the order of the players' places.
    const auto ink = [](int R, int G, int B) { return std::max({R, G, B}) < 90; };
    EXPECT_GT(e2e::count_pixels(r.shots, e.lineup, 40, 30, 600, 100, ink), 1500);
    std::vector<int> heights;
    for (int p = 0; p < e.players; ++p)
        heights.push_back(plate_height(r.shots, e.lineup, p));
    for (int p = 0; p < e.players; ++p) {
        for (int q = 0; q < e.players; ++q) {
            SCOPED_TRACE(testing::Message() << "players " << p << " and " << q << ": plates at "
                                            << heights[size_t(p)] << ", " << heights[size_t(q)]);
            ASSERT_GT(heights[size_t(p)], 0);
            const int rp = e.plate_rank[size_t(p)], rq = e.plate_rank[size_t(q)];
            if (rp < rq) {
                EXPECT_LT(heights[size_t(p)] + 20, heights[size_t(q)]);
            } else if (rp == rq) {
                EXPECT_NEAR(heights[size_t(p)], heights[size_t(q)], 6);
            }
        }
    }

    expect_the_menu_fills_the_screen(r.shots, e.menu);
}

// Four players nobody scores for: a draw, every ape on the top pedestal. The
// fourth character, on the right, praises the row after eight loops of its
// wait, and from the praise's 186th frame two small stars circle above its
// head: a few pale yellow pixels against the white, each star a couple of
// pixels across, where nothing of that tint stands before the praise. The
// yellow confetti falling over the row is of that tint too, but its red is
// short of full (250, the stars' 255) wherever it is not near white, and
// the stars are counted over many frames of their circling.
TEST(CompetitionEndEndToEnd, AFourPlayerDrawShowsTheFourthCharactersPraiseStars) {
    constexpr unsigned LINEUP_TICK = 3324;
    const std::vector<int> before = {int(frame_of(LINEUP_TICK + 153)),
                                     int(frame_of(LINEUP_TICK + 165)),
                                     int(frame_of(LINEUP_TICK + 177))};
    std::vector<int> stars;
    for (unsigned t = 199; t <= 247; t += 4)
        stars.push_back(int(frame_of(LINEUP_TICK + t)));
    std::vector<int> frames = before;
    frames.insert(frames.end(), stars.begin(), stars.end());
    test_support::temp_dir shots;
    const run r = play(to_a_competition(4) + debug_goals(""), stars.back() + 2, frames, shots,
                       " --dip DEBUG");
    ASSERT_EQ(r.result.exit_code, 0) << r.result.output;
    ASSERT_EQ(ticks_of(r.trace, "SMD_GAME_OVER_MAIN"), std::vector<unsigned>{LINEUP_TICK})
        << r.result.output;
    const auto star = [](int R, int G, int B) { return R == 255 && G >= 225 && B <= G - 25; };
    const auto above_the_head = [&](int frame) {
        return e2e::count_pixels(r.shots, frame, 480, 115, 565, 150, star);
    };
    for (int f : before)
        EXPECT_EQ(above_the_head(f), 0) << "frame " << f;
    int seen = 0, frames_with_stars = 0;
    for (int f : stars) {
        const int n = above_the_head(f);
        seen += n;
        frames_with_stars += n > 0;
    }
    EXPECT_GE(seen, 12);
    EXPECT_GE(frames_with_stars, 4);
}

// The frames: the line-up's banner 60 ticks after the camera has passed the row (272 ticks
// a player; a draw's camera goes straight to the whole row); the menu.
INSTANTIATE_TEST_SUITE_P(, CompetitionEnding,
                         testing::Values(
                             // Only the second player rolls: "2P WINS" and its cues.
                             ending{"two players, the second wins",
                                    2,
                                    {-1, 0},
                                    {1, 0},
                                    {489, 491, 495},
                                    frame_of(DEBUG_GOALS_UNTIL + 544 + 60),
                                    frame_of(DEBUG_GOALS_UNTIL + 793 + 30)},
                             // Three players level on every floor: the draw, no cues.
                             ending{"three players draw",
                                    3,
                                    {0, 0, 0},
                                    {0, 0, 0},
                                    {},
                                    frame_of(DEBUG_GOALS_UNTIL + 100),
                                    frame_of(DEBUG_GOALS_UNTIL + 250 + 30)},
                             // Four players, the first three rolling one after another, the
                             // fourth staying: "1P WINS" over 2P, 3P and 4P in that order.
                             ending{"four players, the first wins",
                                    4,
                                    {0, 10, 20, -1},
                                    {0, 1, 2, 3},
                                    {489, 490, 495},
                                    frame_of(DEBUG_GOALS_UNTIL + 1088 + 60),
                                    frame_of(DEBUG_GOALS_UNTIL + 1337 + 30)}),
                         [](const testing::TestParamInfo<ending>& info) {
                             std::string n = info.param.name;
                             std::replace_if(
                                 n.begin(), n.end(), [](char c) { return !std::isalnum(u8(c)); },
                                 '_');
                             return n;
                         });

} // namespace competition_end
