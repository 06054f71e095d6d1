/*
 * Checks how a path in the game's spelling is cut into folder and file names, how it is shown in
 * messages and how two names are compared. Only strings are involved and no disc is mounted. Each
 * test runs a table of cases and prints the failing path.
 */
#include "platform/disc/disc_path.h"

#include <gtest/gtest.h>

namespace {

struct path_case {
    const char* path;
    std::vector<std::string> elements;
};

TEST(DiscPath, SplitsTheWaysTheGameSpellsPaths) {
    // The device prefix, either slash, doubled or trailing separators and a numeric version all
    // disappear, and "." and ".." are resolved. A path with nothing left, even an empty one,
    // succeeds with no elements.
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
    // The reason names the path as the disc separates it.
    const struct {
        const char* path;
        const char* shown;
    } cases[] = {{"host0:KOVIR", "'host0:KOVIR' names a device"},
                 {"mc0:\\x", "'mc0:/x' names a device"},
                 {"..", "'..' climbs above"},
                 {"cdrom0:\\KOVIR\\..\\..\\x", "'cdrom0:/KOVIR/../../x' climbs above"}};
    for (const auto& c : cases) {
        std::vector<std::string> elements;
        std::string why;
        EXPECT_FALSE(disc_path_split(c.path, &elements, &why)) << c.path;
        // rfind from position 0 matches only at the start, so the reason must open with the quoted
        // path.
        EXPECT_EQ(why.rfind(c.shown, 0), 0u) << why;
    }
}

TEST(DiscPath, ShownWithTheDiscsSeparators) {
    // Showing a path only turns its backslashes round: the device, the version and a trailing
    // separator stay.
    const struct {
        const char* path;
        const char* shown;
    } cases[] = {{"KOVIR\\data\\stage\\stage.afs", "KOVIR/data/stage/stage.afs"},
                 {"cdrom0:\\KOVIR\\MODULES\\KOVIR.IRX;1", "cdrom0:/KOVIR/MODULES/KOVIR.IRX;1"},
                 {"stage\\", "stage/"},
                 {"KOVIR/data/a.adx", "KOVIR/data/a.adx"},
                 {"", ""}};
    for (const auto& c : cases)
        EXPECT_EQ(disc_path_shown(c.path), c.shown) << c.path;
}

TEST(DiscPath, NamesCompareIgnoringAsciiCaseOnly) {
    EXPECT_TRUE(disc_name_equal("KOVIR.IRX", "kovir.irx"));
    EXPECT_TRUE(disc_name_equal("Stage_01", "sTAGE_01"));
    EXPECT_FALSE(disc_name_equal("stage", "stages"));
    // In Latin-1 these two are the upper and lower case of one letter, so a comparison that
    // followed a locale could call them equal.
    EXPECT_FALSE(disc_name_equal("\xc9", "\xe9")); // bytes above ASCII stay as they are
}

} // namespace
