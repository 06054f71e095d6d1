// The stage features a player meets on the courses' extra runs, played
// through the developer start on the floors that carry them: the ball's
// place each tick (--trace-replay: the recorder takes the ball's running
// position every tick of play) shows what the feature did to it.
#include "e2e/e2e_road.h"
#include "e2e/e2e_run.h"
#include "stage/stage_features.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct place {
    unsigned tick;
    float x, y, z;
};

struct feature_run {
    std::vector<place> ball;
    unsigned goal = 0, fallout = 0;
    std::string output;
};

feature_run play(const std::string& pads, int frames, const std::string& start) {
    test_support::temp_dir dir;
    const std::string script = e2e::write_script(dir.path().string(), pads);
    const e2e::run_result r = e2e::run_kovir(
        "--disc " KOVIR_DEMO_DISC " --headless --no-card --seed 7 --trace-modes --trace-replay "
        "--frames " +
        std::to_string(frames) + " " + start + " --input " + script);
    EXPECT_EQ(r.exit_code, 0) << r.output;
    feature_run out;
    out.output = r.output;
    std::istringstream in(r.output);
    std::string line;
    while (std::getline(in, line)) {
        unsigned tick = 0, k = 0, x = 0, y = 0, z = 0;
        if (std::sscanf(line.c_str(), "kovir: tick %u compact tick %u running %x %x %x", &tick, &k,
                        &x, &y, &z) != 5)
            continue;
        place p{tick, 0, 0, 0};
        std::memcpy(&p.x, &x, 4);
        std::memcpy(&p.y, &y, 4);
        std::memcpy(&p.z, &z, 4);
        out.ball.push_back(p);
    }
    const std::vector<e2e::mode_change> trace = e2e::trace_of(r.output);
    const std::vector<unsigned> goals = e2e::ticks_of(trace, "SMD_GAME_GOAL_INIT");
    const std::vector<unsigned> falls = e2e::ticks_of(trace, "SMD_GAME_RINGOUT_INIT");
    if (!goals.empty()) out.goal = goals[0];
    if (!falls.empty()) out.fallout = falls[0];
    return out;
}

feature_run play_floor(s32 id, const std::string& pads, int frames) {
    return play(pads, frames, "--stage " + std::to_string(id));
}

// The longest step the ball took from one tick to the next before the
// floor ended (a goal or a fall, after which it starts again), and where
// it landed.
place longest_step(const feature_run& r, float* length) {
    *length = 0;
    place at{0, 0, 0, 0};
    const unsigned end =
        std::max(r.goal, r.fallout) ? std::min(r.goal - 1, r.fallout - 1) + 1 : ~0u;
    for (size_t n = 1; n < r.ball.size() && r.ball[n].tick < end; ++n) {
        const place &a = r.ball[n - 1], &b = r.ball[n];
        const float d = std::hypot(b.x - a.x, b.y - a.y, b.z - a.z);
        if (d > *length) *length = d, at = b;
    }
    return at;
}

// The floor's level at the start: the ball at rest on the start plate
// (it drops in from a little higher) less its radius.
float start_floor_y(const feature_run& r) {
    float y = 1e9f;
    for (size_t n = 0; n < r.ball.size() && n < 60; ++n)
        y = std::min(y, r.ball[n].y);
    return y - 0.5f;
}

// Pushed left and a little forward from the start, the ball crosses the
// wormhole on the side plate, and pushed forward from then on it comes
// out of the partner beyond the goal rolling on into the goal from
// behind: in one tick it leaps far down the floor, and the goal comes long
// before a roll along the floor could reach it. Pushed straight forward it
// takes no leap.
TEST(StageFeaturesEndToEnd, TheWormholeCarriesTheBallToItsPartner) {
    const feature_run left =
        play_floor(STAGE_WORMHOLE_FLOOR_ID, "0 0\n100 0 lx=-128 ly=-70\n390 0 ly=-128\n", 300);
    float leap = 0;
    const place landed = longest_step(left, &leap);
    EXPECT_GT(leap, 20.0f) << left.output;
    EXPECT_LT(landed.z, -20.0f);
    EXPECT_NE(left.goal, 0u) << left.output;
    EXPECT_EQ(left.fallout, 0u);
    EXPECT_GT(left.goal, landed.tick);
    EXPECT_LT(left.goal, landed.tick + 50);

    const feature_run forward = play_floor(STAGE_WORMHOLE_FLOOR_ID, "0 0\n100 0 ly=-128\n", 300);
    float step = 0;
    longest_step(forward, &step);
    EXPECT_LT(step, 1.0f);
}

