// The menu's race while it plays: its own game is not in this build, so the
// stand-in shows the race's name and the player's clock running to the
// finish the board gets, in the run's language; Start opens the pause menu
// over that screen and holds the clock. The race's how-to pages from the
// menu, and the golf's in play.
#include "core/util/game_text.h"
#include "e2e/e2e_road.h"
#include "e2e/e2e_run.h"
#include "e2e/e2e_text_ink.h"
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
// the race (which starts at 485 and plays from frame 254), Start at 545
// pauses it, A at 564 continues.
constexpr int PAUSE_TICK = 545;
constexpr int CONTINUE_TICK = 564;
constexpr int FIRST_FRAME = 254;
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
    // The clock stays below the menu as it slides down, and stands still
    // from the first picture held to the one before the last (in the last
    // the menu's frame reaches the clock's top).
    EXPECT_GT(e2e::count_pixels(s, held, 330, 226, 500, 246, grey), 50) << "the clock under it";
    EXPECT_EQ(e2e::changed_pixels(s, paused_frames.front(), paused_frames[paused_frames.size() - 2],
                                  {330, 226, 500, 246}),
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

// The clock a player last sees before the board is the time the board
// records (1:55.00): it reaches the finish while the race is still on the
// screen and stands there for some frames, never past it.
TEST(PartyRaceScreenEndToEnd, TheClockStopsAtTheTimeTheBoardRecords) {
    test_support::temp_dir dir;
    const std::string path = e2e::write_script(dir.path().string(), race_script("cross"));
    const int last = FIRST_FRAME + 80;
    const e2e::run_result r = e2e::run_kovir(
        "--disc " KOVIR_DEMO_DISC " --headless --seed 1 --no-card --trace-text --frames " +
        std::to_string(last + 1) + " --input " + path);
    ASSERT_EQ(r.exit_code, 0) << r.output;
    const auto frames = text_lines_of(r.output);
    int last_clock = -1, at_finish = 0;
    for (int f = FIRST_FRAME; f <= last; ++f) {
        const auto it = frames.find(f);
        // The race's own screen: its name above its clock.
        if (it == frames.end() || !find_line(it->second, "RACE")) continue;
        const int clock = clock_of(it->second);
        if (clock < 0) continue;
        EXPECT_LE(clock, 11500) << "frame " << f;
        at_finish += clock == 11500;
        last_clock = clock;
    }
    EXPECT_EQ(last_clock, 11500);
    EXPECT_GE(at_finish, 3);
}


// The race's how-to pages from the party games' menu (Y on the race), in
// each language: Right turns to the rules (2/4), then to the second item
// type's two pages (3/4 and 4/4). Each item page names its items, each with
// what it does, on a plate of its own: six lines under the title, every one
// with its glyphs drawn, its ink, wholly on the screen and clear of the rest.
struct howto_language {
    const char* code;
    const char* accept;
};
const howto_language howto_languages[] = {{"en", "cross"}, {"de", "cross"}, {"fr", "cross"},
                                          {"es", "cross"}, {"it", "cross"}, {"ja", "circle"}};
class RaceHowToEndToEnd : public testing::TestWithParam<howto_language> {};

TEST_P(RaceHowToEndToEnd, TheItemPagesNameTheirItems) {
    namespace ink = e2e::text_ink;
    const howto_language& l = GetParam();
    // Y at 484 where A would start the race; the turn to page 3 holds the
    // old page while its pictures fade out.
    constexpr unsigned Y_TICK = 484, RULES_TICK = 520, ITEMS_1_TICK = 540, ITEMS_2_TICK = 700;
    const int pages[2] = {int(e2e::road::frame_of(ITEMS_1_TICK + 150)),
                          int(e2e::road::frame_of(ITEMS_2_TICK + 80))};
    std::string script = e2e::road::to_the_selection_menu(l.accept);
    for (int t : {360, 368, 376})
        script += std::to_string(t) + " 0 down\n+2 0\n";
    script += "384 0 " + std::string(l.accept) + "\n+2 0\n";
    script += std::to_string(Y_TICK) + " 0 triangle\n+2 0\n";
    for (unsigned t : {RULES_TICK, ITEMS_1_TICK, ITEMS_2_TICK})
        script += std::to_string(t) + " 0 right\n+2 0\n";
    test_support::temp_dir dir, shots;
    const std::string path = e2e::write_script(dir.path().string(), script);
    const e2e::run_result r = e2e::run_kovir(
        "--disc " KOVIR_DEMO_DISC " --headless --seed 1 --no-card --trace-text --language " +
        std::string(l.code) + " --frames " + std::to_string(pages[1] + 1) + " --input " + path +
        " --shots " + shots.path().string() + " --shot-frames " + std::to_string(pages[0]) + "," +
        std::to_string(pages[1]));
    ASSERT_EQ(r.exit_code, 0) << r.output;
    const char* const counters[2] = {"3/4", "4/4"};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(counters[i]);
        const std::vector<ink::line> all = ink::lines_of(r.output, unsigned(pages[i]));
        std::vector<ink::line> read;
        int counter = 0, entry_lines = 0;
        for (const ink::line& line : all) {
            if (line.text == counters[i]) ++counter;
            if (line.x > 110.0f && line.x < 130.0f && line.y > 80.0f && line.y < 440.0f)
                ++entry_lines;
            // The page counter's black strokes blend with its light plate,
            // and the blank page word shows nothing: the rest is read.
            bool black = !line.glyphs.empty();
            for (const ink::glyph& g : line.glyphs)
                if (g.colour != 0) black = false;
            if (!black && line.text.find_first_not_of(' ') != std::string::npos)
                read.push_back(line);
        }
        EXPECT_EQ(counter, 1);
        EXPECT_EQ(entry_lines, 6);
        const std::vector<std::string> faults =
            ink::faults(ink::picture_of(shots.path().string(), unsigned(pages[i])), read);
        EXPECT_TRUE(faults.empty()) << ink::joined(faults);
    }
}

