// Bonus floors end as bonus floors, end to end: every banana taken shows
// PERFECT (sound 72), a fall or the time running out BONUS FINISH (sound
// 69), and each goes on to the next floor as a goal does, never costing a
// life: through the developer start, on the Beginner course's 27th floor
// (stage 225) of a normal game and of a three-player competition (whose
// results follow). And practice's question after a floor ended without a
// goal: "RETRY?" with YES, NO and QUIT, each taking its road.
#include "e2e/e2e_road.h"
#include "e2e/e2e_run.h"
#include "support/test_support.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

// A namespace of its own: the end-to-end tests are built together.
namespace bonus_floor {

using e2e::mode_change;
using e2e::press;
using e2e::road::after_demo;

constexpr int SOUND_PERFECT = 72;
constexpr int SOUND_BONUS_FINISH = 69;
constexpr int BONUS_STAGE = 225;
constexpr int NEXT_STAGE = 226; // the Beginner course's 28th floor

bool has(const std::vector<int>& labels, int label) {
    return std::find(labels.begin(), labels.end(), label) != labels.end();
}

// The main game's sub-modes entered from tick `from` on, in order.
std::vector<std::string> game_steps_from(const std::vector<mode_change>& trace, unsigned from) {
    std::vector<std::string> steps;
    for (const mode_change& c : trace)
        if (c.tick >= from && c.sub_mode.rfind("SMD_GAME_", 0) == 0) steps.push_back(c.sub_mode);
    return steps;
}

// Pixels of a colour (each channel within 40) in the middle band where the
// end words stand.
int word_pixels(const std::string& shots, int frame, int r, int g, int b) {
    return e2e::count_pixels(shots, frame, 40, 190, 600, 290, [&](int R, int G, int B) {
        return std::abs(R - r) < 40 && std::abs(G - g) < 40 && std::abs(B - b) < 40;
    });
}

// The bonus floor's end as it must look and sound, read from a run whose
// floor began play at `play`: the end's two steps and then the next floor's
// READY, with none of a lost attempt's steps between; the end's sound and not
// the other's; its word on the frame `shot` (PERFECT white, BONUS FINISH
// orange) where `shot` is not negative.
void expect_the_bonus_end(const e2e::traced_run& r, unsigned play, bool perfect, int shot) {
    const std::string& out = r.result.output;
    ASSERT_EQ(r.result.exit_code, 0) << out;
    const std::vector<std::string> steps = game_steps_from(r.trace, play);
    const auto end = std::find(steps.begin(), steps.end(), "SMD_GAME_BONUS_CLEAR_INIT");
    ASSERT_NE(end, steps.end()) << out;
    const std::vector<std::string> expected = {"SMD_GAME_PLAY_INIT", "SMD_GAME_PLAY_MAIN",
                                               "SMD_GAME_BONUS_CLEAR_INIT",
                                               "SMD_GAME_BONUS_CLEAR_MAIN"};
    ASSERT_GE(steps.size(), 5u) << out;
    EXPECT_EQ(std::vector<std::string>(steps.begin(), steps.begin() + 4), expected) << out;
    // The course goes on as after a goal: no life lost, no attempt again.
    const unsigned ended = e2e::ticks_of(r.trace, "SMD_GAME_BONUS_CLEAR_INIT").front();
    const std::vector<unsigned> ready = e2e::ticks_of(r.trace, "SMD_GAME_READY_INIT");
    const auto next = std::find_if(ready.begin(), ready.end(), [&](unsigned t) { return t > ended; });
    ASSERT_NE(next, ready.end()) << out;
    const std::vector<int> labels = e2e::sounds_between(out, ended, *next);
    EXPECT_TRUE(has(labels, perfect ? SOUND_PERFECT : SOUND_BONUS_FINISH)) << out;
    EXPECT_FALSE(has(labels, perfect ? SOUND_BONUS_FINISH : SOUND_PERFECT)) << out;
    if (shot < 0) return;
    // The word has shrunk into place: PERFECT in white, BONUS FINISH in
    // orange, each a word's worth of ink across the middle.
    if (perfect) {
        EXPECT_GT(word_pixels(r.shots, shot, 255, 255, 255), 1500);
    } else {
        EXPECT_GT(word_pixels(r.shots, shot, 255, 128, 0), 1500);
    }
}

// The developer start on the bonus floor, the stick held from tick 100:
// forward takes every banana, back rolls off the edge, none lets the time
// run out. Each end shows its word and plays the floor again as after a
// goal (the developer start's next floor is its own).
TEST(BonusFloorEndToEnd, EveryEndOfABonusFloorShowsItsWordAndGoesOnAsAfterAGoal) {
    // The floor opens with its title: every frame comes that much later.
    constexpr int TITLE_FRAMES = e2e::road::TITLE / 2;
    struct way {
        const char* name;
        const char* stick;
        bool perfect;
        int frames, shot;
    } const ways[] = {
        {"every banana taken", " ly=-128", true, 260 + TITLE_FRAMES, 230 + TITLE_FRAMES},
        {"a fall", " ly=127", false, 230 + TITLE_FRAMES, 175 + TITLE_FRAMES},
        {"the time run out", "", false, 1700 + TITLE_FRAMES, 1630 + TITLE_FRAMES},
    };
    for (const way& w : ways) {
        SCOPED_TRACE(w.name);
        test_support::temp_dir dir, shots;
        const std::string pads = std::string("0 0\n100 0") + w.stick + "\n";
        const std::string script = e2e::write_script(dir.path().string(), pads);
        e2e::traced_run r;
        r.result = e2e::run_kovir("--disc " KOVIR_DEMO_DISC " --headless --seed 7 --no-card"
                                  " --trace-modes --trace-sounds --stage " +
                                  std::to_string(BONUS_STAGE) + " --frames " +
                                  std::to_string(w.frames) + " --input " + script + " --shots " +
                                  shots.path().string() + " --shot-frames " +
                                  std::to_string(w.shot));
        r.trace = e2e::trace_of(r.result.output);
        r.shots = shots.path().string();
        const std::vector<unsigned> play = e2e::ticks_of(r.trace, "SMD_GAME_PLAY_INIT");
        ASSERT_FALSE(play.empty()) << r.result.output;
        expect_the_bonus_end(r, play.front(), w.perfect, w.shot);
    }
}

// A normal game taken to the Beginner course's 27th floor by the debug goal
// (ten floors twice, then one at a time), where the player rolls off the
// bonus floor: BONUS FINISH, and the 28th floor follows with no life lost
// (a lost life would play the 27th again). Each of the nine floors up to it
// opens with its title.
constexpr unsigned NORMAL_PLAY_27 = after_demo(2802) + 9 * e2e::road::TITLE;
TEST(BonusFloorEndToEnd, AFallFromTheCoursesBonusFloorGoesOnToTheNextFloor) {
    const unsigned goals_from = e2e::road::PLAY_TICK - 20;
    const unsigned one_at_a_time = after_demo(960) + 3 * e2e::road::TITLE;
    std::string pads = e2e::road::to_the_first_floor() + std::to_string(goals_from) +
                       " 0 square triangle left\n" + std::to_string(one_at_a_time) +
                       " 0 square triangle\n" + std::to_string(NORMAL_PLAY_27 - 240) + " 0\n" +
                       std::to_string(NORMAL_PLAY_27) + " 0 ly=127\n";
    test_support::temp_dir shots;
    const int frames = int(e2e::road::frame_of(NORMAL_PLAY_27 + 420));
    const e2e::traced_run r =
        e2e::play(pads, frames, {frames - 1}, shots, " --dip DEBUG --trace-sounds --trace-background");
    const std::vector<int> floors = e2e::floors_played(r.result.output);
    ASSERT_GE(floors.size(), 2u) << r.result.output;
    EXPECT_EQ(floors[floors.size() - 2], BONUS_STAGE) << r.result.output;
    EXPECT_EQ(floors.back(), NEXT_STAGE) << r.result.output;
    expect_the_bonus_end(r, NORMAL_PLAY_27, false, -1);
}

// A three-player competition taken to its 27th floor (stage 225) by the
// debug goal; every stick forward takes the bananas: PERFECT, then the
// floor's results, then the 28th floor. Each of the nine floors up to it
// opens with its title (the first's stands a tick less).
constexpr unsigned COMPETITION_PLAY_27 = after_demo(3222) + 9 * e2e::road::TITLE - 1;
std::string to_a_three_player_competition() {
    std::string pads = e2e::road::with_pads(3);
    for (int p = 0; p < 3; ++p)
        pads += press(after_demo(212 + 2 * p), p, "start");
    return pads + press(after_demo(222), 1, "down") + press(after_demo(226), 2, "cross") +
           press(after_demo(238), 1, "cross");
}
TEST(BonusFloorEndToEnd, ACompetitionsBonusFloorClearedShowsPerfectAndItsResults) {
    const unsigned one_at_a_time = after_demo(1060) + 3 * e2e::road::TITLE;
    std::string pads = to_a_three_player_competition() + std::to_string(after_demo(360)) +
                       " 0 square triangle left\n" + std::to_string(one_at_a_time) +
                       " 0 square triangle\n" + std::to_string(COMPETITION_PLAY_27 - 60) +
                       " 0\n";
    for (int p = 0; p < 3; ++p)
        pads += std::to_string(COMPETITION_PLAY_27) + " " + std::to_string(p) + " ly=-128\n";
    test_support::temp_dir shots;
    const int frames = int(e2e::road::frame_of(COMPETITION_PLAY_27 + 600));
    const e2e::traced_run r =
        e2e::play(pads, frames, {frames - 1}, shots, " --dip DEBUG --trace-sounds --trace-background");
    const std::string& out = r.result.output;
    ASSERT_EQ(r.result.exit_code, 0) << out;
    const std::vector<int> floors = e2e::floors_played(out);
    ASSERT_GE(floors.size(), 2u) << out;
    EXPECT_EQ(floors[floors.size() - 2], BONUS_STAGE) << out;
    EXPECT_EQ(floors.back(), NEXT_STAGE) << out;
    const std::vector<std::string> steps = game_steps_from(r.trace, COMPETITION_PLAY_27);
    const std::vector<std::string> expected = {
        "SMD_GAME_PLAY_INIT",    "SMD_GAME_PLAY_MAIN",    "SMD_GAME_BONUS_CLEAR_INIT",
        "SMD_GAME_BONUS_CLEAR_MAIN", "SMD_GAME_RESULT_INIT", "SMD_GAME_RESULT_MAIN",
        "SMD_GAME_READY_INIT"};
    ASSERT_GE(steps.size(), expected.size()) << out;
    EXPECT_EQ(std::vector<std::string>(steps.begin(), steps.begin() + 7), expected) << out;
    const unsigned ended = e2e::ticks_of(r.trace, "SMD_GAME_BONUS_CLEAR_INIT").front();
    const unsigned results = e2e::ticks_of(r.trace, "SMD_GAME_RESULT_INIT").back();
    EXPECT_TRUE(has(e2e::sounds_between(out, ended, results), SOUND_PERFECT)) << out;
}

} // namespace bonus_floor