// The Beginner course's extra run chosen on the menu (Right three times on
// NORMAL GAME), its first six floors won by the debug goal held from the
// first floor's title on (A tapped every 40 ticks through the titles and
// the replays): the wormhole floor, seventh, plays from this tick.
constexpr unsigned EXTRA_CHOSEN_TICK = e2e::road::SELECT_DOWN_TICK + 12;
constexpr unsigned WORMHOLE_FLOOR_PLAY_TICK = 3802;

// On that floor, the debug goal let go, the ball is rolled left into the
// wormhole and then forward: it comes out of the partner beyond the goal in
// one leap and rolls on into the goal from behind, the floor won by the
// stick alone, long before a roll along the floor could reach the goal.
TEST(StageFeaturesEndToEnd, OnTheExtraRunTheWormholeCarriesTheBallIntoTheGoal) {
    std::string pads = e2e::road::to_the_selection_menu();
    for (unsigned k = 0; k < 3; ++k)
        pads += e2e::press(e2e::road::SELECT_DOWN_TICK + 4 * k, 0, "right");
    pads += e2e::press(EXTRA_CHOSEN_TICK, 0, "start");
    unsigned t = EXTRA_CHOSEN_TICK + 40;
    for (; t + 40 < WORMHOLE_FLOOR_PLAY_TICK - 30; t += 40)
        pads += std::to_string(t) + " 0 square triangle cross\n" + std::to_string(t + 3) +
                " 0 square triangle\n";
    // The goal let go before the floor's title ends; the stick from the
    // last A on.
    pads += std::to_string(t - 36) + " 0\n" + std::to_string(t) + " 0 cross\n" +
            std::to_string(t + 3) + " 0 lx=-128 ly=-70\n" +
            std::to_string(WORMHOLE_FLOOR_PLAY_TICK + 37) + " 0 ly=-128\n";
    const feature_run r =
        play(pads, int(e2e::road::frame_of(WORMHOLE_FLOOR_PLAY_TICK + 200)),
             "--dip DEBUG,PLAY_STG_ALL --trace-background");
    const std::vector<int> floors = e2e::floors_played(r.output);
    ASSERT_EQ(floors.size(), 7u) << r.output;
    EXPECT_EQ(floors.back(), STAGE_WORMHOLE_FLOOR_ID);
    const std::vector<unsigned> plays =
        e2e::ticks_of(e2e::trace_of(r.output), "SMD_GAME_PLAY_INIT");
    ASSERT_EQ(plays.size(), 7u);
    ASSERT_EQ(plays.back(), WORMHOLE_FLOOR_PLAY_TICK);

    // The six floors before were won the tick their play began; this one
    // by the leap.
    const std::vector<unsigned> goals =
        e2e::ticks_of(e2e::trace_of(r.output), "SMD_GAME_GOAL_INIT");
    ASSERT_EQ(goals.size(), 7u) << r.output;
    feature_run floor;
    floor.goal = goals.back();
    for (const place& p : r.ball)
        if (p.tick >= WORMHOLE_FLOOR_PLAY_TICK) floor.ball.push_back(p);
    float leap = 0;
    const place landed = longest_step(floor, &leap);
    EXPECT_GT(leap, 20.0f);
    EXPECT_LT(landed.z, -20.0f);
    EXPECT_GT(floor.goal, landed.tick);
    EXPECT_LT(floor.goal, landed.tick + 50);
    EXPECT_EQ(r.fallout, 0u);
}

