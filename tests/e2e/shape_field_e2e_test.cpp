// The shape-field floor (stage 892) played through the developer start: its
// floor is the rippling field alone, no triangles beneath, so a ball the
// field did not hold would fall out at once. Left alone the ball rides the
// ripples for the whole run; with the stick held forward it crosses the
// field to the goal on the plate beyond.
#include "e2e/e2e_run.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <string>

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

} // namespace
