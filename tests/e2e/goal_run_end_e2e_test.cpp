// A run that ends on a course's last goal, before the course-cleared screen
// (the window closed as the goal's banner stands): the course counts
// cleared on the card, and a player alone's score joins the play points, as
// the screen would have settled them.
#include "e2e/e2e_road.h"
#include "e2e/e2e_run.h"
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

// A fresh card: YES on its save question, A on "saved", NORMAL GAME; the
// debug goal (X, Y and left held) ends each of the Beginner course's ten
// floors at once. The last floor's goal stands from tick 1626 and the
// cleared screen would open at 1777: the run ends between.
constexpr unsigned LAST_GOAL_TICK = 1626;
constexpr unsigned CLEARED_TICK = 1777;

TEST(GoalRunEndEndToEnd, ACoursesLastGoalCountsWhenTheRunEndsBeforeItsClearedScreen) {
    test_support::temp_dir dir;
    const std::filesystem::path cards = dir.path() / "cards";
    const std::string pads = "0 0\n" + press(140, "start") + press(240, "start") +
                             press(320, "cross") + press(380, "cross") + press(460, "cross") +
                             press(560, "start") + "700 0 square triangle left\n1800 0\n";
    const unsigned end_tick = (LAST_GOAL_TICK + CLEARED_TICK) / 2;
    const e2e::run_result run = e2e::run_kovir(
        "--disc " KOVIR_DEMO_DISC " --headless --seed 7 --dip DEBUG --trace-modes --card " +
        cards.string() + " --frames " + std::to_string(e2e::road::frame_of(end_tick)) +
        " --input " + e2e::write_script(dir.path().string(), pads));
    ASSERT_EQ(run.exit_code, 0) << run.output;
    ASSERT_NE(run.output.find("sub-mode SMD_GAME_GOAL_MAIN\n", run.output.rfind("kovir: frames")),
              std::string::npos)
        << run.output;

    const char* sys = mc_file_table[MC_KIND_SYSTEM].dir;
    std::ifstream in(cards / "card0" / sys / sys, std::ios::binary);
    const std::vector<u8> file{std::istreambuf_iterator<char>(in), {}};
    ASSERT_EQ(file.size(), mc_card_size(SYSDATA_SIZE));
    otakara_record r{};
    std::memcpy(&r, file.data() + MC_HEADER_SIZE + OTAKARA_SAVE_OFFSET, sizeof r);
    EXPECT_EQ(int(r.courses), int(OTAKARA_COURSE_BEGINNER));
    EXPECT_GT(r.points, 10000);
    EXPECT_EQ(r.last_points, 0);
}

} // namespace goal_run_end