// Rolled right onto the lift over the switch in its middle, the ball
// presses it, which plays the lift's stopped rise: the ball, left alone
// against the lift's wall, is carried up by the lift's height. Rolled
// right past the switch's side, it presses nothing and the lift stays
// down under it.
TEST(StageFeaturesEndToEnd, TheSwitchStartsTheLiftThatCarriesTheBallUp) {
    struct lift_case {
        const char* name;
        const char* pads;
        bool rises;
    };
    const lift_case cases[] = {
        {"over the switch", "0 0\n100 0 lx=127 ly=-70\n390 0\n", true},
        {"beside the switch", "0 0\n100 0 lx=127 ly=-70\n380 0\n", false},
    };
    for (const lift_case& c : cases) {
        SCOPED_TRACE(c.name);
        const feature_run r = play_floor(STAGE_FEATURES_FLOOR_ID, c.pads, 400);
        ASSERT_FALSE(r.ball.empty()) << r.output;
        float low = r.ball.front().y, high = low, right = 0;
        for (const place& p : r.ball)
            low = std::min(low, p.y), high = std::max(high, p.y), right = std::max(right, p.x);
        EXPECT_GT(right, 10.0f); // on the lift, by its wall
        if (c.rises) {
            EXPECT_GT(high - low, STAGE_FEATURES_LIFT_RISE * 0.9f) << r.output;
        } else {
            EXPECT_LT(high - low, 0.5f) << r.output;
        }
        EXPECT_EQ(r.fallout, 0u);
    }
}

// Pushed towards each standing shape, the ball meets it and never passes
// through where it stands: its centre keeps a ball's radius and more from
// the shape's upright axis, and comes within a little more of it. The bar
// on the left plate throws back a ball pushed left, well short of the
// plate's edge.
TEST(StageFeaturesEndToEnd, TheStandingShapesAndTheBarStopTheBall) {
    struct shape_case {
        const char* name;
        const char* pads;
        int shape; // index into stage_features_shape_xz
    };
    const shape_case cases[] = {
        {"sphere", "0 0\n100 0 lx=-81 ly=127\n", 0},
        {"cone", "0 0\n100 0 ly=127\n", 1},
        {"cylinder", "0 0\n100 0 lx=81 ly=127\n", 2},
    };
    for (const shape_case& c : cases) {
        SCOPED_TRACE(c.name);
        const feature_run r = play_floor(STAGE_FEATURES_FLOOR_ID, c.pads, 300);
        ASSERT_FALSE(r.ball.empty()) << r.output;
        const float x = stage_features_shape_xz[c.shape][0],
                    z = stage_features_shape_xz[c.shape][1];
        float nearest = 1e9f;
        for (const place& p : r.ball)
            nearest = std::min(nearest, std::hypot(p.x - x, p.z - z));
        EXPECT_GT(nearest, 1.0f);
        EXPECT_LT(nearest, 1.6f);
    }
    const feature_run bar =
        play_floor(STAGE_FEATURES_FLOOR_ID, "0 0\n100 0 lx=-128 ly=-90\n410 0\n", 300);
    ASSERT_FALSE(bar.ball.empty()) << bar.output;
    float leftmost = 0;
    for (const place& p : bar.ball)
        leftmost = std::min(leftmost, p.x);
    EXPECT_GT(leftmost, STAGE_FEATURES_BAR_X);
    EXPECT_LT(leftmost, STAGE_FEATURES_BAR_X + 1.5f);
    EXPECT_EQ(bar.fallout, 0u);
}

// The ball wedged between the sphere and the cone (as above), pushed left
// across the back of the left plate, runs into the bumper there, which
// throws it back to the right short of the bumper's own place: without it
// the ball would roll on over the plate's edge.
TEST(StageFeaturesEndToEnd, TheBumperThrowsBackTheBallPushedIntoIt) {
    const feature_run r = play_floor(STAGE_FEATURES_FLOOR_ID,
                                     "0 0\n100 0 lx=-128 ly=-90\n410 0\n600 0 lx=60 ly=-60\n"
                                     "620 0\n700 0 lx=127 ly=-40\n735 0\n",
                                     480);
    ASSERT_FALSE(r.ball.empty()) << r.output;
    place leftmost{0, 1e9f, 0, 0};
    for (const place& p : r.ball)
        if (p.tick > 700 && p.x < leftmost.x) leftmost = p;
    EXPECT_GT(leftmost.x, stage_features_bumper_xz[0]);
    EXPECT_LT(leftmost.x, stage_features_bumper_xz[0] + 1.5f);
    EXPECT_LT(std::fabs(leftmost.z - stage_features_bumper_xz[1]), 1.0f);
    EXPECT_GT(r.ball.back().x, leftmost.x + 1.0f);
    EXPECT_EQ(r.fallout, 0u);
}

