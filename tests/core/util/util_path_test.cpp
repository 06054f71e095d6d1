/*
 * Checks path handling on backslash-separated strings: going up a directory, resolving one path
 * against another, splitting off the first element, and the object that joins a root, a current
 * directory and a name. Tables give input and expected text. A path that does not fit makes
 * PathResolve return false, while the object's methods end the process.
 */
#include "core/util/UtilPath.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace {

struct two_paths {
    const char* in;
    const char* out;
};

TEST(UtilPath, UpDir) {
    for (two_paths c : {two_paths{"cdrom0:\\", "cdrom0:\\"},
                        {"a\\b\\", "a\\"},
                        {"a\\", ""},
                        {"", ""},
                        {"cdrom0:\\a\\", "cdrom0:\\"},
                        {"a\\b\\c\\", "a\\b\\"}}) {
        char out[UTIL_PATH_SIZE];
        PathUpDir(out, c.in);
        EXPECT_STREQ(out, c.out) << "PathUpDir of " << c.in;
    }
}

TEST(UtilPath, Resolve) {
    struct resolve_case {
        const char* base;
        const char* path;
        const char* out;
    };
    for (resolve_case c : {resolve_case{"a\\b\\", "..\\x\\", "a\\x\\"},
                           {"a\\b\\", ".\\x.bin", "a\\b\\x.bin"},
                           {"a\\b\\", "\\top\\f", "top\\f"},
                           {"a\\", "..\\..\\f", "f"},
                           {"", "d\\e\\..\\f", "d\\f"}}) {
        char out[UTIL_PATH_SIZE];
        // out is both input and output: it holds the base on entry and the result afterwards.
        std::strcpy(out, c.base);
        EXPECT_TRUE(PathResolve(out, c.path));
        EXPECT_STREQ(out, c.out) << c.base << " + " << c.path;
    }
    char out[UTIL_PATH_SIZE];
    // 41 characters of base and 30 of name make 71, more than the buffer holds.
    std::strcpy(out, std::string(40, 'd').append("\\").c_str());
    EXPECT_FALSE(PathResolve(out, std::string(30, 'f').c_str()));
}

TEST(UtilPath, SplitFirst) {
    char element[UTIL_PATH_SIZE];
    const char* rest = PathSplitFirst(element, "a\\bc\\d");
    EXPECT_STREQ(element, "a\\");
    rest = PathSplitFirst(element, rest);
    EXPECT_STREQ(element, "bc\\");
    // Null means that nothing is left after this element, yet element is still filled, so a loop
    // must use it before stopping.
    EXPECT_EQ(PathSplitFirst(element, rest), nullptr);
    EXPECT_STREQ(element, "d");
}

TEST(UtilPath, MakeFullAndChangeDir) {
    UtilPath p;
    p.PathInit("cdrom0:");
    EXPECT_STREQ(p.root, "cdrom0:\\");
    EXPECT_STREQ(p.PathMakeFull("init/common.gma"), "cdrom0:\\init\\common.gma");
    p.PathChangeDir("stage/st001");
    EXPECT_STREQ(p.cur_dir, "stage\\st001\\");
    EXPECT_STREQ(p.PathMakeFull("../st002/a.lz"), "cdrom0:\\stage\\st002\\a.lz");
    EXPECT_STREQ(p.PathMakeFull("/bmp/b.tpl"), "cdrom0:\\bmp\\b.tpl");
    p.PathChangeDir("..\\..");
    EXPECT_STREQ(p.cur_dir, "");
    p.PathReset();
    EXPECT_STREQ(p.root, "");
}

TEST(UtilPathDeathTest, PathsThatDoNotFitStop) {
    UtilPath p;
    std::string root(60, 'r');
    p.PathInit(root.c_str());
    EXPECT_EXIT(p.PathMakeFull("name.bin"), testing::ExitedWithCode(1), "Line:602");
    EXPECT_EXIT(p.PathInit(std::string(63, 'r').c_str()), testing::ExitedWithCode(1), "Line:563");
    EXPECT_EXIT(p.PathInit("\\abs"), testing::ExitedWithCode(1), "Line:560");
    p.PathInit("cdrom0:\\");
    // Set in the test's own process, so the directory is still there in the child process that
    // tries to add 30 more characters.
    p.PathChangeDir(std::string(40, 'd').c_str());
    EXPECT_EXIT(p.PathChangeDir(std::string(30, 'e').c_str()), testing::ExitedWithCode(1),
                "Line:582");
    EXPECT_EXIT(p.PathChangeDir(""), testing::ExitedWithCode(1), "Line:579");
    EXPECT_EXIT(p.PathMakeFull(std::string(64, 'n').c_str()), testing::ExitedWithCode(1),
                "Line:602");
    char out[UTIL_PATH_SIZE];
    EXPECT_EXIT(PathUpDir(out, "ab"), testing::ExitedWithCode(1), "Line:688");
    EXPECT_EXIT(PathUpDir(out, "\\"), testing::ExitedWithCode(1), "Line:689");
}

} // namespace
