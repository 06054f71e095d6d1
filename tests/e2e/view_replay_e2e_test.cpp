// The pause menu's View stage and the replay after a goal, end to end.
// View stage: in every game kind whose menu offers it, the pausing player's
// stick turns and tilts a camera around the floor, the other stick and the
// shoulders bring it nearer and take it farther, the play screen's display
// is gone while it runs, and A brings the menu back. The goal's replay: the
// floor plays again under the REPLAY marker, counts no second goal, A skips
// it, and a pause holds it where it was.
#include "e2e/e2e_road.h"
#include "e2e/e2e_run.h"
#include "support/test_support.h"

#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using e2e::mode_change;
using e2e::play;
using e2e::press;
using e2e::ticks_of;
using e2e::traced_run;
using e2e::road::frame_of;

// Pixels of the whole picture whose colour moved by more than 40 between
// two frames.
int changed(const std::string& dir, int a, int b) {
    unsigned w = 0, h = 0, w2 = 0, h2 = 0;
    const std::vector<u8> pa = e2e::frame_rgba(dir, a, &w, &h);
    const std::vector<u8> pb = e2e::frame_rgba(dir, b, &w2, &h2);
    if (pa.empty() || pa.size() != pb.size()) return -1;
    int n = 0;
    for (size_t i = 0; i < pa.size(); i += 4) {
        const int d = std::abs(pa[i] - pb[i]) + std::abs(pa[i + 1] - pb[i + 1]) +
                      std::abs(pa[i + 2] - pb[i + 2]);
        if (d > 40) ++n;
    }
    return n;
}

// The play display's clock stands in a dark navy panel: blue above red,
// dark. One player's is at the top middle, the competition's between the
// views.
struct box {
    unsigned x0, y0, x1, y1;
    int area() const { return int((x1 - x0) * (y1 - y0)); }
};
constexpr box CLOCK_ALONE = {230, 40, 410, 125};
constexpr box CLOCK_SPLIT = {262, 225, 380, 280};
int clock_panel(const std::string& dir, int frame, const box& b) {
    return e2e::count_pixels(dir, frame, b.x0, b.y0, b.x1, b.y1, [](u8 r, u8 g, u8 bl) {
        return bl > r + 8 && bl > g && r + g + bl < 200;
    });
}

// Where the floor's light blue top lies in a picture: how many pixels and
// their middle. The view's camera moves it; nothing else on screen is blue.
struct floor_place {
    int count = 0;
    double x = 0, y = 0;
};
floor_place floor_in(const std::string& dir, int frame) {
    unsigned w = 0, h = 0;
    const std::vector<u8> rgba = e2e::frame_rgba(dir, frame, &w, &h);
    floor_place f;
    for (unsigned y = 0; y < h; ++y)
        for (unsigned x = 0; x < w; ++x) {
            const u8* p = &rgba[(y * w + x) * 4];
            if (p[2] > 170 && p[1] > 120 && p[0] < 130 && p[2] > p[1]) {
                ++f.count;
                f.x += x;
                f.y += y;
            }
        }
    if (f.count) f.x /= f.count, f.y /= f.count;
    return f;
}
// The floor moved on screen: a tenth more or less of it, or its middle 12
// pixels away.
bool floor_moved(const floor_place& a, const floor_place& b) {
    const double grow =
        a.count > b.count ? double(a.count) / (b.count + 1) : double(b.count) / (a.count + 1);
    const double dx = a.x - b.x, dy = a.y - b.y;
    return grow > 1.1 || dx * dx + dy * dy > 144.0;
}

// The lit item of the pause menu (255, 255, 0, its letters' edges shaded) on
// its panel.
int lit_item(const std::string& dir, int frame) {
    return e2e::count_pixels(dir, frame, 200, 150, 440, 330, [](u8 r, u8 g, u8 b) {
        return r > 170 && std::abs(r - g) <= 30 && b <= 70;
    });
}

