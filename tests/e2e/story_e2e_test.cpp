// The story road end to end, headless from boot: "STORY MODE" on the
// selection menu, the first chapter's cut scene (two apes over its movie),
// the story floor rolled to its goal, the second scene, the ending's scene
// and its roll, back to the title.
#include "e2e/e2e_run.h"
#include "support/test_support.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using e2e::mode_change;

// Start ending the attract movie, Start on the title, A on the card notice,
// down to "STORY MODE" and Start on the selection menu.
constexpr unsigned SELECT_DOWN_TICK = 314;
constexpr unsigned SELECT_START_TICK = 318;
// The story floor's play begins here (the first scene runs before it).
constexpr unsigned STORY_PLAY_TICK = 843;
constexpr unsigned STICK_RELEASE_TICK = 1100;
// A frame of the first scene: its clock runs, both apes in view.
constexpr int SCENE_FRAME = 280;
// The title is back at tick 1593; the run ends soon after.
constexpr int ROAD_FRAMES = 820;

std::string story_pads() {
    return "0 0\n100 0 start\n+2 0\n200 0 start\n+2 0\n+65 0 cross\n+2 0\n" +
           std::to_string(SELECT_DOWN_TICK) + " 0 down\n+2 0\n" + std::to_string(SELECT_START_TICK) +
           " 0 start\n+2 0\n" + std::to_string(STORY_PLAY_TICK) + " 0 ly=-128\n" +
           std::to_string(STICK_RELEASE_TICK) + " 0\n";
}

e2e::run_result story_run(int frames, const std::string& extra) {
    test_support::temp_dir dir;
    const std::string path = e2e::write_script(dir.path().string(), story_pads());
    return e2e::run_kovir("--disc " KOVIR_DEMO_DISC " --headless --no-card --seed 7 --trace-modes "
                          "--frames " +
                          std::to_string(frames) + " --input " + path + extra);
}

TEST(StoryEndToEnd, TheRoadRunsScenesFloorEndingAndBackToTheTitle) {
    const e2e::run_result r = story_run(ROAD_FRAMES, "");
    ASSERT_EQ(r.exit_code, 0) << r.output;
    std::vector<std::string> road;
    bool selected = false;
    for (const mode_change& c : e2e::trace_of(r.output)) {
        selected = selected || c.main_mode == "MD_SEL";
        if (selected) road.push_back(c.main_mode + " " + c.sub_mode);
    }
    const std::vector<std::string> expected = {
        "MD_SEL SMD_SEL_NGC_INIT",
        "MD_SEL SMD_SEL_NGC_MAIN",
        "MD_GAME SMD_GAME_SCENARIO_INIT",
        "MD_AUTHOR SMD_AUTHOR_PLAY_STORY_INIT",
        "MD_AUTHOR SMD_AUTHOR_PLAY_INIT",
        "MD_AUTHOR SMD_AUTHOR_PLAY_MAIN",
        "MD_GAME SMD_GAME_SCENARIO_RETURN",
        "MD_GAME SMD_GAME_SCENARIO_INIT",
        "MD_GAME SMD_GAME_READY_INIT",
        "MD_GAME SMD_GAME_READY_MAIN",
        "MD_GAME SMD_GAME_PLAY_INIT",
        "MD_GAME SMD_GAME_PLAY_MAIN",
        "MD_GAME SMD_GAME_GOAL_INIT",
        "MD_GAME SMD_GAME_GOAL_MAIN",
        "MD_GAME SMD_GAME_SCENARIO_INIT",
        "MD_AUTHOR SMD_AUTHOR_PLAY_STORY_INIT",
        "MD_AUTHOR SMD_AUTHOR_PLAY_INIT",
        "MD_AUTHOR SMD_AUTHOR_PLAY_MAIN",
        "MD_GAME SMD_GAME_SCENARIO_RETURN",
        "MD_GAME SMD_GAME_SCENARIO_INIT",
        "MD_GAME SMD_GAME_ENDING_INIT",
        "MD_GAME SMD_GAME_ENDING_MAIN",
        "MD_AUTHOR SMD_AUTHOR_PLAY_ENDING_INIT",
        "MD_AUTHOR SMD_AUTHOR_PLAY_INIT",
        "MD_AUTHOR SMD_AUTHOR_PLAY_MAIN",
        "MD_GAME SMD_GAME_ROLL_INIT",
        "MD_GAME SMD_GAME_ROLL_MAIN",
        "MD_ADV SMD_ADV_TITLE_REINIT",
        "MD_ADV SMD_ADV_TITLE_MAIN",
    };
    EXPECT_EQ(road, expected) << r.output;
    EXPECT_EQ(r.output.find("scnplay/"), std::string::npos) << "a scene file was refused";
}

TEST(StoryEndToEnd, TheFirstSceneShowsTwoApesOverItsMovie) {
    test_support::temp_dir shots;
    const e2e::run_result r = story_run(SCENE_FRAME + 1, " --shots " + shots.path().string());
    ASSERT_EQ(r.exit_code, 0) << r.output;
    const std::string dir = shots.path().string();
    // The movie's sky between the letterbox bands, blue above the horizon.
    const e2e::pixel sky = e2e::pixel_of(dir, SCENE_FRAME, 40, 80);
    EXPECT_GT(sky.b, sky.r + 60) << "the movie is not shown";
    // The apes stand in front of it: solid figures left and right of the middle.
    auto figure = [](u8 r, u8 g, u8 b) { return r < 40 && g < 40 && b < 40; };
    EXPECT_GT(e2e::count_pixels(dir, SCENE_FRAME, 180, 150, 320, 340, figure), 800);
    EXPECT_GT(e2e::count_pixels(dir, SCENE_FRAME, 320, 150, 460, 340, figure), 800);
    e2e::check_frame_golden(dir, SCENE_FRAME, 160, 120, 480, 360, "story_first_scene");
}

} // namespace
