// The ending closes a cleared course: a normal game on the Advanced course
// (Right on the menu's row), its floors ended by the debug goal, plays
// course B of the ending after the last goal's banner, through its holds
// (the launch's spins, the look about) to its last step and white, with A
// turning the talk's pages; then the course-cleared screen comes up out of
// the white.
#include "e2e/e2e_road.h"
#include "e2e/e2e_run.h"
#include "support/test_support.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace course_ending {

using e2e::road::frame_of;

// The menu takes presses from SELECT_DOWN_TICK: Right to the Advanced
// course, Start. The debug goal (square, triangle and left held) ends each
// floor two ticks into its play and jumps ten floors: seven floors open
// with their title and READY before the course ends, and the ending begins
// as the last goal's banner ends.
constexpr unsigned GOALS_HELD_FROM = 700;
constexpr unsigned FLOOR_TICKS = e2e::road::TITLE_TICKS + e2e::road::READY_TO_PLAY_TICKS + 2 +
                                 e2e::road::GOAL_STEP_TICKS;
constexpr unsigned ENDING_TICK = e2e::road::FIRST_READY_TICK + 7 * FLOOR_TICKS;
// A every 40 ticks through the ending turns the talk's pages. Course B
// runs this long with them (its talk waits for them); the cleared screen
// opens as it ends.
constexpr unsigned ENDING_TICKS = 1213;
constexpr unsigned CLEARED_TICK = ENDING_TICK + ENDING_TICKS;
constexpr int WHITE_FRAME = int(frame_of(CLEARED_TICK - 3));
constexpr int SCREEN_FRAME = int(frame_of(CLEARED_TICK + 60));

std::string advanced_clear_to_the_ending() {
    return e2e::road::to_the_selection_menu() +
                    e2e::press(e2e::road::SELECT_DOWN_TICK, 0, "right") +
           e2e::press(e2e::road::SELECT_START_TICK, 0, "start") + std::to_string(GOALS_HELD_FROM) +
           " 0 square triangle left\n" + std::to_string(ENDING_TICK - 50) + " 0\n";
}

std::string advanced_clear_pads() {
    std::string s = advanced_clear_to_the_ending();
    for (unsigned t = ENDING_TICK + 20; t < CLEARED_TICK; t += 40)
        s += e2e::press(t, 0, "cross");
    return s;
}

unsigned first_tick(const std::vector<e2e::mode_change>& trace, const std::string& sub) {
    const std::vector<unsigned> t = e2e::ticks_of(trace, sub);
    return t.empty() ? 0 : t.front();
}

// The tick of the last request of sound `label` (--trace-sounds), 0 if none.
unsigned last_request_of(const std::string& output, int label) {
    const std::string key = " sound " + std::to_string(label) + " ";
    const size_t at = output.rfind(key);
    if (at == std::string::npos) return 0;
    const size_t line = output.rfind("kovir: tick ", at);
    return line == std::string::npos ? 0 : unsigned(std::stoul(output.substr(line + 12)));
}

TEST(CourseEndingEndToEnd, TheAdvancedCourseClearedPlaysCourseBOfTheEndingToItsLastStep) {
    test_support::temp_dir dir, shots;
    const std::string script = e2e::write_script(dir.path().string(), advanced_clear_pads());
    const e2e::run_result r = e2e::run_kovir(
        "--disc " KOVIR_DEMO_DISC " --headless --no-card --seed 7 --dip DEBUG --trace-modes "
        "--trace-sounds --frames " +
        std::to_string(SCREEN_FRAME + 1) + " --input " + script + " --shots " +
        shots.path().string() + " --shot-frames " + std::to_string(WHITE_FRAME) + "," +
        std::to_string(SCREEN_FRAME));
    ASSERT_EQ(r.exit_code, 0) << r.output;
    const std::vector<e2e::mode_change> trace = e2e::trace_of(r.output);
    const std::vector<unsigned> goals = e2e::ticks_of(trace, "SMD_GAME_GOAL_INIT");
    ASSERT_EQ(goals.size(), 7u) << r.output;
    const unsigned ending = first_tick(trace, "SMD_GAME_ENDING_INIT");
    ASSERT_EQ(ending, ENDING_TICK) << r.output;
    EXPECT_EQ(ending, goals.back() + e2e::road::GOAL_STEP_TICKS);
    ASSERT_EQ(first_tick(trace, "SMD_GAME_OVER_POINT_INIT"), CLEARED_TICK) << r.output;
    // Heard through the ending: course B's set-up (562), the flakes' rustle
    // of its last step (558) and its fade to white (559) 30 ticks before
    // its end; nothing of course A's drop (560, 561) nor of course C. After
    // the fade's 30 ticks come steps 31 and 32: the sequence ran out by
    // itself.
    const std::vector<int> heard = e2e::sounds_between(r.output, ENDING_TICK, CLEARED_TICK);
    ASSERT_GE(heard.size(), 3u) << r.output;
    EXPECT_EQ(heard.front(), 562);
    EXPECT_EQ(heard.back(), 559);
    for (size_t i = 1; i + 1 < heard.size(); ++i) EXPECT_EQ(heard[i], 558) << i;
    EXPECT_EQ(last_request_of(r.output, 559), CLEARED_TICK - 32);
    // The narrator's clear on the cleared screen.
    EXPECT_EQ(e2e::sounds_between(r.output, CLEARED_TICK, CLEARED_TICK + 1), std::vector<int>{171});

    // Seen: the ending's last frames white all over, and the cleared
    // screen's yellow heading once the white has cleared from it.
    const std::string s = shots.path().string();
    auto white = [](u8 r, u8 g, u8 b) { return r > 230 && g > 230 && b > 230; };
    EXPECT_GT(e2e::count_pixels(s, WHITE_FRAME, 0, 0, 640, 480, white), 640 * 480 * 95 / 100);
    auto yellow = [](u8 r, u8 g, u8 b) { return r > 200 && g > 200 && b < 80; };
    EXPECT_GT(e2e::count_pixels(s, SCREEN_FRAME, 200, 95, 440, 170, yellow), 60);
}

// Start ends the scene at once: the cleared screen comes the next tick.
TEST(CourseEndingEndToEnd, StartEndsTheEndingAndTheClearedScreenFollows) {
    constexpr unsigned START_TICK = ENDING_TICK + 300;
    test_support::temp_dir dir;
    const std::string script = e2e::write_script(
        dir.path().string(), advanced_clear_to_the_ending() + e2e::press(START_TICK, 0, "start"));
    const e2e::run_result r = e2e::run_kovir(
        "--disc " KOVIR_DEMO_DISC " --headless --no-card --seed 7 --dip DEBUG --trace-modes "
        "--frames " +
        std::to_string(frame_of(START_TICK + 20)) + " --input " + script);
    ASSERT_EQ(r.exit_code, 0) << r.output;
    const std::vector<e2e::mode_change> trace = e2e::trace_of(r.output);
    EXPECT_EQ(first_tick(trace, "SMD_GAME_ENDING_INIT"), ENDING_TICK) << r.output;
    EXPECT_EQ(first_tick(trace, "SMD_GAME_OVER_POINT_INIT"), START_TICK + 1) << r.output;
}

} // namespace course_ending
