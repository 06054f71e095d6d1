// Texts kept in UTF-8 in the sources reach the text engine as the fonts read
// them: Latin-1 letters and Shift-JIS codes, checked against the system's own
// CP932 converter for every character the conversion accepts.
#include "core/util/game_text.h"

#include <gtest/gtest.h>
#include <iconv.h>
#include <string>

namespace {

std::string bytes(const char* s) {
    return std::string(s);
}

TEST(GameText, ConvertsKanaLatinAndFullWidthWhileCompiling) {
    static_assert(game_text<"READY">[0] == 'R');
    EXPECT_EQ(bytes(game_text<"READY">), "READY");
    EXPECT_EQ(bytes(game_text<"レディ">), "\x83\x8C\x83\x66\x83\x42");
    EXPECT_EQ(bytes(game_text<"TEMPS EXPIRÉ">), "TEMPS EXPIR\xC9");
    EXPECT_EQ(bytes(game_text<"¿SEGUIR?">), "\xBFSEGUIR?");
    EXPECT_EQ(bytes(game_text<"～ %s ～">), "\x81\x60 %s \x81\x60");
    EXPECT_EQ(bytes(game_text<"ＥＸレベルに">), "\x82\x64\x82\x77\x83\x8C\x83\x78\x83\x8B\x82\xC9");
    EXPECT_EQ(bytes(game_text<"［      ］">), "\x81\x6D      \x81\x6E");
}

// Every code point the conversion accepts decodes back to itself through
// CP932 (the JIS wave dash is the one CP932 spells as the full-width tilde).
TEST(GameText, AgreesWithCp932) {
    iconv_t cd = iconv_open("UTF-32LE", "CP932");
    ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
    s32 checked = 0;
    for (u32 cp = 0x80; cp < 0x10000; ++cp) {
        const u32 code = game_text_code(cp);
        if (code <= 0xFF || cp == 0x301C || cp == 0x2212) continue;
        char in[2] = {char(code >> 8), char(code & 0xFF)};
        u32 out = 0;
        char* ip = in;
        char* op = reinterpret_cast<char*>(&out);
        size_t il = 2, ol = 4;
        ASSERT_NE(iconv(cd, &ip, &il, &op, &ol), size_t(-1)) << std::hex << cp;
        EXPECT_EQ(out, cp) << std::hex << code;
        ++checked;
    }
    iconv_close(cd);
    EXPECT_GT(checked, 200);
    EXPECT_EQ(game_text_code(0x6F22), 0u); // a kanji: no font holds it
}

} // namespace
