// The shape-field floor (stage 892), played through the developer start and
// reached in a run chosen on the menu: its floor is the rippling field
// alone, no triangles beneath, so a ball the field did not hold would fall
// out at once. Left alone the ball rides the ripples for the whole run;
// with the stick held forward it crosses the field to the goal on the
// plate beyond.
#include "e2e/e2e_road.h"
#include "e2e/e2e_run.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace {

TEST(ShapeFieldEndToEnd, TheFieldHoldsTheBallAndCarriesItToTheGoal) {
    struct row {
        const char* name;
        const char* script;
        int frames;
        bool goal;
    };
    const row rows[] = {
        {"left alone", "0 0\n", 600, false},
        {"stick forward", "0 0\n100 0 ly=-128\n", 500, true},
    };
    for (const row& c : rows) {
        SCOPED_TRACE(c.name);
        test_support::temp_dir dir;
        const std::string script = e2e::write_script(dir.path().string(), c.script);
        const e2e::run_result r = e2e::run_kovir(
            "--disc " KOVIR_DEMO_DISC " --headless --no-card --seed 7 --trace-modes --frames " +
            std::to_string(c.frames) + " --stage 892 --input " + script);
        ASSERT_EQ(r.exit_code, 0) << r.output;
        const std::vector<e2e::mode_change> trace = e2e::trace_of(r.output);
        ASSERT_FALSE(e2e::ticks_of(trace, "SMD_GAME_PLAY_MAIN").empty()) << r.output;
        EXPECT_TRUE(e2e::ticks_of(trace, "SMD_GAME_RINGOUT_INIT").empty()) << r.output;
        EXPECT_EQ(!e2e::ticks_of(trace, "SMD_GAME_GOAL_INIT").empty(), c.goal) << r.output;
    }
}

// The field's light cells show the picture of its pack's texture file, a
// coral ring on cream, each cell once: lit as the field is, the ring's red
// is what stands out from the dark blue cells and from the cells' own
// colour without the picture. The dark cells show the pack's tile, each
// once, texel by texel: a navy frame round the cell's own blue, where a
// plain cell would be blue throughout.
TEST(ShapeFieldEndToEnd, TheCellsShowThePacksPictures) {
    test_support::temp_dir dir;
    const std::string shots = (dir.path() / "shots").string();
    std::filesystem::create_directories(shots);
    constexpr int frame = 290;
    const e2e::run_result r = e2e::run_kovir(
        "--disc " KOVIR_DEMO_DISC " --headless --no-card --seed 7 --frames " + std::to_string(frame + 2) +
        " --stage 892 --shots " + shots + " --shot-frames " + std::to_string(frame));
    ASSERT_EQ(r.exit_code, 0) << r.output;
    const auto ring_red = [](u8 red, u8 green, u8 blue) { return red > 60 && red > 2 * green && red > 2 * blue; };
    // The field ahead of the ball, left of the minimap.
    EXPECT_GE(e2e::count_pixels(shots, frame, 0, 150, 480, 400, ring_red), 5000);
    const auto navy = [](u8 red, u8 green, u8 blue) {
        return blue >= 35 && blue <= 65 && blue > 2 * red && blue > green + 15;
    };
    const auto blue = [](u8 red, u8 green, u8 blue) { return blue >= 75 && blue > 2 * red && blue > green + 25; };
    EXPECT_GE(e2e::count_pixels(shots, frame, 0, 150, 480, 400, navy), 5000);
    EXPECT_GE(e2e::count_pixels(shots, frame, 0, 150, 480, 400, blue), 10000);
}

// The ball's height at every compact tick of [from, to) (--trace-replay:
// the recorder takes the ball's running position every tick of play).
std::vector<float> ball_heights(const std::string& output, unsigned from, unsigned to) {
    std::vector<float> out;
    std::istringstream in(output);
    std::string line;
    while (std::getline(in, line)) {
        unsigned tick = 0, k = 0, x = 0, y = 0, z = 0;
        if (std::sscanf(line.c_str(), "kovir: tick %u compact tick %u running %x %x %x", &tick, &k,
                        &x, &y, &z) != 5 ||
            tick < from || tick >= to)
            continue;
        float h;
        std::memcpy(&h, &y, sizeof h);
        out.push_back(h);
    }
    return out;
}

