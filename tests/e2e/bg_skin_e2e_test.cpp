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

struct region {
    unsigned x0, y0, x1, y1;
};

// Pixels of the region that differ between two frames.
int changed(const std::string& dir, int a, int b, region r) {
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

struct skin_case {
    int type, stage, frames, first, second;
    std::vector<region> where; // beside the floor, clear of the heads-up display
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
        for (const region& w : c.where)
            EXPECT_GT(changed(shots.path().string(), c.first, c.second, w), 200) << w.x0 << "," << w.y0;
    }
}

} // namespace
