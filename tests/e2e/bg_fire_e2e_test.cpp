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

struct fire_region {
    unsigned x0, y0, x1, y1;
};

// Pixels of the fire_region that differ between two frames.
int fire_changed(const std::string& dir, int a, int b, fire_region r) {
    unsigned w = 0, h = 0, w2 = 0, h2 = 0;
    const std::vector<u8> fa = e2e::frame_rgba(dir, a, &w, &h);
    const std::vector<u8> fb = e2e::frame_rgba(dir, b, &w2, &h2);
    if (fa.empty() || fb.empty() || w != w2 || h != h2) return -1;
    int n = 0;
    for (unsigned y = r.y0; y < r.y1 && y < h; ++y)
        for (unsigned x = r.x0; x < r.x1 && x < w; ++x) {
            const size_t i = (size_t(y) * w + x) * 4;
            for (int k = 0; k < 3; ++k)
                if (std::abs(int(fa[i + k]) - int(fb[i + k])) > 8) {
                    ++n;
                    break;
                }
        }
    return n;
}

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
    EXPECT_GT(fire_changed(dir, first, second, {0, 215, 100, 255}), 200);
    // The backdrop right of the fall, where only the embers move.
    EXPECT_GT(fire_changed(dir, first, second, {440, 120, 640, 190}), 20);
}

} // namespace
