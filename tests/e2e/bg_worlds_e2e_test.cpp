// The worlds whose motion lives in the effect pool, run from their gallery
// floors: the space field's rocks move between frames half a second apart,
// and a banana taken in the bonus room sends a shooting star in at the top
// of the view. The course and story floors that carry a world's own objects
// show them where the floor alone shows its backdrop.
#include "e2e/e2e_road.h"
#include "e2e/e2e_run.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

namespace {

bool brownish(int r, int g, int b) {
    return r > g && g > b && r >= 80 && r <= 220 && b >= 40;
}

bool towel_red(int r, int g, int b) {
    return r > 130 && g < 90 && b < 90;
}

// The bubble world's red towel, seen clear or through the see-through sheet
// hung before it. The sheet lays 160/255 of itself over what lies behind;
// its own part, (140, 128, 149) at its READY, is the sheet over the purple
// backdrop less the backdrop's share. Taking that part away and scaling the
// rest back up finds the towel behind it, and finds the backdrop (no red)
// where the towel is gone.
bool towel_seen(int r, int g, int b) {
    if (towel_red(r, g, b)) return true;
    constexpr double kept = 1.0 - 160.0 / 255.0;
    const auto behind = [](int seen, int sheet) { return int((seen - sheet) / kept); };
    return towel_red(behind(r, 140), behind(g, 128), behind(b, 149));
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

// One floor a player reaches of each world, at its READY (frame 129 of a
// developer start), against what the same floor showed there before it
// carried its world's objects: a count of the object's colours in a part of
// the view where the floor alone shows its type's backdrop (or its bare
// floor, for the water world's light patterns). Each floor alone counts
// under a fifth of the least here.
struct world_floor_row {
    const char* what;
    int stage;
    unsigned x0, y0, x1, y1;
    bool (*colour)(int r, int g, int b);
    int least;
};

const world_floor_row world_floor_rows[] = {
    {"the space field's banded planet", 649, 0, 0, 120, 140,
     [](int r, int g, int b) { return r > 150 && g > 90 && b < 110; }, 3000},
    {"the star clouds' specks", 578, 440, 140, 640, 330,
     [](int r, int g, int b) { return r > 200 && g > 200 && b > 220; }, 200},
    {"the bonus room's star points", 591, 0, 0, 640, 30,
     [](int r, int g, int b) { return r > 200 && g > 200 && b > 100 && b < 230; }, 40},
    {"the day-night room's grey clouds", 205, 0, 0, 220, 140,
     [](int r, int g, int b) { return std::abs(r - g) < 25 && std::abs(g - b) < 25 && r > 120 && r < 235; },
     2000},
    {"the whale's blue wave sheet", 476, 0, 180, 150, 400,
     [](int r, int g, int b) { return b > 150 && r < 40 && g < 100; }, 8000},
    {"the bubble world's rippled pool", 546, 200, 255, 460, 335,
     [](int r, int g, int b) { return r >= 100 && r < 200 && g >= 190 && b >= 190; }, 1200},
    {"the ending's water", 198, 150, 150, 500, 210,
     [](int r, int g, int b) { return r < 50 && g < 160 && b > 150; }, 2500},
    // The floor lit by its light layer shows bands of about (144, 255, 255)
    // and (108, 204, 255), the light picture's bright and dark stripes,
    // where the bare floor shows (72, 136, 176).
    {"the water world's light over its floor", 636, 150, 330, 500, 470,
     [](int r, int g, int b) { return r >= 95 && g >= 180 && b >= 230; }, 12000},
    {"the water world's striped surface overhead", 636, 0, 0, 640, 25,
     [](int r, int g, int b) { return b > 200 && g > 120 && r < 150; }, 3000},
    {"the second water world's ship", 705, 380, 100, 480, 150,
     [](int r, int g, int b) { return r > 120 && g > 90 && b < 120 && r > b + 30; }, 600},
    {"the second water world's sail", 705, 60, 55, 160, 115,
     [](int r, int g, int b) { return r > 150 && g > 200 && b > 240; }, 800},
    {"the night set's numbered parts", 845, 240, 225, 320, 245,
     [](int r, int g, int b) { return g > 150 && r < 150 && b < 150; }, 100},
    {"the sun world's sandy ground under the floor", 815, 0, 270, 640, 480,
     [](int r, int g, int b) { return r > 90 && r < 170 && g > 60 && g < r && b < 75 && r > b + 45; }, 20000},
    {"the colony's blue dome", 211, 140, 100, 300, 220,
     [](int r, int g, int b) { return b > 170 && r < 100 && g < 140 && b > r + 80; }, 1200},
};

TEST(BgWorldsEndToEnd, FloorsAPlayerReachesShowTheirWorldsObjects) {
    for (const world_floor_row& row : world_floor_rows) {
        SCOPED_TRACE(row.what);
        test_support::temp_dir shots;
        const e2e::run_result r = e2e::run_kovir(
            "--disc " KOVIR_DEMO_DISC " --headless --no-card --seed 7 --frames 130 --stage " +
            std::to_string(row.stage) + " --shots " + shots.path().string() + " --shot-frames 129");
        ASSERT_EQ(r.exit_code, 0) << r.output;
        EXPECT_GT(e2e::count_pixels(shots.path().string(), 129, row.x0, row.y0, row.x1, row.y1, row.colour),
                  row.least);
    }
}

// The water world's light lies over its floor as the light picture's
// stripes, laid by the floor's positions: at READY the floor in front of the
// ball shows both the bright bands (the floor's colour twice over) and the
// dark ones (once and a half), each over thousands of pixels; a light
// sampled at one point would give the whole floor one of the two.
TEST(BgWorldsEndToEnd, TheWaterWorldsLightLiesInBandsOverItsFloor) {
    test_support::temp_dir shots;
    const e2e::run_result r = e2e::run_kovir(
        "--disc " KOVIR_DEMO_DISC " --headless --no-card --seed 7 --frames 130 --stage 636" +
        std::string(" --shots ") + shots.path().string() + " --shot-frames 129");
    ASSERT_EQ(r.exit_code, 0) << r.output;
    const std::string dir = shots.path().string();
    const int bright = e2e::count_pixels(dir, 129, 150, 330, 500, 470, [](int r, int g, int b) {
        return r >= 138 && r <= 150 && g >= 240 && b >= 240;
    });
    const int dark = e2e::count_pixels(dir, 129, 150, 330, 500, 470, [](int r, int g, int b) {
        return r >= 102 && r <= 114 && g >= 195 && g <= 215 && b >= 240;
    });
    EXPECT_GT(bright, 5000);
    EXPECT_GT(dark, 5000);
}

// The Beginner extra run, chosen with Right on NORMAL GAME (every run
// reached), every floor won at once by the debug goal: its floors 12 to 16
// are the village's (background type 35), the second park set's (37), the
// second bubble set's (36), the second pot camp's (34) and the lava world's
// with its signboards (17),
// each at its READY under its world: the village's green and the park's
// olive backdrops, the bubble world's red towel on its line (about 1900
// pixels of it here, part behind its see-through sheet), the camp tree's
// leaves, the orange signboard.
TEST(BgWorldsEndToEnd, TheBeginnerExtraRunPlaysTheVillageParkBubbleCampAndLavaWorlds) {
    std::string pads = e2e::road::to_the_selection_menu();
    for (unsigned i = 0; i < 3; ++i)
        pads += e2e::press(e2e::road::SELECT_DOWN_TICK + 4 * i, 0, "right");
    pads += e2e::press(e2e::road::SELECT_DOWN_TICK + 12, 0, "start");
    // The goal held (A tapped through the titles and the goal's replay).
    for (unsigned t = e2e::road::SELECT_DOWN_TICK + 52; t < 7900; t += 40)
        pads += std::to_string(t) + " 0 square triangle cross\n" + std::to_string(t + 3) +
                " 0 square triangle\n";
    struct floor_row {
        const char* what;
        int stage;
        unsigned ready; // the floor's READY tick on this road
        unsigned x0, y0, x1, y1;
        bool (*colour)(int r, int g, int b);
        int least;
    };
    const floor_row rows[] = {
        {"the village's backdrop", 402, 5914, 0, 0, 640, 140,
         [](int r, int g, int b) { return r < 60 && g > 110 && b < 50; }, 30000},
        {"the park's backdrop", 411, 6403, 0, 0, 640, 140,
         [](int r, int g, int b) { return r > 110 && r < 150 && g > 130 && g < 165 && b < 40; }, 30000},
        {"the bubble world's red towel", 415, 6892, 140, 70, 210, 130, towel_seen, 1000},
        {"the camp tree's leaves", 145, 7384, 130, 50, 230, 140,
         [](int r, int g, int b) { return r < 120 && g > 200 && b < 110; }, 1500},
        {"the lava world's orange signboard", 134, 7873, 360, 100, 430, 160,
         [](int r, int g, int b) { return r > 200 && g > 90 && g < 150 && b < 80; }, 600},
    };
    std::vector<int> frames;
    for (const floor_row& f : rows)
        frames.push_back(int(e2e::road::frame_of(f.ready + 250)));
    test_support::temp_dir shots;
    const e2e::traced_run r = e2e::play(pads, frames.back() + 1, frames, shots,
                                        " --dip DEBUG,PLAY_STG_ALL --trace-background");
    ASSERT_EQ(r.result.exit_code, 0) << r.result.output;
    const std::vector<int> floors = e2e::floors_played(r.result.output);
    ASSERT_EQ(floors.size(), 16u) << r.result.output;
    for (size_t i = 0; i < std::size(rows); ++i) {
        const floor_row& f = rows[i];
        SCOPED_TRACE(f.what);
        EXPECT_EQ(floors[11 + i], f.stage);
        EXPECT_NE(r.result.output.find("kovir: tick " + std::to_string(f.ready) + " background type"),
                  std::string::npos);
        EXPECT_GT(e2e::count_pixels(r.shots, frames[i], f.x0, f.y0, f.x1, f.y1, f.colour), f.least);
    }
}

} // namespace
