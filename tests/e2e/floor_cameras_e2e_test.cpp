// The cameras that open a floor, end to end through the game's own road
// (--trace-cameras): on a floor's first try the camera flies from a view of
// the whole stage down behind the ball while the stage title stands and
// hands over to the play camera as play begins; a floor tried again opens
// behind the ball at once. Three players in four views get the fourth
// quarter filled with their balls seen from above. At the goal the camera
// leaves the play camera for a shot of the goal it chooses.
#include "e2e/e2e_road.h"
#include "e2e/e2e_run.h"
#include "support/test_support.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

// A namespace of its own: the end-to-end tests are built together.
namespace floor_cameras {

using e2e::press;
using e2e::ticks_of;
using e2e::road::after_demo;
using e2e::road::frame_after_demo;
using e2e::road::frame_of;

struct shot {
    unsigned tick = 0;
    int camera = 0, mode = 0;
    double eye[3] = {}, look[3] = {};
    double reach() const {
        const double dx = eye[0] - look[0], dy = eye[1] - look[1], dz = eye[2] - look[2];
        return std::sqrt(dx * dx + dy * dy + dz * dz);
    }
    // The eye's bearing around the look point, in degrees.
    double bearing() const {
        return std::atan2(eye[0] - look[0], eye[2] - look[2]) * 180.0 / 3.14159265358979;
    }
};

// Camera c's lines of the trace, tick by tick.
std::vector<shot> shots_of(const std::string& output, int c) {
    std::vector<shot> out;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);) {
        shot s;
        if (std::sscanf(line.c_str(),
                        "kovir: tick %u camera %d mode %d eye %lf %lf %lf look %lf %lf %lf",
                        &s.tick, &s.camera, &s.mode, &s.eye[0], &s.eye[1], &s.eye[2],
                        &s.look[0], &s.look[1], &s.look[2]) == 9 &&
            s.camera == c)
            out.push_back(s);
    }
    return out;
}

const shot* at(const std::vector<shot>& shots, unsigned tick) {
    for (const shot& s : shots)
        if (s.tick == tick) return &s;
    return nullptr;
}

// A one-player normal game's first floor: the title stands from READY_INIT
// (the fly-in lasts a second and a half: 75 ticks at 50 a second), READY,
// then play. Held back from play on, the ball falls off and the floor is
// tried again.
TEST(FloorCamerasEndToEnd, AFloorsFirstTryFliesInUnderItsTitleAndARetryOpensBehindTheBall) {
    const std::string pads = e2e::road::to_the_first_floor() +
                             std::to_string(e2e::road::PLAY_TICK) + " 0 ly=127\n";
    const unsigned ready = e2e::road::FIRST_READY_TICK, play = e2e::road::PLAY_TICK;
    test_support::temp_dir shots_dir;
    const e2e::traced_run r =
        e2e::play(pads, frame_of(play + 420), {1}, shots_dir, " --trace-cameras");
    ASSERT_EQ(r.result.exit_code, 0) << r.result.output;
    const std::vector<unsigned> readies = ticks_of(r.trace, "SMD_GAME_READY_INIT");
    const std::vector<unsigned> plays = ticks_of(r.trace, "SMD_GAME_PLAY_INIT");
    ASSERT_EQ(readies.size(), 2u) << r.result.output;
    ASSERT_EQ(plays.size(), 2u) << r.result.output;
    ASSERT_EQ(readies[0], ready);
    ASSERT_EQ(plays[0], play);
    const std::vector<shot> cam = shots_of(r.result.output, 0);

    // It starts far out over the whole stage and comes down to the play
    // camera's place: a step nearer every tick, a fifth of a turn round at
    // least on the way, and at rest (1 up, 3 back) long before READY.
    const shot* first = at(cam, ready + 1);
    const shot* landed = at(cam, ready + 76);
    ASSERT_TRUE(first && landed) << r.result.output;
    EXPECT_EQ(first->mode, 11);
    EXPECT_GT(first->reach(), 20.0);
    EXPECT_NEAR(landed->reach(), std::sqrt(10.0), 0.01);
    double swept = 0.0;
    for (unsigned t = ready + 2; t <= ready + 76; ++t) {
        const shot* a = at(cam, t - 1);
        const shot* b = at(cam, t);
        ASSERT_TRUE(a && b) << t;
        EXPECT_EQ(b->mode, 11) << t;
        EXPECT_LE(b->reach(), a->reach() + 1e-3) << t;
        double turn = b->bearing() - a->bearing();
        if (turn > 180.0) turn -= 360.0;
        if (turn < -180.0) turn += 360.0;
        swept += turn;
    }
    EXPECT_GT(std::fabs(swept), 120.0);
    // It waits there through READY (the ball drops in) and play takes over.
    const shot* before_play = at(cam, play - 1);
    const shot* in_play = at(cam, play + 2);
    ASSERT_TRUE(before_play && in_play);
    EXPECT_EQ(before_play->mode, 11);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(before_play->eye[i], landed->eye[i], 1e-3) << i;
    EXPECT_EQ(in_play->mode, 1);

    // The floor tried again: no fly-in, the play camera from its READY on.
    for (const shot& s : cam)
        if (s.tick > readies[1]) {
            EXPECT_NE(s.mode, 11) << s.tick;
        }
    const shot* retry = at(cam, readies[1] + 2);
    ASSERT_TRUE(retry);
    EXPECT_EQ(retry->mode, 1);
    EXPECT_LT(retry->reach(), 5.0);
}