// --- View stage --------------------------------------------------------------

// The ticks of the script from the menu opening: the cursor down to View
// stage, A; the view turns by itself until the other stick, held left, has
// slowed it to a stand; then that stick up, down, and A again.
struct view_road {
    const char* kind;
    std::string to_play; // up to the floor's play, nothing held
    unsigned pause_tick; // Start in play
    int downs;           // View stage's place in the kind's menu
    box clock;
};

constexpr unsigned VIEW_A = 60;               // after the pause
constexpr unsigned VIEW_TURNING = VIEW_A + 30; // the view, nothing held
constexpr unsigned VIEW_SLOW = VIEW_A + 60;   // the other stick left: 16 ticks stop the turn
constexpr unsigned VIEW_STOPPED = VIEW_SLOW + 16;
constexpr unsigned VIEW_NEAR = VIEW_A + 120;  // the other stick up
constexpr unsigned VIEW_FAR = VIEW_A + 160;   // the other stick down
constexpr unsigned VIEW_LET_GO = VIEW_A + 240;
constexpr unsigned VIEW_BACK = VIEW_A + 260; // A: the menu again
constexpr unsigned VIEW_END = VIEW_A + 300;

std::string view_pads(const view_road& v) {
    std::string s = v.to_play + press(v.pause_tick, 0, "start");
    for (int i = 0; i < v.downs; ++i)
        s += press(v.pause_tick + 20 + 10 * unsigned(i), 0, "down");
    const unsigned a = v.pause_tick + VIEW_A;
    s += press(a, 0, "cross");
    s += std::to_string(a - VIEW_A + VIEW_SLOW) + " 0 rx=-100\n";
    s += std::to_string(a - VIEW_A + VIEW_STOPPED) + " 0\n";
    s += std::to_string(a - VIEW_A + VIEW_NEAR) + " 0 ry=-100\n";
    s += std::to_string(a - VIEW_A + VIEW_FAR) + " 0 ry=100\n";
    s += std::to_string(a - VIEW_A + VIEW_LET_GO) + " 0\n";
    s += press(a - VIEW_A + VIEW_BACK, 0, "cross");
    return s;
}

std::string one_pad_menu() {
    return e2e::road::to_the_selection_menu();
}

std::string two_pads_menu() {
    std::string s = e2e::road::to_the_selection_menu();
    return s.insert(4, "0 1\n");
}

