// The scenery worlds from their floors: each starts its own type, the gear
// wheels and the fountain sheets move between frames half a second apart
// beside the timer box, and the sea shows its islands over the water.
#include "e2e/e2e_run.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct theme_floor {
    int stage, type;
    bool moves; // something of the theme in view moves
};

TEST(BgThemesEndToEnd, EveryThemeFloorStartsItsTypeAndTheMovingOnesMove) {
    const theme_floor floors[] = {
        {199, 2, false}, {204, 19, false}, {49, 24, true}, {151, 11, false},
        {206, 20, false}, {632, 7, true},  {397, 29, false},
    };
    for (const theme_floor& f : floors) {
        SCOPED_TRACE(f.stage);
        test_support::temp_dir shots;
        const std::string frames = f.moves ? "100,125" : "125";
        const e2e::run_result r =
            e2e::run_kovir("--disc " KOVIR_DEMO_DISC " --headless --frames 126 --stage " + std::to_string(f.stage) +
                           " --trace-background --shots " + shots.path().string() + " --shot-frames " + frames);
        ASSERT_EQ(r.exit_code, 0) << r.output;
        const std::string line = "background type " + std::to_string(f.type) + " stage " +
                                 std::to_string(f.stage) + " sky 0\n";
        EXPECT_NE(r.output.find(line), std::string::npos) << r.output;
        if (f.stage == 151) {
            // Above the floor's far end: island green against the sea's blue.
            const std::string dir = shots.path().string();
            EXPECT_GT(e2e::count_pixels(dir, 125, 0, 60, 640, 160,
                                        [](int r, int g, int b) { return g > r + 50 && g > b + 50; }),
                      500);
            EXPECT_GT(e2e::count_pixels(dir, 125, 0, 140, 640, 240,
                                        [](int r, int g, int b) { return b > r + 100 && b > g + 40; }),
                      500);
        }
        if (!f.moves) continue;
        unsigned w = 0, h = 0;
        const std::vector<u8> a = e2e::frame_rgba(shots.path().string(), 100, &w, &h);
        const std::vector<u8> b = e2e::frame_rgba(shots.path().string(), 125, &w, &h);
        ASSERT_EQ(a.size(), b.size());
        int moved = 0;
        for (unsigned y = 60; y < 220; ++y) {
            for (unsigned x = 0; x < w; ++x) {
                if (x >= 215 && x < 425) continue; // the timer box counts down
                const size_t i = (size_t(y) * w + x) * 4;
                moved += a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2];
            }
        }
        EXPECT_GT(moved, 150);
    }
}

} // namespace