// A player reaches the ripple field in a run of the menu: the Beginner
// extra run (every run open by the debug switches; Right three times on
// NORMAL GAME) has it as its eleventh floor, where the debug goal of ten
// floors on its first floor leads. The run is announced before its first
// floor, and each floor opens with its title. The ball left alone rests at
// one height on the first floor's flat start; on the field it rides the
// ripples, up and down for as long as it is watched, and is held there.
constexpr unsigned EXTRA_ANNOUNCED_TICKS = 320;

TEST(ShapeFieldEndToEnd, TheBeginnerExtraRunReachesTheFieldWhereTheBallRidesTheRipples) {
    using e2e::road::SELECT_DOWN_TICK;
    std::string pads = e2e::road::to_the_selection_menu();
    unsigned t = SELECT_DOWN_TICK;
    for (int i = 0; i < 3; ++i, t += 4)
        pads += e2e::press(t, 0, "right");
    pads += e2e::press(t, 0, "start");
    // The first floor's play begins after the run's announcement, the
    // floor's title and 150 ticks of its READY; the goal comes after the
    // watch below.
    using e2e::road::TITLE_TICKS;
    constexpr unsigned WATCH_FROM = 40, WATCH_TO = 280;
    const unsigned first_play = t + EXTRA_ANNOUNCED_TICKS + TITLE_TICKS + 153;
    pads += e2e::press(first_play + WATCH_TO + 10, 0, "square triangle left");
    // The goal, the field's title and READY, and the watch on it.
    const unsigned last_tick =
        first_play + WATCH_TO + 10 + 160 + TITLE_TICKS + 160 + WATCH_TO + 10;
    test_support::temp_dir dir;
    const std::string script = e2e::write_script(dir.path().string(), pads);
    const e2e::run_result r = e2e::run_kovir(
        "--disc " KOVIR_DEMO_DISC " --headless --no-card --seed 7 --dip DEBUG,PLAY_STG_ALL"
        " --trace-modes --trace-background --trace-replay --frames " +
        std::to_string(e2e::road::frame_of(last_tick)) + " --input " + script);
    ASSERT_EQ(r.exit_code, 0) << r.output;
    ASSERT_EQ(e2e::floors_played(r.output), (std::vector<int>{901, 892}));
    const std::vector<e2e::mode_change> trace = e2e::trace_of(r.output);
    const std::vector<unsigned> plays = e2e::ticks_of(trace, "SMD_GAME_PLAY_INIT");
    ASSERT_EQ(plays.size(), 2u) << r.output;
    EXPECT_TRUE(e2e::ticks_of(trace, "SMD_GAME_RINGOUT_INIT").empty()) << r.output;
    EXPECT_EQ(e2e::ticks_of(trace, "SMD_GAME_GOAL_INIT").size(), 1u) << r.output;

    struct row {
        const char* name;
        unsigned play;
        bool ripples;
    };
    const row rows[] = {{"the first floor's flat start", plays[0], false},
                        {"the ripple field", plays[1], true}};
    for (const row& c : rows) {
        SCOPED_TRACE(c.name);
        const std::vector<float> h =
            ball_heights(r.output, c.play + WATCH_FROM, c.play + WATCH_TO);
        ASSERT_GE(h.size(), size_t(WATCH_TO - WATCH_FROM - 2));
        const auto [lo, hi] = std::minmax_element(h.begin(), h.end());
        // The troughs the ball sank into: each time its height went from
        // near the highest (within 0.02) to more than 0.1 below it. The
        // field's waves pass under it one after another; a flat floor's
        // start has none.
        int troughs = 0;
        bool down = false;
        for (float v : h) {
            if (!down && v < *hi - 0.1f) ++troughs;
            down = v < *hi - 0.1f ? true : v > *hi - 0.02f ? false : down;
        }
        if (!c.ripples) {
            EXPECT_LT(*hi - *lo, 1e-3f) << *lo << " to " << *hi;
            EXPECT_EQ(troughs, 0);
        } else {
            EXPECT_GE(troughs, 4) << *lo << " to " << *hi;
        }
    }
}

} // namespace
