// The ending viewer end to end: A + B on the title opens the debug start
// menu, "MINI MODE" the launcher, "ENDING" the viewer; right picks player 1
// and up twice course C, each a restart of the sequence. Course C plays its
// drop-in, talk (turned with A), prop, plaza, line-up and poses, rests a
// moment after them and goes on to its end, where the viewer starts it
// again; down then picks course B, which plays through the launch's spins
// and the look about to its end, and starts again. The line-up is checked
// by its characters' places and shadows and kept as a golden.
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

using e2e::road::frame_of;
using e2e::road::MOVIE_START_TICK;

// The viewer opens 159 ticks after the demo's end; the restarts follow the
// presses; A every 40 ticks turns the talk's page. Course C rests after its
// poses from 2048 ticks after the demo's end for a moment.
constexpr int REST_FRAME = int(frame_of(MOVIE_START_TICK + 2090));
// The line-up: the three walk toward the camera in a row, left to right
// pink, yellow and brown, past the post at the plaza's middle and the prop.
constexpr int LINEUP_FRAME = int(frame_of(MOVIE_START_TICK + 1727));
// Course C runs out and starts again by itself; down picks course B, whose
// talk A turns again; B runs out and starts again.
constexpr unsigned C_AGAIN_TICK = MOVIE_START_TICK + 3333;
constexpr unsigned B_TICK = C_AGAIN_TICK + 47;
constexpr unsigned B_AGAIN_TICK = B_TICK + 1232;
constexpr int LAST_FRAME = int(frame_of(B_AGAIN_TICK + 4));

std::string viewer_script() {
    std::string s = "0 0\n" + e2e::road::past_the_title("cross circle");
    for (int i = 0; i < 4; ++i) s += "+2 0 down\n+2 0\n"; // to "MINI MODE"
    s += "+4 0 cross\n+2 0\n";
    for (int i = 0; i < 3; ++i) s += "+2 0 up\n+2 0\n"; // up three times to "ENDING"
    s += "+4 0 cross\n+2 0\n";
    s += "+40 0 right\n+2 0\n+20 0 up\n+2 0\n+20 0 up\n+2 0\n"; // player 1, course C
    for (unsigned t = MOVIE_START_TICK + 320; t <= MOVIE_START_TICK + 1060; t += 40) s += std::to_string(t) + " 0 cross\n+2 0\n";
    s += e2e::press(B_TICK - 1, 0, "down");
    for (unsigned t = B_TICK + 39; t < B_AGAIN_TICK - 40; t += 40) s += e2e::press(t, 0, "cross");
    return s;
}

