// The heads-up display's course overlay for the developer: in the normal
// game with the DEBUG switch on, a "course" sprite low on the left draws the
// course history (with DISP on too): the floor being played, "1(331)", in
// green. Without DEBUG the sprite is not made, and nothing green is there.
// With DEBUG on, the debug pause (Start with the R trigger) holds the
// picture; B held with X shows the debug cursor at the screen's centre, and
// the same keys again take it away: one press, one change.
#include "e2e/e2e_run.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(HudDebugEndToEnd, TheDebugSwitchShowsTheCourseOverlay) {
    struct row {
        const char* dips;
        bool shown;
    };
    const row rows[] = {{"DEBUG,DISP", true}, {"DISP", false}};
    constexpr int SHOT = 200;
    for (const row& c : rows) {
        SCOPED_TRACE(c.dips);
        test_support::temp_dir dir;
        const std::string script = e2e::write_script(dir.path().string(), "0 0\n");
        const e2e::run_result r = e2e::run_kovir(
            "--disc " KOVIR_DEMO_DISC " --headless --no-card --seed 7 --frames " +
            std::to_string(SHOT + 1) + " --stage 331 --dip " + c.dips +
            " --shot-frames " + std::to_string(SHOT) + " --shots " + dir.path().string() +
            " --input " + script);
        ASSERT_EQ(r.exit_code, 0) << r.output;
        unsigned w = 0, h = 0;
        e2e::frame_rgba(dir.path().string(), SHOT, &w, &h);
        ASSERT_GT(w, 0u);
        // The overlay starts at (100, 440) of the 640 x 480 screen.
        const int green = e2e::count_pixels(
            dir.path().string(), SHOT, 96 * w / 640, 432 * h / 480, 260 * w / 640, h,
            [](int r, int g, int b) { return g > 180 && r < 90 && b < 90; });
        if (c.shown) {
            EXPECT_GT(green, 10);
        } else {
            EXPECT_EQ(green, 0);
        }
    }
}

TEST(HudDebugEndToEnd, BAndXShowTheDebugCursorAndTakeItAwayAgain) {
    test_support::temp_dir dir;
    const std::string pads = "0 0\n"
                             "400 0 start r1\n402 0\n"
                             "430 0 circle\n432 0 circle square\n434 0 circle\n436 0\n"
                             "500 0 circle\n502 0 circle square\n504 0 circle\n506 0\n";
    const std::string script = e2e::write_script(dir.path().string(), pads);
    // Frames 225, 240 and 275: paused before the first B + X, after it and
    // after the second.
    const e2e::run_result r = e2e::run_kovir(
        "--disc " KOVIR_DEMO_DISC " --headless --no-card --seed 7 --frames 280 --stage 331 "
        "--dip DEBUG --shot-frames 225,240,275 --shots " + dir.path().string() + " --input " +
        script);
    ASSERT_EQ(r.exit_code, 0) << r.output;
    const std::string shots = dir.path().string();
    unsigned w = 0, h = 0;
    e2e::frame_rgba(shots, 225, &w, &h);
    ASSERT_GT(w, 0u);
    // The cursor's box around the centre of the 640 x 480 screen.
    const e2e::frame_region centre{300 * w / 640, 220 * h / 480, 340 * w / 640, 260 * h / 480};
    EXPECT_GT(e2e::changed_pixels(shots, 225, 240, centre), 100) << "the cursor shows";
    EXPECT_EQ(e2e::changed_pixels(shots, 225, 275, centre), 0) << "and goes again";
    // Nothing else of the held picture moved.
    const e2e::frame_region left{0, 0, 280 * w / 640, h};
    EXPECT_EQ(e2e::changed_pixels(shots, 225, 240, left), 0);
}

} // namespace
