// The bending scenery end to end through the developer start: the whale's
// wave sheet heaves, the bowling hall's pipes recoil and swing in the first
// seconds, the washing flaps and the bubbles rise beside the floor.
#include "e2e/e2e_run.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct skin_case {
    int type, stage, frames, first, second;
    std::vector<e2e::frame_region> where; // beside the floor, clear of the heads-up display
};

TEST(BgSkinEndToEnd, TheBendingSceneryMovesBesideTheFloor) {
    const skin_case cases[] = {
        {32, 18, 80, 50, 75, {{0, 220, 130, 330}}},    // the wave sheet, left of the floor
        {41, 416, 110, 20, 100, {{150, 0, 215, 160}}}, // the orange pipe, upper left
        // Bubbles over the outlet, and the towel.
        {25, 48, 120, 60, 110, {{420, 0, 500, 100}, {160, 70, 215, 140}}},
    };
    for (const skin_case& c : cases) {
        SCOPED_TRACE(c.stage);
        test_support::temp_dir shots;
        const e2e::run_result r = e2e::run_kovir(
            "--disc " KOVIR_DEMO_DISC " --headless --frames " + std::to_string(c.frames) + " --stage " +
            std::to_string(c.stage) + " --trace-background --shots " + shots.path().string() +
            " --shot-frames " + std::to_string(c.first) + "," + std::to_string(c.second));
        ASSERT_EQ(r.exit_code, 0) << r.output;
        EXPECT_NE(r.output.find("background type " + std::to_string(c.type) + " stage " +
                                std::to_string(c.stage) + " sky 0\n"),
                  std::string::npos)
            << r.output;
        for (const e2e::frame_region& w : c.where)
            EXPECT_GT(e2e::changed_pixels(shots.path().string(), c.first, c.second, w), 200)
                << w.x0 << "," << w.y0;
    }
}

} // namespace
