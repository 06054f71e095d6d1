// The ending closes a cleared course: a normal game on the Advanced course
// (Right on the menu's row), its floors ended by the debug goal, plays
// course B of the ending after the last goal's banner, through its holds
// (the launch's spins, the look about) to its last step and white, with A
// turning the talk's pages; then the course-cleared screen comes up out of
// the white.
#include "e2e/e2e_road.h"
#include "e2e/e2e_run.h"
#include "support/test_support.h"

#include <algorithm>
#include <cstdlib>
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
// opens as it ends. The debug goal's scores take the play points to their
// cap, so the talk leaves out the page that counts towards the next party
// game.
constexpr unsigned ENDING_TICKS = 1173;
constexpr unsigned CLEARED_TICK = ENDING_TICK + ENDING_TICKS;
constexpr int WHITE_FRAME = int(frame_of(CLEARED_TICK - 3));
constexpr int SCREEN_FRAME = int(frame_of(CLEARED_TICK + 60));
// The talk, seen from beside the character.
constexpr int TALK_FRAME = int(frame_of(ENDING_TICK + 630));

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

// The talk's shot frames the talking character whole: its fur (any shade of
// the brown player's, lit or in shade) is in the picture and its head stays
// below the picture's top edge.
void expect_talker_framed(const std::string& shots, int frame) {
    auto fur = [](u8 r, u8 g, u8 b) { return r > 60 && 10 * g >= 3 * r && 4 * g <= 3 * r && 5 * b < 3 * r; };
    EXPECT_GT(e2e::count_pixels(shots, frame, 0, 0, 640, 480, fur), 1500) << frame;
    EXPECT_EQ(e2e::count_pixels(shots, frame, 0, 0, 640, 12, fur), 0) << frame;
}

