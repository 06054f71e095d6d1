// The font engine's parser and measures, and the sprite fonts' rules.
#include "render/font_sys.h"
#include "render/text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Checks the text parser, the glyph search and the width and alignment sums by calling them
// directly; nothing is drawn. The calls share the global text state and the font_code_count table,
// so SetUp puts both into a known condition before each test. A test then picks a font, sets
// flags, scale or spacing, and compares the results with sums worked out from the font's cell size
// or tables.
class TextEngine : public testing::Test {
  protected:
    void SetUp() override {
        text_reset();
        // The pen is set separately because text_reset leaves its position alone, as the last test
        // here checks.
        text_set_pos(0, 0);
        font_cache_counts();
    }
    // The code counts the engine searches with (set at cache reset).
    static void font_cache_counts() {
        // A code list ends at its first zero, and a font without a list gets a count of 0.
        for (s32 f = 0; f < FONT_COUNT; ++f) {
            s32 n = 0;
            if (font_descs[f].codes)
                while (font_descs[f].codes[n])
                    ++n;
            font_code_count[f] = n;
        }
    }
};

TEST_F(TextEngine, Font3FindsEveryCodeAndTheRegisteredSignOutOfOrder) {
    const font_desc& fd = font_descs[FONT_ASC_24x24];
    EXPECT_EQ(glyph_find(FONT_ASC_24x24, 0x8441, fd.codes), FONT_ASCII_24_CODES - 1);
    // Each code must lead back to its own index, so a code listed twice would fail here too.
    for (s32 i = 0; i < FONT_ASCII_24_CODES; ++i)
        EXPECT_EQ(glyph_find(FONT_ASC_24x24, fd.codes[i], fd.codes), i) << std::hex << fd.codes[i];
    // A code the list lacks gives -1, not the index of a neighbour.
    EXPECT_EQ(glyph_find(FONT_ASC_24x24, 0x889F, fd.codes), -1);
    const font_desc& f10 = font_descs[FONT_ASC_72x64J];
    for (s32 i = 0; i < 214; ++i)
        EXPECT_EQ(glyph_find(FONT_ASC_72x64J, f10.codes[i], f10.codes), i);
}

TEST_F(TextEngine, EscapesAndEntitiesGiveTheirCodes) {
    text_char ch;
    // The result is the number of bytes used: two for the prefix, eight for the number and one for
    // the closing slash. The A is left for the next call.
    EXPECT_EQ(text_next_char("c/0xFF8000/A", 0x88, &ch), 11);
    EXPECT_TRUE(ch.colour_escape);
    EXPECT_FALSE(ch.add);
    EXPECT_EQ(ch.colour, 0xFF8000u);
    EXPECT_EQ(text_next_char("/oc00ff00/", 0x88, &ch), 10);
    EXPECT_TRUE(ch.add);
    EXPECT_EQ(ch.colour, 0x00FF00u);
    EXPECT_EQ(text_next_char("/cd8140/", 0x88, &ch), 8);
    EXPECT_EQ(ch.code, 0x8140);
    EXPECT_EQ(text_next_char("p/LEVER/", 0x88, &ch), 8);
    EXPECT_EQ(ch.code, 0x83AD);
    EXPECT_EQ(text_next_char("p/BUTTON_A/", 0x88, &ch), 11);
    EXPECT_EQ(ch.code, 0x839F);
    // The full stop after the semicolon belongs to the entity, which makes nine bytes. The letter
    // and its accent come back apart, in code and mark.
    EXPECT_EQ(text_next_char("&eacute;.x", 0x88, &ch), 9);
    EXPECT_EQ(ch.code, 0x8285);
    EXPECT_EQ(ch.mark, 0x814C);
    EXPECT_EQ(text_next_char("&szlig;.", 0x88, &ch), 8);
    EXPECT_EQ(ch.code, 0x8200);
    EXPECT_EQ(ch.mark, 0x81CF);
    EXPECT_EQ(text_next_char("&#9829;.", 0x88, &ch), 8);
    EXPECT_EQ(ch.mark, 0x8441);
    // Latin-1 bytes go through the same table.
    const char uuml[] = {char(0xFC), 0};
    EXPECT_EQ(text_next_char(uuml, 0x88, &ch), 1);
    EXPECT_EQ(ch.code, 0x8295);
    EXPECT_EQ(ch.mark, 0x814E);
    EXPECT_EQ(text_next_char("Az9?", 0x88, &ch), 1);
    EXPECT_EQ(ch.code, 0x8260);
    // A two-byte character is joined with its first byte on top: 0x82 and 0xA0 give 0x82A0.
    EXPECT_EQ(text_next_char("\x82\xA0", 0x88, &ch), 2);
    EXPECT_EQ(ch.code, 0x82A0);
}

