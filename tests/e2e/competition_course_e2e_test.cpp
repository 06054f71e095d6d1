// A competition on the course its players choose: Left on COMPETITION turns
// the course line under the rows from Beginner to Expert, and three players
// then play the Expert course. Pad 0's debug goal (with Left ten floors on)
// carries them to its 39th floor, stage 635, where three players call for
// the sky ball and the floor's "_sky" file: the floor itself is played, in
// every view, not the first stage the loader falls back on (whose model no
// set of 635 holds). On the Beginner extra run (every run reached) the
// worlds without a sky ball keep their own, and the lava world's floor
// shows its signboards with the sky ball.
#include "e2e/e2e_road.h"
#include "e2e/e2e_run.h"
#include "support/test_support.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

// A namespace of its own: the end-to-end tests are built together.
namespace competition_course {

using e2e::press;
using e2e::road::after_demo;
using e2e::road::frame_of;
using e2e::road::with_pads;

// Every pad joins; pad 1 goes down to COMPETITION and Left chooses the
// Expert course (the extra runs are not reached: Left from Beginner passes
// them); pad 2 chooses, pad 1 takes the first layout.
constexpr unsigned DOWN_TICK = after_demo(222), LEFT_TICK = after_demo(226);
std::string to_an_expert_competition() {
    std::string pads = with_pads(3);
    for (int p = 0; p < 3; ++p)
        pads += press(after_demo(212 + 2 * p), p, "start");
    return pads + press(DOWN_TICK, 1, "down") + press(LEFT_TICK, 1, "left") +
           press(after_demo(230), 2, "cross") + press(after_demo(242), 1, "cross");
}

// The first floor plays from here; every floor opens with its title, and a
// goal to the next floor's play takes GOAL_GAP.
constexpr unsigned PLAY_TICK = after_demo(384) + e2e::road::TITLE_TICKS;
constexpr unsigned GOAL_GAP = 400 + e2e::road::TITLE_TICKS;

bool yellowish(u8 r, u8 g, u8 b) {
    return r > 150 && g > 150 && b < 100;
}
// The floor's plates, lit or in shade.
bool plate_blue(u8 r, u8 g, u8 b) {
    return r < 130 && g > 110 && b > 160 && b > r + 60;
}

TEST(CompetitionCourseEndToEnd, ThreePlayersOnTheExpertCoursePlayTheSkyFileOfStage635) {
    // Floors 1, 11, 21, 31, then 32 to 39.
    std::string pads = to_an_expert_competition();
    unsigned t = PLAY_TICK;
    for (int i = 0; i < 11; ++i)
        pads += press(t += GOAL_GAP, 0, i < 3 ? "square triangle left" : "square triangle");
    const int on_row = int(frame_of(DOWN_TICK + 4)), expert = int(frame_of(LEFT_TICK + 4));
    // Stage 635's title stands over its floor in the three views.
    const int floor39 = int(frame_of(t + 420 + 150));
    test_support::temp_dir shots;
    const e2e::traced_run r = e2e::play(pads, floor39 + 1, {on_row, expert, floor39}, shots,
                                        " --dip DEBUG --trace-background");
    ASSERT_EQ(r.result.exit_code, 0) << r.result.output;

    // The course line names the run on the competition's row, and Left
    // changed it; the rows above it stayed.
    EXPECT_GT(e2e::count_pixels(r.shots, on_row, 150, 354, 490, 376, yellowish), 40);
    EXPECT_GT(e2e::changed_pixels(r.shots, on_row, expert, {150, 354, 490, 376}), 40);
    EXPECT_EQ(e2e::changed_pixels(r.shots, on_row, expert, {150, 160, 490, 350}), 0);

    // The Expert course's floors, to its 39th under the sky ball.
    const std::vector<int> floors = e2e::floors_played(r.result.output);
    ASSERT_EQ(floors.size(), 12u) << r.result.output;
    EXPECT_EQ(floors.front(), 845);
    EXPECT_EQ(floors.back(), 635);
    EXPECT_NE(r.result.output.find("background type 4 stage 635 sky 1"), std::string::npos)
        << r.result.output;
    // Each view shows the floor's plates.
    const e2e::frame_region views[] = {{0, 0, 640, 236}, {0, 244, 316, 480}, {324, 244, 640, 480}};
    for (const e2e::frame_region& v : views) {
        SCOPED_TRACE(testing::Message() << "view at " << v.x0 << ", " << v.y0);
        EXPECT_GT(e2e::count_pixels(r.shots, floor39, v.x0, v.y0, v.x1, v.y1, plate_blue), 8000);
    }
}

TEST(CompetitionCourseEndToEnd, ThreePlayersOnTheBeginnerExtraRunSeeTheSignboardsUnderTheSkyBall) {
    // Right three times: Advanced, Expert, the Beginner extra run; the rest
    // of the road comes eight ticks later than on the Expert course.
    std::string pads = with_pads(3);
    for (int p = 0; p < 3; ++p)
        pads += press(after_demo(212 + 2 * p), p, "start");
    pads += press(DOWN_TICK, 1, "down");
    for (unsigned i = 0; i < 3; ++i)
        pads += press(LEFT_TICK + 4 * i, 1, "right");
    pads += press(after_demo(238), 2, "cross") + press(after_demo(250), 1, "cross");
    // Floors 1, 11, then 12 to 16.
    unsigned t = PLAY_TICK + 8;
    for (int i = 0; i < 6; ++i)
        pads += press(t += GOAL_GAP, 0, i < 1 ? "square triangle left" : "square triangle");
    const int floor16 = int(frame_of(t + 750));
    test_support::temp_dir shots;
    const e2e::traced_run r = e2e::play(pads, floor16 + 1, {floor16}, shots,
                                        " --dip DEBUG,PLAY_STG_ALL --trace-background");
    ASSERT_EQ(r.result.exit_code, 0) << r.result.output;
    EXPECT_EQ(e2e::floors_played(r.result.output),
              (std::vector<int>{901, 892, 402, 411, 415, 145, 134}));
    for (const char* own : {"type 35 stage 402 sky 0", "type 37 stage 411 sky 0",
                            "type 36 stage 415 sky 0", "type 34 stage 145 sky 0",
                            "type 17 stage 134 sky 1"})
        EXPECT_NE(r.result.output.find(std::string("background ") + own), std::string::npos) << own;
    // The two boards, yellow and orange, in every view.
    const auto yellow = [](u8 r, u8 g, u8 b) { return r > 200 && g > 170 && g < 225 && b < 80; };
    const auto orange = [](u8 r, u8 g, u8 b) { return r > 200 && g > 90 && g < 150 && b < 80; };
    const e2e::frame_region views[] = {{0, 0, 640, 236}, {0, 244, 316, 480}, {324, 244, 640, 480}};
    for (const e2e::frame_region& v : views) {
        SCOPED_TRACE(testing::Message() << "view at " << v.x0 << ", " << v.y0);
        EXPECT_GT(e2e::count_pixels(r.shots, floor16, v.x0, v.y0, v.x1, v.y1, yellow), 600);
        EXPECT_GT(e2e::count_pixels(r.shots, floor16, v.x0, v.y0, v.x1, v.y1, orange), 600);
    }
}

} // namespace competition_course