TEST(CourseEndingEndToEnd, TheAdvancedCourseClearedPlaysCourseBOfTheEndingToItsLastStep) {
    test_support::temp_dir dir, shots;
    const std::string script = e2e::write_script(dir.path().string(), advanced_clear_pads());
    const e2e::run_result r = e2e::run_kovir(
        "--disc " KOVIR_DEMO_DISC " --headless --no-card --seed 7 --dip DEBUG --trace-modes "
        "--trace-sounds --frames " +
        std::to_string(SCREEN_FRAME + 1) + " --input " + script + " --shots " +
        shots.path().string() + " --shot-frames " + std::to_string(TALK_FRAME) + "," +
        std::to_string(WHITE_FRAME) + "," + std::to_string(SCREEN_FRAME));
    ASSERT_EQ(r.exit_code, 0) << r.output;
    const std::vector<e2e::mode_change> trace = e2e::trace_of(r.output);
    const std::vector<unsigned> goals = e2e::ticks_of(trace, "SMD_GAME_GOAL_INIT");
    ASSERT_EQ(goals.size(), 7u) << r.output;
    const unsigned ending = first_tick(trace, "SMD_GAME_ENDING_INIT");
    ASSERT_EQ(ending, ENDING_TICK) << r.output;
    EXPECT_EQ(ending, goals.back() + e2e::road::GOAL_STEP_TICKS);
    ASSERT_EQ(first_tick(trace, "SMD_GAME_OVER_POINT_INIT"), CLEARED_TICK) << r.output;
    // Heard through the ending: course B's set-up (562), the flakes' rustle
    // of its last step (558) and, once, its fade to white (559) 30 ticks
    // before its end; nothing of course A's drop (560, 561) nor of course C. After
    // the fade's 30 ticks come steps 31 and 32: the sequence ran out by
    // itself.
    const std::vector<int> heard = e2e::sounds_between(r.output, ENDING_TICK, CLEARED_TICK);
    ASSERT_GE(heard.size(), 3u) << r.output;
    EXPECT_EQ(heard.front(), 562);
    // The rustle repeats through the last step, also under the fade.
    EXPECT_EQ(std::count(heard.begin(), heard.end(), 559), 1);
    for (size_t i = 1; i < heard.size(); ++i)
        if (heard[i] != 559) {
            EXPECT_EQ(heard[i], 558) << i;
        }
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
    expect_talker_framed(s, TALK_FRAME);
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

// The Expert course (Left on the menu's row) cleared the same way, ten
// floors, plays course C. Its closing steps film the cast from close by
// and low: the characters are in those pictures, and neither the piece at
// the plaza's middle nor the paving fills them.
constexpr unsigned EXPERT_ENDING_TICK = e2e::road::FIRST_READY_TICK + 10 * FLOOR_TICKS;
// With A every 40 ticks for the talk (the debug goal's scores take the play
// points to their cap, so the talk has no page counting towards the next
// party game), the last low shot of the wave looks at the middle from the
// court at the dais's height 2301 ticks into the ending; the
// three shots of the closing step follow (on the yellow, the pink and the
// brown character, the player's), then the brown one from below.
constexpr unsigned EXPERT_LOW_SHOT_TICK = EXPERT_ENDING_TICK + 2301;

// The top of the dais's wall in the picture seen from the court: the
// first row from the top in which the wall's shaded paving colour spans
// most of the picture's middle; the picture's height when none does.
unsigned dais_wall_top(const std::string& shots, int frame) {
    unsigned w = 0, h = 0;
    const std::vector<u8> rgba = e2e::frame_rgba(shots, frame, &w, &h);
    for (unsigned y = 0; y < h; ++y) {
        unsigned wall = 0;
        for (unsigned x = 160; x < 480 && x < w; ++x) {
            const u8* p = &rgba[(y * w + x) * 4];
            wall += p[0] > 100 && p[0] < 190 && p[0] > p[1] && p[1] > p[2] && p[2] > 70 && p[0] - p[2] < 60;
        }
        if (wall > 240) return y;
    }
    return h;
}

struct closing_shot {
    unsigned tick;
    const char* who;
    bool at_paving_height; // the eye at the height of the walks' paving
};

TEST(CourseEndingEndToEnd, TheExpertCourseEndingsClosingShotsFilmTheCast) {
    const closing_shot shots_of[] = {{EXPERT_LOW_SHOT_TICK, "pink", true},
                                     {EXPERT_LOW_SHOT_TICK, "brown", true},
                                     {EXPERT_LOW_SHOT_TICK, "yellow", true},
                                     {EXPERT_LOW_SHOT_TICK + 110, "yellow", false},
                                     {EXPERT_LOW_SHOT_TICK + 260, "pink", false},
                                     {EXPERT_LOW_SHOT_TICK + 410, "brown", false},
                                     {EXPERT_LOW_SHOT_TICK + 630, "brown", true}};
    std::string pads = e2e::road::to_the_selection_menu() + e2e::press(e2e::road::SELECT_DOWN_TICK, 0, "left") +
                       e2e::press(e2e::road::SELECT_START_TICK, 0, "start") + std::to_string(GOALS_HELD_FROM) +
                       " 0 square triangle left\n" + std::to_string(EXPERT_ENDING_TICK - 50) + " 0\n";
    for (unsigned t = EXPERT_ENDING_TICK + 20; t < EXPERT_LOW_SHOT_TICK; t += 40) pads += e2e::press(t, 0, "cross");
    const int talk_frame = int(frame_of(EXPERT_ENDING_TICK + 220));
    std::string frames = std::to_string(talk_frame);
    for (const closing_shot& c : shots_of) frames += "," + std::to_string(frame_of(c.tick));
    test_support::temp_dir dir, shots;
    const e2e::run_result r = e2e::run_kovir(
        "--disc " KOVIR_DEMO_DISC " --headless --no-card --seed 7 --dip DEBUG --trace-modes --frames " +
        std::to_string(frame_of(shots_of[6].tick) + 1) + " --input " + e2e::write_script(dir.path().string(), pads) +
        " --shots " + shots.path().string() + " --shot-frames " + frames);
    ASSERT_EQ(r.exit_code, 0) << r.output;
    ASSERT_EQ(first_tick(e2e::trace_of(r.output), "SMD_GAME_ENDING_INIT"), EXPERT_ENDING_TICK) << r.output;

    const std::string s = shots.path().string();
    expect_talker_framed(s, talk_frame);
    auto pink = [](u8 r, u8 g, u8 b) { return r > 220 && g > 140 && g < 190 && b > 160 && b < 210; };
    auto brown = [](u8 r, u8 g, u8 b) {
        return r > 140 && r < 190 && std::abs(10 * g - 6 * r) <= 60 && b > 30 && b < 60;
    };
    // The yellow fur is paler and bluer than the piece's deep yellow.
    auto yellow = [](u8 r, u8 g, u8 b) { return r > 230 && g > 200 && b >= 90 && b <= 130; };
    auto deep_yellow = [](u8 r, u8 g, u8 b) { return r > 180 && g > 140 && b < 110 && r - b > 100; };
    auto paving = [](u8 r, u8 g, u8 b) { return r > 200 && g > 190 && b > 150 && r - b < 70; };
    for (const closing_shot& c : shots_of) {
        const int frame = int(frame_of(c.tick));
        const std::string who = c.who;
        // The character filmed is in the middle of the picture; the low shot
        // films the three together, across the picture.
        const bool together = c.tick == EXPERT_LOW_SHOT_TICK;
        const unsigned x0 = together ? 0 : 160, y0 = together ? 0 : 60;
        const unsigned x1 = together ? 640 : 480, y1 = together ? 480 : 420;
        const int fur = who == "pink"    ? e2e::count_pixels(s, frame, x0, y0, x1, y1, pink)
                        : who == "brown" ? e2e::count_pixels(s, frame, x0, y0, x1, y1, brown)
                                         : e2e::count_pixels(s, frame, x0, y0, x1, y1, yellow);
        EXPECT_GT(fur, 2500) << who << " at frame " << frame;
        EXPECT_LT(e2e::count_pixels(s, frame, 0, 0, 640, 480, deep_yellow), 640 * 480 / 8) << frame;
        // From the paving's height the paving is a line at most.
        if (c.at_paving_height) {
            EXPECT_LT(e2e::count_pixels(s, frame, 0, 0, 640, 480, paving), 640 * 480 / 10) << frame;
        }
    }
    // The posed cast sits or stands on the dais in the middle: seen from the
    // court in front of it, at the height of its top, the dais's wall fills
    // the picture's lower part and no one's fur shows below the wall's top.
    const int low = int(frame_of(EXPERT_LOW_SHOT_TICK));
    const unsigned edge = dais_wall_top(s, low);
    ASSERT_GT(edge, 240u);
    ASSERT_LT(edge, 400u);
    auto any_fur = [&](u8 r, u8 g, u8 b) { return pink(r, g, b) || brown(r, g, b) || yellow(r, g, b); };
    EXPECT_EQ(e2e::count_pixels(s, low, 0, edge, 640, 480, any_fur), 0) << "below row " << edge;
}

// The Beginner course (no turn on the menu's row) cleared the same way, four
// floors, plays course A: the character talks standing on the capsule, seen
// from in front and above.
TEST(CourseEndingEndToEnd, TheBeginnerCourseEndingsTalkFramesTheCharacter) {
    constexpr unsigned ending_tick = e2e::road::FIRST_READY_TICK + 4 * FLOOR_TICKS;
    constexpr int talk_frame = int(frame_of(ending_tick + 452));
    std::string pads = e2e::road::to_the_selection_menu() + e2e::press(e2e::road::SELECT_START_TICK, 0, "start") +
                       std::to_string(GOALS_HELD_FROM) + " 0 square triangle left\n" +
                       std::to_string(ending_tick - 50) + " 0\n";
    for (unsigned t = ending_tick + 20; t < ending_tick + 452; t += 40) pads += e2e::press(t, 0, "cross");
    test_support::temp_dir dir, shots;
    const e2e::run_result r = e2e::run_kovir(
        "--disc " KOVIR_DEMO_DISC " --headless --no-card --seed 7 --dip DEBUG --trace-modes --frames " +
        std::to_string(talk_frame + 1) + " --input " + e2e::write_script(dir.path().string(), pads) + " --shots " +
        shots.path().string() + " --shot-frames " + std::to_string(talk_frame));
    ASSERT_EQ(r.exit_code, 0) << r.output;
    ASSERT_EQ(first_tick(e2e::trace_of(r.output), "SMD_GAME_ENDING_INIT"), ending_tick) << r.output;
    expect_talker_framed(shots.path().string(), talk_frame);
}

} // namespace course_ending
