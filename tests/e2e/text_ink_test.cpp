// The text checker of the end-to-end tests on a picture it is handed: a
// green screen with yellow blocks where letters stand. Each case lays out
// lines over it and names the fault the checker must find (or none).
#include "e2e/e2e_text_ink.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace text_ink_check {

namespace ink = e2e::text_ink;

constexpr unsigned YELLOW = 0xFFFF00;

// A 640 x 480 green picture with yellow blocks (x, y, w, h in pixels).
ink::picture green_with(const std::vector<std::vector<int>>& blocks) {
    ink::picture p;
    p.w = 640;
    p.h = 480;
    p.rgba.resize(size_t(p.w) * p.h * 4);
    for (size_t i = 0; i < p.rgba.size(); i += 4) {
        p.rgba[i] = 36;
        p.rgba[i + 1] = 147;
        p.rgba[i + 2] = 20;
        p.rgba[i + 3] = 255;
    }
    for (const std::vector<int>& b : blocks)
        for (int y = b[1]; y < b[1] + b[3]; ++y)
            for (int x = b[0]; x < b[0] + b[2]; ++x) {
                unsigned char* px = &p.rgba[(size_t(y) * p.w + size_t(x)) * 4];
                px[0] = px[1] = 255;
                px[2] = 0;
            }
    return p;
}

ink::line line_of(const std::string& text, float x, float y, int letters,
                  const char* status = "drawn", float alpha = 1.0f) {
    ink::line l;
    l.text = text;
    l.x = x;
    l.y = y;
    l.width = 20.0f * float(letters);
    for (int i = 0; i < letters; ++i) {
        ink::glyph g;
        g.font = 9;
        g.code = 'A';
        g.x = x + 20.0f * float(i);
        g.y = y;
        g.w = 20.0f;
        g.h = 24.0f;
        g.colour = YELLOW;
        g.alpha = alpha;
        g.status = status;
        l.glyphs.push_back(g);
    }
    return l;
}

TEST(TextInk, FindsEachFaultOfTheWordsOnAPicture) {
    // Letters at (100, 100) and (300, 100): two glyphs' worth of ink each.
    const ink::picture p = green_with({{104, 104, 10, 14}, {124, 104, 10, 14},
                                       {304, 104, 10, 14}, {324, 104, 10, 14}});
    const struct {
        const char* name;
        std::vector<ink::line> lines;
        const char* fault; // a part of a fault expected; null: none at all
    } cases[] = {
        {"two texts apart", {line_of("AA", 100, 100, 2), line_of("BB", 300, 100, 2)}, nullptr},
        {"the same text again a shadow's step away",
         {line_of("AA", 100, 100, 2), line_of("AA", 103, 102, 2)}, nullptr},
        {"a translucent shadow on nothing", {line_of("AA", 400, 300, 2, "drawn", 0.45f)}, nullptr},
        {"a glyph the font lacks", {line_of("AA", 100, 100, 2, "missing")}, "no glyph"},
        {"a stray cell of a two-byte code", {line_of("AA", 100, 100, 2, "foreign")}, "stray cell"},
        {"a letter where the picture shows none", {line_of("CC", 400, 300, 2)}, "no ink"},
        {"a line past the right edge", {line_of("DDD", 590, 100, 3)}, "screen's edge"},
        {"a line above the top", {line_of("EE", 100, -10, 2)}, "screen's edge"},
        {"two texts on one place", {line_of("AA", 100, 100, 2), line_of("XY", 110, 100, 2)},
         "overlap"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::string> faults = ink::faults(p, c.lines);
        if (!c.fault) {
            EXPECT_TRUE(faults.empty()) << ink::joined(faults);
            continue;
        }
        EXPECT_NE(ink::joined(faults).find(c.fault), std::string::npos) << ink::joined(faults);
    }
}

// The trace's own lines, read back: a glyph belongs to the line before it,
// and only the frame asked for is read.
TEST(TextInk, ReadsTheTraceOfOneFrame) {
    const std::string out =
        "kovir: frame 7 text line 1 at 10.00 20.00 width 40.00 \"AB\"\n"
        "kovir: frame 7 text glyph 1 font 9 code 0041 at 10.00 20.00 size 20.00 24.00 colour "
        "ffff00 alpha 1.00 drawn\n"
        "kovir: frame 7 text glyph 1 font 9 code 0042 at 30.00 20.00 size 20.00 24.00 colour "
        "ffff00 alpha 0.50 missing\n"
        "kovir: frame 8 text line 1 at 0.00 0.00 width 1.00 \"C\"\n";
    const std::vector<ink::line> lines = ink::lines_of(out, 7);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, "AB");
    ASSERT_EQ(lines[0].glyphs.size(), 2u);
    EXPECT_EQ(lines[0].glyphs[1].code, 0x42u);
    EXPECT_EQ(lines[0].glyphs[1].status, "missing");
    EXPECT_FLOAT_EQ(lines[0].glyphs[1].alpha, 0.5f);
    EXPECT_EQ(lines[0].glyphs[0].colour, YELLOW);
}

} // namespace text_ink_check