// The left trigger held over a fly-in runs it twice as fast while the game
// is on its first try: on the first floor, and on the next floor after the
// first fell off and was played again (a fall is no retry of the pause
// menu's). Held back from play on, the ball falls; forward on the floor's
// second play it reaches the goal.
TEST(FloorCamerasEndToEnd, TheLeftTriggerHurriesAFirstTrysFlyInAlsoAfterAFall) {
    constexpr unsigned ATTEMPT_TICKS = 368; // the fall, to the floor's READY again
    const unsigned play = e2e::road::PLAY_TICK, replay = play + ATTEMPT_TICKS;
    const unsigned second = e2e::road::SECOND_READY_TICK + ATTEMPT_TICKS;
    const auto hold = [](unsigned from, const char* what, unsigned ticks) {
        return std::to_string(from) + " 0 " + what + "\n" + std::to_string(from + ticks) + " 0\n";
    };
    const std::string pads = e2e::road::to_the_first_floor() +
                             hold(e2e::road::FIRST_READY_TICK + 3, "l1", 200) + hold(play, "ly=127", 90) +
                             hold(replay, "ly=-128", 98) + hold(second - 20, "l1", 200);
    test_support::temp_dir shots_dir;
    const e2e::traced_run r =
        e2e::play(pads, frame_of(second + 120), {1}, shots_dir, " --trace-cameras");
    ASSERT_EQ(r.result.exit_code, 0) << r.result.output;
    const std::vector<unsigned> readies = ticks_of(r.trace, "SMD_GAME_READY_INIT");
    ASSERT_EQ(readies.size(), 3u) << r.result.output;
    ASSERT_EQ(readies[2], second) << r.result.output;
    const std::vector<shot> cam = shots_of(r.result.output, 0);
    for (unsigned ready : {readies[0], readies[2]}) {
        // The first tick at rest behind the ball: 76 after READY unhurried,
        // half that hurried.
        unsigned landed = 0;
        for (const shot& s : cam)
            if (s.tick > ready && s.mode == 11 && std::fabs(s.reach() - std::sqrt(10.0)) < 1e-3) {
                landed = s.tick;
                break;
            }
        EXPECT_GE(landed, ready + 37) << "READY at " << ready;
        EXPECT_LE(landed, ready + 40) << "READY at " << ready;
    }
}

