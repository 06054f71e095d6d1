// The menu's race while it plays: its own game is not in this build, so the
// stand-in shows the race's name and the player's clock running to the
// finish the board gets, in the run's language; Start opens the pause menu
// over that screen and holds the clock.
#include "core/util/game_text.h"
#include "e2e/e2e_road.h"
#include "e2e/e2e_run.h"
#include "support/test_support.h"

#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <map>
#include <regex>
#include <string>
#include <vector>

namespace {

// The road: the selection menu, three downs and A to the party games, A on
// the race (which starts at 485 and plays from frame 253), Start at 545
// pauses it, A at 564 continues.
constexpr int PAUSE_TICK = 545;
constexpr int CONTINUE_TICK = 564;
constexpr int FIRST_FRAME = 253;
constexpr int LAST_FRAME = 300;
constexpr int PLAY_FRAME = 270;

std::string race_script(const char* accept) {
    std::string s = e2e::road::to_the_selection_menu(accept);
    for (int t : {360, 368, 376})
        s += std::to_string(t) + " 0 down\n+2 0\n";
    for (int t : {384, 484})
        s += std::to_string(t) + " 0 " + accept + "\n+2 0\n";
    return s;
}

struct text_line {
    float y;
    std::string text;
    std::vector<std::string> codes; // the glyphs drawn, hexadecimal
};
// Frame -> its lines of text, in the order laid out.
std::map<int, std::vector<text_line>> text_lines_of(const std::string& out) {
    static const std::regex line(
        R"re(kovir: frame (\d+) text line (\d+) at \S+ (\S+) width \S+ "(.*)")re");
    static const std::regex glyph(
        R"(kovir: frame (\d+) text glyph (\d+) font \d+ code ([0-9a-f]+) )");
    std::map<int, std::vector<text_line>> frames;
    size_t at = 0;
    while (at < out.size()) {
        size_t end = out.find('\n', at);
        if (end == std::string::npos) end = out.size();
        const std::string l = out.substr(at, end - at);
        at = end + 1;
        std::smatch m;
        if (std::regex_search(l, m, line)) {
            frames[std::stoi(m[1])].push_back({std::stof(m[3]), m[4], {}});
        } else if (std::regex_search(l, m, glyph)) {
            std::vector<text_line>& f = frames[std::stoi(m[1])];
            if (!f.empty()) f.back().codes.push_back(m[3]);
        }
    }
    return frames;
}

const text_line* find_line(const std::vector<text_line>& lines, const std::string& text) {
    for (const text_line& l : lines)
        if (l.text == text) return &l;
    return nullptr;
}

// The clock of a frame in hundredths, -1 when it shows none.
int clock_of(const std::vector<text_line>& lines) {
    static const std::regex clock(R"((\d+):(\d\d)\.(\d\d))");
    for (const text_line& l : lines) {
        std::smatch m;
        if (std::regex_match(l.text, m, clock))
            return std::stoi(m[1]) * 6000 + std::stoi(m[2]) * 100 + std::stoi(m[3]);
    }
    return -1;
}

TEST(PartyRaceScreenEndToEnd, TheRaceShowsItsNameAndARunningClockAndHoldsUnderThePause) {
    test_support::temp_dir dir, shots;
    const std::string script = race_script("cross") + std::to_string(PAUSE_TICK) +
                               " 0 start\n+2 0\n" + std::to_string(CONTINUE_TICK) +
                               " 0 cross\n+2 0\n";
    const std::string path = e2e::write_script(dir.path().string(), script);
    const e2e::run_result r = e2e::run_kovir(
        "--disc " KOVIR_DEMO_DISC " --headless --seed 1 --no-card --trace-text --frames " +
        std::to_string(LAST_FRAME + 1) + " --input " + path + " --shots " + shots.path().string() +
        " --shot-frames " + std::to_string(FIRST_FRAME) + "-" + std::to_string(LAST_FRAME));
    ASSERT_EQ(r.exit_code, 0) << r.output;
    const auto frames = text_lines_of(r.output);
    const std::string s = shots.path().string();

    // Playing: the name large at the top, the player's row below it, the
    // clock going up every frame and never past the finish (1:55.00).
    int last_clock = -1, playing = 0, paused = 0, before_pause = -1, after_pause = -1;
    std::vector<int> paused_frames;
    for (int f = FIRST_FRAME; f <= LAST_FRAME; ++f) {
        const auto it = frames.find(f);
        ASSERT_NE(it, frames.end()) << "frame " << f;
        if (find_line(it->second, "Continue game")) {
            paused_frames.push_back(f);
            ++paused;
            continue;
        }
        const text_line* name = find_line(it->second, "RACE");
        ASSERT_NE(name, nullptr) << "frame " << f;
        EXPECT_LT(name->y, 140.0f);
        EXPECT_NE(find_line(it->second, "1P"), nullptr) << "frame " << f;
        const int clock = clock_of(it->second);
        ASSERT_GE(clock, 0) << "frame " << f;
        EXPECT_LE(clock, 11500);
        if (last_clock >= 0 && paused == 0) {
            EXPECT_GT(clock, last_clock) << "frame " << f;
        }
        if (paused == 0) before_pause = clock;
        if (paused > 0 && after_pause < 0) after_pause = clock;
        last_clock = clock;
        ++playing;
    }
    EXPECT_GT(playing, 30);
    auto light = [](u8 red, u8 g, u8 b) { return red > 150 && g > 150 && b > 150; };
    EXPECT_GT(e2e::count_pixels(s, PLAY_FRAME, 176, 96, 464, 146, light), 300) << "the name";
    EXPECT_GT(e2e::count_pixels(s, PLAY_FRAME, 200, 220, 500, 246, light), 150) << "the row";

    // Paused: the menu over the race's screen, whose clock stands still (the
    // run on: ten frames of play move it by some 23 seconds).
    ASSERT_GE(paused_frames.size(), 4u);
    ASSERT_GE(after_pause, 0);
    EXPECT_LT(after_pause - before_pause, 500);
    const int held = paused_frames.back();
    auto grey = [](u8 red, u8 g, u8 b) { return red > 60 && g > 60 && b > 60; };
    // The clock's lower half stays below the menu as it slides down.
    EXPECT_GT(e2e::count_pixels(s, held, 330, 226, 500, 246, grey), 50) << "the clock under it";
    EXPECT_EQ(
        e2e::changed_pixels(s, paused_frames[paused_frames.size() - 3], held, {330, 226, 500, 246}),
        0);
}

// The name in each language, as the text engine lays it out (the Japanese
// road takes B's place for A on the card notice and the menus).
struct race_name_case {
    const char* language;
    const char* accept;
    const char* name;
};
const race_name_case race_name_cases[] = {
    {"de", "cross", "RENNEN"},
    {"fr", "cross", "COURSE"},
    {"es", "cross", "CARRERA"},
    {"it", "cross", "CORSA"},
    {"ja", "circle", game_text<"レース">},
};

// The glyph codes a string draws: one byte, or a lead byte and its trail.
std::vector<std::string> codes_of(const char* s) {
    std::vector<std::string> codes;
    char hex[8];
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(s); *p; ++p) {
        unsigned code = *p;
        if (code >= 0x81 && p[1]) code = code << 8 | *++p;
        std::snprintf(hex, sizeof hex, "%04x", code);
        codes.push_back(hex);
    }
    return codes;
}