// Behind the lift a second goal faces it, its bag hanging at the raised
// lift's height. The ball carried up by the lift and pushed back along its
// wall runs into the bag, which throws it back and holds it off the goal
// while the lift stays up; once the lift comes down the ball rolls under
// the bag through the goal, and the floor is won there.
TEST(StageFeaturesEndToEnd, TheBackGoalsBagHoldsOffABallOnTheRaisedLift) {
    const feature_run r = play_floor(STAGE_FEATURES_FLOOR_ID,
                                     "0 0\n100 0 lx=127 ly=-70\n390 0\n600 0 ly=-127\n", 450);
    ASSERT_FALSE(r.ball.empty()) << r.output;
    ASSERT_NE(r.goal, 0u) << r.output;
    EXPECT_EQ(r.fallout, 0u);
    const float floor_y = start_floor_y(r);
    const float goal_z = stage_features_back_goal_xz[1];
    // Up on the lift, pushed back: held short of the goal by a ball's width
    // and more, tick after tick.
    unsigned held = 0;
    for (const place& p : r.ball)
        if (p.tick > 600 && p.tick < r.goal && p.y > floor_y + STAGE_FEATURES_LIFT_RISE + 0.45f) {
            EXPECT_LT(p.z, goal_z - 0.7f) << p.tick;
            ++held;
        }
    EXPECT_GT(held, 60u);
    // Through the goal low, by the lift's wall.
    const place* at = nullptr;
    for (const place& p : r.ball)
        if (p.tick <= r.goal) at = &p;
    ASSERT_NE(at, nullptr);
    EXPECT_LT(at->y, floor_y + STAGE_FEATURES_LIFT_RISE);
    EXPECT_GT(at->x, stage_features_back_goal_xz[0] - 1.0f);
}

// The ball rolled onto the lift over its switch (as above), then pushed
// left of the view (which by then looks along the lift, to the right of the
// start) rolls towards the floor's front and drops off the lift's front edge
// into the pit: it is out as soon as it sinks into the
// fall-out box under the pit, a little below the floor's level, not after a
// fall to the stage's fall-out height far below.
TEST(StageFeaturesEndToEnd, ThePitInFrontOfTheLiftEndsTheFallAtOnce) {
    const feature_run r = play_floor(STAGE_FEATURES_FLOOR_ID,
                                     "0 0\n100 0 lx=127 ly=-70\n390 0\n450 0 lx=-127\n", 300);
    ASSERT_FALSE(r.ball.empty()) << r.output;
    ASSERT_NE(r.fallout, 0u) << r.output;
    EXPECT_EQ(r.goal, 0u);
    const float floor_y = start_floor_y(r);
    float lowest = 1e9f, last_x = 0, last_z = 0;
    for (const place& p : r.ball)
        if (p.tick < r.fallout && p.y < lowest) lowest = p.y, last_x = p.x, last_z = p.z;
    EXPECT_GT(lowest, floor_y - STAGE_FEATURES_PIT_DEPTH - 1.0f) << r.output;
    EXPECT_LT(lowest, floor_y);
    EXPECT_GT(last_x, stage_features_pit[0]);
    EXPECT_LT(last_z, stage_features_pit[3]);
}

// Over the pit a glow pulses, the stage's effect model drawn in the red its
// colour curves give it: seen ahead of the ball, above the floor's front
// edge, as the ball reaches the lift, with the dark blue sky behind it.
TEST(StageFeaturesEndToEnd, AGlowPulsesOverThePit) {
    test_support::temp_dir shots;
    const e2e::traced_run r =
        e2e::play("0 0\n100 0 lx=127 ly=-70\n390 0\n", 210, {200}, shots,
                  " --stage " + std::to_string(STAGE_FEATURES_FLOOR_ID));
    ASSERT_EQ(r.result.exit_code, 0) << r.result.output;
    const auto red = [](u8 red, u8 green, u8 blue) {
        return red > 150 && green < 140 && blue < 170 && red > blue + 50;
    };
    EXPECT_GT(e2e::count_pixels(r.shots, 200, 200, 130, 440, 260, red), 200);
}

