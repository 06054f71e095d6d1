// The ending viewer end to end: A + B on the title opens the debug start
// menu, "MINI MODE" the launcher, "ENDING" the viewer; right picks player 1
// and up twice course C, each a restart of the sequence. Course C plays its
// drop-in, talk (turned with A), prop, plaza, line-up and poses, then rests
// there: the viewer does not move it on. The line-up is checked by its
// characters' places and shadows and kept as a golden.
#include "e2e/e2e_road.h"
#include "e2e/e2e_run.h"
#include "support/test_support.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using e2e::mode_change;

using e2e::road::frame_of;
using e2e::road::MOVIE_START_TICK;

// The viewer opens 159 ticks after the demo's end; the restarts follow the
// presses; A every 40 ticks turns the talk's page. The rest after the poses
// shows from about 60 frames before this one on.
constexpr int REST_FRAME = int(frame_of(MOVIE_START_TICK + 2237));
// The line-up: the three walk toward the camera in a row, left to right
// pink, yellow and brown, past the dome at the plaza's middle and the prop.
constexpr int LINEUP_FRAME = int(frame_of(MOVIE_START_TICK + 1727));

std::string viewer_script() {
    std::string s = "0 0\n" + e2e::road::past_the_title("cross circle");
    for (int i = 0; i < 4; ++i) s += "+2 0 down\n+2 0\n"; // to "MINI MODE"
    s += "+4 0 cross\n+2 0\n";
    for (int i = 0; i < 3; ++i) s += "+2 0 up\n+2 0\n"; // up three times to "ENDING"
    s += "+4 0 cross\n+2 0\n";
    s += "+40 0 right\n+2 0\n+20 0 up\n+2 0\n+20 0 up\n+2 0\n"; // player 1, course C
    for (unsigned t = MOVIE_START_TICK + 320; t <= MOVIE_START_TICK + 1060; t += 40) s += std::to_string(t) + " 0 cross\n+2 0\n";
    return s;
}

TEST(EndingViewerEndToEnd, TheViewerCyclesPlayerAndCourseAndCourseCReachesItsRest) {
    test_support::temp_dir dir;
    test_support::temp_dir shots;
    const std::string path = e2e::write_script(dir.path().string(), viewer_script());
    const e2e::run_result r = e2e::run_kovir(
        "--disc " KOVIR_DEMO_DISC " --headless --seed 3 --frames " + std::to_string(REST_FRAME + 1) +
        " --dip DEBUG,DISP --trace-modes --input " + path + " --shots " + shots.path().string() +
        " --shot-frames " + std::to_string(LINEUP_FRAME) + "," + std::to_string(REST_FRAME));
    ASSERT_EQ(r.exit_code, 0) << r.output;
    // The opening and three restarts, then the viewer stays.
    std::vector<std::string> ending;
    for (const mode_change& c : e2e::trace_of(r.output))
        if (c.sub_mode.find("ENDING") != std::string::npos) ending.push_back(c.sub_mode);
    std::vector<std::string> expect;
    for (int i = 0; i < 4; ++i) {
        expect.push_back("SMD_MINI_ENDING_INIT");
        expect.push_back("SMD_MINI_ENDING_MAIN");
    }
    EXPECT_EQ(ending, expect) << r.output;
    // After the poses the eye stands at (2, 0.3, 4.5) and looks at actor 3,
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
    // floor under the nearer two.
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
    EXPECT_GT(e2e::count_pixels(s, LINEUP_FRAME, row[2], 100, row[3], 400, brown), 300);
    EXPECT_EQ(e2e::count_pixels(s, LINEUP_FRAME, 0, 100, row[2], 400, brown), 0);
    EXPECT_GT(e2e::count_pixels(s, LINEUP_FRAME, row[1], 300, row[2], 400, shadow), 300);
    EXPECT_GT(e2e::count_pixels(s, LINEUP_FRAME, row[2], 300, row[3], 400, shadow), 300);
    e2e::check_frame_golden(s, LINEUP_FRAME, 0, 100, 640, 400, "ending_course_c_lineup");
}

} // namespace