namespace retry_prompt {

using e2e::press;
using e2e::road::after_demo;

// PRACTICE on the menu and Start on its stage select: the Beginner course's
// first floor, rolled off from its first tick of play.
constexpr unsigned PRACTICE_TICK = e2e::road::SELECT_DOWN_TICK + 8;
constexpr unsigned PRACTICE_PLAY = after_demo(386) + e2e::road::TITLE;
// The question stands from here (the FALL OUT banner's time after the fall).
constexpr unsigned ASKED = after_demo(650) + e2e::road::TITLE;
constexpr unsigned ANSWER = ASKED + 40;

std::string to_a_practice_fall() {
    return e2e::road::to_the_selection_menu() + press(e2e::road::SELECT_DOWN_TICK, 0, "down") +
           press(e2e::road::SELECT_DOWN_TICK + 4, 0, "down") + press(PRACTICE_TICK, 0, "start") +
           press(PRACTICE_TICK + e2e::road::STAGE_SELECT_TICKS, 0, "start") +
           std::to_string(PRACTICE_PLAY) + " 0 ly=127\n" + std::to_string(PRACTICE_PLAY + 60) +
           " 0\n";
}

int pixels_near(const std::string& shots, int frame, e2e::frame_region box, int r, int g, int b) {
    return e2e::count_pixels(shots, frame, box.x0, box.y0, box.x1, box.y1, [&](int R, int G, int B) {
        return std::abs(R - r) < 30 && std::abs(G - g) < 30 && std::abs(B - b) < 30;
    });
}

// A fall in practice costs no life: RETRY? asks, its words over the floor
// (the yellow title at the top, YES, chosen at first, in its light cyan on
// the left, NO at half its pink on the right, QUIT at half its white below). YES plays the floor again, NO goes back to the stage
// select, QUIT (down, then A) to the selection menu; both leave through the
// game's end save, whose no-card screen takes an A.
TEST(RetryPromptEndToEnd, APracticeFloorFallenFromAsksRetryAndEachAnswerTakesItsRoad) {
    struct way {
        const char* name;
        std::string keys;
        const char* arrives; // the sub-mode the answer leads to
        const char* never;   // one it must not reach
    } const ways[] = {
        {"YES", press(ANSWER, 0, "cross"), "SMD_GAME_RETRY_INIT", "SMD_GAME_INTR_SEL_INIT"},
        {"NO", press(ANSWER - 10, 0, "right") + press(ANSWER, 0, "cross"), "SMD_SEL_STAGE_INIT",
         "SMD_GAME_RETRY_INIT"},
        {"QUIT", press(ANSWER - 10, 0, "down") + press(ANSWER, 0, "cross"), "SMD_SEL_NGC_REINIT",
         "SMD_SEL_STAGE_INIT"},
    };
    const int prompt_frame = int(e2e::road::frame_of(ANSWER - 14));
    for (const way& w : ways) {
        SCOPED_TRACE(w.name);
        const std::string pads = to_a_practice_fall() + w.keys +
                                 e2e::road::no_card_after_exit(ANSWER + 40);
        test_support::temp_dir shots;
        const int frames = int(e2e::road::frame_of(ANSWER + 300));
        const e2e::traced_run r = e2e::play(pads, frames, {prompt_frame}, shots);
        const std::string& out = r.result.output;
        ASSERT_EQ(r.result.exit_code, 0) << out;
        const std::vector<unsigned> asked = e2e::ticks_of(r.trace, "SMD_GAME_RETRY_MAIN");
        ASSERT_EQ(asked.size(), 1u) << out;
        EXPECT_LE(asked.front(), ASKED) << out;
        // No life lost, no continue offered: the question is practice's own.
        EXPECT_TRUE(e2e::ticks_of(r.trace, "SMD_GAME_CONTINUE_INIT").empty()) << out;
        // The road taken after the answer (the stage select was on it
        // before the floor).
        const auto after_answer = [&](const char* sub) {
            const std::vector<unsigned> at = e2e::ticks_of(r.trace, sub);
            return std::count_if(at.begin(), at.end(), [](unsigned t) { return t > ANSWER; });
        };
        EXPECT_EQ(after_answer(w.arrives), 1) << out;
        EXPECT_EQ(after_answer(w.never), 0) << out;
        if (std::string(w.name) == "NO") {
            // The words of the question, each in its own colour.
            EXPECT_GT(pixels_near(r.shots, prompt_frame, {200, 20, 440, 90}, 255, 200, 0), 400);
            EXPECT_GT(e2e::count_pixels(r.shots, prompt_frame, 80, 230, 240, 300,
                                        [](int R, int G, int B) {
                                            return R >= 120 && R <= 200 && G > 230 && B > 230;
                                        }),
                      200);
            EXPECT_GT(pixels_near(r.shots, prompt_frame, {400, 230, 560, 300}, 127, 80, 95),
                      200);
            EXPECT_GT(pixels_near(r.shots, prompt_frame, {220, 310, 420, 370}, 127, 127, 127),
                      200);
        }
    }
}

} // namespace retry_prompt
