// The worlds whose motion lives in the effect pool, run from their gallery
// floors: the space field's rocks move between frames half a second apart,
// and a banana taken in the bonus room sends a shooting star in at the top
// of the view.
#include "e2e/e2e_road.h"
#include "e2e/e2e_run.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <string>

namespace {

bool brownish(int r, int g, int b) {
    return r > g && g > b && r >= 80 && r <= 220 && b >= 40;
}

TEST(BgWorldsEndToEnd, SpaceRocksMoveBetweenFrames) {
    test_support::temp_dir shots;
    const e2e::run_result r = e2e::run_kovir("--disc " KOVIR_DEMO_DISC
                                             " --headless --frames 176 --stage 141 --trace-background --shots " +
                                             shots.path().string() + " --shot-frames 150,175");
    ASSERT_EQ(r.exit_code, 0) << r.output;
    EXPECT_NE(r.output.find("background type 6 stage 141 sky 0\n"), std::string::npos) << r.output;
    const std::string dir = shots.path().string();
    // The sky left of the timer box, above the floor.
    unsigned w = 0, h = 0;
    const std::vector<u8> a = e2e::frame_rgba(dir, 150, &w, &h);
    const std::vector<u8> b = e2e::frame_rgba(dir, 175, &w, &h);
    ASSERT_EQ(a.size(), b.size());
    int rocks = 0, moved = 0;
    for (unsigned y = 0; y < 150; ++y) {
        for (unsigned x = 220; x < 640; ++x) {
            const size_t i = (size_t(y) * w + x) * 4;
            if (x < 430 || y > 30) rocks += brownish(a[i], a[i + 1], a[i + 2]);
            moved += a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2];
        }
    }
    EXPECT_GT(rocks, 30);
    EXPECT_GT(moved, 200);
}

TEST(BgWorldsEndToEnd, ABananaSendsAShootingStarInAtTheTop) {
    // The floor opens with its title: the stick and the frames come that much later.
    // The star comes in at a random place across the top; the world's random
    // draws run on through the title, and seed 5 sends it in left of the timer box.
    constexpr int TITLE = e2e::road::TITLE, first = 100 + TITLE / 2, second = 130 + TITLE / 2;
    test_support::temp_dir dir;
    const std::string script =
        e2e::write_script(dir.path().string(), std::to_string(160 + TITLE) + " 0 ly=-128\n");
    test_support::temp_dir shots;
    const e2e::run_result r = e2e::run_kovir("--disc " KOVIR_DEMO_DISC " --headless --frames " +
                                             std::to_string(second + 1) + " --stage 197 --seed 5 --input " +
                                             script + " --shots " + shots.path().string() + " --shot-frames " +
                                             std::to_string(first) + "," + std::to_string(second));
    ASSERT_EQ(r.exit_code, 0) << r.output;
    // Bright glints of the star and its sparks in the top band, left of the
    // timer box (the star points there are a few specks).
    auto glints = [&](int frame) {
        return e2e::count_pixels(shots.path().string(), frame, 0, 0, 220, 120,
                                 [](int r, int g, int b) { return r > 200 && g > 200 && b > 170; });
    };
    const int before = glints(first), after = glints(second);
    EXPECT_GT(after, before + 300) << before << " then " << after;
}

} // namespace
