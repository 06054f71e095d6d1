// The normal game's runs and practice's floors, chosen from the menus as a
// player does: Left and Right on NORMAL GAME choose the run, whose script's
// first floor the game then loads (its stage id in --trace-background);
// PRACTICE opens the stage select, which plays a floor a player has reached
// and refuses one never reached (the cancel sound, no game).
#include "e2e/e2e_road.h"
#include "e2e/e2e_run.h"
#include "support/test_support.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using e2e::road::after_demo;
using e2e::road::frame_after_demo;
using e2e::road::SELECT_DOWN_TICK;

// The stage id of the last background started (the floor's, once a floor
// has begun).
int last_background_stage(const std::string& output) {
    const std::string key = " background type ";
    const size_t at = output.rfind(key);
    if (at == std::string::npos) return -1;
    const size_t stage = output.find(" stage ", at);
    return stage == std::string::npos ? -1 : std::stoi(output.substr(stage + 7));
}

// The tick of the first line holding `what` after `from`; 0 when none.
unsigned tick_of_line(const std::string& output, const std::string& what, size_t from = 0) {
    const size_t at = output.find(what, from);
    if (at == std::string::npos) return 0;
    const size_t line = output.rfind("kovir: tick ", at);
    return line == std::string::npos ? 0 : unsigned(std::stoul(output.substr(line + 12)));
}

// The menus' lit yellow and the refusal note's orange, as the letters
// come out shaded.
bool yellowish(u8 r, u8 g, u8 b) {
    return r > 150 && g > 150 && b < 100;
}
bool orange(u8 r, u8 g, u8 b) {
    return r > 150 && g + 50 < r && g > 40 && b < g;
}

// Left or Right `steps` times on the games screen's first row (NORMAL
// GAME), then Start.
std::string run_chosen(int steps) {
    std::string s = e2e::road::to_the_selection_menu();
    const char* way = steps < 0 ? "left" : "right";
    unsigned t = SELECT_DOWN_TICK;
    for (int i = 0; i < (steps < 0 ? -steps : steps); ++i, t += 4)
        s += e2e::press(t, 0, way);
    return s + e2e::press(t, 0, "start");
}

TEST(CourseRunsEndToEnd, EachRunChosenOnTheMenuStartsAtItsScriptsFirstFloor) {
    struct run_case {
        const char* name;
        int steps;        // Right (+) or Left (-) on NORMAL GAME
        const char* dips; // the debug switches that open every run
        int stage;        // the script's first floor
    };
    // Every run reached (DEBUG with PLAY_STG_ALL): the order Right walks.
    const char* all = " --dip DEBUG,PLAY_STG_ALL";
    const run_case cases[] = {
        {"Beginner", 0, "", 201},
        {"Advanced", 1, "", 815},
        {"Expert, Left from Beginner past the runs not reached", -1, "", 845},
        {"Beginner extra", 3, all, 901},
        {"Expert extra", 5, all, 311},
        {"Master", 6, all, 725},
    };
    for (const run_case& c : cases) {
        SCOPED_TRACE(c.name);
        test_support::temp_dir shots;
        const unsigned start = SELECT_DOWN_TICK + 4 * unsigned(c.steps < 0 ? -c.steps : c.steps);
        const int frames = int(e2e::road::frame_of(start + 40));
        const e2e::traced_run r = e2e::play(run_chosen(c.steps), frames, {frames - 1}, shots,
                                            std::string(" --trace-background") + c.dips);
        ASSERT_EQ(r.result.exit_code, 0) << r.result.output;
        const unsigned ready = tick_of_line(r.result.output, "sub-mode SMD_GAME_READY_INIT");
        ASSERT_GT(ready, start) << r.result.output;
        EXPECT_LE(ready, start + 2);
        EXPECT_EQ(last_background_stage(r.result.output), c.stage) << r.result.output;
    }
}

