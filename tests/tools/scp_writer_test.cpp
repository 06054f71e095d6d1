/*
 * Checks the text list that gives each file of a pack its index, and the limits placed on it. A
 * good list opens with the file count and has one line per name; a bad one gives a reason and no
 * text. The builder does not sort: names must arrive in strictly rising byte order.
 */
#include "scp/scp_writer.h"

#include <gtest/gtest.h>

namespace {

TEST(ScpWriter, ListsEveryNameByIndex) {
    std::string text, why;
    ASSERT_TRUE(scp_build("pack stage", {"STAGE001.lz", "st001.gma", "st001.tpl"}, &text, &why))
        << why;
    EXPECT_EQ(text, "#FileNum 3\n"
                    "#define STAGE001_LZ 0 STAGE001.lz\n"
                    "#define ST001_GMA 1 st001.gma\n"
                    "#define ST001_TPL 2 st001.tpl\n");
}

TEST(ScpWriter, SymbolsStayWithinATokenAndHoldNoSeparators) {
    // The longest name allowed, 31 characters. The symbol keeps that length, turning letters to
    // capitals and the dash to an underscore.
    std::string name(31, 'a');
    name[3] = '-';
    std::string text, why;
    ASSERT_TRUE(scp_build("p", {name}, &text, &why)) << why;
    EXPECT_EQ(text, "#FileNum 1\n#define AAA_" + std::string(27, 'A') + " 0 " + name + "\n");
}

TEST(ScpWriter, RefusesListsThePackReaderCannotUse) {
    struct bad_case {
        std::vector<std::string> names;
        const char* reason;
    } cases[] = {
        {{}, "a pack holds 1 to 65535 files, not 0"},
        {{"b.bin", "a.bin"}, "file 1 'a.bin' comes before 'b.bin' in byte order"},
        {{"B.bin", "a.bin", "A.bin"}, "file 2 'A.bin' comes before 'a.bin'"},
        {{"a.bin", "a.bin"}, "file 1 'a.bin' is listed twice"},
        {{std::string(32, 'x')}, "needs 1 to 31 characters"},
        {{""}, "file 0 '' needs 1 to 31 characters"},
        {{"a b"}, "holds a blank or one of / ( ) *"},
        {{"a/b"}, "holds a blank"},
        {{"x(1)"}, "holds a blank"},
        {{"x*"}, "holds a blank"},
    };
    for (const bad_case& c : cases) {
        std::string text = "untouched", why;
        EXPECT_FALSE(scp_build("pack sound", c.names, &text, &why)) << c.reason;
        EXPECT_EQ(why.rfind("pack sound: ", 0), 0u) << why;
        EXPECT_NE(why.find(c.reason), std::string::npos) << why;
        EXPECT_EQ(text, "untouched");
    }
}

TEST(ScpWriter, RefusesAListTooLongForTheBootBuffer) {
    std::vector<std::string> names;
    // Counting from 10000 keeps the names sorted. Each line takes at least 70 bytes, so 4000 lines
    // exceed 280000.
    for (int i = 0; i < 4000; ++i) {
        std::string n = std::to_string(10000 + i);
        names.push_back("file_with_long_name_" + n + ".bin");
    }
    std::string text, why;
    EXPECT_FALSE(scp_build("pack big", names, &text, &why));
    EXPECT_NE(why.find("more than 110592"), std::string::npos) << why;
}

} // namespace
