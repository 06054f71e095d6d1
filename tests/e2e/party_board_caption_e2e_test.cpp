// The race's board after the game as a player sees it. The menu's race,
// the stick held forward through its play: the best lap beats the board's
// 0:25.00 and takes the best-lap row, shown under the entry row while the
// name is typed and on the board; the race run alone in time attack (a
// fresh card's setting) marks its times; the board, once it has stood four
// seconds, asks for A in the run's language and stands until A is pressed.
#include "e2e/e2e_road.h"
#include "e2e/e2e_run.h"
#include "e2e/e2e_text_ink.h"
#include "support/test_support.h"

#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {
namespace board_caption {

// The road (no card): the selection menu, three downs and A to the party
// games, A on the race (it plays from 486 to 586); the stick forward from
// 486 to 600; A every 40 ticks from 640 types "AAAAAA" and ends the name
// by 1160; the board commits at 1361, slides in and stands; A at 1900.
constexpr int RACE_TICK = 484;
constexpr int FORWARD_FROM = 486;
constexpr int FORWARD_TO = 600;
constexpr int NAME_FIRST_A = 640;
constexpr int NAME_LAST_A = 1160;
constexpr int BOARD_A = 1900;
constexpr int TICK_RATE = 50;

constexpr int ENTRY_FRAME = 560; // the name being typed on the entry row
constexpr int FIRST_FRAME = 760; // the board standing, no caption yet
constexpr int BOARD_FRAME = 800; // the board with its caption
constexpr int LAST_FRAME = 975;  // the board gone after the press

int tick_of_frame(int frame) {
    return 2 * frame - 23;
}

std::string race_script(const char* accept, bool forward) {
    std::string s = e2e::road::to_the_selection_menu(accept);
    for (int t : {360, 368, 376})
        s += std::to_string(t) + " 0 down\n+2 0\n";
    s += "384 0 " + std::string(accept) + "\n+2 0\n";
    s += std::to_string(RACE_TICK) + " 0 " + accept + "\n+2 0\n";
    if (forward)
        s += std::to_string(FORWARD_FROM) + " 0 ly=-128\n" + std::to_string(FORWARD_TO) + " 0\n";
    for (int t = NAME_FIRST_A; t <= NAME_LAST_A; t += 40)
        s += std::to_string(t) + " 0 " + accept + "\n+2 0\n";
    s += std::to_string(BOARD_A) + " 0 " + accept + "\n+2 0\n";
    return s;
}

e2e::run_result race_run(const test_support::temp_dir& dir, const char* language,
                         const char* accept, bool forward, const std::string& shots) {
    const std::string path = e2e::write_script(dir.path().string(), race_script(accept, forward));
    return e2e::run_kovir("--disc " KOVIR_DEMO_DISC " --headless --seed 1 --no-card --language " +
                          std::string(language) + " --frames " + std::to_string(LAST_FRAME + 1) +
                          " --trace-records --trace-text --input " + path + " --shots " + shots +
                          " --shot-frames " + std::to_string(ENTRY_FRAME) + "," +
                          std::to_string(FIRST_FRAME) + "-" + std::to_string(LAST_FRAME));
}

// The tick a trace line holding `what` names, -1 when none does.
int tick_of(const std::string& out, const std::string& what) {
    const size_t at = out.find(what);
    if (at == std::string::npos) return -1;
    const size_t line = out.rfind("kovir: tick ", at);
    return std::stoi(out.substr(line + 12));
}

// The caption's white line, laid out at (20, 450); null when the frame has none.
const e2e::text_ink::line* caption_of(const std::vector<e2e::text_ink::line>& lines) {
    for (const e2e::text_ink::line& l : lines)
        if (l.x == 20.0f && l.y == 450.0f) return &l;
    return nullptr;
}

bool yellow_mark(u8 r, u8 g, u8 b) {
    return r > 220 && g > 180 && g < 220 && b < 40;
}
bool label_brown(u8 r, u8 g, u8 b) {
    return r > 60 && r < 110 && g > 30 && g < 70 && b < 40 && r > g + 25;
}
// The caption's strokes: grey over the white behind the board.
bool grey_ink(u8 r, u8 g, u8 b) {
    return std::max({r, g, b}) < 180 && std::abs(r - g) < 12 && std::abs(g - b) < 12;
}

struct caption_case {
    const char* language;
    const char* accept;
    // The caption as the text trace prints it (bytes above 0x7F as \xNN),
    // for the Latin languages; the Japanese one is held by its glyphs.
    const char* text;
};

class PartyBoardCaption : public testing::TestWithParam<caption_case> {};

TEST_P(PartyBoardCaption, AFastRaceTakesTheBestLapAndItsBoardAsksForAAndWaitsForIt) {
    const caption_case& c = GetParam();
    const bool japanese = std::string(c.language) == "ja";
    test_support::temp_dir dir, shots;
    const std::string s = shots.path().string();
    const e2e::run_result r = race_run(dir, c.language, c.accept, true, s);
    ASSERT_EQ(r.exit_code, 0) << r.output;
    // The lap held forward throughout: 0:24.00, the best-lap row's.
    const int commit = tick_of(r.output, " record party 0 0 AAAAAA 11500");
    ASSERT_GE(commit, 0) << r.output;
    EXPECT_EQ(tick_of(r.output, " record party 0 5 AAAAAA 2400"), commit) << r.output;

    // The caption: none while the board has stood less than four seconds,
    // then in every frame until A has taken the board, gone once it has.
    int first = -1, last = -1;
    for (int f = FIRST_FRAME; f <= LAST_FRAME; ++f) {
        const auto lines = e2e::text_ink::lines_of(r.output, unsigned(f));
        const e2e::text_ink::line* cap = caption_of(lines);
        if (!cap) {
            EXPECT_TRUE(first < 0 || tick_of_frame(f) > BOARD_A) << "frame " << f;
            continue;
        }
        if (first < 0) first = f;
        last = f;
        // Every character drawn, the A button's mark among them.
        bool button = false;
        for (const e2e::text_ink::glyph& g : cap->glyphs) {
            EXPECT_EQ(g.status, "drawn") << "frame " << f << " code " << std::hex << g.code;
            button = button || g.code == 0x839f;
        }
        EXPECT_TRUE(button) << "frame " << f;
        if (japanese) {
            // The button, then "press the button" in kana.
            const std::vector<unsigned> kana = {0x839f, 0x837b, 0x835e, 0x8393, 0x82f0, 0x82a8,
                                                0x82b5, 0x82c4, 0x82ad, 0x82be, 0x82b3, 0x82a2};
            std::vector<unsigned> codes;
            for (const e2e::text_ink::glyph& g : cap->glyphs)
                codes.push_back(g.code);
            EXPECT_EQ(codes, kana) << "frame " << f;
        } else {
            EXPECT_EQ(cap->text, c.text) << "frame " << f;
        }
    }
    ASSERT_GE(first, 0) << "no caption";
    const int stood = tick_of_frame(first) - commit;
    EXPECT_GE(stood, 4 * TICK_RATE);
    EXPECT_LE(stood, 4 * TICK_RATE + 6);
    EXPECT_GE(tick_of_frame(last), BOARD_A) << "the board went before A";
    EXPECT_LE(tick_of_frame(last), BOARD_A + 20) << "the board stood on after A";

    // The caption's strokes bottom left; none there before it.
    EXPECT_GT(e2e::count_pixels(s, BOARD_FRAME, 20, 454, 120, 474, grey_ink), 40);
    EXPECT_EQ(e2e::count_pixels(s, FIRST_FRAME, 20, 454, 120, 474, grey_ink), 0);
    // The board: the race's mark over the first row's face (the new time)
    // and over the best lap's, none over the second row's stored time.
    auto mark_at = [&](int frame, unsigned y) {
        return e2e::count_pixels(s, frame, 588, y - 8, 612, y + 8, yellow_mark);
    };
    EXPECT_GT(mark_at(BOARD_FRAME, 122), 30);
    EXPECT_EQ(mark_at(BOARD_FRAME, 177), 0);
    EXPECT_GT(mark_at(BOARD_FRAME, 407), 30);
    // The entry row carries the mark; outside Japanese the best lap's row,
    // its label and mark, follows it 40 lower while the name is typed.
    EXPECT_GT(mark_at(ENTRY_FRAME, japanese ? 37 : 54), 30);
    if (!japanese) {
        EXPECT_GT(e2e::count_pixels(s, ENTRY_FRAME, 40, 98, 110, 126, label_brown), 800);
        EXPECT_GT(mark_at(ENTRY_FRAME, 94), 30);
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, PartyBoardCaption,
                         testing::Values(caption_case{"en", "cross", "PRESS \\x83\\x9f"},
                                         caption_case{"de", "cross",
                                                      "Bitte \\x83\\x9f dr\\xfccken"},
                                         caption_case{"fr", "cross", "Appuyer sur \\x83\\x9f"},
                                         caption_case{"es", "cross", "Por favor pulsa \\x83\\x9f"},
                                         caption_case{"it", "cross", "Premi \\x83\\x9f"},
                                         caption_case{"ja", "circle", ""}),
                         [](const auto& info) { return std::string(info.param.language); });

// The same race with the stick left alone: its lap (0:26.00) is slower
// than the board's, which keeps its best lap; no best-lap row follows the
// entry row.
TEST(PartyBoardCaptionEndToEnd, ARaceNotHeldForwardLeavesTheBestLapAlone) {
    test_support::temp_dir dir, shots;
    const std::string s = shots.path().string();
    const e2e::run_result r = race_run(dir, "en", "cross", false, s);
    ASSERT_EQ(r.exit_code, 0) << r.output;
    ASSERT_GE(tick_of(r.output, " record party 0 0 AAAAAA 11500"), 0) << r.output;
    EXPECT_EQ(r.output.find(" record party 0 5 "), std::string::npos) << r.output;
    EXPECT_EQ(e2e::count_pixels(s, ENTRY_FRAME, 40, 98, 110, 126, label_brown), 0);
    EXPECT_EQ(e2e::count_pixels(s, ENTRY_FRAME, 588, 86, 612, 102, yellow_mark), 0);
    // The board's best lap is the stored one, unmarked.
    EXPECT_EQ(e2e::count_pixels(s, BOARD_FRAME, 588, 399, 612, 415, yellow_mark), 0);
}

} // namespace board_caption
} // namespace
