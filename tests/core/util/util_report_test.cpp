#include "core/util/util_report.h"

#include <gtest/gtest.h>
#include <string>

namespace {

TEST(UtilReport, PrintfTruncatesAt512Bytes) {
    std::string big(1000, 'x');
    const char* out = UtilPrintf("%s", big.c_str());
    EXPECT_EQ(std::string(out).size(), 511u);
}

TEST(UtilReportDeathTest, FatalNamesFileAndLine) {
    EXPECT_EXIT(UtilFatal("Utility.cpp", 99), testing::ExitedWithCode(1),
                "Fatal Error \\[ File:Utility.cpp, Line:99 \\]");
}

TEST(UtilReportDeathTest, RequireStopsOnlyWhenFalse) {
    UTIL_REQUIRE(1 + 1 == 2, "Utility.h", 485);
    EXPECT_EXIT(UTIL_REQUIRE(1 + 1 == 3, "Utility.h", 485), testing::ExitedWithCode(1),
                "Line:485");
}

// A reason quoting a damaged file's bytes: control characters and bytes that
// are no whole UTF-8 character are shown as \xNN, whole characters (a host
// path's) as they are, after the report's own line.
TEST(UtilReportDeathTest, AReasonShowsTheBytesItQuotesPrintably) {
    const struct {
        const char* quoted;
        const char* shown;
    } rows[] = {
        {"a\x1b[2Jb", "a\\\\x1b\\[2Jb"},
        {"caf\xc3\xa9", "caf\xc3\xa9"},
        {"\xff\xc3(", "\\\\xff\\\\xc3\\("},
        {"x\ry", "x\\\\x0dy"},
    };
    for (const auto& r : rows) {
        EXPECT_EXIT(UtilFatalReason("Utility.cpp", 7, "disc/f.bin: '%s'", r.quoted),
                    testing::ExitedWithCode(1),
                    std::string("Fatal Error \\[ File:Utility.cpp, Line:7 \\]\nkovir: fatal: "
                                "disc/f.bin: '") +
                        r.shown + "'\n$")
            << r.shown;
    }
}

} // namespace