// The course line under the menu's rows names the run as Right moves it on.
TEST(CourseRunsEndToEnd, TheMenuNamesTheRunAndRightMovesItOn) {
    test_support::temp_dir shots;
    const int before = int(e2e::road::frame_of(SELECT_DOWN_TICK - 2));
    const int after = int(e2e::road::frame_of(SELECT_DOWN_TICK + 6));
    std::string pads =
        e2e::road::to_the_selection_menu() + e2e::press(SELECT_DOWN_TICK, 0, "right");
    const e2e::traced_run r = e2e::play(pads, after + 1, {before, after}, shots);
    ASSERT_EQ(r.result.exit_code, 0) << r.result.output;
    // The line (yellow letters at y 355-373) is there on both frames and
    // changed between them; the rows above it did not.
    const e2e::frame_region line{150, 354, 490, 376};
    const e2e::frame_region rows{150, 160, 490, 350};
    EXPECT_GT(e2e::count_pixels(r.shots, before, 150, 354, 490, 376, yellowish), 40);
    EXPECT_GT(e2e::count_pixels(r.shots, after, 150, 354, 490, 376, yellowish), 40);
    EXPECT_GT(e2e::changed_pixels(r.shots, before, after, line), 40);
    EXPECT_EQ(e2e::changed_pixels(r.shots, before, after, rows), 0);
}

// PRACTICE, then on the stage select: down to floor 2 (never reached on
// an empty slot) and A, refused; up to floor 1 and A, played. With every
// floor reached (the debug switches), down four times plays floor 5.
TEST(CourseRunsEndToEnd, PracticePlaysAReachedFloorAndRefusesALockedOne) {
    const unsigned practice = SELECT_DOWN_TICK + 8;
    const unsigned select = practice + e2e::road::STAGE_SELECT_TICKS;
    std::string menu =
        e2e::road::to_the_selection_menu() + e2e::press(SELECT_DOWN_TICK, 0, "down") +
        e2e::press(SELECT_DOWN_TICK + 4, 0, "down") + e2e::press(practice, 0, "start");
    {
        SCOPED_TRACE("a fresh slot");
        const std::string pads =
            menu + e2e::press(select, 0, "down") + e2e::press(select + 6, 0, "cross") +
            e2e::press(select + 30, 0, "up") + e2e::press(select + 36, 0, "cross");
        test_support::temp_dir shots;
        const int refused = int(e2e::road::frame_of(select + 12));
        const e2e::traced_run r = e2e::play(pads, int(e2e::road::frame_of(select + 60)), {refused},
                                            shots, " --trace-background --trace-sounds");
        ASSERT_EQ(r.result.exit_code, 0) << r.result.output;
        const std::string& out = r.result.output;
        const size_t in_select = out.find("sub-mode SMD_SEL_STAGE_MAIN");
        ASSERT_NE(in_select, std::string::npos) << out;
        // The refusal: the cancel sound at the A on floor 2, no game yet.
        EXPECT_EQ(tick_of_line(out, " sound 112 ", in_select), select + 6) << out;
        EXPECT_EQ(tick_of_line(out, "sub-mode SMD_GAME_READY_INIT"), select + 37) << out;
        EXPECT_EQ(tick_of_line(out, " sound 110 ", in_select), select + 36) << out;
        EXPECT_EQ(last_background_stage(out), 201);
        // The refusal's note (orange letters) stands at the panel's foot.
        EXPECT_GT(e2e::count_pixels(r.shots, refused, 120, 384, 520, 404, orange), 30);
    }
    {
        SCOPED_TRACE("every floor reached");
        std::string pads = menu;
        for (unsigned i = 0; i < 4; ++i)
            pads += e2e::press(select + 6 * i, 0, "down");
        pads += e2e::press(select + 30, 0, "cross");
        test_support::temp_dir shots;
        const int frames = int(e2e::road::frame_of(select + 50));
        const e2e::traced_run r = e2e::play(pads, frames, {frames - 1}, shots,
                                            " --trace-background --dip DEBUG,PLAY_STG_ALL");
        ASSERT_EQ(r.result.exit_code, 0) << r.result.output;
        EXPECT_EQ(tick_of_line(r.result.output, "sub-mode SMD_GAME_READY_INIT"), select + 31);
        // Floor 5 of the Beginner course.
        EXPECT_EQ(last_background_stage(r.result.output), 203) << r.result.output;
    }
}

} // namespace
