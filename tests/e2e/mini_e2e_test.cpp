// The party-game launcher end to end: A + B on the title opens the debug
// start menu, "MINI MODE" shows the launcher's menu, "RANKING" opens the
// test screen where Y makes a batch and the script names its rows, Start
// with Z goes back to the menu, "RACE2" links its module and Start with Z
// unlinks it, and Start leaves for the attract logos.
#include "e2e/e2e_road.h"
#include "e2e/e2e_run.h"
#include "support/test_support.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using e2e::mode_change;

using e2e::road::frame_of;
using e2e::road::MOVIE_START_TICK;

// The script of the whole road. Ticks after the demo's end: the menu at 125,
// RANKING at 157, the batch at 179, its rows named by 410, the menu again at
// 444, RACE2 at 513.
std::string road_script() {
    std::string s = "0 0\n" + e2e::road::past_the_title("cross circle"); // the movie, the title
    for (int i = 0; i < 4; ++i) s += "+2 0 down\n+2 0\n"; // to "MINI MODE"
    s += "+4 0 cross\n+2 0\n";
    s += "+20 0 up\n+2 0\n+2 0 up\n+2 0\n+4 0 cross\n+2 0\n"; // up twice to "RANKING"
    s += "+20 0 triangle\n+2 0\n";                            // Y: a random race batch
    for (int i = 0; i < 16; ++i) s += "+12 0 cross\n+2 0\n"; // "AAA" and end, four times
    s += "+40 0 start r2\n+2 0\n";
    for (int i = 0; i < 11; ++i) s += "+2 0 down\n+2 0\n"; // to "RACE2"
    s += "+4 0 cross\n+2 0\n+30 0 start r2\n+2 0\n+30 0 start\n+2 0\n";
    return s;
}

// A frame of the launcher's menu.
constexpr int MENU_FRAME = int(frame_of(MOVIE_START_TICK + 147));

int lit_pixels(const std::string& dir, int frame, unsigned x0, unsigned y0, unsigned x1,
               unsigned y1) {
    unsigned w = 0, h = 0;
    const std::vector<u8> rgba = e2e::frame_rgba(dir, frame, &w, &h);
    int n = 0;
    for (unsigned y = y0; y < y1 && y < h; ++y)
        for (unsigned x = x0; x < x1 && x < w; ++x) {
            const u8* p = &rgba[(y * w + x) * 4];
            if (p[0] + p[1] + p[2] > 300) ++n;
        }
    return n;
}

TEST(MiniModeEndToEnd, TheLauncherRunsItsTestScreensAndAPartyGameAndReturns) {
    test_support::temp_dir dir;
    test_support::temp_dir shots;
    const std::string path = e2e::write_script(dir.path().string(), road_script());
    const e2e::run_result r = e2e::run_kovir(
        "--disc " KOVIR_DEMO_DISC " --headless --seed 3 --frames " +
        std::to_string(frame_of(MOVIE_START_TICK + 777)) +
        " --dip DEBUG,DISP --trace-modes --trace-records --input " + path + " --shots " +
        shots.path().string() + " --shot-frames " + std::to_string(MENU_FRAME));
    ASSERT_EQ(r.exit_code, 0) << r.output;
    std::vector<std::string> steps;
    for (const mode_change& c : e2e::trace_of(r.output))
        if (c.main_mode == "MD_MINI" || !steps.empty()) steps.push_back(c.sub_mode);
    const std::vector<std::string> expect = {
        "SMD_MINI_SELECT_INIT",  "SMD_MINI_SELECT_MAIN", "SMD_MINI_RANKING_INIT",
        "SMD_MINI_RANKING_MAIN", "SMD_MINI_SELECT_INIT", "SMD_MINI_SELECT_MAIN",
        "SMD_MINI_RACE2_INIT",   "SMD_MINI_RACE2_MAIN",  "SMD_MINI_SELECT_INIT",
        "SMD_MINI_SELECT_MAIN",  "SMD_ADV_LOGO_INIT",    "SMD_ADV_LOGO_MAIN",
    };
    ASSERT_GE(steps.size(), expect.size()) << r.output;
    EXPECT_EQ(std::vector<std::string>(steps.begin(), steps.begin() + long(expect.size())), expect)
        << r.output;
    // Every row the batch took was named by the script, page 0 being race kind 0.
    size_t named = 0;
    for (size_t at = r.output.find("record best 0 "); at != std::string::npos;
         at = r.output.find("record best 0 ", at + 1)) {
        EXPECT_NE(r.output.find("AAA", at), std::string::npos);
        ++named;
    }
    EXPECT_GE(named, 1u) << r.output;
    // A frame of sub-mode 169 shows the title and the menu's rows, the
    // heading column left of the games.
    const std::string s = shots.path().string();
    EXPECT_GT(lit_pixels(s, MENU_FRAME, 8, 8, 130, 28), 40);    // "MINI MODE"
    EXPECT_GT(lit_pixels(s, MENU_FRAME, 240, 50, 470, 460), 200); // the rows
    EXPECT_EQ(lit_pixels(s, MENU_FRAME, 0, 100, 120, 460), 0);   // nothing left of them
}

} // namespace
