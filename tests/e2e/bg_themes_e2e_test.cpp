// The scenery worlds from their floors: each starts its own type; the
// jungle's clouds and water, the gear wheels, the fountains and the park's
// planes move between frames half a second apart beside the timer box; the
// sea shows its islands over the water and its reef through it, and the
// target sea its scaffold bars and the warm lamp rows of its ramps.
#include "e2e/e2e_run.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace {

struct theme_floor {
    int stage, type;
    int frame_a, frame_b; // something of the theme in view moves between them (0: not checked)
    unsigned x0 = 0, y0 = 60, x1 = 640, y1 = 200; // where it moves
};

TEST(BgThemesEndToEnd, EveryThemeFloorStartsItsTypeAndTheMovingOnesMove) {
    // The attract floors 206 and 397 are looked at before their balls roll off.
    const theme_floor floors[] = {
        {199, 2, 100, 125, 0, 60, 640, 110}, // the clouds over the floor
        {204, 19, 20, 45, 0, 195, 150, 240}, // the water left of the floor's far end
        {49, 24, 100, 125},
        {151, 11, 100, 125, 500, 150, 640, 200}, // the sea drifting right of the floor
        {206, 20, 20, 45},
        {632, 7, 100, 125},
        {397, 29, 0, 45},
    };
    for (const theme_floor& f : floors) {
        SCOPED_TRACE(f.stage);
        test_support::temp_dir shots;
        const std::string dir = shots.path().string();
        const std::string frames = (f.frame_a ? std::to_string(f.frame_a) + "," : "") + std::to_string(f.frame_b);
        const e2e::run_result r = e2e::run_kovir("--disc " KOVIR_DEMO_DISC " --headless --frames " +
                                                 std::to_string(f.frame_b + 1) + " --stage " +
                                                 std::to_string(f.stage) + " --trace-background --shots " + dir +
                                                 " --shot-frames " + frames);
        ASSERT_EQ(r.exit_code, 0) << r.output;
        const std::string line = "background type " + std::to_string(f.type) + " stage " +
                                 std::to_string(f.stage) + " sky 0\n";
        EXPECT_NE(r.output.find(line), std::string::npos) << r.output;
        if (f.stage == 151) {
            // Above the floor's far end: island green against the sea's blue.
            EXPECT_GT(e2e::count_pixels(dir, 125, 0, 60, 640, 160,
                                        [](int r, int g, int b) { return g > r + 50 && g > b + 50; }),
                      500);
            EXPECT_GT(e2e::count_pixels(dir, 125, 0, 140, 640, 240,
                                        [](int r, int g, int b) { return b > r + 100 && b > g + 40; }),
                      500);
        }
        if (f.stage == 151) {
            // The coral under the sea left of the floor: pink through the
            // blue water, where the open sea shows no red at all.
            auto reef = [](int r, int g, int b) { return r >= 70 && b > r && g < r + 15; };
            EXPECT_GT(e2e::count_pixels(dir, 125, 0, 200, 215, 300, reef), 300);
            EXPECT_EQ(e2e::count_pixels(dir, 125, 500, 150, 640, 200, reef), 0);
        }
        if (f.stage == 397) {
            // The ramps' lamps: the lamp's warm colour (255, 230, 160)
            // under their greys, along both ramps either side of the floor,
            // the brightest lamps at least three times the dimmest (a row
            // falls from 0.8 to 0.2 of its brightness).
            int lamps[2] = {0, 0};
            int brightest = 0, dimmest = 255;
            unsigned w = 0, h = 0;
            const std::vector<u8> img = e2e::frame_rgba(dir, 45, &w, &h);
            for (unsigned y = 90; y < 190; ++y) {
                for (unsigned x = 0; x < w; ++x) {
                    if (x >= 215 && x < 425 && y < 140) continue;
                    const size_t i = (size_t(y) * w + x) * 4;
                    const int r = img[i], g = img[i + 1], b = img[i + 2];
                    if (r < 40 || g * 100 < r * 84 || g * 100 > r * 96 || b * 100 < r * 55 || b * 100 > r * 72) continue;
                    ++lamps[x < w / 2 ? 0 : 1];
                    brightest = std::max(brightest, r);
                    dimmest = std::min(dimmest, r);
                }
            }
            EXPECT_GT(lamps[0], 20);
            EXPECT_GT(lamps[1], 20);
            EXPECT_GT(brightest, 3 * dimmest) << brightest << " " << dimmest;
        }
        if (f.stage == 397) {
            // The grey scaffold bars standing over the sea behind the floor.
            EXPECT_GT(e2e::count_pixels(dir, 45, 0, 90, 640, 190,
                                        [](int r, int g, int b) {
                                            return r >= 115 && r <= 175 && std::abs(r - g) < 16 && b >= r && b < r + 30;
                                        }),
                      150);
        }
        if (!f.frame_a) continue;
        unsigned w = 0, h = 0;
        const std::vector<u8> a = e2e::frame_rgba(dir, f.frame_a, &w, &h);
        const std::vector<u8> b = e2e::frame_rgba(dir, f.frame_b, &w, &h);
        ASSERT_EQ(a.size(), b.size());
        int moved = 0;
        for (unsigned y = f.y0; y < f.y1; ++y) {
            for (unsigned x = f.x0; x < f.x1 && x < w; ++x) {
                if (x >= 215 && x < 425 && y < 140) continue; // the timer box counts down
                const size_t i = (size_t(y) * w + x) * 4;
                moved += a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2];
            }
        }
        EXPECT_GT(moved, 150);
    }
}

} // namespace