TEST_F(TextEngine, EscapesCutShortReadNothingPastTheEnd) {
    // Each string is copied to a buffer of its own length, so that a read
    // past its terminator is caught by the address sanitizer.
    for (const char* s : {"c/0xFF80", "/bc12345", "/cd81", "p/BUTTO", "p/LEV", "&eacute", "\x82"}) {
        const size_t n = std::strlen(s) + 1;
        std::unique_ptr<char[]> copy(new char[n]);
        std::memcpy(copy.get(), s, n);
        text_char ch;
        const s32 used = text_next_char(copy.get(), 0x88, &ch);
        // A sequence cut short counts as one byte, so the caller still meets the terminator.
        // Taking two for the lone 0x82 would step over it.
        EXPECT_EQ(used, 1) << s;
        EXPECT_FALSE(ch.colour_escape) << s;
    }
}

TEST_F(TextEngine, AnEmptyStringIsOneLineOfWidthZero) {
    text_set_font(FONT_ASC_24x24);
    text_measure_out m;
    text_engine(&m, "", 0, TEXT_ENGINE_WIDTH | TEXT_ENGINE_LINES, 0);
    EXPECT_EQ(m.lines, 1);
    EXPECT_EQ(m.width, 0.0f);
    // A newline at the very end opens no further line; one with text after it does.
    EXPECT_EQ(font_line_count("AB\n"), 1);
    EXPECT_EQ(font_line_count("AB\nC"), 2);
}

TEST_F(TextEngine, MeasuresWidestLineTotalsAndCharacters) {
    text_set_font(FONT_ASC_24x24);
    // The widest line has three cells of 24, which is 72. The total adds both lines, five cells or
    // 120, and the newline adds nothing.
    EXPECT_FLOAT_EQ(font_width("AB\nCDE"), 72.0f);
    EXPECT_FLOAT_EQ(font_total_width("AB\nCDE"), 120.0f);
    EXPECT_EQ(font_max_line_chars("AB\nCDE\nF"), 3);
    // Escapes measure nothing; entities one letter.
    EXPECT_FLOAT_EQ(font_width("c/0xFF0000/A&eacute;."), 48.0f);
    text_set_scale(2.0f, 1.0f);
    EXPECT_FLOAT_EQ(font_width_scaled("AB"), 96.0f);
    EXPECT_FLOAT_EQ(font_total_width_scaled("AB"), 96.0f);
    EXPECT_FLOAT_EQ(text_height_scaled("AB"), 96.0f);
}

TEST_F(TextEngine, ProportionalMetricsComeFromTheFontsTable) {
    text_set_font(FONT_JAP_24x24_2P); // font 3, proportional
    EXPECT_EQ(text.font, FONT_ASC_24x24);
    const u16 i_metrics = font_glyph_metrics(FONT_ASC_24x24, 0x8289); // full-width i
    const s32 width = i_metrics & 0xFF;
    EXPECT_LT(width, 24);
    // The low byte is the glyph's width and the high byte half of what the cell has left over: a
    // width of 10 would give 7.
    EXPECT_EQ(i_metrics >> 8, (24 - width) / 2);
    EXPECT_FLOAT_EQ(font_width("ii"), f32(2 * width));
    // A code without an entry keeps the cell.
    EXPECT_EQ(font_glyph_metrics(FONT_ASC_24x24, 0x82A0), 24);
    text_clear_flags(TEXT_PROPORTIONAL);
    EXPECT_EQ(font_glyph_metrics(FONT_ASC_24x24, 0x8289), 24);
}

