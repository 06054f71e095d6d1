// A normal game a run leaves in play is left as Exit game leaves it. A run
// that ends on a course's last goal, before the course-cleared screen (the
// window closed as the goal's banner stands): the course counts cleared on
// the card, and a player alone's score joins the play points, as the screen
// would have settled them. A run that ends on a later floor, or on the
// goal's road of an earlier one, keeps the game's points and counts the
// game as the pause menu's Exit game does.
#include "e2e/e2e_road.h"
#include "e2e/e2e_run.h"
#include "e2e/e2e_story_card.h"
#include "frontend/otakara.h"
#include "memcard/memcard_writer.h"
#include "save/mc_files.h"
#include "save/sysdata.h"
#include "support/test_support.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <vector>

// A namespace of its own: the end-to-end tests are built together.
namespace goal_run_end {

std::string press(unsigned tick, const char* what) {
    return std::to_string(tick) + " 0 " + what + "\n+2 0\n";
}

using e2e::card_numbers;

// Start at `tick` opens the pause menu; three downs to Exit game, A.
std::string exit_game_at(unsigned tick) {
    return press(tick, "start") + press(tick + 40, "down") + press(tick + 60, "down") +
           press(tick + 80, "down") + press(tick + 100, "cross");
}

// The run's closing line names the sub-mode `sub`.
bool ended_in(const std::string& output, const std::string& sub) {
    return output.find("sub-mode " + sub + "\n", output.rfind("kovir: frames")) !=
           std::string::npos;
}

// How a road's game is left: the pads after the road, the run's last tick
// (the pause menu stops the count: later) and the sub-mode it ends in.
struct ending {
    const char* name;
    std::string pads;
    unsigned tick;
    const char* sub_mode;
};

// Plays `road` then `e` on cards of their own in `dir`/`folder`; the
// card's numbers.
card_numbers numbers_after(const std::filesystem::path& dir, const std::string& folder,
                           const std::string& options, const std::string& road, const ending& e) {
    const std::filesystem::path cards = dir / folder;
    const e2e::run_result run = e2e::run_kovir(
        "--disc " KOVIR_DEMO_DISC " --headless --seed 7 " + options + " --trace-modes --card " +
        cards.string() + " --frames " + std::to_string(e2e::road::frame_of(e.tick)) + " --input " +
        e2e::write_script(dir.string(), road + e.pads));
    EXPECT_EQ(run.exit_code, 0) << run.output;
    EXPECT_TRUE(ended_in(run.output, e.sub_mode)) << run.output;
    return e2e::card_numbers_on(cards);
}

// A fresh card: YES on its save question, A on "saved", NORMAL GAME; the
// debug goal (X, Y and left held) ends each of the Beginner course's ten
// floors at once. The last floor's goal stands from tick 1626 and the
// course's ending (then its cleared screen) would begin at 1777: the run
// ends between, or the pause
// menu's Exit game leaves the game there. Either way the card holds the
// course cleared and the game's points, as the screen would have settled
// them.
// The four floors the debug goal crosses open with their titles.
constexpr unsigned CROSSED_TITLES = 4 * e2e::road::TITLE_TICKS;
constexpr unsigned LAST_GOAL_TICK = 1626 + CROSSED_TITLES;
constexpr unsigned CLEARED_TICK = 1777 + CROSSED_TITLES;

TEST(GoalRunEndEndToEnd, ACoursesLastGoalCountsWhenTheGameIsLeftBeforeItsClearedScreen) {
    const std::string road = "0 0\n" + press(140, "start") + press(240, "start") +
                             press(320, "cross") + press(380, "cross") + press(460, "cross") +
                             press(560, "start") + "700 0 square triangle left\n";
    const ending endings[] = {
        {"the run ends", std::to_string(1800 + CROSSED_TITLES) + " 0\n", (LAST_GOAL_TICK + CLEARED_TICK) / 2, "SMD_GAME_GOAL_MAIN"},
        {"Exit game", exit_game_at(LAST_GOAL_TICK + 14), LAST_GOAL_TICK + 450,
         "SMD_GAME_INTR_SEL_INIT"},
    };
    test_support::temp_dir dir;
    for (const ending& e : endings) {
        SCOPED_TRACE(e.name);
        const card_numbers n =
            numbers_after(dir.path(), std::to_string(&e - endings), "--dip DEBUG", road, e);
        EXPECT_EQ(n.courses, int(OTAKARA_COURSE_BEGINNER));
        EXPECT_GT(n.points, 10000);
        EXPECT_EQ(n.last, 0);
        EXPECT_EQ(n.games, 1u);
    }
}

// The road: a fresh card (YES on the title's save question, A on
// "saved"), NORMAL GAME, the stick held forward from before the first
// floor's play: its goal at FIRST_GOAL_TICK, its replay, the second floor's
// READY.
constexpr unsigned GAME_START_TICK = 560;
constexpr unsigned STICK_TICK = 700;
constexpr unsigned FIRST_GOAL_TICK = 810 + e2e::road::TITLE_TICKS;
constexpr unsigned FIRST_REPLAY_TICK = FIRST_GOAL_TICK + e2e::road::GOAL_STEP_TICKS;
constexpr unsigned SECOND_READY_TICK = FIRST_REPLAY_TICK + e2e::road::GOAL_REPLAY_TICKS;

TEST(GoalRunEndEndToEnd, ANormalGameLeftByTheRunsEndKeepsWhatExitGameKeeps) {
    const std::string road = e2e::road::to_the_selection_menu_saving() +
                             press(GAME_START_TICK, "start") + std::to_string(STICK_TICK) +
                             " 0 ly=-128\n";
    // The first row is Exit game's, on the second floor's READY: the others
    // keep what it kept.
    const ending endings[] = {
        {"Exit game on floor 2's READY", exit_game_at(SECOND_READY_TICK + 49),
         SECOND_READY_TICK + 450, "SMD_GAME_INTR_SEL_INIT"},
        {"the run ends on floor 2's READY", "", SECOND_READY_TICK + 110, "SMD_GAME_READY_MAIN"},
        {"the run ends in floor 1's goal replay", "", FIRST_REPLAY_TICK + 130,
         "SMD_GAME_GOAL_REPLAY_MAIN"},
        {"the run ends in floor 1's goal", "", FIRST_GOAL_TICK + 30, "SMD_GAME_GOAL_MAIN"},
    };
    test_support::temp_dir dir;
    card_numbers exited;
    for (const ending& e : endings) {
        SCOPED_TRACE(e.name);
        const card_numbers n = numbers_after(dir.path(), std::to_string(&e - endings), "", road, e);
        EXPECT_EQ(n.last, 0);
        EXPECT_EQ(n.games, 1u);
        if (exited.points < 0) {
            // The first floor's score, with its goal's.
            EXPECT_GT(n.points, 10000);
            exited = n;
        } else {
            EXPECT_EQ(n.points, exited.points);
        }
    }
}

} // namespace goal_run_end
