// Backgrounds end to end through the developer start: a gallery floor shows
// its type's backdrop colour around the floor, a sky-level-1 floor of the
// main game draws the sky ball in place of the scenery, and the floors of
// types that clear to white show a sky.
#include "bg/bg_writer.h"
#include "e2e/e2e_road.h"
#include "e2e/e2e_run.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace {

struct gallery_case {
    s32 type, stage;
};

// Pixels of the band at the screen's sides (beside the floor, below the
// heads-up display) near a colour.
int near_colour(const std::string& dir, int frame, std::array<u8, 3> c, int tolerance) {
    return e2e::count_pixels(dir, frame, 0, 140, 640, 160, [&](int r, int g, int b) {
        return std::abs(r - c[0]) <= tolerance && std::abs(g - c[1]) <= tolerance &&
               std::abs(b - c[2]) <= tolerance;
    });
}

TEST(BackgroundEndToEnd, GalleryFloorsShowTheirBackdrop) {
    for (const gallery_case g : {gallery_case{4, 137}, gallery_case{33, 161}}) {
        SCOPED_TRACE(g.stage);
        test_support::temp_dir shots;
        const e2e::run_result r =
            e2e::run_kovir("--disc " KOVIR_DEMO_DISC " --headless --frames 120 --stage " +
                           std::to_string(g.stage) + " --trace-background --shots " +
                           shots.path().string() + " --shot-frames 119");
        ASSERT_EQ(r.exit_code, 0) << r.output;
        const std::string line = "background type " + std::to_string(g.type) + " stage " +
                                 std::to_string(g.stage) + " sky 0\n";
        EXPECT_NE(r.output.find(line), std::string::npos) << r.output;
        EXPECT_GT(near_colour(shots.path().string(), 119, bg_type_colour(g.type), 12), 3000);
    }
}

TEST(BackgroundEndToEnd, ASkyLevelOneFloorDrawsTheSkyBall) {
    test_support::temp_dir shots;
    const e2e::run_result r =
        e2e::run_kovir("--disc " KOVIR_DEMO_DISC " --headless --frames 120 --stage 338 "
                       "--trace-background --shots " +
                       shots.path().string() + " --shot-frames 119");
    ASSERT_EQ(r.exit_code, 0) << r.output;
    EXPECT_NE(r.output.find("background type 23 stage 338 sky 1\n"), std::string::npos)
        << r.output;
    // The sky ball is light at its top: the top row is no longer the black
    // clear colour.
    const int lit = e2e::count_pixels(shots.path().string(), 119, 0, 0, 640, 4,
                                      [](int r, int g, int b) { return r + g + b > 250; });
    EXPECT_GT(lit, 2000);
}

// The floors whose background type clears to white (the jungle's, the
// ending's) stand under a sky of their own: the controls screen's stage 70,
// the story's first floor 201 and the ending's plaza 198. The top rows of
// the view and the heads-up display's time (its white figures at x 300-400
// under the caption) are then no white void.
TEST(BackgroundEndToEnd, FloorsClearedWhiteStandUnderASky) {
    for (const s32 stage : {70, 201, 198}) {
        SCOPED_TRACE(stage);
        test_support::temp_dir shots;
        const e2e::run_result r =
            e2e::run_kovir("--disc " KOVIR_DEMO_DISC " --headless --frames 60 --stage " +
                           std::to_string(stage) + " --shots " + shots.path().string() +
                           " --shot-frames 59");
        ASSERT_EQ(r.exit_code, 0) << r.output;
        auto white = [](int r, int g, int b) { return r > 235 && g > 235 && b > 235; };
        const std::string dir = shots.path().string();
        EXPECT_LT(e2e::count_pixels(dir, 59, 0, 2, 640, 6, white), 64);
        // 100 x 60 pixels behind the figures: the strokes of "060" and
        // ":00" are white, what lies between them is not.
        EXPECT_LT(e2e::count_pixels(dir, 59, 300, 55, 400, 115, white), 3000);
    }
}

// The developer start takes no press on a title or menu, so nothing there
// gives the player a pad: the first pad steers, and the straight floor 337
// rolled forward ends at its goal.
TEST(BackgroundEndToEnd, TheDeveloperStartIsSteeredByTheFirstPad) {
    // The floor opens with its title: the stick and the end come that much later.
    constexpr int TITLE = e2e::road::TITLE;
    test_support::temp_dir dir;
    const std::string script =
        e2e::write_script(dir.path().string(), std::to_string(160 + TITLE) + " 0 ly=-128\n");
    const e2e::run_result r = e2e::run_kovir("--disc " KOVIR_DEMO_DISC " --headless --frames " +
                                             std::to_string(200 + TITLE / 2) +
                                             " --stage 337 --seed 7 --trace-modes --input " + script);
    ASSERT_EQ(r.exit_code, 0) << r.output;
    EXPECT_NE(r.output.find("sub-mode SMD_GAME_GOAL_INIT"), std::string::npos) << r.output;
}

} // namespace
