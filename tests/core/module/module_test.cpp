/*
 * Checks how program modules are linked, named, loaded from disc and verified. Linking runs a
 * module's prolog and puts its record on a stack; unlinking runs the epilog and must go from the
 * top down. Loading finds the registered module by name, checks its file, clears its data and runs
 * its constructors, after InitOverlayBase has made the area ready. The test's own modules write to
 * a shared list of calls that is compared afterwards. Fatal errors end the process, so they are
 * tried in a child process and the parent's state stays as it was.
 */
#include "ball/ball.h"
#include "ball/camera.h"
#include "core/mode/event.h"
#include "core/mode/mode.h"
#include "core/module/module_registry.h"
#include "core/module/module_reloc.h"
#include "core/module/overlay.h"
#include "core/module/overlay_image.h"
#include "frontend/mini_mode.h"
#include "frontend/sel_mode.h"

#include "support/test_disc.h"
#include "support/test_support.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/prctl.h>
#include <unistd.h>
#include <vector>

namespace {

std::vector<std::string> calls;

// The result depends on N so that a test can see rel_link hand back what the prolog returned: 101
// for module 1.
template <int N> s32 prolog() {
    calls.push_back("prolog " + std::to_string(N));
    return 100 + N;
}
template <int N> void epilog() {
    calls.push_back("epilog " + std::to_string(N));
}
void unresolved() {}

template <int N> constexpr rel_module row = {prolog<N>, epilog<N>, unresolved};

// A test may end with modules still linked, so TearDown empties the stack by setting its depth to
// 0, without running epilogs. The records belong to the fixture and vanish with it, so no later
// test may find them linked. There is one more record than the stack holds, for the link that must
// fail.
class ModuleStack : public testing::Test {
  protected:
    void SetUp() override { calls.clear(); }
    void TearDown() override {
        rel_stack_depth = 0;
        rel_frame_hook = nullptr;
    }
    rel_module records[REL_STACK_SIZE + 1] = {};
};

TEST_F(ModuleStack, LinkRunsThePrologAndUnlinkTheEpilogTopFirst) {
    EXPECT_EQ(rel_link(&row<1>, &records[0]), 101);
    EXPECT_EQ(rel_link(&row<2>, &records[1]), 102);
    EXPECT_EQ(rel_stack_depth, 2);
    // Linking fills in the caller's record from the module's row, and unlinking sets its prolog
    // and epilog to null again.
    EXPECT_EQ(records[1].epilog, row<2>.epilog);

    rel_dest(&records[1]);
    EXPECT_EQ(records[1].prolog, nullptr);
    EXPECT_EQ(records[1].epilog, nullptr);
    rel_dest(&records[1]); // already cleared: nothing
    EXPECT_EQ(rel_stack_depth, 1);
    // A cleared record can be linked again. The stack now holds modules 1 and 3, so rel_dest_all
    // runs epilog 3 before epilog 1.
    rel_link(&row<3>, &records[1]);
    rel_dest_all();
    EXPECT_EQ(rel_stack_depth, 0);
    const std::vector<std::string> expect = {"prolog 1", "prolog 2", "epilog 2",
                                             "prolog 3", "epilog 3", "epilog 1"};
    EXPECT_EQ(calls, expect);
}

// The same row may be linked many times as long as each link has a record of its own; what runs
// out is the depth of the stack.
TEST_F(ModuleStack, TheEleventhLinkStops) {
    for (s32 i = 0; i < REL_STACK_SIZE; ++i)
        rel_link(&row<1>, &records[i]);
    EXPECT_EXIT(rel_link(&row<1>, &records[REL_STACK_SIZE]), testing::ExitedWithCode(1),
                "relocation.cpp , LINE 76:\nno more relocation module");
}

// With two modules linked, records[0] lies under records[1], and unlinking it first is fatal.
TEST_F(ModuleStack, UnlinkingBelowTheTopStops) {
    rel_link(&row<1>, &records[0]);
    rel_link(&row<2>, &records[1]);
    EXPECT_EXIT(rel_dest(&records[0]), testing::ExitedWithCode(1),
                "relocation.cpp , LINE 123:\nrel_dest: illeagal purge order");
}

// Letters are raised to upper case while digits, '-', '.' and '_' pass unchanged. The longest name
// allowed has 15 characters, which makes a path of 14 + 15 + 6 = 35 characters plus the
// terminator; a name of 16 is fatal.
TEST(ModulePaths, NamesAreUpperCasedIntoTheKovirFolder) {
    const char* cases[][2] = {
        {"sel_ngc", "cdrom0:\\KOVIR\\SEL_NGC.BIN;1"},
        {"maingame", "cdrom0:\\KOVIR\\MAINGAME.BIN;1"},
        {"race2", "cdrom0:\\KOVIR\\RACE2.BIN;1"},
        {"Ab-9.z", "cdrom0:\\KOVIR\\AB-9.Z.BIN;1"},
        {"fifteen_chars_x", "cdrom0:\\KOVIR\\FIFTEEN_CHARS_X.BIN;1"},
    };
    for (auto& c : cases) {
        char path[OVERLAY_PATH_SIZE];
        overlay_module_path(path, c[0]);
        EXPECT_STREQ(path, c[1]);
    }
    char path[OVERLAY_PATH_SIZE];
    EXPECT_EXIT(overlay_module_path(path, "sixteen_chars_xx"), testing::ExitedWithCode(1),
                "longer than 15 characters");
}

// A module of the test's own, with data and constructors to watch.
struct probe_data {
    // Four words make 16 bytes, the data size that the damaged-file cases below quote in their
    // messages.
    u32 words[4];
};
probe_data probe_work;
// Recording word 0 shows what the constructor found there: "ctor a 0" can appear only if the data
// was cleared before the constructors ran.
void probe_ctor_a() {
    calls.push_back("ctor a " + std::to_string(probe_work.words[0]));
}
// The 7 written here must survive the load, which shows that the data is not cleared after the
// constructors.
void probe_ctor_b() {
    calls.push_back("ctor b");
    probe_work.words[1] = 7;
}
const module_ctor_fn probe_ctors[] = {probe_ctor_a, probe_ctor_b};
const module_desc probe_module = {"probe", &probe_work, sizeof probe_work, probe_ctors, 2, row<9>};
// The module points at this word but gives a data size of 0, so loading it must leave the value
// standing.
u32 bare_work = 0xABCD;
const module_desc bare_module = {"bare", &bare_work, 0, nullptr, 0, row<8>};

// Each test gets its own temporary folder with three module files: two made from their descriptors
// and one of zero length. A test may therefore damage or lock a file without touching the next
// test.
class ModuleLoading : public testing::Test {
  protected:
    void SetUp() override {
        calls.clear();
        test_support::write_file(dir_ / "KOVIR/PROBE.BIN", overlay_image_make(&probe_module));
        test_support::write_file(dir_ / "KOVIR/BARE.BIN", overlay_image_make(&bare_module));
        test_support::write_file(dir_ / "KOVIR/EMPTY.BIN", {});
    }
    test_support::temp_dir dir_;
};

TEST_F(ModuleLoading, LoadClearsTheDataThenRunsTheConstructorsInOrder) {
    test_support::mounted_disc disc(dir_.path());
    InitOverlayBase();
    module_register(&probe_module);
    module_register(&probe_module); // the same record again changes nothing
    module_register(&bare_module);
    // A fill that is not zero makes the clearing visible: no constructor writes word 3, so it
    // reads 0 afterwards only because the load cleared it.
    std::memset(&probe_work, 0xAA, sizeof probe_work);

    EXPECT_EQ(LoadOverlayBin("probe"), 1);
    const std::vector<std::string> expect = {"ctor a 0", "ctor b"};
    EXPECT_EQ(calls, expect);
    EXPECT_EQ(probe_work.words[1], 7u);
    EXPECT_EQ(probe_work.words[3], 0u);

    // No data and no constructors: nothing is cleared, nothing runs.
    calls.clear();
    EXPECT_EQ(LoadOverlayBin("bare"), 1);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(bare_work, 0xABCDu);
    EXPECT_EQ(module_entry("bare")->prolog, row<8>.prolog);
}

// Each load here dies in a child process, so the parent can go on to the next failure with the
// disc mounted and the modules registered so far.
TEST_F(ModuleLoading, FailuresStopWithTheirMessage) {
    // The first load is tried with the area marked as not ready, before InitOverlayBase is called.
    overlay_area_ready = 0;
    EXPECT_EXIT(LoadOverlayBin("maingame"), testing::ExitedWithCode(1),
                "Fatal Error \\[ File:PS2Layout.cpp, Line:68 \\]");
    test_support::mounted_disc disc(dir_.path());
    InitOverlayBase();
    EXPECT_EXIT(LoadOverlayBin("rel_sam"), testing::ExitedWithCode(1),
                "REL_SAM.BIN;1: there is no module \"rel_sam\"");
    // Registered, but its file is not on this disc: the disc's fault, said
    // in its one line.
    EXPECT_EXIT(LoadOverlayBin("maingame"), testing::ExitedWithCode(1),
                "^kovir: fatal: the module maingame cannot be loaded: "
                "'KOVIR/MAINGAME.BIN' is not on the disc\n$");
    const module_desc empty_module = {"empty", nullptr, 0, nullptr, 0, row<7>};
    module_register(&empty_module);
    EXPECT_EXIT(LoadOverlayBin("empty"), testing::ExitedWithCode(1),
                "EMPTY.BIN;1: the module file is empty");
    // There, but the host will not give its bytes (a file of mode 000, the
    // game no superuser): the host's reason, once, in the same one line.
    module_register(&probe_module);
    // Mode 000 does not stop a superuser from reading, so the child below gives up that identity
    // first. If it cannot, it exits with 3, which is not the expected 1, and the test fails
    // instead of passing for the wrong reason.
    std::filesystem::permissions(dir_.path() / "KOVIR/PROBE.BIN", std::filesystem::perms::none);
    EXPECT_EXIT(
        {
            // (The dying process is nobody through and through, and still
            // dumpable, so that the leak check at its exit can look at it.)
            if (::geteuid() == 0 &&
                (::setresuid(65534, 65534, 65534) != 0 || ::prctl(PR_SET_DUMPABLE, 1) != 0))
                std::exit(3);
            LoadOverlayBin("probe");
        },
        testing::ExitedWithCode(1),
        "^kovir: fatal: the module probe cannot be loaded: cannot read KOVIR/PROBE.BIN: cannot "
        "open [^\n]*PROBE.BIN: Permission denied\n$");
    // Registering the same record twice is accepted, but a different record under a name already
    // taken is fatal.
    const module_desc other_maingame = {"maingame", nullptr, 0, nullptr, 0, row<7>};
    EXPECT_EXIT(module_register(&other_maingame), testing::ExitedWithCode(1),
                "two modules are named \"maingame\"");
}

// The file is checked against the module before anything is cleared or run:
// a file another build made, or a damaged one, stops naming the file.
TEST_F(ModuleLoading, AFileThatIsNotTheModulesStopsBeforeItRuns) {
    // The image is a header of 32 bytes, a list of two constructor words from 32 to 40, and the 19
    // bytes of the name line, 59 in all. The header keeps the data size at 0x14, the start of the
    // list at 0x18 and its end at 0x1c.
    const std::vector<u8> good = overlay_image_make(&probe_module);
    // Returns a copy of the good image with one word replaced, lowest byte first. So 0x7ffffff0 at
    // 0x10 puts 0xf0, or 240, at offset 16, while 0x7f000000 leaves three zeros and puts 127 at
    // offset 19. The offset must leave room for four bytes.
    auto with_word = [&](size_t at, u32 v) {
        std::vector<u8> image = good;
        for (s32 i = 0; i < 4; ++i)
            image[at + i] = static_cast<u8>(v >> (8 * i));
        return image;
    };
    const size_t list_end = good.size() - std::strlen("kovir module probe\n");
    // Keeps everything up to the end of the list and writes a new name line. "other" is as long as
    // "probe", so the length still fits and only the text can give the file away.
    auto cut_name_to = [&](const char* name) {
        std::vector<u8> image(good.begin(), good.begin() + list_end);
        const std::string line = std::string("kovir module ") + name + "\n";
        image.insert(image.end(), line.begin(), line.end());
        return image;
    };
    auto grown = [&] {
        std::vector<u8> image = good;
        image.push_back('\n');
        return image;
    };
    // The reason the check gives must contain the text in why; the rest of its wording is free.
    struct damaged {
        const char* what;
        std::vector<u8> image;
        const char* why;
    };
    // Each case damages one thing, so that one particular check has to catch it. For instance,
    // moving the end of the list from 0x28 to 0x24 leaves (36 - 32) / 4 = 1 constructor, and a
    // start of 0x21, or 33, is not a multiple of 4.
    const damaged cases[] = {
        {"shorter than a header", test_support::pattern_bytes(31),
         "31 bytes, too short for a module header"},
        {"mark zeroed", with_word(0, 0), "it does not start with \"kovir module\""},
        {"a word after the mark", with_word(0x10, 0x7ffffff0),
         "its header holds 240 at offset 16 where the mark's zeros stand"},
        {"the mark's last zero", with_word(0x10, 0x7f000000),
         "its header holds 127 at offset 19 where the mark's zeros stand"},
        {"other data size", with_word(0x14, 12), "12 bytes of data and 2 constructors"},
        {"one constructor less", with_word(0x1c, 0x24), "16 bytes of data and 1 constructors"},
        {"list past the end", with_word(0x1c, 0x1000), "(32 to 4096) lies outside the file"},
        {"list inside the header", with_word(0x18, 0x10), "(16 to 40) lies outside the file"},
        {"list not on a word", with_word(0x18, 0x21), "(33 to 40) lies outside the file"},
        {"list out of order", with_word(0x20, 1), "constructor 0 of its list is out of place"},
        {"name line cut", std::vector<u8>(good.begin(), good.end() - 3),
         "its name line (16 bytes after"},
        {"another module's name", cut_name_to("other"), "is not \"kovir module probe\""},
        {"bytes past the name", grown(), "its name line (20 bytes after"},
    };
    std::string why;
    // The untouched image has to pass first; otherwise the refusals below would not show that the
    // damage caused them.
    EXPECT_TRUE(overlay_image_check(good.data(), good.size(), &probe_module, &why)) << why;
    for (const damaged& c : cases) {
        why.clear();
        EXPECT_FALSE(overlay_image_check(c.image.data(), c.image.size(), &probe_module, &why)) << c.what;
        EXPECT_NE(why.find(c.why), std::string::npos) << c.what << ": " << why;
    }

    // The same check must also stand in the way of a real load. One file now claims 12 bytes of
    // data, and the other is padded to a single byte over the largest size accepted.
    test_support::write_file(dir_ / "KOVIR/PROBE.BIN", with_word(0x14, 12));
    std::vector<u8> large = overlay_image_make(&bare_module);
    large.resize(OVERLAY_IMAGE_MAX + 1);
    test_support::write_file(dir_ / "KOVIR/BARE.BIN", large);
    test_support::mounted_disc disc(dir_.path());
    InitOverlayBase();
    module_register(&probe_module);
    module_register(&bare_module);
    EXPECT_EXIT(LoadOverlayBin("probe"), testing::ExitedWithCode(1),
                "PROBE.BIN;1: not this program's module: it holds 12 bytes of data");
    EXPECT_EXIT(LoadOverlayBin("bare"), testing::ExitedWithCode(1), "BARE.BIN;1: not this program's module: it is larger");
    EXPECT_TRUE(calls.empty());
}

// Every module that the mode, selection and party-game tables name is
// registered, and unlinking it takes back every hook it set.
TEST(GameModules, EachLinksAndLeavesNoHookBehind) {
    modules_register_all();
    const char* names[] = {"maingame", "testmode", "option",   "exoption", "sel_stg",  "sel_ngc",
                           "bowling",  "bill",     "shooting", "race2",    "golf2",    "fight2",
                           "pilot2",   "futsal",   "boat",     "dogfight", "baseball", "tennis"};
    // The count ties the list to the registry: a module added there must be named here too, or the
    // test fails.
    EXPECT_EQ(game_module_count, static_cast<s32>(std::size(names)));
    for (const char* name : names) {
        // This stops the test at a missing module, before its entry is asked for and linked.
        ASSERT_NE(module_find(name), nullptr) << name;
        // Linking may put the module's own functions in the VIEW row, so the row is copied first
        // and its main compared after unlinking.
        const event_info view_before = event_table[EVENT_VIEW];
        rel_module slot = {};
        rel_link(module_entry(name), &slot);
        bool hooked = rel_frame_hook || sel_main_hook || mini_main_hook;
        // Baseball and tennis play their whole game inside the prolog (here,
        // without the main loop, none at all) and hand over no hook.
        const bool whole_game = std::strcmp(name, "baseball") == 0 || std::strcmp(name, "tennis") == 0;
        EXPECT_TRUE(hooked || whole_game) << name;
        // Starting the VIEW row while the module is linked means that unlinking is tried with a
        // view running. The event_dest at the end of the round closes the row, and does nothing if
        // it is already stopped.
        event_init(EVENT_VIEW);
        rel_dest(&slot);
        EXPECT_EQ(event_table[EVENT_VIEW].main, view_before.main) << name;
        EXPECT_EQ(rel_stack_depth, 0) << name;
        EXPECT_EQ(rel_frame_hook, nullptr) << name;
        EXPECT_EQ(mode_story_next_stage_hook, nullptr) << name;
        EXPECT_EQ(sel_main_hook, nullptr) << name;
        EXPECT_EQ(sel_draw_hook_fn, nullptr) << name;
        EXPECT_EQ(mini_main_hook, nullptr) << name;
        EXPECT_EQ(mini_draw_hook, nullptr) << name;
        EXPECT_EQ(mini_draw2d_hook, nullptr) << name;
        EXPECT_EQ(ball_mode_module_hook, nullptr) << name;
        EXPECT_EQ(camera_mode_module_hook, nullptr) << name;
        event_dest(EVENT_VIEW);
    }
}

} // namespace
