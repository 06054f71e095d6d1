// The lava world end to end through the developer start: the lava plain
// flows beside the floor, the fires burn at its far end and embers drift
// through the view.
#include "e2e/e2e_run.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

TEST(BgFireEndToEnd, TheLavaFlowsAndEmbersDriftBesideTheFloor) {
    test_support::temp_dir shots;
    const int first = 50, second = 75;
    const e2e::run_result r = e2e::run_kovir("--disc " KOVIR_DEMO_DISC " --headless --frames 80 --stage 13 "
                                             "--trace-background --shots " +
                                             shots.path().string() + " --shot-frames " + std::to_string(first) +
                                             "," + std::to_string(second));
    ASSERT_EQ(r.exit_code, 0) << r.output;
    EXPECT_NE(r.output.find("background type 17 stage 13 sky 0\n"), std::string::npos) << r.output;
    const std::string dir = shots.path().string();
    // The lava plain, left of the floor.
    EXPECT_GT(e2e::changed_pixels(dir, first, second, {0, 215, 100, 255}), 200);
    // The backdrop right of the fall, where only the embers move.
    EXPECT_GT(e2e::changed_pixels(dir, first, second, {440, 120, 640, 190}), 20);
}

} // namespace
