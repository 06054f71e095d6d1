// The water and weather worlds end to end through the developer start: the
// water world's surface overhead (on black: no backdrop), the billiard
// hall's spectators either side of the floor, the storm's rain splashes
// round the ball; the second water world's surface overhead and its sail
// filling in the wind.
#include "e2e/e2e_road.h"
#include "e2e/e2e_run.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Every floor opens with its title: each frame of play comes that much later.
constexpr int TITLE_FRAMES = e2e::road::TITLE / 2;

struct weather_case {
    int type, stage, frame;
    unsigned x0, y0, x1, y1; // where the world shows, clear of the heads-up display
    bool (*looks)(int r, int g, int b);
    int at_least;
};

bool bluish(int r, int g, int b) {
    return b > 120 && b > r + 40 && g > 60;
}
bool ape_brown(int r, int g, int b) {
    // The hall's walls are darker and yellower (red at most about 150).
    return r > 170 && g > 90 && g < 140 && b > 35 && b < 80;
}
bool splash_white(int r, int g, int b) {
    return r > 190 && g > 205 && b > 230;
}

TEST(BgWeatherEndToEnd, WaterHallAndStormShowTheirWorlds) {
    const weather_case cases[] = {
        {3, 142, 100 + TITLE_FRAMES, 0, 0, 640, 14, bluish, 2000},         // the surface overhead
        {30, 160, 100 + TITLE_FRAMES, 80, 150, 240, 240, ape_brown, 100},   // spectators, left
        {30, 160, 100 + TITLE_FRAMES, 400, 150, 560, 240, ape_brown, 100},  // spectators, right
        {9, 757, 100 + TITLE_FRAMES, 100, 300, 540, 448, splash_white, 60}, // splashes round the ball
    };
    int last_stage = -1;
    std::unique_ptr<test_support::temp_dir> shots;
    for (const weather_case& c : cases) {
        SCOPED_TRACE(c.stage);
        if (c.stage != last_stage) {
            shots = std::make_unique<test_support::temp_dir>();
            const e2e::run_result r = e2e::run_kovir(
                "--disc " KOVIR_DEMO_DISC " --headless --seed 1 --frames " + std::to_string(c.frame + 2) + " --stage " +
                std::to_string(c.stage) + " --trace-background --shots " + shots->path().string() +
                " --shot-frames " + std::to_string(c.frame));
            ASSERT_EQ(r.exit_code, 0) << r.output;
            EXPECT_NE(r.output.find("background type " + std::to_string(c.type) + " stage " +
                                    std::to_string(c.stage) + " sky 0\n"),
                      std::string::npos)
                << r.output;
            last_stage = c.stage;
        }
        const int n = e2e::count_pixels(shots->path().string(), c.frame, c.x0, c.y0, c.x1, c.y1, c.looks);
        EXPECT_GE(n, c.at_least) << c.x0 << "," << c.y0;
    }
}

TEST(BgWeatherEndToEnd, SecondWaterWorldShowsItsSurfaceAndMovesItsSail) {
    for (const int stage : {17, 407}) {
        SCOPED_TRACE(stage);
        test_support::temp_dir shots;
        constexpr int first = 100 + TITLE_FRAMES, second = 130 + TITLE_FRAMES;
        const e2e::run_result r = e2e::run_kovir(
            "--disc " KOVIR_DEMO_DISC " --headless --seed 1 --frames " + std::to_string(second + 2) + " --stage " +
            std::to_string(stage) + " --trace-background --shots " + shots.path().string() + " --shot-frames " +
            std::to_string(first) + "," + std::to_string(second));
        ASSERT_EQ(r.exit_code, 0) << r.output;
        const std::string type = stage == 17 ? "18" : "39";
        EXPECT_NE(r.output.find("background type " + type + " stage " + std::to_string(stage) + " sky 0\n"),
                  std::string::npos)
            << r.output;
        // The surface overhead, along the top rows.
        EXPECT_GE(e2e::count_pixels(shots.path().string(), first, 0, 0, 640, 14, bluish), 2000);
        // The sail up to the left, clear of the heads-up display's figures,
        // moves between the frames.
        EXPECT_GE(e2e::changed_pixels(shots.path().string(), first, second, {60, 20, 210, 90}), 300);
    }
}

} // namespace