TEST(ViewStageEndToEnd, TheViewCirclesTheFloorWithNoDisplayInEveryKindThatOffersIt) {
    using e2e::road::after_demo;
    const unsigned sel_down = e2e::road::SELECT_DOWN_TICK;
    const view_road roads[] = {
        // Normal game: Start on the menu; View stage is the second item.
        {"normal game", one_pad_menu() + press(e2e::road::SELECT_START_TICK, 0, "start"),
         e2e::road::PLAY_TICK + 90, 1, CLOCK_ALONE},
        // Practice: down twice; the third item, and Start on the stage
        // select's first floor.
        {"practice",
         one_pad_menu() + press(sel_down, 0, "down") + press(sel_down + 4, 0, "down") +
             press(sel_down + 8, 0, "start") +
             press(sel_down + 8 + e2e::road::STAGE_SELECT_TICKS, 0, "start"),
         after_demo(374) + e2e::road::STAGE_SELECT_TICKS + e2e::road::TITLE + 90, 2, CLOCK_ALONE},
        // The story: its first floor after the opening scene and the world
        // select.
        {"story", e2e::road::to_the_story_floor(), e2e::road::STORY_PLAY_TICK + 90, 2, CLOCK_ALONE},
        // A two-player competition, paused by the first player.
        {"competition",
         two_pads_menu() + press(after_demo(214), 0, "start") + press(after_demo(218), 1, "start") +
             press(after_demo(222), 0, "down") + press(after_demo(226), 0, "start"),
         after_demo(378) + e2e::road::TITLE + 90, 1, CLOCK_SPLIT},
    };
    for (const view_road& v : roads) {
        SCOPED_TRACE(v.kind);
        const unsigned t = v.pause_tick;
        const int before = frame_of(t - 10), menu = frame_of(t + VIEW_A - 5),
                  turning = frame_of(t + VIEW_TURNING), turning2 = frame_of(t + VIEW_TURNING + 20),
                  stopped = frame_of(t + VIEW_NEAR - 22), stopped2 = frame_of(t + VIEW_NEAR - 2),
                  nearer = frame_of(t + VIEW_FAR - 2), farther = frame_of(t + VIEW_LET_GO - 2),
                  back = frame_of(t + VIEW_END - 10);
        test_support::temp_dir shots;
        const traced_run r = play(
            view_pads(v), frame_of(t + VIEW_END),
            {before, menu, turning, turning2, stopped, stopped2, nearer, farther, back}, shots);
        ASSERT_EQ(r.result.exit_code, 0) << r.result.output;
        ASSERT_EQ(ticks_of(r.trace, "SMD_GAME_PLAY_MAIN").size(), 1u) << r.result.output;
        ASSERT_LT(ticks_of(r.trace, "SMD_GAME_PLAY_MAIN")[0], t) << r.result.output;

        // Play shows the clock's panel, and so does the held picture behind
        // the menu, before and after the view.
        const int area = v.clock.area();
        EXPECT_GT(clock_panel(r.shots, before, v.clock), area / 2);
        EXPECT_GT(clock_panel(r.shots, back, v.clock), area / 3);
        // The view: no display, no menu, the floor from its own camera.
        for (int f : {turning, turning2, stopped, stopped2, nearer, farther}) {
            SCOPED_TRACE(f);
            EXPECT_LT(clock_panel(r.shots, f, v.clock), area / 20);
            EXPECT_GT(floor_in(r.shots, f).count, 1000);
        }
        EXPECT_GT(lit_item(r.shots, menu), 150);
        EXPECT_TRUE(floor_moved(floor_in(r.shots, menu), floor_in(r.shots, turning)));
        // Nothing held: the view circles the floor.
        EXPECT_TRUE(floor_moved(floor_in(r.shots, turning), floor_in(r.shots, turning2)));
        // The other stick held left has slowed it to a stand (only the
        // background's own motion touches the floor's edge).
        const floor_place at_stopped = floor_in(r.shots, stopped);
        const floor_place at_stopped2 = floor_in(r.shots, stopped2);
        EXPECT_NEAR(at_stopped.count, at_stopped2.count, at_stopped.count / 50);
        EXPECT_NEAR(at_stopped.x, at_stopped2.x, 2.0);
        EXPECT_NEAR(at_stopped.y, at_stopped2.y, 2.0);
        // Up brings it nearer, down takes it farther than it began.
        EXPECT_GT(floor_in(r.shots, nearer).count, at_stopped2.count * 5 / 4);
        EXPECT_LT(floor_in(r.shots, farther).count * 5 / 4, at_stopped2.count);
        // A: the menu over the held picture again, its item lit.
        EXPECT_GT(lit_item(r.shots, back), 150);
    }
}

// --- The replay after a goal ---------------------------------------------------

// The marker's light grey letters at the bottom right (x 530-630, y
// 445-470), over the floor's blue.
int marker_pixels(const std::string& dir, int frame) {
    return e2e::count_pixels(dir, frame, 530, 445, 630, 470, [](u8 r, u8 g, u8 b) {
        return std::min({r, g, b}) > 150 && std::abs(r - b) < 30 && std::abs(r - g) < 30;
    });
}

