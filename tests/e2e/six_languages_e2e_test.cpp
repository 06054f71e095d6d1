// What a player reads around a floor, in each of the six languages: the
// goal's score lines, a bonus floor's BONUS FINISH and PERFECT with the
// BONUS STAGE line in its corner, and practice's RETRY? with each answer
// chosen. Every line the game lays out on those frames (--trace-text) is
// held against the picture: each character has its glyph and leaves its
// ink, stands wholly on the screen and clear of every other text. RETRY?
// marks the chosen answer, and only it, in the picture's own pixels; the
// BONUS STAGE line keeps clear of the floor frame's bar and the minimap.
#include "e2e/e2e_road.h"
#include "e2e/e2e_run.h"
#include "e2e/e2e_text_ink.h"
#include "support/test_support.h"

#include <algorithm>
#include <cstdlib>
#include <future>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace six_languages {

using e2e::press;
using e2e::road::frame_of;
namespace ink = e2e::text_ink;

struct language {
    const char* code;
    const char* accept; // A: cross, but circle in Japanese, where A and B swap
};
const language languages[] = {{"en", "cross"}, {"de", "cross"}, {"fr", "cross"},
                              {"es", "cross"}, {"it", "cross"}, {"ja", "circle"}};

std::string with_language(const language& l) {
    return std::string(" --trace-text --language ") + l.code;
}

unsigned first_tick(const e2e::traced_run& r, const char* sub) {
    const std::vector<unsigned> t = e2e::ticks_of(r.trace, sub);
    return t.empty() ? 0 : t.front();
}

// Every line the game laid out on the frame stands whole, legible and
// apart; the frame must show some.
void expect_words_stand(const e2e::traced_run& r, const char* screen, int frame) {
    SCOPED_TRACE(screen);
    const std::vector<ink::line> lines = ink::lines_of(r.result.output, unsigned(frame));
    ASSERT_FALSE(lines.empty()) << "no text laid out on frame " << frame;
    const std::vector<std::string> faults = ink::faults(ink::picture_of(r.shots, unsigned(frame)), lines);
    EXPECT_TRUE(faults.empty()) << "frame " << frame << ":\n" << ink::joined(faults);
}

class SixLanguagesEndToEnd : public testing::TestWithParam<language> {};

// --- the goal's score lines ---------------------------------------------

// The first floor of a normal game rolled forward to its goal; the lines
// are all in 215 ticks after it (the clear score's value last).
TEST_P(SixLanguagesEndToEnd, TheGoalsScoreLinesRead) {
    const language& l = GetParam();
    const unsigned goal = e2e::road::FIRST_GOAL_TICK;
    const std::string pads = e2e::road::to_the_first_floor(l.accept) +
                             std::to_string(e2e::road::PLAY_TICK) + " 0 ly=-128\n";
    const int lines = int(frame_of(goal + 215));
    test_support::temp_dir shots;
    const e2e::traced_run r = e2e::play(pads, lines + 1, {lines}, shots, with_language(l));
    ASSERT_EQ(r.result.exit_code, 0) << r.result.output;
    ASSERT_EQ(first_tick(r, "SMD_GAME_GOAL_INIT"), goal) << r.result.output;
    expect_words_stand(r, "the goal's score lines", lines);
}

// --- a bonus floor's end ----------------------------------------------------

// The developer start on the Beginner course's bonus floor, the stick held
// from tick 100: back rolls off the edge (BONUS FINISH), forward takes every
// banana (PERFECT). The word has shrunk into place 40 ticks after the end.
constexpr int BONUS_STAGE = 225;
struct bonus_end {
    const char* screen;
    const char* stick;
    unsigned ended;  // SMD_GAME_BONUS_CLEAR_INIT
    bool green_back; // the corner shows the green backdrop behind the floor
};
const bonus_end bonus_ends[] = {{"BONUS FINISH after a fall", "ly=127", 443, true},
                                {"PERFECT", "ly=-128", 514, false}};

// The floor frame's bar in the bottom left corner: its navy body.
bool bar_navy(int r, int g, int b) {
    return r >= 30 && r <= 85 && g >= 60 && g <= 95 && b >= 90 && b <= 135;
}

