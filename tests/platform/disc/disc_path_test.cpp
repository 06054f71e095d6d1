#include "platform/disc/disc_path.h"

#include <gtest/gtest.h>

namespace {

struct path_case {
    const char* path;
    std::vector<std::string> elements;
};

TEST(DiscPath, SplitsTheWaysTheGameSpellsPaths) {
    const path_case cases[] = {
        {"cdrom0:\\KOVIR\\MODULES\\KOVIR.IRX;1", {"KOVIR", "MODULES", "KOVIR.IRX"}},
        {"\\KOVIR\\MODULES\\KOVIR.IRX;1", {"KOVIR", "MODULES", "KOVIR.IRX"}},
        {"KOVIR\\data\\stage\\stage.afs", {"KOVIR", "data", "stage", "stage.afs"}},
        {"KOVIR/data/stage/stage.afs", {"KOVIR", "data", "stage", "stage.afs"}},
        {"CDROM0:/KOVIR\\data/", {"KOVIR", "data"}},
        {"cdrom0:\\KOVIR\\DATA\\.", {"KOVIR", "DATA"}},
        {"KOVIR\\\\data", {"KOVIR", "data"}},
        {"KOVIR\\data\\..\\MODULES", {"KOVIR", "MODULES"}},
        {"KOVIR\\MAINGAME.BIN;12", {"KOVIR", "MAINGAME.BIN"}},
        {"KOVIR\\a;b", {"KOVIR", "a;b"}}, // only a number after ";" is a version
        {"KOVIR\\a;", {"KOVIR", "a;"}},
        {"cdrom0:\\", {}},
        {"cdrom0:", {}},
        {"", {}},
    };
    for (const path_case& c : cases) {
        std::vector<std::string> elements;
        std::string why;
        EXPECT_TRUE(disc_path_split(c.path, &elements, &why)) << c.path << ": " << why;
        EXPECT_EQ(elements, c.elements) << c.path;
    }
}

TEST(DiscPath, RefusesOtherDevicesAndClimbingAboveTheTop) {
    for (const char* path : {"host0:KOVIR", "mc0:\\x", "..", "cdrom0:\\KOVIR\\..\\..\\x"}) {
        std::vector<std::string> elements;
        std::string why;
        EXPECT_FALSE(disc_path_split(path, &elements, &why)) << path;
        EXPECT_NE(why.find(path), std::string::npos) << why;
    }
}

TEST(DiscPath, NamesCompareIgnoringAsciiCaseOnly) {
    EXPECT_TRUE(disc_name_equal("KOVIR.IRX", "kovir.irx"));
    EXPECT_TRUE(disc_name_equal("Stage_01", "sTAGE_01"));
    EXPECT_FALSE(disc_name_equal("stage", "stages"));
    EXPECT_FALSE(disc_name_equal("\xc9", "\xe9")); // bytes above ASCII stay as they are
}

} // namespace