// The display's score at the top left (x 100-205, y 42-60): where its white
// digits stand.
std::string score_digits(const std::string& dir, int frame) {
    unsigned w = 0, h = 0;
    const std::vector<u8> rgba = e2e::frame_rgba(dir, frame, &w, &h);
    std::string mask;
    for (unsigned y = 42; y < 60 && y < h; ++y) {
        for (unsigned x = 100; x < 205 && x < w; ++x) {
            const u8* p = &rgba[(y * w + x) * 4];
            const u8 lo = std::min({p[0], p[1], p[2]}), hi = std::max({p[0], p[1], p[2]});
            mask += lo > 225 && hi - lo < 25 ? '#' : '.';
        }
        mask += '\n';
    }
    return mask;
}

std::string roll_to_the_goal() {
    return e2e::road::to_the_first_floor() + std::to_string(e2e::road::PLAY_TICK) + " 0 ly=-128\n" +
           std::to_string(e2e::road::FIRST_GOAL_TICK + 10) + " 0\n";
}

TEST(GoalReplayEndToEnd, TheFloorPlaysAgainUnderItsMarkerAndCountsNothingMore) {
    using namespace e2e::road;
    const int goal = frame_of(FIRST_REPLAY_TICK - 20), scored = frame_of(FIRST_REPLAY_TICK - 4),
              start = frame_of(FIRST_REPLAY_TICK + 40), later = frame_of(FIRST_REPLAY_TICK + 60),
              end = frame_of(SECOND_READY_TICK - 4), ready = frame_of(SECOND_READY_TICK + 120);
    test_support::temp_dir shots;
    const traced_run r = play(roll_to_the_goal(), frame_of(SECOND_READY_TICK + 130),
                              {goal, scored, start, later, end, ready}, shots);
    ASSERT_EQ(r.result.exit_code, 0) << r.result.output;
    const std::vector<unsigned> goals = ticks_of(r.trace, "SMD_GAME_GOAL_INIT");
    const std::vector<unsigned> replays = ticks_of(r.trace, "SMD_GAME_GOAL_REPLAY_INIT");
    const std::vector<unsigned> readies = ticks_of(r.trace, "SMD_GAME_READY_INIT");
    ASSERT_EQ(goals.size(), 1u) << r.result.output;
    ASSERT_EQ(replays.size(), 1u) << r.result.output;
    ASSERT_EQ(readies.size(), 2u) << r.result.output;
    EXPECT_EQ(goals[0], FIRST_GOAL_TICK);
    EXPECT_EQ(replays[0], FIRST_REPLAY_TICK);
    EXPECT_EQ(readies[1], SECOND_READY_TICK);
    EXPECT_EQ(ticks_of(r.trace, "SMD_GAME_GOAL_REPLAY_MAIN").size(), 1u);

    // The marker stands at the bottom right while the ball rolls the floor
    // again, and not before.
    EXPECT_EQ(marker_pixels(r.shots, goal), 0);
    EXPECT_GT(marker_pixels(r.shots, start), 60);
    EXPECT_GT(changed(r.shots, start, later), 640 * 480 / 20);
    // The replayed goal gives nothing: the score the goal made is the score
    // the replay ends with and the next floor starts with.
    const std::string digits = score_digits(r.shots, scored);
    EXPECT_GT(std::count(digits.begin(), digits.end(), '#'), 100) << digits;
    EXPECT_EQ(digits, score_digits(r.shots, end));
    EXPECT_EQ(digits, score_digits(r.shots, ready));
}

