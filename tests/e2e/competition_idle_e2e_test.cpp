// A competition nobody plays: every floor ends by its time running out, and
// the course still goes one floor on after each and ends after its last.
#include "e2e/e2e_road.h"
#include "e2e/e2e_run.h"
#include "support/test_support.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

// A namespace of its own: the end-to-end tests are built together.
namespace competition_idle {

using e2e::press;
using e2e::ticks_of;
using e2e::road::after_demo;
using e2e::road::frame_of;
using e2e::road::TITLE_TICKS;
using e2e::road::with_pads;

// Two pads join, then COMPETITION; its first floor plays from PLAY_TICK.
constexpr unsigned PLAY_TICK = after_demo(380 + int(TITLE_TICKS));
// Every floor opens with its stage title: from a goal to the next floor's
// play takes this much more.
constexpr unsigned GOAL_GAP = 400 + TITLE_TICKS;

// Debug goals (X and Y on the first pad; with Left ten floors on, without
// one) carry the course from its first floor to the last but one, GOAL_GAP
// ticks apart: 1, 11, 21, 31, then 32 to 38. The last two floors are left alone.
std::string debug_goals_to_floor_38() {
    std::string pads;
    unsigned t = PLAY_TICK;
    for (int i = 0; i < 10; ++i)
        pads += press(t += GOAL_GAP, 0, i < 3 ? "square triangle left" : "square triangle");
    return pads;
}

TEST(CompetitionIdleEndToEnd, FloorsTimedOutMoveTheCourseOnToItsEnd) {
    const std::string pads = with_pads(2) + press(after_demo(212), 0, "start") +
                             press(after_demo(214), 1, "start") +
                             press(after_demo(222), 0, "down") +
                             press(after_demo(226), 0, "start") + debug_goals_to_floor_38();
    // The two idle floors' time (3000 ticks each) with their READY and RESULT,
    // then the line-up, which hands back the menu 250 ticks on; each of the
    // thirteen floors played opened with its title.
    constexpr unsigned MENU_BY = 11700 + 13 * TITLE_TICKS;
    test_support::temp_dir dir;
    const e2e::run_result r = e2e::run_kovir(
        "--disc " KOVIR_DEMO_DISC " --headless --no-card --seed 7 --dip DEBUG --trace-modes"
        " --trace-background --frames " +
        std::to_string(frame_of(MENU_BY)) + " --input " +
        e2e::write_script(dir.path().string(), pads));
    ASSERT_EQ(r.exit_code, 0) << r.output;
    const std::vector<e2e::mode_change> trace = e2e::trace_of(r.output);

    // The Beginner course's floors 1, 11, 21 and 31 to 39, each once: the
    // 38th (236) timed out and the 39th (237) followed, which timed out too.
    EXPECT_EQ(e2e::floors_played(r.output),
              (std::vector<int>{201, 209, 219, 229, 230, 231, 232, 233, 234, 235, 236, 237}));
    // After the last floor's results the line-up, then the menu.
    const std::vector<unsigned> results = ticks_of(trace, "SMD_GAME_RESULT_INIT");
    const std::vector<unsigned> over = ticks_of(trace, "SMD_GAME_OVER_MAIN");
    const std::vector<unsigned> menu = ticks_of(trace, "SMD_SEL_NGC_REINIT");
    ASSERT_FALSE(results.empty());
    ASSERT_EQ(over.size(), 1u) << r.output;
    ASSERT_EQ(menu.size(), 1u) << r.output;
    EXPECT_LT(results.back(), over[0]);
    EXPECT_LT(over[0], menu[0]);
}

} // namespace competition_idle