INSTANTIATE_TEST_SUITE_P(, RaceHowToEndToEnd, testing::ValuesIn(howto_languages),
                         [](const testing::TestParamInfo<howto_language>& info) {
                             return std::string(info.param.code);
                         });

// The golf game's how-to in play: PARTY GAMES, golf, Start, "How to play".
// The golf it plays is mini golf, so the pages are the mini golf's: its putt
// controls first (1 of 3), then its camera mode with the camera's own labels.
// The golf starts at 485; Start at 545, Down to "How to play", A at 585,
// Right at 640 to the second page.
TEST(PartyGolfHowToEndToEnd, InPlayThePagesAreTheMiniGolfsOwn) {
    namespace ink = e2e::text_ink;
    constexpr unsigned HOWTO_TICK = 585, RIGHT_TICK = 640;
    std::string script = e2e::road::to_the_selection_menu();
    for (int t : {360, 368, 376})
        script += std::to_string(t) + " 0 down\n+2 0\n";
    script += "384 0 cross\n+2 0\n400 0 down\n+2 0\n484 0 cross\n+2 0\n";
    script += "545 0 start\n+2 0\n565 0 down\n+2 0\n" + std::to_string(HOWTO_TICK) +
              " 0 cross\n+2 0\n" + std::to_string(RIGHT_TICK) + " 0 right\n+2 0\n";
    const unsigned pages[2] = {e2e::road::frame_of(HOWTO_TICK + 50),
                               e2e::road::frame_of(RIGHT_TICK + 120)};
    test_support::temp_dir dir;
    const std::string path = e2e::write_script(dir.path().string(), script);
    const e2e::run_result r =
        e2e::run_kovir("--disc " KOVIR_DEMO_DISC " --headless --seed 7 --no-card --trace-text "
                       "--language en --frames " +
                       std::to_string(pages[1] + 1) + " --input " + path);
    ASSERT_EQ(r.exit_code, 0) << r.output;
    const struct {
        const char* title;
        const char* counter;
        std::vector<std::string> labels, not_labels;
    } want[2] = {
        {"Mini Golf - Putt Mode Controls", "1/3", {"Aim the putt.", "Putt."}, {"Move the camera."}},
        {"Mini Golf - Camera Mode Controls",
         "2/3",
         {"Move the camera.", "Back to putt mode."},
         {"Aim the putt.", "Putt."}},
    };
    for (int p = 0; p < 2; ++p) {
        SCOPED_TRACE(want[p].title);
        const std::vector<ink::line> lines = ink::lines_of(r.output, pages[p]);
        auto shown = [&](const std::string& text) {
            for (const ink::line& l : lines)
                if (l.text == text) return true;
            return false;
        };
        EXPECT_TRUE(shown(want[p].title));
        EXPECT_TRUE(shown(want[p].counter));
        EXPECT_FALSE(shown("About Normal Golf Controls"));
        for (const std::string& l : want[p].labels)
            EXPECT_TRUE(shown(l)) << l;
        for (const std::string& l : want[p].not_labels)
            EXPECT_FALSE(shown(l)) << l;
    }
}

} // namespace
