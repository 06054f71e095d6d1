// Rumble through the game's own road: with no card the pads start with
// vibration off; the player turns it on for controller 1 in the options
// (the screen's trial rumble answers at once), goes back to the selection
// menu and starts a normal game. The ball's landing at the floor's start
// reaches the pad's motors and lets them go again.
#include "e2e/e2e_run.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// A line of --trace-rumble.
struct rumble_change {
    unsigned tick;
    int pad, small_on, large;
};

std::vector<rumble_change> rumble_of(const std::string& output) {
    std::vector<rumble_change> out;
    size_t at = 0;
    while ((at = output.find("kovir: tick ", at)) != std::string::npos) {
        rumble_change c{};
        if (std::sscanf(output.c_str() + at, "kovir: tick %u rumble pad %d small %d large %d",
                        &c.tick, &c.pad, &c.small_on, &c.large) == 4)
            out.push_back(c);
        ++at;
    }
    return out;
}

std::string rumble_press(unsigned tick, const char* what) {
    return std::to_string(tick) + " 0 " + what + "\n" + std::to_string(tick + 2) + " 0\n";
}

// Past the demo, the title and the no-card notice to the selection menu;
// five downs to OPTIONS, A; down and A to Controllers, down and A to
// Vibration, Right turns controller 1 on; B three times back to the
// selection menu, five ups to NORMAL GAME and Start.
std::string rumble_pads() {
    const unsigned menu = 354;
    std::string s = "0 0\n" + rumble_press(140, "start") + rumble_press(240, "start") +
                    rumble_press(307, "cross");
    for (unsigned i = 0; i < 5; ++i)
        s += rumble_press(menu + 6 * i, "down");
    s += rumble_press(menu + 40, "cross");
    s += rumble_press(menu + 80, "down") + rumble_press(menu + 86, "cross");
    s += rumble_press(menu + 100, "down") + rumble_press(menu + 106, "cross");
    s += rumble_press(menu + 120, "right");
    for (unsigned i = 0; i < 3; ++i)
        s += rumble_press(menu + 140 + 20 * i, "circle");
    for (unsigned i = 0; i < 5; ++i)
        s += rumble_press(menu + 240 + 6 * i, "up");
    return s + rumble_press(menu + 280, "start");
}

TEST(RumbleEndToEnd, TheBallsLandingOnAFloorRumblesThePadTurnedOnInTheOptions) {
    test_support::temp_dir dir;
    const std::string script = e2e::write_script(dir.path().string(), rumble_pads());
    const e2e::run_result r =
        e2e::run_kovir("--disc " KOVIR_DEMO_DISC " --headless --no-card --seed 7 --trace-modes "
                       "--trace-rumble --frames 600 --input " + script);
    ASSERT_EQ(r.exit_code, 0) << r.output;
    const std::vector<e2e::mode_change> trace = e2e::trace_of(r.output);
    const std::vector<unsigned> vibration = e2e::ticks_of(trace, "SMD_OPTION_PAD_VIB_INIT");
    const std::vector<unsigned> ready = e2e::ticks_of(trace, "SMD_GAME_READY_INIT");
    ASSERT_EQ(vibration.size(), 1u) << r.output;
    ASSERT_EQ(ready.size(), 1u) << r.output;

    // Nothing shakes before the switch; its trial rumble starts and stops
    // on the Vibration screen.
    const std::vector<rumble_change> changes = rumble_of(r.output);
    ASSERT_GE(changes.size(), 2u) << r.output;
    EXPECT_GT(changes[0].tick, vibration[0]);
    EXPECT_LT(changes[1].tick, ready[0]);

    // On the floor: the landing turns the first pad's motors on, and they
    // stop again some ticks later; no other pad shakes.
    std::vector<rumble_change> floor;
    for (const rumble_change& c : changes) {
        EXPECT_EQ(c.pad, 0);
        if (c.tick > ready[0]) floor.push_back(c);
    }
    ASSERT_EQ(floor.size(), 2u) << r.output;
    EXPECT_EQ(floor[0].small_on, 1);
    EXPECT_GT(floor[0].large, 0);
    EXPECT_EQ(floor[1].small_on, 0);
    EXPECT_EQ(floor[1].large, 0);
    EXPECT_GT(floor[1].tick, floor[0].tick + 5);
}

} // namespace