// The first floor rolled forward into its goal: from the goal on the camera
// films it from one shot of the goal cameras' choice (a drift past the
// ball, the goal's side, a point about the goal: which one is the random
// sequence's, so any of them), held until the replay; with A and the left
// trigger held into the goal it rides far off instead, as the riding shot
// of the replays does.
TEST(FloorCamerasEndToEnd, AGoalIsFilmedFromAShotTheGoalCameraChooses) {
    struct goal_case {
        const char* name;
        const char* held; // pad 0 from 20 ticks before the goal
        std::vector<int> shots;
        double nearest; // the eye's least distance from the look point
    };
    const goal_case cases[] = {
        {"rolled in", "ly=-128", {17, 19, 20}, 1.0},
        {"A and the left trigger held", "ly=-128 cross l1", {49}, 10.0},
    };
    const unsigned play = e2e::road::PLAY_TICK, goal = e2e::road::FIRST_GOAL_TICK;
    const unsigned replay = e2e::road::FIRST_REPLAY_TICK;
    for (const goal_case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string pads = e2e::road::to_the_first_floor() + std::to_string(play) +
                                 " 0 ly=-128\n" + std::to_string(goal - 20) + " 0 " + c.held + "\n";
        test_support::temp_dir shots_dir;
        const e2e::traced_run r =
            e2e::play(pads, frame_of(replay + 2), {1}, shots_dir, " --trace-cameras");
        ASSERT_EQ(r.result.exit_code, 0) << r.result.output;
        ASSERT_EQ(ticks_of(r.trace, "SMD_GAME_GOAL_INIT"), std::vector<unsigned>{goal});
        ASSERT_EQ(ticks_of(r.trace, "SMD_GAME_GOAL_REPLAY_INIT"), std::vector<unsigned>{replay});
        const std::vector<shot> cam = shots_of(r.result.output, 0);
        const shot* first = at(cam, goal + 1);
        ASSERT_TRUE(first) << r.result.output;
        EXPECT_NE(std::find(c.shots.begin(), c.shots.end(), first->mode), c.shots.end())
            << "mode " << first->mode;
        for (unsigned t = goal + 1; t < replay; ++t) {
            const shot* s = at(cam, t);
            ASSERT_TRUE(s) << t;
            EXPECT_EQ(s->mode, first->mode) << t;
            EXPECT_GT(s->reach(), c.nearest) << t;
        }
    }
}

// Three players in four views (three rights from the first layout): every
// player's camera flies in, and the fourth quarter films the three balls
// from straight above, from the whole stage while the cameras fly in down
// to the balls once they are there (the picture: players_e2e_test).
TEST(FloorCamerasEndToEnd, ThreePlayersInFourViewsSeeTheirBallsFromAboveInTheFourthQuarter) {
    std::string pads = e2e::road::with_pads(3);
    for (int p = 0; p < 3; ++p)
        pads += press(after_demo(212 + 2 * p), p, "start");
    pads += press(after_demo(222), 1, "down") + press(after_demo(226), 2, "cross") +
            press(after_demo(230), 0, "right") + press(after_demo(234), 2, "right") +
            press(after_demo(238), 0, "right") + press(after_demo(242), 1, "cross");
    test_support::temp_dir shots_dir;
    const e2e::traced_run r =
        e2e::play(pads, frame_after_demo(360), {1}, shots_dir, " --trace-cameras");
    ASSERT_EQ(r.result.exit_code, 0) << r.result.output;
    const std::vector<unsigned> readies = ticks_of(r.trace, "SMD_GAME_READY_INIT");
    ASSERT_EQ(readies.size(), 1u) << r.result.output;
    const unsigned ready = readies[0];

    for (int p = 0; p < 3; ++p) {
        const std::vector<shot> cam = shots_of(r.result.output, p);
        const shot* s = at(cam, ready + 10);
        ASSERT_TRUE(s) << p;
        EXPECT_EQ(s->mode, 11) << p;
    }
    const std::vector<shot> over = shots_of(r.result.output, 3);
    const shot* flying = at(over, ready + 10);
    const shot* settled = at(over, ready + 100);
    ASSERT_TRUE(flying && settled) << r.result.output;
    for (const shot* s : {flying, settled}) {
        EXPECT_EQ(s->mode, 69);
        // Straight down.
        EXPECT_NEAR(s->eye[0], s->look[0], 1e-3);
        EXPECT_NEAR(s->eye[2], s->look[2], 1e-3);
        EXPECT_GE(s->eye[1] - s->look[1], 15.0 - 1e-3);
    }
    EXPECT_GT(flying->eye[1], settled->eye[1] + 5.0);
}

} // namespace floor_cameras
