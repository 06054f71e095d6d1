// The heads-up display's course overlay for the developer: in the normal
// game with the DEBUG switch on, a "course" sprite low on the left draws the
// course history (with DISP on too): the floor being played, "1(331)", in
// green. Without DEBUG the sprite is not made, and nothing green is there.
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
        if (c.shown)
            EXPECT_GT(green, 10);
        else
            EXPECT_EQ(green, 0);
    }
}

} // namespace
