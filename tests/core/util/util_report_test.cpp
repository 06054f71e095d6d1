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

} // namespace
