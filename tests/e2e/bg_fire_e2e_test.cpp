// The fire worlds end to end through the developer start. The lava world:
// the lava plain flows beside the floor, the fires burn at its far end and
// embers drift through the view. The pot camp (both of its types): the
// steam that fogs the view at the start clears within the first second,
// vapour rises white over both great pots and their fires burn beneath.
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

// Pixels of a box of frame n that pass test(r, g, b).
template <class F>
int camp_count(const std::string& dir, int frame, e2e::frame_region r, F test) {
    return e2e::count_pixels(dir, frame, r.x0, r.y0, r.x1, r.y1, test);
}

void check_camp(int stage, int type) {
    test_support::temp_dir shots;
    const int fogged = 20, clear = 60;
    const e2e::run_result r = e2e::run_kovir("--disc " KOVIR_DEMO_DISC " --headless --frames 61 --stage " +
                                             std::to_string(stage) + " --trace-background --shots " +
                                             shots.path().string() + " --shot-frames " + std::to_string(fogged) +
                                             "," + std::to_string(clear));
    ASSERT_EQ(r.exit_code, 0) << r.output;
    const std::string line =
        "background type " + std::to_string(type) + " stage " + std::to_string(stage) + " sky 0\n";
    EXPECT_NE(r.output.find(line), std::string::npos) << r.output;
    const std::string dir = shots.path().string();
    // The backdrop between the tree and the tent: the steam's grey-white
    // over its yellow-green at first, gone forty frames later.
    const e2e::frame_region between = {240, 140, 300, 200};
    auto bluish = [](u8, u8, u8 b) { return b > 40; };
    EXPECT_GT(camp_count(dir, fogged, between, bluish), 3000) << stage;
    EXPECT_LT(camp_count(dir, clear, between, bluish), 300) << stage;
    // Vapour over both pots (left and right of the floor), none between.
    auto white = [](u8 r, u8 g, u8 b) { return r > 220 && g > 220 && b > 140; };
    EXPECT_GT(camp_count(dir, clear, {40, 140, 170, 240}, white), 3000) << stage;
    EXPECT_GT(camp_count(dir, clear, {470, 140, 600, 240}, white), 3000) << stage;
    EXPECT_LT(camp_count(dir, clear, between, white), 50) << stage;
    // Flames under each pot.
    auto orange = [](u8 r, u8 g, u8 b) { return r > 180 && g > 60 && g < 200 && b < 90 && r - b > 120; };
    EXPECT_GT(camp_count(dir, clear, {80, 340, 140, 400}, orange), 5) << stage;
    EXPECT_GT(camp_count(dir, clear, {480, 330, 540, 390}, orange), 5) << stage;
}

TEST(BgFireEndToEnd, TheCampsSteamClearsAndVapourRisesOverThePots) {
    check_camp(38, 21);
}

TEST(BgFireEndToEnd, TheSecondCampShowsTheSamePotsUnderItsOwnType) {
    check_camp(145, 34);
}

} // namespace