TEST(EndingViewerEndToEnd, TheViewerCyclesPlayerAndCourseAndPlaysCoursesCAndBToTheirEnds) {
    test_support::temp_dir dir;
    test_support::temp_dir shots;
    const std::string path = e2e::write_script(dir.path().string(), viewer_script());
    const e2e::run_result r = e2e::run_kovir(
        "--disc " KOVIR_DEMO_DISC " --headless --seed 3 --frames " + std::to_string(LAST_FRAME) +
        " --dip DEBUG,DISP --trace-modes --trace-sounds --input " + path + " --shots " + shots.path().string() +
        " --shot-frames " + std::to_string(LINEUP_FRAME) + "," + std::to_string(REST_FRAME));
    ASSERT_EQ(r.exit_code, 0) << r.output;
    // The opening and three restarts; course C's end starts it again, down
    // picks course B, and its end starts it again.
    std::vector<std::string> ending;
    std::vector<unsigned> starts;
    for (const mode_change& c : e2e::trace_of(r.output)) {
        if (c.sub_mode.find("ENDING") != std::string::npos) ending.push_back(c.sub_mode);
        if (c.sub_mode == "SMD_MINI_ENDING_INIT") starts.push_back(c.tick);
    }
    std::vector<std::string> expect;
    for (int i = 0; i < 7; ++i) {
        expect.push_back("SMD_MINI_ENDING_INIT");
        expect.push_back("SMD_MINI_ENDING_MAIN");
    }
    EXPECT_EQ(ending, expect) << r.output;
    ASSERT_EQ(starts.size(), 7u) << r.output;
    // Nothing was pressed as C and B started again: each ran out by itself.
    EXPECT_EQ(starts[4], C_AGAIN_TICK);
    EXPECT_EQ(starts[5], B_TICK);
    EXPECT_EQ(starts[6], B_AGAIN_TICK);
    // Course C heard to its line-up and poses (565, 566, 568), then nothing
    // of its own labels again before it starts over; course B from its
    // set-up (562) through the flakes of its last step (558) to its fade to
    // white (559), 32 ticks before it starts again.
    const std::vector<int> c_heard = e2e::sounds_between(r.output, starts[3], starts[4]);
    for (int label : {564, 565, 566, 568})
        EXPECT_EQ(std::count(c_heard.begin(), c_heard.end(), label), 1) << label;
    const std::vector<int> b_heard = e2e::sounds_between(r.output, starts[5], starts[6]);
    ASSERT_GE(b_heard.size(), 3u) << r.output;
    EXPECT_EQ(b_heard.front(), 562);
    EXPECT_EQ(b_heard.back(), 559);
    EXPECT_EQ(e2e::sounds_between(r.output, starts[6] - 32, starts[6] - 31), std::vector<int>{559});
    // Resting after the poses the eye stands at (2, 0.3, 4.5) and looks at actor 3,
    // character 3 (the darkest fur): it fills the middle of the picture and
    // nearly all of that fur is there.
    const std::string s = shots.path().string();
    auto dark_fur = [](u8 r, u8 g, u8 b) { return r < 90 && g < 70 && b < 60; };
    const int middle = e2e::count_pixels(s, REST_FRAME, 260, 80, 390, 300, dark_fur);
    const int all = e2e::count_pixels(s, REST_FRAME, 0, 0, 640, 480, dark_fur);
    EXPECT_GT(middle, 3000);
    EXPECT_GT(middle * 100, all * 95);
    // The line-up: each character's lit fur in its own place of the row, the
    // prop's cyan body between the first two, and the soft shadows on the
    // causeway under the nearer two (the brown one at the picture's edge,
    // mostly beyond it).
    auto pink = [](u8 r, u8 g, u8 b) { return r > 220 && g > 140 && g < 190 && b > 160 && b < 210; };
    // The brown fur's green is six tenths of its red in every light; the
    // yellow actor's shaded edges are browner than that.
    auto brown = [](u8 r, u8 g, u8 b) {
        return r > 140 && r < 190 && std::abs(10 * g - 6 * r) <= 60 && b > 30 && b < 60;
    };
    auto cyan = [](u8 r, u8 g, u8 b) { return r < 140 && g > 170 && b > 190; };
    auto shadow = [](u8 r, u8 g, u8 b) { return r < 140 && std::abs(r - g) < 12 && g - b >= 0 && g - b <= 20; };
    const unsigned row[4] = {220, 360, 500, 640};
    EXPECT_GT(e2e::count_pixels(s, LINEUP_FRAME, row[0], 100, row[1], 400, pink), 1500);
    EXPECT_EQ(e2e::count_pixels(s, LINEUP_FRAME, row[1], 100, row[3], 400, pink), 0);
    EXPECT_GT(e2e::count_pixels(s, LINEUP_FRAME, row[1], 100, row[2], 400, cyan), 4000);
    EXPECT_GT(e2e::count_pixels(s, LINEUP_FRAME, row[2], 100, row[3], 400, brown), 20);
    EXPECT_EQ(e2e::count_pixels(s, LINEUP_FRAME, 0, 100, row[2], 400, brown), 0);
    EXPECT_GT(e2e::count_pixels(s, LINEUP_FRAME, row[1], 300, row[2], 400, shadow), 200);
    EXPECT_GT(e2e::count_pixels(s, LINEUP_FRAME, row[2], 300, row[3], 400, shadow), 30);
    e2e::check_frame_golden(s, LINEUP_FRAME, 0, 100, 640, 400, "ending_course_c_lineup");
}

} // namespace