TEST(PartyRaceScreenEndToEnd, TheRaceIsNamedInTheRunsLanguage) {
    for (const race_name_case& c : race_name_cases) {
        test_support::temp_dir dir, shots;
        const std::string path = e2e::write_script(dir.path().string(), race_script(c.accept));
        const e2e::run_result r = e2e::run_kovir(
            "--disc " KOVIR_DEMO_DISC " --headless --seed 1 --no-card --trace-text --language " +
            std::string(c.language) + " --frames " + std::to_string(PLAY_FRAME + 1) + " --input " +
            path + " --shots " + shots.path().string() + " --shot-frames " +
            std::to_string(PLAY_FRAME));
        ASSERT_EQ(r.exit_code, 0) << r.output;
        const auto frames = text_lines_of(r.output);
        const auto it = frames.find(PLAY_FRAME);
        ASSERT_NE(it, frames.end()) << c.language;
        const text_line* name = nullptr;
        for (const text_line& l : it->second)
            if (l.y < 140.0f) name = &l;
        ASSERT_NE(name, nullptr) << c.language << r.output;
        // The font sets letters and digits as its own two-byte codes: the
        // line's text is compared where the name is plain letters.
        if (codes_of(c.name).size() == std::strlen(c.name)) {
            EXPECT_EQ(name->text, c.name) << c.language;
        } else {
            EXPECT_EQ(name->codes, codes_of(c.name)) << c.language << " " << name->text;
        }
        EXPECT_GE(clock_of(it->second), 0) << c.language;
    }
}

// Retry on the race's pause menu (Down, then A) starts the race over: the
// clock that ran to the pause shows again from its start, and the race then
// runs its whole length before the board.
TEST(PartyRaceScreenEndToEnd, RetryOnThePauseMenuStartsTheRaceOver) {
    test_support::temp_dir dir;
    const std::string script = race_script("cross") + std::to_string(PAUSE_TICK) +
                               " 0 start\n+2 0\n" + std::to_string(CONTINUE_TICK) +
                               " 0 down\n+2 0\n" + std::to_string(CONTINUE_TICK + 10) +
                               " 0 cross\n+2 0\n";
    const std::string path = e2e::write_script(dir.path().string(), script);
    const int last = LAST_FRAME + 35;
    const e2e::run_result r = e2e::run_kovir(
        "--disc " KOVIR_DEMO_DISC " --headless --seed 1 --no-card --trace-text --frames " +
        std::to_string(last + 1) + " --input " + path);
    ASSERT_EQ(r.exit_code, 0) << r.output;
    const auto frames = text_lines_of(r.output);
    int before = -1, after = -1, last_seen = -1;
    for (int f = FIRST_FRAME; f <= last; ++f) {
        const auto it = frames.find(f);
        if (it == frames.end()) continue;
        const int clock = clock_of(it->second);
        if (clock < 0) continue;
        if (after < 0 && last_seen >= 0 && clock < last_seen) before = last_seen, after = clock;
        last_seen = clock;
    }
    ASSERT_GE(after, 0) << "Retry went on with the race instead of starting it over";
    EXPECT_GT(before, 3000);
    EXPECT_LT(after, before / 4);
    // Started over, it still runs past where it stood at the pause.
    EXPECT_GT(last_seen, before);
}

} // namespace