TEST(GoalReplayEndToEnd, ASkipsTheReplayAndAPauseHoldsIt) {
    using namespace e2e::road;
    // A pressed 40 ticks into the replay: the next floor's READY follows.
    {
        const unsigned a = FIRST_REPLAY_TICK + 40;
        test_support::temp_dir shots;
        const traced_run r = play(roll_to_the_goal() + press(a, 0, "cross"), frame_of(a + 20),
                                  {frame_of(a - 4)}, shots);
        ASSERT_EQ(r.result.exit_code, 0) << r.result.output;
        const std::vector<unsigned> readies = ticks_of(r.trace, "SMD_GAME_READY_INIT");
        ASSERT_EQ(readies.size(), 2u) << r.result.output;
        EXPECT_GE(readies[1], a);
        EXPECT_LE(readies[1], a + 2);
        EXPECT_GT(marker_pixels(r.shots, frame_of(a - 4)), 60);
    }
    // Start 40 ticks into the replay opens the menu (no memory-card job runs)
    // and holds the replay;
    // Start again 100 ticks later continues it: the next floor comes that
    // much later.
    {
        const unsigned pause = FIRST_REPLAY_TICK + 40;
        test_support::temp_dir shots;
        const traced_run r =
            play(roll_to_the_goal() + press(pause, 0, "start") + press(pause + 100, 0, "start"),
                 frame_of(SECOND_READY_TICK + 120), {frame_of(pause + 50)}, shots);
        ASSERT_EQ(r.result.exit_code, 0) << r.result.output;
        EXPECT_GT(lit_item(r.shots, frame_of(pause + 50)), 150);
        const std::vector<unsigned> readies = ticks_of(r.trace, "SMD_GAME_READY_INIT");
        ASSERT_EQ(readies.size(), 2u) << r.result.output;
        // The trace counts the run's ticks, which go on under the menu while
        // the game's own stand: the replay ran its whole length around the
        // pause, and the next floor comes the ticks held later (from the
        // tick the first Start is seen to the one the second is).
        constexpr unsigned HELD_TICKS = 100 + 1;
        EXPECT_GE(readies[1] + 4, SECOND_READY_TICK + HELD_TICKS);
        EXPECT_LE(readies[1], SECOND_READY_TICK + HELD_TICKS + 4);
    }
}

// --- The goal replay's framing -----------------------------------------------

// The floor's dark blue side, the green backdrop and white walls: what lies
// around the ball when the ball is whole in the picture. Seen through the
// ball's shell every one of them is tinted.
bool around_the_ball(const u8* p) {
    const int r = p[0], g = p[1], b = p[2];
    const bool top = b > 170 && g > 120 && r < 130 && b > g;
    const bool side = b > g + 10 && g > r && b < 140 && b > 70;
    const bool backdrop = g > 125 && b < 40 && r < 70;
    const bool white = std::min({r, g, b}) > 190;
    return top || side || backdrop || white;
}

// The camera looks at the ball: from the picture's middle, along each of
// eight rays, the ball's edge is passed (three pixels in a row around the
// ball) before the picture's edge. A camera in or against the ball shows
// its shell to the edges.
int rays_out_of_the_ball(const std::string& dir, int frame) {
    unsigned w = 0, h = 0;
    const std::vector<u8> rgba = e2e::frame_rgba(dir, frame, &w, &h);
    const auto at = [&](int x, int y) { return &rgba[(size_t(y) * w + size_t(x)) * 4]; };
    const auto inside = [&](int x, int y) { return x >= 0 && y >= 0 && x < int(w) && y < int(h); };
    int out = 0;
    for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy) {
            if (!dx && !dy) continue;
            int run = 0;
            for (int x = int(w / 2) + dx, y = int(h / 2) + dy; inside(x, y) && run < 3;
                 x += dx, y += dy)
                run = around_the_ball(at(x, y)) ? run + 1 : 0;
            if (run == 3) ++out;
        }
    return out;
}

