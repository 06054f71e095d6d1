// What a player reads on the selection menu, in each of the six languages:
// the help line that says Y opens the how-to pages, both how-to pages of the
// normal game opened from the menu, and RANKING's best-record pages. Every
// line the game lays out on those frames (--trace-text) is held against the
// picture: each character has its glyph, leaves its ink, stands wholly on
// the screen and clear of every other text. The help line keeps clear of the
// panel's border, the rules page shows its four paragraphs on a bare panel,
// each best-record page names what it holds, and the pages' frame keeps off
// the rows.
#include "e2e/e2e_road.h"
#include "e2e/e2e_run.h"
#include "e2e/e2e_text_ink.h"
#include "support/test_support.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

namespace six_languages_menu {

using e2e::press;
using e2e::road::after_demo;
using e2e::road::frame_of;
namespace ink = e2e::text_ink;

struct language {
    const char* code;
    const char* accept; // A: cross, but circle in Japanese, where A and B swap
    const char* cancel;
};
const language languages[] = {{"en", "cross", "circle"}, {"de", "cross", "circle"},
                              {"fr", "cross", "circle"}, {"es", "cross", "circle"},
                              {"it", "cross", "circle"}, {"ja", "circle", "cross"}};

// One road through the menu, no card. On the games screen (one pad: normal
// game, story, practice, party games, records, options) the cursor stands on
// the normal game with its help line; Y opens its how-to pages, Right turns
// to the rules, B closes them. Four downs and A open RANKING on its first
// board; each Left turns one page back, from the last best-record page
// (the boat's third course, kind 25) down.
constexpr int HELP_SHOT = after_demo(225);
constexpr int HOWTO_Y = after_demo(230);
constexpr int CONTROLS_SHOT = after_demo(300);
constexpr int HOWTO_RIGHT = after_demo(310);
constexpr int RULES_SHOT = after_demo(400);
constexpr int HOWTO_B = after_demo(410);
constexpr int RECORDS_A = after_demo(480);
constexpr int FIRST_LEFT = after_demo(500);
constexpr int LEFT_STEP = 20;
constexpr int LAST_KIND = 25;

int left_tick(int kind) {
    return FIRST_LEFT + LEFT_STEP * (LAST_KIND - kind);
}
int best_page_frame(int kind) {
    return int(frame_of(unsigned(left_tick(kind) + 16)));
}

// The best-record pages read, by family: pairs of tables a player must tell
// apart (race courses, target games, bowling's two challenge modes, golf's
// two rounds) and the boat's last course.
struct best_page {
    int kind;
    const char* what;
};
const best_page best_pages[] = {
    {6, "race kind 6"},     {7, "race kind 7"},          {12, "target kind 12"},
    {13, "target kind 13"}, {14, "target kind 14"},      {15, "target kind 15"},
    {18, "bowling normal"}, {19, "bowling challenge 1"}, {20, "bowling challenge 2"},
    {21, "golf kind 21"},   {22, "golf kind 22"},        {25, "boat kind 25"},
};

std::string menu_script(const language& l) {
    std::string s = e2e::road::to_the_selection_menu(l.accept);
    s += press(unsigned(HOWTO_Y), 0, "triangle");
    s += press(unsigned(HOWTO_RIGHT), 0, "right");
    s += press(unsigned(HOWTO_B), 0, l.cancel);
    for (int i = 0; i < 4; ++i)
        s += press(unsigned(after_demo(430 + 10 * i)), 0, "down");
    s += press(unsigned(RECORDS_A), 0, l.accept);
    for (int kind = LAST_KIND; kind >= 6; --kind)
        s += press(unsigned(left_tick(kind)), 0, "left");
    return s;
}

// The lines a check takes: every line of the frame (only those above
// `below_y` when it is given), but those drawn in black: the black copies
// that shadow a title stand under their front copies, and the thin black
// strokes of the how-to's page counter blend with its light plate, so
// neither leaves a pixel of pure black for the check to find; their front
// copies and every other word are checked. Nor a line of blanks.
std::vector<ink::line> lines_to_check(const std::string& output, int frame, float below_y) {
    std::vector<ink::line> out;
    for (const ink::line& l : ink::lines_of(output, unsigned(frame))) {
        bool black = !l.glyphs.empty();
        for (const ink::glyph& g : l.glyphs)
            if (g.colour != 0) black = false;
        // A line of blanks (the how-to counter's page word in four
        // languages) shows nothing to read.
        const bool blank = l.text.find_first_not_of(' ') == std::string::npos;
        if (!black && !blank && l.y < below_y) out.push_back(l);
    }
    return out;
}

// The lines of the frame, checked; the trace must hold some.
void expect_words_stand(const std::string& output, const std::string& shots, int frame,
                        const char* what, float below_y = 480.0f) {
    SCOPED_TRACE(what);
    const std::vector<ink::line> lines = lines_to_check(output, frame, below_y);
    ASSERT_FALSE(lines.empty()) << "no text laid out on frame " << frame;
    const ink::picture p = ink::picture_of(shots, unsigned(frame));
    const std::vector<std::string> faults = ink::faults(p, lines);
    EXPECT_TRUE(faults.empty()) << "frame " << frame << ":\n" << ink::joined(faults);
}

// The words a page shows above its table: its title and subtitle.
std::string heading_of(const std::vector<ink::line>& lines) {
    std::string h;
    for (const ink::line& l : lines)
        if (l.y < 70.0f) h += l.text + "|";
    return h;
}

struct rgb {
    unsigned r, g, b;
};
rgb pixel_at(const ink::picture& p, unsigned x, unsigned y) {
    const size_t i = (size_t(y) * p.w + x) * 4;
    return {p.rgba[i], p.rgba[i + 1], p.rgba[i + 2]};
}

class SixLanguagesMenuEndToEnd : public testing::TestWithParam<language> {};

TEST_P(SixLanguagesMenuEndToEnd, TheHelpLineHowToPagesAndBestRecordPagesRead) {
    const language& l = GetParam();
    test_support::temp_dir dir, shots;
    const std::string script = e2e::write_script(dir.path().string(), menu_script(l));
    const int help = int(frame_of(unsigned(HELP_SHOT)));
    const int controls = int(frame_of(unsigned(CONTROLS_SHOT)));
    const int rules = int(frame_of(unsigned(RULES_SHOT)));
    std::string frames =
        std::to_string(help) + "," + std::to_string(controls) + "," + std::to_string(rules);
    for (const best_page& b : best_pages)
        frames += "," + std::to_string(best_page_frame(b.kind));
    const e2e::run_result r = e2e::run_kovir(
        "--disc " KOVIR_DEMO_DISC " --headless --seed 1 --no-card --trace-text --language " +
        std::string(l.code) + " --frames " + std::to_string(best_page_frame(6) + 1) + " --input " +
        script + " --shots " + shots.path().string() + " --shot-frames " + frames);
    ASSERT_EQ(r.exit_code, 0) << r.output;
    const std::string s = shots.path().string();

    expect_words_stand(r.output, s, help, "the games screen with its help line");
    expect_words_stand(r.output, s, controls, "the how-to controls page");
    expect_words_stand(r.output, s, rules, "the how-to rules page");
    // The best-record pages' headings: the title and the subtitle that
    // names the page's table, above the table (whose times set one digit a
    // line, 17 apart). The race pages' thin orange strokes blend with the
    // blue stripes of their picture and leave no pixel of the subtitle's own
    // colour to find: they are read by their words below.
    for (const best_page& b : best_pages)
        if (b.kind >= 12) expect_words_stand(r.output, s, best_page_frame(b.kind), b.what, 70.0f);

    // The help line stands clear of the panel's border: at the panel's left
    // edge (x 84, where no text stands) the rows of the line's ink show
    // either the screen's black below the panel or the panel's inside, never
    // the light border.
    {
        SCOPED_TRACE("help line");
        const std::vector<ink::line> lines = ink::lines_of(r.output, unsigned(help));
        ASSERT_FALSE(lines.empty());
        const ink::picture p = ink::picture_of(s, unsigned(help));
        // The last line laid out on the games screen is the help line.
        const ink::box box = ink::line_ink(p, lines.back());
        ASSERT_FALSE(box.empty()) << lines.back().text;
        for (int y = box.y0; y < box.y1; ++y) {
            const rgb c = pixel_at(p, 84 * p.w / 640, unsigned(y));
            EXPECT_LT(c.r + c.g + c.b, 300u) << "y " << y << " under " << lines.back().text;
        }
    }

    // The rules page: four paragraphs of two lines each, and nothing of the
    // menu's own words (its title, its rows) laid out under them.
    {
        SCOPED_TRACE("rules page");
        const std::vector<ink::line> lines = ink::lines_of(r.output, unsigned(rules));
        int paragraph_lines = 0, menu_lines = 0;
        const std::vector<ink::line> menu = ink::lines_of(r.output, unsigned(help));
        std::set<std::string> menu_words;
        for (const ink::line& m : menu)
            menu_words.insert(m.text);
        for (const ink::line& line : lines) {
            if (line.x > 110.0f && line.x < 130.0f && line.y > 80.0f && line.y < 440.0f)
                ++paragraph_lines;
            if (menu_words.count(line.text)) ++menu_lines;
        }
        EXPECT_EQ(paragraph_lines, 8);
        EXPECT_EQ(menu_lines, 0);
    }

    // Each best-record page names what it holds: no two pages read show the
    // same heading.
    std::set<std::string> headings;
    for (const best_page& b : best_pages) {
        const std::string h =
            heading_of(ink::lines_of(r.output, unsigned(best_page_frame(b.kind))));
        EXPECT_TRUE(headings.insert(h).second) << b.what << " repeats the heading " << h;
    }

    // The pages' frame keeps to the margins: beside the rows (left of the
    // places, right of the faces) nothing light runs down a column further
    // than the row bands' own light edges (a few lines tall), on every page.
    for (const best_page& b : best_pages) {
        SCOPED_TRACE(b.what);
        const ink::picture p = ink::picture_of(s, unsigned(best_page_frame(b.kind)));
        int longest = 0;
        for (unsigned x = 4; x < 636; x += (x == 40 ? 560 : 2)) {
            int run = 0;
            for (unsigned y = 100; y < 420; ++y) {
                const rgb c = pixel_at(p, x * p.w / 640, y * p.h / 480);
                // Golf's middle pair of brackets stands in the gap between
                // its second and third rows.
                const bool gap = y >= 238 && y < 258;
                run = !gap && c.r > 215 && c.g > 215 && c.b > 215 ? run + 1 : 0;
                longest = std::max(longest, run);
            }
        }
        EXPECT_LT(longest, 6) << "a light line runs down the margin beside the rows";
    }
}

INSTANTIATE_TEST_SUITE_P(, SixLanguagesMenuEndToEnd, testing::ValuesIn(languages),
                         [](const testing::TestParamInfo<language>& info) {
                             return std::string(info.param.code);
                         });

} // namespace six_languages_menu
