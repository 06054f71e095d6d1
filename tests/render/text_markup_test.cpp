// The romanised mark-up: kana spelling, codes, picture names and measures.
#include "render/text.h"
#include "render/text_markup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct parsed {
    std::vector<s32> glyphs;
    u32 colour = 0x123456;
    u32 mode = 0;
    s32 font_type = 0;
};

// Walks a whole string the way the drawer does.
parsed parse(const std::string& s) {
    parsed out;
    markup_state st;
    markup_reset(&st);
    const char* p = s.c_str();
    while (*p) {
        s32 used = 0;
        const s32 g = text_parse_code(&st, p, &out.colour, &used, &out.font_type);
        if (g >= 0) out.glyphs.push_back(g);
        s32 step = 1 + used + (g >= 0 ? st.extra : 0);
        while (step-- > 0 && *p)
            ++p;
    }
    out.mode = st.mode;
    return out;
}

struct kana_case {
    const char* text;
    std::vector<s32> glyphs;
};

TEST(TextMarkup, RomanisationSpellsKana) {
    const kana_case cases[] = {
        {"h/KA", {15}},      {"h/KYA", {16, 80}}, // ki, small ya
        {"h/SHI", {26}},                          // all three letters
        {"h/SHA", {26, 80}},                      // shi, small ya
        {"h/CHI", {36}},                          // chi, the H and I consumed
        {"h/CHA", {36, 80}}, {"h/TTA", {47, 35}}, // small tsu, ta
        {"h/NN", {95}},                           // syllabic n
        {"h/XTSU", {47}},    {"h/XTU", {47}},
        {"h/XA", {10}},      {"h/TSU", {37}},
        {"h/JI", {31}},      {"h/FU", {57}},
        {"h/FA", {57, 10}},                       // fu, small a
        {"h/VA", {7, 10}},   {"h/KON", {19, 95}}, // N before a non-vowel
        {"h/NYA", {51, 80}}, {"h/A-", {0, 300}},
        {"k/KA", {115}}, // katakana = hiragana + 100
        {"k/NN", {195}},     {"a/Az0!", {200, 265, 280, 307}},
    };
    for (const kana_case& c : cases)
        EXPECT_EQ(parse(c.text).glyphs, c.glyphs) << c.text;
}

TEST(TextMarkup, PictureNamesPickSymbolsButtonsKanjiAndWords) {
    const kana_case cases[] = {
        {"p/MARU/", {320}},    {"p/SHOKYUU/", {360, 363}},   {"p/SAKAMICHI/", {407, 408}},
        {"p/SHOkyuu/", {360}}, {"p/TAMA/", {355}},           {"p/BUTTON_B/", {1}},
        {"p/NOSUCHNAME/", {}}, {"p/MARU/HOSI/", {320, 323}},
    };
    for (const kana_case& c : cases)
        EXPECT_EQ(parse(c.text).glyphs, c.glyphs) << c.text;
}

TEST(TextMarkup, ButtonsAreMarkedForTheButtonSheet) {
    markup_state st;
    markup_reset(&st);
    u32 colour = 0;
    s32 used = 0, type = 0;
    EXPECT_EQ(text_parse_code(&st, "p/LEVER/", &colour, &used, &type), MARKUP_CONSUMED);
    EXPECT_EQ(text_parse_code(&st, "LEVER/", &colour, &used, &type), 8);
    EXPECT_TRUE(st.mode & MARKUP_BUTTON);
    EXPECT_EQ(st.extra, 5);
}

TEST(TextMarkup, CodesSetColourBlinkAndFontAndDrawNothing) {
    parsed p = parse("c/0xff8000/");
    EXPECT_TRUE(p.glyphs.empty());
    EXPECT_EQ(p.colour, 0xff8000u);
    // Upper-case hex digits count as 0.
    EXPECT_EQ(parse("c/0xFFa0FF/").colour, 0x00a000u);
    EXPECT_TRUE(parse("b/A").mode & MARKUP_BLINK);
    EXPECT_FALSE(parse("b/A/b").mode & MARKUP_BLINK);
    EXPECT_EQ(parse("fp/A").font_type, 2);
    EXPECT_EQ(parse("ft/A").font_type, 1);
    // A colour code cut short by the end of the string stops there.
    EXPECT_TRUE(parse("c/0xff").glyphs.empty());
}

TEST(TextMarkup, MeasuresCountGlyphsAndWidths) {
    EXPECT_EQ(text_measure("h/KYA"), 2);
    EXPECT_EQ(text_measure("A B"), 3);
    EXPECT_EQ(text_measure("p/SHOKYUU/"), 2);
    EXPECT_FLOAT_EQ(text_width_marked(FONT_JAP_24x24_2, "AB", 1), 48.0f);
    // The proportional sheet: a space is 12, letters their table widths.
    const f32 w = text_width_marked(FONT_JAP_24x24_2P, "i i", 1);
    EXPECT_FLOAT_EQ(w, 12.0f + 2 * f32(markup_glyph_width(248)));
    EXPECT_LT(markup_glyph_width(248), 24);
    EXPECT_EQ(text_width_int(FONT_JAP_24x24_2, "ft/AB"), 48);
}

} // namespace