// Every frame of a goal replay, from its first to its last, frames the
// ball as play does: the floor's top in view (the live goal shows 9 to 58 %
// of the picture; a camera overhead, under the floor or in the ball shows
// none) and the whole ball inside the picture. Through the goal the
// camera takes up the play camera's place at the real goal; before it the
// director's shots keep their eye out of the ball.
TEST(GoalReplayEndToEnd, EveryFrameShowsTheFloorAndTheWholeBallInEveryGameKind) {
    using namespace e2e::road;
    const unsigned sel_down = SELECT_DOWN_TICK;
    struct road {
        const char* kind;
        std::string pads;
        unsigned replay; // SMD_GAME_GOAL_REPLAY_INIT
    };
    const road roads[] = {
        {"normal game", roll_to_the_goal(), FIRST_REPLAY_TICK},
        {"practice",
         to_the_selection_menu() + press(sel_down, 0, "down") + press(sel_down + 4, 0, "down") +
             press(sel_down + 8, 0, "start") +
             press(sel_down + 8 + STAGE_SELECT_TICKS, 0, "start") +
             std::to_string(after_demo(374 + TITLE) + STAGE_SELECT_TICKS) + " 0 ly=-128\n" +
             std::to_string(after_demo(580 + TITLE) + STAGE_SELECT_TICKS) + " 0\n",
         unsigned(after_demo(623 + TITLE) + STAGE_SELECT_TICKS)},
        // (Qualified: a file built in one unit with this one keeps a
        // file-local STORY_PLAY_TICK of its own.)
        {"story",
         to_the_story_floor() + std::to_string(e2e::road::STORY_PLAY_TICK) + " 0 ly=-128\n" +
             std::to_string(e2e::road::STORY_PLAY_TICK + 257) + " 0\n",
         e2e::road::STORY_PLAY_TICK + 249},
    };
    for (const road& r : roads) {
        SCOPED_TRACE(r.kind);
        // The replay's frames: the first after its set-up tick to the one
        // before what follows it.
        const int first = frame_of(r.replay + 2), last = frame_of(r.replay + GOAL_REPLAY_TICKS - 2);
        std::vector<int> frames;
        for (int f = first; f <= last; ++f)
            frames.push_back(f);
        test_support::temp_dir shots;
        const traced_run run = play(r.pads, last + 1, frames, shots);
        ASSERT_EQ(run.result.exit_code, 0) << run.result.output;
        const std::vector<unsigned> replays = ticks_of(run.trace, "SMD_GAME_GOAL_REPLAY_INIT");
        ASSERT_EQ(replays.size(), 1u) << run.result.output;
        ASSERT_EQ(replays[0], r.replay);
        int least_floor = 640 * 480;
        for (int f : frames) {
            SCOPED_TRACE(f);
            const int floor = floor_in(run.shots, f).count;
            least_floor = std::min(least_floor, floor);
            EXPECT_GT(floor, 640 * 480 * 3 / 100);
            EXPECT_EQ(rays_out_of_the_ball(run.shots, f), 8);
        }
        EXPECT_GT(least_floor, 0);
    }
}

// View stage opened from the pause during a goal replay starts as it does
// in play: the whole floor from above its middle with the play's lens (the
// director's riding shot narrows the camera's; seen through it the view
// started on the floor's top alone, 78 % of the picture).
TEST(GoalReplayEndToEnd, ViewStageFromTheReplaysPauseStartsOnTheWholeFloor) {
    using namespace e2e::road;
    const unsigned pause = FIRST_REPLAY_TICK + 71;
    const std::string pads = roll_to_the_goal() + press(pause, 0, "start") +
                             press(pause + 20, 0, "down") + press(pause + 60, 0, "cross");
    const int view = frame_of(pause + 110);
    test_support::temp_dir shots;
    const traced_run r = play(pads, view + 1, {view}, shots);
    ASSERT_EQ(r.result.exit_code, 0) << r.result.output;
    const floor_place f = floor_in(r.shots, view);
    EXPECT_GT(f.count, 640 * 480 * 3 / 100);
    EXPECT_LT(f.count, 640 * 480 / 2);
    // The backdrop stands around the floor.
    EXPECT_GT(e2e::count_pixels(r.shots, view, 0, 0, 640, 480,
                                [](u8 r, u8 g, u8 b) { return g > 125 && b < 40 && r < 70; }),
              640 * 480 / 4);
}

} // namespace