// On the floors of the worlds whose bumpers carry that world's extra, the
// bumper stands at the start plate's front right, on the pale floor the
// plate is elsewhere: on the Expert course's floor its deep blue dome shows
// there, right of the ball; on the story's lava floor the world's warm white
// halo shines over it.
TEST(StageFeaturesEndToEnd, TheWorldFloorsBumperShowsBesideTheStart) {
    using pixel_test = bool (*)(u8, u8, u8);
    struct world_floor {
        s32 stage;
        pixel_test look;
    };
    const world_floor floors[] = {
        {STAGE_WORLD_BUMPER_FLOOR_ID,
         [](u8 red, u8 green, u8 blue) { return blue > 150 && green < 110 && red < 80; }},
        {STAGE_LAVA_BUMPER_FLOOR_ID,
         [](u8 red, u8 green, u8 blue) { return red > 235 && green > 235 && blue > 220; }},
    };
    for (const world_floor& f : floors) {
        SCOPED_TRACE(f.stage);
        test_support::temp_dir shots;
        const e2e::traced_run r =
            e2e::play("0 0\n", 200, {190}, shots, " --stage " + std::to_string(f.stage));
        ASSERT_EQ(r.result.exit_code, 0) << r.result.output;
        EXPECT_GT(e2e::count_pixels(r.shots, 190, 480, 270, 620, 370, f.look), 800);
        EXPECT_LT(e2e::count_pixels(r.shots, 190, 20, 270, 160, 370, f.look), 50);
    }
}

// Standard error of a run of `stage` under the pads of `pads`, shots of
// `frames` into `shots`.
e2e::run_result stage_errors(const test_support::temp_dir& dir, int stage, const std::string& pads,
                             int last_frame, const std::string& shots = "", const std::string& frames = "") {
    const std::string script = e2e::write_script(dir.path().string(), pads);
    const std::string shooting = shots.empty() ? "" : " --shots " + shots + " --shot-frames " + frames;
    return e2e::run_shell("KOVIR_GS_THREADS=1 exec " + std::string(KOVIR_BINARY) + " --disc " KOVIR_DEMO_DISC
                          " --headless --no-card --seed 1 --frames " + std::to_string(last_frame) +
                          " --stage " + std::to_string(stage) + " --input " + script + shooting +
                          " 2>&1 >/dev/null");
}

// The jungle's bumper on the Expert course's floor: rolled into, it swells
// and a golden bloom rises out of its top for a moment, a model of the
// jungle's set that the disc carries; the floor asks for nothing the disc
// lacks, so standard error stays empty. So does a storm floor's, whose
// bumpers flicker with the storm's own frames.
TEST(StageFeaturesEndToEnd, TheWorldBumpersFindTheirExtrasOnTheDisc) {
    test_support::temp_dir dir;
    const std::string shots = (dir.path() / "shots").string();
    std::filesystem::create_directories(shots);
    constexpr int before = 392, struck_from = 396, struck_to = 412;
    std::string frames = std::to_string(before);
    for (int f = struck_from; f <= struck_to; f += 2)
        frames += "," + std::to_string(f);
    const e2e::run_result jungle = stage_errors(dir, STAGE_WORLD_BUMPER_FLOOR_ID, "0 0\n10 0 lx=80 ly=-90\n",
                                                struck_to + 2, shots, frames);
    EXPECT_EQ(jungle.exit_code, 0);
    EXPECT_EQ(jungle.output, "");
    const auto golden = [](u8 red, u8 green, u8 blue) {
        return red > 230 && green > 150 && green < 225 && blue < 60 && red > green + 25;
    };
    // Round the ball and the bumper beside it.
    constexpr e2e::frame_region near = {200, 200, 460, 330};
    EXPECT_LT(e2e::count_pixels(shots, before, near.x0, near.y0, near.x1, near.y1, golden), 20);
    int most = 0;
    for (int f = struck_from; f <= struck_to; f += 2)
        most = std::max(most, e2e::count_pixels(shots, f, near.x0, near.y0, near.x1, near.y1, golden));
    EXPECT_GE(most, 300);

    const e2e::run_result storm = stage_errors(dir, 760, "0 0\n", 250);
    EXPECT_EQ(storm.exit_code, 0);
    EXPECT_EQ(storm.output, "");
}

} // namespace