TEST_P(SixLanguagesEndToEnd, ABonusFloorsEndWordsRead) {
    const language& l = GetParam();
    std::vector<test_support::temp_dir> shots(std::size(bonus_ends));
    std::vector<std::future<e2e::traced_run>> runs;
    for (size_t i = 0; i < std::size(bonus_ends); ++i) {
        const bonus_end& b = bonus_ends[i];
        const int frame = int(frame_of(b.ended + 40));
        runs.push_back(std::async(std::launch::async, [&, frame, i] {
            return e2e::play(std::string("0 0\n100 0 ") + b.stick + "\n", frame + 1, {frame},
                             shots[i], with_language(l) + " --stage " + std::to_string(BONUS_STAGE));
        }));
    }
    for (size_t i = 0; i < std::size(bonus_ends); ++i) {
        const bonus_end& b = bonus_ends[i];
        SCOPED_TRACE(b.screen);
        const e2e::traced_run r = runs[i].get();
        const int frame = int(frame_of(b.ended + 40));
        ASSERT_EQ(r.result.exit_code, 0) << r.result.output;
        ASSERT_EQ(first_tick(r, "SMD_GAME_BONUS_CLEAR_INIT"), b.ended) << r.result.output;
        expect_words_stand(r, b.screen, frame);
        if (!b.green_back) continue;
        // The BONUS STAGE line (orange) rests at the foot of the screen, on
        // the floor frame's row or, where the floor's name leaves no room
        // there beside the minimap, above the frame: none of the bar's navy
        // inside its ink (on the green backdrop nothing else is navy), and
        // left of the minimap (x 480 on those rows).
        const std::vector<ink::line> lines = ink::lines_of(r.result.output, unsigned(frame));
        const ink::picture p = ink::picture_of(r.shots, unsigned(frame));
        const ink::line* corner = nullptr;
        for (const ink::line& line : lines)
            if (line.y > 380.0f && !line.glyphs.empty() && line.glyphs.front().colour == 0xff8000)
                corner = &line;
        ASSERT_NE(corner, nullptr) << "no BONUS STAGE line in the corner";
        const ink::box box = ink::line_ink(p, *corner);
        ASSERT_FALSE(box.empty()) << corner->text;
        EXPECT_EQ(e2e::count_pixels(r.shots, frame, unsigned(box.x0), unsigned(box.y0),
                                    unsigned(box.x1), unsigned(box.y1), bar_navy),
                  0)
            << "\"" << corner->text << "\" " << box.x0 << ".." << box.x1
            << " stands over the floor frame's bar";
        EXPECT_LE(box.x1, int(480 * p.w / 640)) << corner->text << " runs under the minimap";
    }
}

// --- RETRY? -------------------------------------------------------------

// PRACTICE on the menu and Start on its stage select: the Beginner course's
// first floor, rolled off from its first tick of play; RETRY? asks from
// ASKED with YES chosen, Right chooses NO, Down then QUIT.
constexpr unsigned PRACTICE_TICK = e2e::road::SELECT_DOWN_TICK + 8;
constexpr unsigned PRACTICE_PLAY = e2e::road::after_demo(386) + e2e::road::TITLE;
constexpr unsigned ASKED = e2e::road::after_demo(601) + e2e::road::TITLE;
constexpr unsigned TO_NO = ASKED + 90;
constexpr unsigned TO_QUIT = TO_NO + 40;

std::string to_a_practice_fall(const language& l) {
    return e2e::road::to_the_selection_menu(l.accept) +
           press(e2e::road::SELECT_DOWN_TICK, 0, "down") +
           press(e2e::road::SELECT_DOWN_TICK + 4, 0, "down") + press(PRACTICE_TICK, 0, "start") +
           press(PRACTICE_TICK + e2e::road::STAGE_SELECT_TICKS, 0, "start") +
           std::to_string(PRACTICE_PLAY) + " 0 ly=127\n" + std::to_string(PRACTICE_PLAY + 60) +
           " 0\n" + press(TO_NO, 0, "right") + press(TO_QUIT, 0, "down");
}

// The answers' colours and places: YES on the left, NO on the right, QUIT
// below them.
struct answer {
    const char* name;
    int r, g, b;
    e2e::frame_region box;
    unsigned chosen_at; // a tick while it is chosen
};
const answer answers[] = {{"YES", 140, 255, 255, {40, 230, 300, 300}, ASKED + 80},
                          {"NO", 255, 160, 190, {340, 230, 620, 300}, TO_NO + 30},
                          {"QUIT", 255, 255, 255, {20, 310, 620, 380}, TO_QUIT + 30}};

// An answer's ink in its own colour, whatever grey its pulse adds; the
// others stand at half their colour, far from it.
int own_colour(const std::string& shots, int frame, const answer& a) {
    return e2e::count_pixels(shots, frame, a.box.x0, a.box.y0, a.box.x1, a.box.y1,
                             [&](int r, int g, int b) {
                                 return r >= a.r - 12 && g >= a.g - 12 && b >= a.b - 12;
                             });
}

TEST_P(SixLanguagesEndToEnd, RetryReadsAndMarksTheChosenAnswer) {
    const language& l = GetParam();
    std::vector<int> frames;
    for (const answer& a : answers)
        frames.push_back(int(frame_of(a.chosen_at)));
    test_support::temp_dir shots;
    const e2e::traced_run r =
        e2e::play(to_a_practice_fall(l), frames.back() + 1, frames, shots, with_language(l));
    ASSERT_EQ(r.result.exit_code, 0) << r.result.output;
    ASSERT_EQ(first_tick(r, "SMD_GAME_RETRY_MAIN"), ASKED) << r.result.output;
    for (size_t i = 0; i < std::size(answers); ++i) {
        const answer& chosen = answers[i];
        SCOPED_TRACE(std::string(chosen.name) + " chosen");
        expect_words_stand(r, "RETRY?", frames[i]);
        // Practice has no continues: no count stands on the prompt.
        for (const ink::line& line : ink::lines_of(r.result.output, unsigned(frames[i])))
            EXPECT_EQ(line.text.find(':'), std::string::npos) << line.text;
        for (const answer& a : answers) {
            const int n = own_colour(r.shots, frames[i], a);
            if (&a == &chosen) {
                EXPECT_GT(n, 150) << a.name << " is not marked";
            } else {
                EXPECT_EQ(n, 0) << a.name << " looks chosen too";
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(, SixLanguagesEndToEnd, testing::ValuesIn(languages),
                         [](const testing::TestParamInfo<language>& info) {
                             return std::string(info.param.code);
                         });

} // namespace six_languages