TEST_F(TextEngine, SpriteFontsAdvanceAndKernByTheirTables) {
    // The slash, code 47, lies just below 48, where this font's sheet starts, so it is moved to
    // 92.
    EXPECT_EQ(sprite_font_code(FONT_ASC_72x64, '/'), 92);
    EXPECT_EQ(sprite_font_advance(FONT_ASC_72x64, 92), 48);
    EXPECT_EQ(sprite_font_advance(FONT_ASC_72x64, ' '), 18);
    EXPECT_EQ(sprite_font_code(FONT_ASC_72x64, 0xA1), 91);
    EXPECT_EQ(sprite_font_code(FONT_ASC_8x16, 0xA1), '!');
    // Accented letters fall back to a plain one where the font has a substitute; 0xC6 below has
    // none and gives 0.
    EXPECT_EQ(sprite_font_code(FONT_ASC_8x16, 0xE9), 'e');
    EXPECT_EQ(sprite_font_code(FONT_ASC_8x16, 0xDF), 'S');
    EXPECT_EQ(sprite_font_code(FONT_ASC_8x16, 0xC6), 0);
    EXPECT_FLOAT_EQ(sprite_font_kerning(FONT_ASC_16x16P, 'A', 'T'), 0.8125f);
    EXPECT_FLOAT_EQ(sprite_font_kerning(FONT_ASC_72x64, 'O', 'V'), 0.9f);
    EXPECT_FLOAT_EQ(sprite_font_kerning(74, '1', 'x'), 20.0f / 19.0f);
    EXPECT_EQ(sprite_font_advance(80, ';'), 6);
    // The engine measures sprite fonts by the byte as written.
    text_set_font(FONT_ASC_72x64);
    EXPECT_FLOAT_EQ(font_width("A/"), 72.0f + 48.0f);
    // Kerning is a factor on the first letter's advance: 72 x 0.9 + 72 = 136.8. The last letter
    // keeps its full advance.
    EXPECT_FLOAT_EQ(font_width("OV"), 72.0f * 0.9f + 72.0f);
}

TEST_F(TextEngine, LinesAndBlocksAlignByColumnAndRow) {
    text_set_font(FONT_ASC_24x24);
    text_set_pos(300, 200);
    text_set_spacing2(2, 4);
    const font_desc& fd = font_descs[FONT_ASC_24x24];
    // The alignment number is three times the column plus the row, so 0 is left and top, and 4
    // would be centre and middle.
    text_set_align(0);
    EXPECT_FLOAT_EQ(text_line_x(&text, 5, 100, 0), 300);
    text_set_align(3); // centre column
    // Half the width is 50 and half of the four gaps of 2 is 4; with the further 2 the line starts
    // at 244.
    EXPECT_FLOAT_EQ(text_line_x(&text, 5, 100, 1), 300 - 50 - 4 - 2);
    text_set_align(6); // right column
    EXPECT_FLOAT_EQ(text_line_x(&text, 5, 100, 0), 300 - 100 - 8);
    text_set_align(1); // middle row
    // Two lines of 24 and one gap of 4 make 52, and half of that above the pen gives 174. Passing
    // true, as below, moves the block down half a line to 186.
    EXPECT_FLOAT_EQ(text_block_y(&text, &fd, 2, false), 200 - 24 - 2);
    EXPECT_FLOAT_EQ(text_block_y(&text, &fd, 2, true), 200 - 24 - 2 + 12);
    text_set_align(2); // bottom row
    EXPECT_FLOAT_EQ(text_block_y(&text, &fd, 2, false), 200 - 48 - 4);
    text_set_flags(TEXT_PLACED);
    // With TEXT_PLACED set, the pen's y is used as it stands, although the bottom row is still
    // selected.
    EXPECT_FLOAT_EQ(text_block_y(&text, &fd, 2, false), 200);
}

TEST_F(TextEngine, SettersFollowTheirRules) {
    text_set_font(143);
    EXPECT_EQ(text.font, FONT_ASC_24x24);
    EXPECT_FALSE(text.flags & TEXT_PROPORTIONAL);
    text_set_color(0xAB123456);
    EXPECT_EQ(text.colour, 0x123456u);
    text_set_shadow(3, 4, 0.5f);
    EXPECT_TRUE(text.flags & TEXT_SHADOW);
    // Outline and shadow exclude each other here: turning the outline on clears the shadow flag
    // set just before.
    text_outline_on();
    EXPECT_TRUE(text.flags & TEXT_OUTLINE);
    EXPECT_FALSE(text.flags & TEXT_SHADOW);
    // This setter writes the alignment number; the gaps between characters and lines come from
    // text_set_spacing2.
    text_set_spacing(4);
    EXPECT_EQ(text.align, 4);
    text_extent_begin();
    // The left and top edges start at the far side, so that the first cell drawn can pull them in.
    // Index 4 is past the four edges and reads as 0.
    EXPECT_EQ(text_get_extent(0), 640.0f);
    EXPECT_EQ(text_get_extent(2), 480.0f);
    EXPECT_EQ(text_get_extent(4), 0.0f);
    text_set_pos(5, 6);
    text_reset();
    EXPECT_EQ(text.x, 5.0f);
    // A reset also ends an extent measurement still under way and puts its left edge back to 640.
    EXPECT_EQ(text.extent_on, 0);
    EXPECT_EQ(text.extent[0], 640.0f);
    EXPECT_EQ(text.char_limit, 0xFFFF);
    EXPECT_EQ(text.depth, 0.1f);
}

} // namespace
