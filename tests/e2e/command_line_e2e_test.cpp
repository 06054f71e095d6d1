// What a user meets at the command line: no display, frames that cannot be
// written, frame counts, seeds and a folder that is not a game disc.
#include "e2e/e2e_road.h"
#include "e2e/e2e_run.h"
#include "e2e/e2e_story_card.h"
#include "platform/host/host_png.h"
#include "platform/types.h"
#include "support/test_support.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cctype>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <regex>
#include <map>
#include <set>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using e2e::run_kovir;

const std::string DISC = std::string("--disc ") + KOVIR_DEMO_DISC;

std::string frame_name(u32 i) {
    char name[32];
    std::snprintf(name, sizeof name, "frame_%06u.png", i);
    return name;
}

std::set<std::string> files_in(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
        names.insert(entry.path().filename());
    return names;
}

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// An X display number that no server holds (no socket by its number).
std::string display_without_server() {
    for (int n = 271;; ++n)
        if (!fs::exists("/tmp/.X11-unix/X" + std::to_string(n))) return ":" + std::to_string(n);
}

// No display named, or one named where no server answers: the same stop and
// the same advice, at once; a driver the user chose is tried whatever the
// display variables say.
TEST(CommandLineEndToEnd, NoDisplayStopsAndSaysWhatToRun) {
    const std::string absent = display_without_server();
    const struct {
        std::string env;
        const char* reason;
    } cases[] = {
        {"unset DISPLAY WAYLAND_DISPLAY SDL_VIDEODRIVER;",
         "neither DISPLAY nor WAYLAND_DISPLAY is set"},
        {"unset WAYLAND_DISPLAY SDL_VIDEODRIVER; export DISPLAY=" + absent + ";",
         "no display server answers at DISPLAY="},
    };
    for (const auto& c : cases) {
        const auto r = run_kovir(DISC + " --frames 5", c.env);
        EXPECT_EQ(r.exit_code, 1) << c.env << r.output;
        EXPECT_TRUE(contains(r.output, "no display to open a window on")) << r.output;
        EXPECT_TRUE(contains(r.output, c.reason)) << r.output;
        EXPECT_TRUE(contains(r.output, "--headless --frames N --shots DIR")) << r.output;
        EXPECT_FALSE(contains(r.output, "kovir: frames")) << r.output;
    }
    const auto r =
        run_kovir(DISC + " --frames 3", "unset WAYLAND_DISPLAY; export DISPLAY=" + absent +
                                            " SDL_VIDEODRIVER=offscreen;");
    EXPECT_EQ(r.exit_code, 0) << r.output;
    EXPECT_TRUE(contains(r.output, "kovir: frames 3 ")) << r.output;
}

TEST(CommandLineEndToEnd, FramesCountFromTheFirstOneShown) {
    for (u32 frames : {1u, 20u}) {
        test_support::temp_dir shots;
        const auto r = run_kovir(DISC + " --headless --frames " + std::to_string(frames) +
                                 " --shots " + shots.path().string());
        ASSERT_EQ(r.exit_code, 0) << r.output;
        EXPECT_TRUE(contains(r.output, "kovir: frames " + std::to_string(frames) + " ticks"))
            << r.output;
        std::set<std::string> expected;
        for (u32 i = 0; i < frames; i++)
            expected.insert(frame_name(i));
        EXPECT_EQ(files_in(shots.path()), expected) << frames;
        // As the window shows them at scale 1: the TV's 4:3.
        u32 w = 0, h = 0;
        std::vector<u8> rgba;
        std::string why;
        ASSERT_TRUE(host_png_read((shots / frame_name(frames - 1)).string(), &w, &h, &rgba, &why))
            << why;
        EXPECT_EQ(w, 640u);
        EXPECT_EQ(h, 480u);
    }
}

// Only the frames listed are written, numbered as without the list; a range
// reaching past the last frame writes up to it; a word that is no frame or
// range is refused, as is a frame the run never reaches (which would end the
// run well having written nothing of it) and the list without a folder to
// write into.
TEST(CommandLineEndToEnd, ShotFramesWriteOnlyThoseListed) {
    test_support::temp_dir shots;
    const auto r = run_kovir(DISC + " --headless --frames 6 --shots " + shots.path().string() +
                             " --shot-frames 1,3-4,4,5-12");
    ASSERT_EQ(r.exit_code, 0) << r.output;
    EXPECT_EQ(files_in(shots.path()), (std::set<std::string>{frame_name(1), frame_name(3),
                                                             frame_name(4), frame_name(5)}));

    const struct {
        const char* args;
        const char* said;
    } past[] = {
        {"--frames 5 --shot-frames 7",
         "--shot-frames: 7 lies past the last frame of --frames 5 (frames 0 to 4)"},
        {"--frames 5 --shot-frames 1,5-9", "--shot-frames: 5-9 lies past the last frame of "
                                           "--frames 5"},
        {"--frames 1 --shot-frames 0,1", "--shot-frames: 1 lies past the last frame of --frames "
                                         "1 (frames 0 to 0)"},
    };
    for (const auto& p : past) {
        test_support::temp_dir none;
        const fs::path folder = none.path() / "shots";
        const auto bad =
            run_kovir(DISC + " --headless " + p.args + " --shots " + folder.string());
        EXPECT_EQ(bad.exit_code, 105) << p.args << ": " << bad.output;
        EXPECT_TRUE(contains(bad.output, p.said)) << p.args << ": " << bad.output;
        EXPECT_FALSE(fs::exists(folder)) << p.args << ": the refused run made its folder";
    }

    const struct {
        const char* words;
        const char* said;
    } wrong[] = {
        {"4-2", "not a frame N or a range A-B with A <= B (0 to 4294967295): 4-2"},
        {"1-", "not a frame N or a range A-B"},
        {"-3", "not a frame N or a range A-B"},
        {"2,x", "not a frame N or a range A-B with A <= B (0 to 4294967295): x"},
        {"4294967296", "not a frame N or a range A-B"},
        {"1-2-3", "not a frame N or a range A-B"},
        // The value's own words are quoted, never the option after it.
        {",,,", "--shot-frames: ,,, names no frame: give frame numbers N and ranges A-B"},
        // An empty item is a wrong value, never dropped.
        {"1,,2", "--shot-frames: 1,,2 has an empty item (two commas together, or a comma at"},
        {"''", "--shot-frames:  names no frame"},
    };
    for (const auto& w : wrong) {
        const auto bad = run_kovir(DISC + " --headless --frames 2 --shot-frames " + w.words +
                                   " --shots " + shots.path().string());
        EXPECT_EQ(bad.exit_code, 105) << w.words << ": " << bad.output;
        EXPECT_TRUE(contains(bad.output, w.said)) << w.words << ": " << bad.output;
    }
    const auto alone = run_kovir(DISC + " --headless --frames 2 --shot-frames 1");
    EXPECT_EQ(alone.exit_code, 107) << alone.output;
    EXPECT_TRUE(contains(alone.output, "--shot-frames requires --shots")) << alone.output;
}

// A headless run must end, and holding the last frame needs a window and a
// last frame.
TEST(CommandLineEndToEnd, RunsThatCouldNotEndOrHoldAreRefused) {
    const struct {
        const char* args;
        const char* said;
    } wrong[] = {
        {" --headless --frames 0", "--frames: without a window the run would never end"},
        {" --headless", "--frames: without a window the run would never end"},
        {" --hold --headless --frames 5", "--hold: holds the last of --frames N frames"},
        {" --hold", "--hold: holds the last of --frames N frames"},
    };
    for (const auto& w : wrong) {
        const auto r = run_kovir(DISC + w.args);
        EXPECT_EQ(r.exit_code, 105) << w.args << ": " << r.output;
        EXPECT_TRUE(contains(r.output, w.said)) << w.args << ": " << r.output;
    }
}

// --version names the game, its version and, built from a checkout, the
// commit, and plays nothing.
TEST(CommandLineEndToEnd, VersionSaysWhichBuildThisIs) {
    const auto r = run_kovir("--version");
    EXPECT_EQ(r.exit_code, 0) << r.output;
    EXPECT_EQ(r.output.rfind("kovir 0.1.0", 0), 0u) << r.output;
    EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << r.output;
}

// A number out of range is told its range; a text that is no whole number
// is told that, not that it is out of range. Every number is decimal, a
// leading zero too (never octal), and hexadecimal is refused.
TEST(CommandLineEndToEnd, NumbersAreWholeAndInRange) {
    const struct {
        const char* args;
        const char* said;
    } wrong[] = {
        {"--seed -5", "--seed: Value -5 not in range 0 to 4294967295"},
        {"--seed 99999999999999999999", "not in range 0 to 4294967295"},
        {"--seed 4294967296", "--seed: Value 4294967296 not in range 0 to 4294967295"},
        {"--seed 12x", "--seed: 12x is not a whole number: give one from 0 to 4294967295"},
        {"--seed ''", "--seed:  is not a whole number"},
        {"--frames abc", "--frames: abc is not a whole number: give one from 0 to 4294967295"},
        {"--frames 1.5", "--frames: 1.5 is not a whole number"},
        {"--scale 9", "--scale: Value 9 not in range 1 to 8"},
        {"--scale 0", "--scale: Value 0 not in range 1 to 8"},
        {"--scale two", "--scale: two is not a whole number: give one from 1 to 8"},
        {"--stage 0x10", "--stage: 0x10 is hexadecimal: give a decimal number from 0 to 999"},
        {"--stage 1000", "--stage: Value 1000 not in range 0 to 999"},
        {"--gs-threads 0x4", "--gs-threads: 0x4 is hexadecimal"},
    };
    for (const auto& w : wrong) {
        const auto r = run_kovir(DISC + " --headless " + w.args);
        EXPECT_EQ(r.exit_code, 105) << w.args << ": " << r.output;
        EXPECT_TRUE(contains(r.output, w.said)) << w.args << ": " << r.output;
    }
    for (const char* seed : {"0", "4294967295"}) {
        const auto r = run_kovir(DISC + " --headless --frames 1 --seed " + seed);
        EXPECT_EQ(r.exit_code, 0) << seed << ": " << r.output;
    }
    test_support::temp_dir shots;
    const auto r = run_kovir(DISC + " --headless --no-card --frames 012 --shots " +
                             shots.path().string() + " --shot-frames 010-011 --scale 08");
    EXPECT_EQ(r.exit_code, 0) << r.output;
    EXPECT_TRUE(contains(r.output, "kovir: frames 12 ticks")) << r.output;
    EXPECT_EQ(files_in(shots.path()), (std::set<std::string>{frame_name(10), frame_name(11)}));
}

// Where a new player looks first: the keys that answer the on-screen
// buttons.
TEST(CommandLineEndToEnd, HelpSaysWhichKeysAreTheGamesButtons) {
    const auto r = run_kovir("--help");
    EXPECT_EQ(r.exit_code, 0) << r.output;
    EXPECT_TRUE(contains(r.output, "on-screen A = Z or Space, B = X, X = C, Y = V")) << r.output;
    EXPECT_TRUE(contains(r.output, "Start = Return or Escape")) << r.output;
}

// Sets an environment variable of the test's process (which run_kovir's
// runs inherit) for a scope.
struct scoped_env {
    const char* name;
    std::string old;
    bool had;
    scoped_env(const char* n, const char* value) : name(n), had(std::getenv(n) != nullptr) {
        if (had) old = std::getenv(n);
        setenv(name, value, 1);
    }
    ~scoped_env() {
        if (had)
            setenv(name, old.c_str(), 1);
        else
            unsetenv(name);
    }
};

// The demo disc as a tree of links to its files (in folders of their own:
// the disc takes no linked folder), for a test to change a file or two of.
std::string linked_demo_disc(const fs::path& top) {
    for (const auto& entry : fs::recursive_directory_iterator(KOVIR_DEMO_DISC)) {
        const fs::path to = top / fs::relative(entry.path(), KOVIR_DEMO_DISC);
        if (entry.is_directory())
            fs::create_directories(to);
        else
            fs::create_symlink(entry.path(), to);
    }
    return top.string();
}

// The edges of the options and of the environment beside them: each is
// refused with its reason (100 and up for what the command line got wrong,
// 1 for what the run could not do) before or as the run ends, never taken
// silently. The drawing threads' variable keeps --gs-threads' rule; the
// pacing log that cannot be made, or filled (a file size limit stands in for
// a full disk, as for the frames below), stops the run as a frame or the audio does; an
// input script that cannot be read says why (root too cannot read a
// write-only /proc file), and its bytes that are not text are shown escaped.
// An empty name is no file or folder to write, whichever option it is given
// to. A value's bytes that are not text are shown as \xNN, and a huge value
// (in an option or an input script) is cut, keeping the reason after it: no
// row's output holds a control byte or runs long. An input script is read
// as a stream, so a device that is no script fails at its first line or at
// the size no script needs, not when the memory runs out. A disc that is a
// link loop, a pack's archive that is a folder, a pack list that is missing:
// each is said with its real reason.
TEST(CommandLineEndToEnd, OptionEdgesAreRefusedWithTheirReason) {
    test_support::temp_dir dir;
    const std::string odd_script = e2e::write_script(dir.path().string(), "\xEF\xBB\xBF"
                                                                          "0 0\n");
    const std::string long_word = (dir / "long_word.txt").string();
    std::ofstream(long_word) << "0 0 cross " << std::string(1 << 20, 'w') << "ord\n";
    const std::string loop = (dir / "loop").string();
    fs::create_symlink("loop", loop);
    const std::string archive_folder = linked_demo_disc(dir / "archive_folder");
    fs::remove(dir / "archive_folder/KOVIR/data/ape/ape.afs");
    fs::create_directory(dir / "archive_folder/KOVIR/data/ape/ape.afs");
    const std::string no_list = linked_demo_disc(dir / "no_list");
    fs::remove(dir / "no_list/KOVIR/data/ape/ape.scp");
    const std::string missing = (dir / "missing.txt").string();
    const std::string log = (dir / "pacing.log").string();
    const std::string unreadable = "/proc/sys/vm/drop_caches";
    const struct {
        const char* threads; // KOVIR_GS_THREADS, or nullptr: 1, as every run here
        std::string shell;
        std::string args;
        int code;
        std::string said;
        bool ran = false; // the run played its frames
    } rows[] = {
        {"0", "", DISC, 105, "KOVIR_GS_THREADS: Value 0 not in range 1 to 16"},
        {"abc", "", DISC, 105,
         "KOVIR_GS_THREADS: abc is not a whole number: give one from 1 to 16"},
        {"-3", "", DISC, 105, "KOVIR_GS_THREADS: Value -3 not in range 1 to 16"},
        {"", "", DISC, 105, "KOVIR_GS_THREADS:  is not a whole number"},
        {nullptr, "", DISC + " --gs-threads -3", 105,
         "--gs-threads: Value -3 not in range 1 to 16"},
        {nullptr, "", DISC + " --pacing-log /proc/pacing.log", 1,
         "kovir: fatal: cannot write the pacing log /proc/pacing.log: "},
        {nullptr, "trap '' XFSZ; ulimit -f 0;", DISC + " --no-card --pacing-log " + log, 1,
         "kovir: cannot write the pacing log " + log + ": File too large", true},
        {nullptr, "", DISC + " --input " + missing, 105,
         "--input: cannot read " + missing + ": No such file or directory"},
        {nullptr, "", DISC + " --input " + unreadable, 105,
         "--input: cannot read " + unreadable + ": Permission denied"},
        {nullptr, "", DISC + " --input " + dir.path().string(), 105,
         "--input: " + dir.path().string() + " is a folder, not an input script"},
        {nullptr, "", "--disc ''", 105, "--disc: an empty name is no disc"},
        {nullptr, "", DISC + " --input " + odd_script, 1, "line 1: bad tick '\\xef\\xbb\\xbf0'\n"},
        {nullptr, "", DISC + " --audio-out ''", 105, "--audio-out: an empty name is no file"},
        {nullptr, "", DISC + " --shots ''", 105, "--shots: an empty name is no folder"},
        {nullptr, "", DISC + " --pacing-log ''", 105, "--pacing-log: an empty name is no file"},
        {nullptr, "", DISC + " --card ''", 105, "--card: an empty name is no folder"},
        {nullptr, "", DISC + " --input ''", 105, "--input: an empty name is no input script"},
        // A list of commas alone names nothing, not the option after it.
        {nullptr, "", DISC + " --dip ,,, --no-card", 105,
         "--dip: ,,, names no switch: give a comma-separated list of the switches --help names"},
        {nullptr, "", DISC + " --dip DEBUG,,DISP --no-card", 105,
         "--dip: DEBUG,,DISP has an empty item"},
        {nullptr, "", DISC + " --dip ,DEBUG --no-card", 105, "--dip: ,DEBUG has an empty item"},
        {nullptr, "", DISC + " --seed \"$(printf '\\033[31mX\\377')\"", 105,
         "--seed: \\x1b[31mX\\xff is not a whole number"},
        // A line feed in a value stays on the reason's line.
        {nullptr, "", DISC + " --seed \"$(printf '7\\nkovir: fatal: forged')\"", 105,
         "--seed: 7\\x0akovir: fatal: forged is not a whole number"},
        {nullptr, "", DISC + " --seed " + std::string(100000, '7'), 105,
         "7777777 not in range 0 to 4294967295"},
        {nullptr, "", DISC + " --input " + long_word, 1,
         "line 1: unknown word '" + std::string(100, 'w') + "[... 1048379 bytes cut ...]" +
             std::string(97, 'w') + "ord'"},
        {nullptr, "", DISC + " --input /dev/zero", 1,
         "/dev/zero: longer than 16777216 bytes: no input script is that long"},
        {nullptr, "", DISC + " --input /dev/urandom", 1, "input script /dev/urandom line "},
        {nullptr, "", "--disc " + loop, 1, loop + ": Too many levels of symbolic links"},
        {nullptr, "", "--disc " + archive_folder, 1,
         "the archive KOVIR/data/ape/ape.afs cannot be opened: "
         "'KOVIR/data/ape/ape.afs' is a folder, not a file"},
        {nullptr, "", "--disc " + no_list, 1,
         "/ape/kolo_sl.tpl: cannot be opened: no pack holds it: 'KOVIR/data/ape/ape.scp' is "
         "not on the disc"},
    };
    for (const auto& row : rows) {
        const char* threads = row.threads ? row.threads : "1";
        SCOPED_TRACE(row.shell + row.args + " KOVIR_GS_THREADS=" + threads);
        const scoped_env env("KOVIR_GS_THREADS", threads);
        const auto r = run_kovir(row.args + " --headless --frames 5", row.shell);
        EXPECT_EQ(r.exit_code, row.code) << r.output;
        EXPECT_TRUE(contains(r.output, row.said)) << r.output;
        EXPECT_EQ(contains(r.output, "kovir: frames"), row.ran) << r.output;
        EXPECT_LT(r.output.size(), 2000u);
        EXPECT_EQ(std::count_if(r.output.begin(), r.output.end(),
                                [](char c) { return (u8(c) < 0x20 && c != '\n') || u8(c) == 0xff; }),
                  0)
            << r.output;
    }
}

// An output that would write over what the run reads, or over another
// output, is refused before anything is written, however the path is spelt
// (a link, a hard link, a link to a file not made yet, "x/../"), naming both
// options. Output folders may be one, and devices are written, not replaced.
TEST(CommandLineEndToEnd, OutputsOverInputsOrEachOtherAreRefused) {
    test_support::temp_dir dir;
    const std::string d = dir.path().string();
    const std::string script = e2e::write_script(d, "0 0\n");
    const std::string script_text = "0 0\n";
    fs::create_directory(dir / "x");
    fs::create_symlink(script, dir / "to_script");
    fs::create_hard_link(script, dir / "script_too");
    fs::create_symlink("fresh.log", dir / "to_fresh"); // points nowhere yet
    fs::create_directories(dir / "cards/card0");
    const std::string fresh = d + "/fresh.log";
    const std::string demo = KOVIR_DEMO_DISC;
    const std::string fifo = d + "/fifo"; // nothing reads it: opened, it would wait for ever
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string disc_in_cards = linked_demo_disc(dir / "cards/disc");
    const struct {
        std::string args;
        std::string said; // after "kovir: " is not said: the command line's refusal
        std::string not_made = ""; // a path the refusal leaves unmade
    } refused[] = {
        {"--input " + script + " --pacing-log " + script,
         "--pacing-log: " + script + " is the input script of --input (" + script +
             "), which the run reads"},
        {"--audio-out " + script + " --input " + script,
         "--audio-out: " + script + " is the input script of --input (" + script + ")"},
        {"--pacing-log " + fresh + " --audio-out " + fresh,
         "--pacing-log: " + fresh + " is the WAV file of --audio-out (" + fresh +
             "), which the run writes too",
         fresh},
        {"--input " + script + " --audio-out " + d + "/to_script",
         "--audio-out: " + d + "/to_script is the input script of --input"},
        {"--input " + script + " --pacing-log " + d + "/x/../script_too",
         "--pacing-log: " + d + "/x/../script_too is the input script of --input"},
        {"--pacing-log " + d + "/to_fresh --audio-out " + d + "/./fresh.log",
         "--pacing-log: " + d + "/to_fresh is the WAV file of --audio-out (" + d +
             "/./fresh.log)",
         fresh},
        {"--shots " + d + "/x --pacing-log " + d + "/x/",
         "--shots: " + d + "/x is the pacing log of --pacing-log (" + d + "/x/)"},
        {"--card " + d + "/cards --shots " + d + "/cards/card0",
         "--shots: " + d + "/cards/card0 lies in the cards' folder of --card (" + d +
             "/cards), which the run keeps its saves in"},
        {"--card " + d + "/new/cards --pacing-log " + d + "/new/cards/card0/.kovir-card",
         "--pacing-log: " + d + "/new/cards/card0/.kovir-card lies in the cards' folder of "
                                "--card (" + d + "/new/cards)",
         d + "/new"},
        {DISC + " --replay-dir " + demo + "/KOVIR/replays",
         "--replay-dir: " + demo + "/KOVIR/replays lies in the disc of --disc (" + demo + ")",
         demo + "/KOVIR/replays"},
        {"--shots " + demo, "--shots: " + demo + " is the demo disc (" + demo +
                                "), --disc's default, which the run reads"},
        // The cards' folder is written: never the disc, nor in it, nor
        // around it.
        {DISC + " --card " + demo,
         "--card: " + demo + " is the disc of --disc (" + demo +
             "), which the run reads: give --card a folder of its own",
         demo + "/card0"},
        {DISC + " --card " + demo + "/KOVIR/cards",
         "--card: " + demo + "/KOVIR/cards lies in the disc of --disc (" + demo + ")",
         demo + "/KOVIR/cards"},
        {"--card " + demo + "/KOVIR/../KOVIR", "--card: " + demo +
                                                   "/KOVIR/../KOVIR lies in the demo disc (" +
                                                   demo + "), --disc's default",
         demo + "/KOVIR/card0"},
        {"--disc " + disc_in_cards + " --card " + d + "/cards",
         "--disc: " + disc_in_cards + " lies in the cards' folder of --card (" + d +
             "/cards), which the run keeps its saves in: give --card a folder of its own",
         d + "/cards/card0/.kovir-card"},
        // A file written is a file or a device: a pipe would hold the start.
        {"--audio-out " + fifo,
         "--audio-out: " + fifo + " is a pipe, not a file: give --audio-out a file, or a "
                                  "device such as /dev/null"},
        {"--pacing-log " + fifo, "--pacing-log: " + fifo + " is a pipe, not a file"},
    };
    for (const auto& row : refused) {
        SCOPED_TRACE(row.args);
        const auto r = run_kovir(row.args + " --headless --frames 5");
        EXPECT_EQ(r.exit_code, 105) << r.output;
        EXPECT_TRUE(contains(r.output, row.said)) << r.output;
        std::ifstream in(script, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), script_text);
        if (!row.not_made.empty()) {
            EXPECT_FALSE(fs::exists(row.not_made));
        }
        EXPECT_EQ(files_in(dir / "x"), std::set<std::string>{});
    }
    const std::string both = d + "/both";
    const auto r = run_kovir(DISC + " --headless --frames 2 --no-card --shots " + both +
                             " --replay-dir " + both +
                             " --pacing-log /dev/null --audio-out /dev/null");
    EXPECT_EQ(r.exit_code, 0) << r.output;
    EXPECT_EQ(files_in(both), (std::set<std::string>{frame_name(0), frame_name(1)}));
}

u32 le32_at(const std::vector<u8>& b, size_t at) {
    return u32(b[at]) | u32(b[at + 1]) << 8 | u32(b[at + 2]) << 16 | u32(b[at + 3]) << 24;
}

std::string whole_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// An output whose name is another name of a file the run must not change (a
// hard link to a save's data file, to its icon, to a disc file, a frame's
// name in the shots folder) is made new and put at that name: the save and
// the disc keep every byte, the save still loads, and the outputs are whole.
TEST(CommandLineEndToEnd, AnOutputHardLinkedToASaveOrTheDiscReplacesOnlyItsName) {
    test_support::temp_dir dir;
    std::string why;
    ASSERT_TRUE(e2e::write_system_card(dir / "cards", [] {}, &why)) << why;
    fs::path save;
    for (const auto& entry : fs::directory_iterator(dir / "cards/card0"))
        if (entry.is_directory() && entry.path().filename().string()[0] != '.') save = entry.path();
    ASSERT_FALSE(save.empty());
    const fs::path data = save / save.filename(), icon = save / "icon.sys";
    const std::string disc = linked_demo_disc(dir / "disc");
    const fs::path disc_file = dir / "disc/KOVIR/MAINGAME.BIN";
    fs::remove(disc_file);
    fs::copy_file(fs::path(KOVIR_DEMO_DISC) / "KOVIR/MAINGAME.BIN", disc_file);
    const std::map<fs::path, std::string> kept = {
        {data, whole_file(data)}, {icon, whole_file(icon)}, {disc_file, whole_file(disc_file)}};
    fs::create_hard_link(data, dir / "x.wav");
    fs::create_hard_link(disc_file, dir / "pacing.log");
    fs::create_directory(dir / "shots");
    fs::create_hard_link(icon, dir / "shots" / frame_name(0));

    const auto r = run_kovir("--disc " + disc + " --card " + (dir / "cards").string() +
                             " --headless --frames 30 --audio-out " + (dir / "x.wav").string() +
                             " --pacing-log " + (dir / "pacing.log").string() + " --shots " +
                             (dir / "shots").string() + " --shot-frames 0 --trace-card");
    ASSERT_EQ(r.exit_code, 0) << r.output;
    for (const auto& [file, bytes] : kept)
        EXPECT_TRUE(whole_file(file) == bytes) << file << " was written through";
    EXPECT_EQ(fs::hard_link_count(dir / "x.wav"), 1u);
    const e2e::wav_audio audio = e2e::read_wav((dir / "x.wav").string());
    ASSERT_GE(audio.bytes.size(), 44u);
    EXPECT_EQ(le32_at(audio.bytes, 40), audio.bytes.size() - 44);
    EXPECT_GE(audio.frames(), 30u * 960);
    EXPECT_EQ(whole_file(dir / "pacing.log").rfind("# handed frame", 0), 0u);
    u32 w = 0, h = 0;
    std::vector<u8> rgba;
    EXPECT_TRUE(host_png_read((dir / "shots" / frame_name(0)).string(), &w, &h, &rgba, &why))
        << why;
    EXPECT_EQ(files_in(dir / "shots"), std::set<std::string>{frame_name(0)});
    EXPECT_EQ(files_in(dir.path()),
              (std::set<std::string>{"cards", "disc", "x.wav", "pacing.log", "shots"}));

    // The next start loads the save whole.
    const auto next = run_kovir("--card " + (dir / "cards").string() +
                                " --headless --frames 30 --trace-card");
    ASSERT_EQ(next.exit_code, 0) << next.output;
    EXPECT_FALSE(contains(next.output, "damaged")) << next.output;
}

// Runs kovir (after the shell text env) with its output into out; once the
// file ready exists, sends it signal and waits for its end. e2e::PATIENCE in
// all at most, then it is killed: a run that does not stop fails the test
// rather than hanging it. With burst, the signal is followed at once by the
// other stop signals and, a moment later, by itself again (as timeout sends
// it to the program and then to its group): one request to stop.
e2e::run_result run_kovir_until(const std::string& args, const std::string& env,
                                const fs::path& ready, int signal, const fs::path& out,
                                bool burst = false, const std::string& said = "") {
    const std::string command = env + " KOVIR_GS_THREADS=1 exec " + KOVIR_BINARY + " " + args +
                                " >" + out.string() + " 2>&1";
    const char* argv[] = {"/bin/sh", "-c", command.c_str(), nullptr};
    e2e::run_result result;
    // The signals as a terminal's foreground program has them, whatever the
    // test's own (a test run in the background ignores SIGINT).
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int stop : {SIGTERM, SIGINT, SIGHUP})
        sigaddset(&defaults, stop);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    const int spawned =
        posix_spawn(&pid, "/bin/sh", nullptr, &attributes, const_cast<char**>(argv), environ);
    posix_spawnattr_destroy(&attributes);
    if (spawned != 0) return result;
    const auto deadline = std::chrono::steady_clock::now() + e2e::PATIENCE;
    int status = 0;
    bool ended = false;
    bool signalled = false;
    while (!ended && std::chrono::steady_clock::now() < deadline) {
        ended = waitpid(pid, &status, WNOHANG) == pid;
        if (!ended && !signalled && fs::exists(ready) && (said.empty() || [&] {
                std::ifstream f(out);
                const std::string text(std::istreambuf_iterator<char>(f), {});
                return contains(text, said);
            }())) {
            signalled = kill(pid, signal) == 0;
            if (burst) {
                for (int other : {SIGTERM, SIGINT, SIGHUP})
                    if (other != signal) kill(pid, other);
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                kill(pid, signal);
            }
        }
        if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (!ended) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        ADD_FAILURE() << "the run did not end; killed";
    }
    if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
    std::ifstream f(out);
    result.output.assign(std::istreambuf_iterator<char>(f), {});
    return result;
}

// SIGTERM, SIGINT or SIGHUP to a run ends it as a closed window does, once
// it has made some frames (the signal sent when a shot is there): the shots
// due written whole, the closing line, the pacing log with a line for every
// frame, the WAV's header telling its data's true length, and 128 + the
// signal for the exit code. A window's run ends the same way. A burst of
// stop signals (the first's followed at once by others) is one request: the
// run still ends whole, by the first.
TEST(CommandLineEndToEnd, ASignalEndsTheRunAsAClosedWindowDoes) {
    const struct {
        int signal;
        std::string env;
        const char* args;
        bool burst = false;
    } rows[] = {
        {SIGTERM, "", " --headless --real-time"},
        {SIGINT, "", " --headless"},
        {SIGHUP, "", " --headless"},
        {SIGTERM,
         "unset WAYLAND_DISPLAY; export DISPLAY=" + display_without_server() +
             " SDL_VIDEODRIVER=offscreen;",
         ""},
        {SIGTERM, "", " --headless --real-time", true},
        {SIGINT, "", " --headless", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(strsignal(row.signal)) + row.args + " " + row.env +
                     (row.burst ? " burst" : ""));
        test_support::temp_dir dir;
        const fs::path shots = dir / "shots", log = dir / "pacing.log", wav = dir / "run.wav";
        const auto r = run_kovir_until(
            DISC + row.args + " --frames 1000000 --shots " + shots.string() +
                " --shot-frames 20 --pacing-log " + log.string() + " --audio-out " +
                wav.string() + " --card " + (dir / "cards").string(),
            row.env, shots / frame_name(20), row.signal, dir / "out.txt", row.burst);
        // Of signals pending together the system hands over the lowest
        // first: a burst's run is stopped by whichever came first.
        int stopped = row.signal;
        if (row.burst)
            for (int other : {SIGHUP, SIGINT, SIGTERM})
                if (r.exit_code == 128 + other) stopped = other;
        EXPECT_EQ(r.exit_code, 128 + stopped) << r.output;
        u32 frames = 0;
        const size_t closing = r.output.find("kovir: frames ");
        ASSERT_NE(closing, std::string::npos) << r.output;
        frames = u32(std::stoul(r.output.substr(closing + 14)));
        EXPECT_GT(frames, 20u) << r.output;
        EXPECT_TRUE(contains(r.output, "kovir: stopped by signal " + std::to_string(stopped)))
            << r.output;
        u32 w = 0, h = 0;
        std::vector<u8> rgba;
        std::string why;
        EXPECT_TRUE(host_png_read((shots / frame_name(20)).string(), &w, &h, &rgba, &why)) << why;

        std::ifstream pacing(log);
        std::string line;
        u32 handed = 0;
        bool underruns = false;
        while (std::getline(pacing, line)) {
            if (line.rfind("handed ", 0) == 0) ++handed;
            if (line.rfind("underruns ", 0) == 0) underruns = true;
        }
        EXPECT_EQ(handed, frames);
        EXPECT_TRUE(underruns); // the log's last line: written to its end

        const e2e::wav_audio audio = e2e::read_wav(wav.string());
        ASSERT_GE(audio.bytes.size(), 44u);
        EXPECT_EQ(le32_at(audio.bytes, 4), audio.bytes.size() - 8);
        EXPECT_EQ(le32_at(audio.bytes, 40), audio.bytes.size() - 44);
        // 960 stereo frames a retrace, and a retrace at least for every frame.
        EXPECT_GE(audio.frames(), size_t(frames) * 960) << frames;
    }
}

// Every exit code the README states is one a run ends with: each statement
// has its row, found in the README's words, and the row is run where that is
// cheap; else it names the test that shows it. A statement added to the README
// without a row fails here, as does a row whose words the README lost.
TEST(CommandLineEndToEnd, TheReadmesExitCodesAreThoseRunsEndWith) {
    std::string readme;
    {
        const std::string raw = whole_file(KOVIR_README);
        for (char c : raw)
            if (!(std::isspace(static_cast<unsigned char>(c)) && !readme.empty() &&
                  readme.back() == ' '))
                readme += std::isspace(static_cast<unsigned char>(c)) ? ' ' : c;
    }
    test_support::temp_dir dir;
    const std::string fifo = (dir / "fifo").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string offscreen = "unset WAYLAND_DISPLAY; export DISPLAY=" +
                                  display_without_server() + " SDL_VIDEODRIVER=offscreen;";
    const struct {
        const char* readme; // the statement, as the README words it
        int code;           // 100: 100 and up
        std::string args;   // the run that shows it ("" when another test does)
        std::string env = "";
        int signal = 0;             // sent once the closing line is said
        const char* shown_by = "";  // the test that shows it, when it is not run here
    } rows[] = {
        {"it stops at once with exit code 1 and says what to run", 1, DISC + " --frames 5",
         "unset DISPLAY WAYLAND_DISPLAY SDL_VIDEODRIVER;"},
        {"ends the run with exit code 1 and one line, \"kovir: the display went away\"", 1, "",
         "", 0, "WindowEndToEnd.TheDisplayGoingAwayEndsTheRunWithExitOne"},
        {"asks the game to quit, as closing the window does (exit code 0)", 0, "", "", 0,
         "WindowEndToEnd.TheWindowDestroyedByAnotherProgramEndsTheRunWhole (a close)"},
        {"and the run ends whole (exit code 0)", 0, "", "", 0,
         "WindowEndToEnd.TheWindowDestroyedByAnotherProgramEndsTheRunWhole"},
        {"until the window is closed (the run then ends with exit code 0)", 0, "", "", 0,
         "WindowEndToEnd.TheWindowDestroyedByAnotherProgramEndsTheRunWhole (a close)"},
        {"it ends with 128 + the signal, 143 for SIGTERM", 143,
         DISC + " --no-card --frames 3 --hold", offscreen, SIGTERM},
        {"stops the run with exit code 1, naming the file and the reason", 1,
         DISC + " --headless --frames 2 --shots /proc"},
        {"stops the run at the next frame with exit code 1 and one line naming the reason", 1,
         DISC + " --headless --no-card --frames 5 --trace-modes >/dev/full"},
        {"A WAV that cannot be written stops the run with exit code 1", 1,
         DISC + " --headless --no-card --frames 2 --audio-out /proc/kovir.wav"},
        {"naming the option (exit code 105)", 105, DISC + " --headless --frames 0x10"},
        {"refused as the command line's error it is (exit code 105)", 105,
         DISC + " --headless --frames 2 --card " + KOVIR_DEMO_DISC},
        {"stops the run with exit code 1 and one line naming the file", 1, "", "", 0,
         "DiscFileShapes.AreSaidInOneLineNamingTheFile"},
        {"Exit codes: 0 when the frames are done", 0, DISC + " --headless --no-card --frames 1"},
        {"says the run ends with exit code 1;", 1, "", "", 0,
         "none: a save owed at the end that the card folder refuses (end_code in "
         "src/main.cpp gives 1)"},
        {"was dropped by it), 100 and up for a wrong command line", 100,
         DISC + " --headless --frames 2 --no-such-option"},
        {"128 + the signal when SIGTERM, SIGINT or SIGHUP stopped it (143, 130, 129)", 143, "",
         "", 0, "CommandLineEndToEnd.ASignalEndsTheRunAsAClosedWindowDoes"},
        {"device is refused before the run starts (exit code 105)", 105,
         DISC + " --headless --frames 2 --audio-out " + fifo},
    };
    std::vector<std::pair<size_t, size_t>> covered;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.readme);
        const size_t at = readme.find(row.readme);
        ASSERT_NE(at, std::string::npos) << "the README no longer says it";
        covered.push_back({at, at + std::strlen(row.readme)});
        if (row.args.empty()) {
            EXPECT_STRNE(row.shown_by, "");
            continue;
        }
        e2e::run_result r;
        if (row.signal != 0)
            r = run_kovir_until(row.args, row.env, dir / "out.txt", row.signal, dir / "out.txt",
                                false, "kovir: frames ");
        else
            r = run_kovir(row.args, row.env);
        if (row.code == 100) {
            EXPECT_GE(r.exit_code, 100) << r.output;
        } else {
            EXPECT_EQ(r.exit_code, row.code) << r.output;
        }
    }
    // Every "exit code N" the README says lies in a row's words.
    const std::regex stated(R"(exit code \d+)");
    for (auto m = std::sregex_iterator(readme.begin(), readme.end(), stated);
         m != std::sregex_iterator(); ++m) {
        const size_t from = size_t(m->position()), to = from + size_t(m->length());
        const bool has_row = std::any_of(covered.begin(), covered.end(), [&](const auto& c) {
            return c.first <= from && to <= c.second;
        });
        EXPECT_TRUE(has_row) << "no row for: ..."
                             << readme.substr(from > 120 ? from - 120 : 0, 160) << "...";
    }
}

// --input naming a pipe never holds the start in the open: a named pipe no
// program writes keeps the run waiting, saying so, until the first stop
// signal ends it as it ends any run (the closing line, the pacing log and the
// WAV whole, 128 + the signal); a writer that comes after the start is read.
TEST(CommandLineEndToEnd, AnInputPipeWithoutAWriterNeverHoldsTheStart) {
    test_support::temp_dir dir;
    const fs::path fifo = dir / "pads.fifo", log = dir / "pacing.log", wav = dir / "run.wav";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string waiting = "kovir: waiting for the input script " + fifo.string() +
                                ": nothing has come through it yet (a named pipe that no "
                                "program has opened to write)";
    const auto r = run_kovir_until(DISC + " --headless --no-card --frames 5 --input " +
                                       fifo.string() + " --pacing-log " + log.string() +
                                       " --audio-out " + wav.string(),
                                   "", dir / "out.txt", SIGTERM, dir / "out.txt", false, waiting);
    EXPECT_EQ(r.exit_code, 128 + SIGTERM) << r.output;
    EXPECT_TRUE(contains(r.output, waiting)) << r.output;
    EXPECT_TRUE(contains(r.output, "kovir: frames 0 ticks 0 ")) << r.output;
    EXPECT_TRUE(contains(r.output, "kovir: stopped by signal 15")) << r.output;
    std::ifstream pacing(log);
    const std::string logged(std::istreambuf_iterator<char>(pacing), {});
    EXPECT_TRUE(contains(logged, "underruns 0\n")) << logged;
    const e2e::wav_audio audio = e2e::read_wav(wav.string());
    ASSERT_GE(audio.bytes.size(), 44u);
    EXPECT_EQ(le32_at(audio.bytes, 40), audio.bytes.size() - 44);

    // The writer opens the pipe a moment after the start (once the run has
    // it open to read: a writer's open fails until then).
    std::thread writer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const auto end = std::chrono::steady_clock::now() + e2e::PATIENCE;
        int fd = -1;
        while ((fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK)) < 0 &&
               std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_GE(fd, 0) << "the run never opened the pipe";
        const char script[] = "0 0\n3 0 start\n";
        EXPECT_EQ(write(fd, script, sizeof script - 1), ssize_t(sizeof script - 1));
        close(fd);
    });
    const auto late = run_kovir(DISC + " --headless --no-card --frames 5 --input " + fifo.string());
    writer.join();
    EXPECT_EQ(late.exit_code, 0) << late.output;
    EXPECT_TRUE(contains(late.output, "kovir: frames 5 ")) << late.output;
}

// A folder without the game's modules is no game disc, whatever else it
// holds: it is said so before anything of it is read, rather than failing
// on something in it no disc could hold (a file past a disc's 4 GB, folders
// deeper than a disc's) or any of the entries a big folder holds.
TEST(CommandLineEndToEnd, AFolderWithoutTheModulesIsNotAGameDisc) {
    const struct {
        const char* name;
        void (*fill)(const std::filesystem::path& folder);
    } cases[] = {
        {"empty", [](const std::filesystem::path&) {}},
        {"a file past 4 GB",
         [](const std::filesystem::path& folder) {
             std::ofstream(folder / "holiday.mkv").put('x');
             std::filesystem::resize_file(folder / "holiday.mkv", 5ull << 30); // sparse
         }},
        {"folders deeper than a disc's",
         [](const std::filesystem::path& folder) {
             std::filesystem::path deep = folder;
             for (int i = 0; i < 40; ++i)
                 deep /= "d";
             std::filesystem::create_directories(deep);
         }},
        {"the modules' folder without the image",
         [](const std::filesystem::path& folder) {
             std::filesystem::create_directories(folder / "kovir" / "modules");
             std::ofstream(folder / "kovir" / "modules" / "KOVIR.IRX").put('x');
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test_support::temp_dir folder;
        c.fill(folder.path());
        const auto r = run_kovir("--disc " + folder.path().string() + " --headless --frames 1");
        EXPECT_EQ(r.exit_code, 1) << r.output;
        EXPECT_TRUE(contains(r.output, folder.path().string() +
                                           " is not a game disc (no IOPRP300.IMG); the build "
                                           "writes the demo disc to build/<preset>/disc, or make "
                                           "one with kovir-mkdisc"))
            << r.output;
        EXPECT_FALSE(contains(r.output, "ERROR:")) << r.output;
    }
}

// The tests run as root in CI, for whom a folder without write permission is
// still writable. /proc is a folder in which no one can make a file; a file
// size limit (which binds root too) stands in for a full disk, failing in the
// middle of a file, with the signal it raises ignored so the write fails
// with an error instead.
TEST(CommandLineEndToEnd, AFrameThatCannotBeWrittenStopsTheRun) {
    {
        const auto r = run_kovir(DISC + " --headless --frames 5 --shots /proc");
        EXPECT_EQ(r.exit_code, 1) << r.output;
        EXPECT_TRUE(contains(r.output, "cannot write a frame: /proc/frame_000000.png: "))
            << r.output;
        EXPECT_FALSE(contains(r.output, "kovir: frames")) << r.output;
    }
    // The first frame is several KB; the limit stops it part way through.
    test_support::temp_dir shots;
    const auto r = run_kovir(DISC + " --headless --frames 5 --shots " + shots.path().string(),
                             "trap '' XFSZ; ulimit -f 2;");
    EXPECT_EQ(r.exit_code, 1) << r.output;
    EXPECT_TRUE(contains(r.output, "cannot write a frame: " + (shots / frame_name(0)).string() +
                                       ": File too large"))
        << r.output;
    EXPECT_FALSE(contains(r.output, "kovir: frames")) << r.output;
    EXPECT_EQ(files_in(shots.path()), std::set<std::string>{}); // no part of a picture is left
}

// A file size limit (ulimit -f, without the test ignoring the signal it
// raises) makes a write fail as a full disk does; it never kills the run.
// The WAV is named and the run ends with exit code 1, the file holding a
// header that claims just the whole frames it holds. The card's save that
// the limit refuses fails as any refused save does; the run goes on.
TEST(CommandLineEndToEnd, AFileSizeLimitFailsAWriteAndKillsNothing) {
    test_support::temp_dir dir;
    const std::string wav = (dir / "out.wav").string();
    // 100 KB in 512-byte blocks (the shell's own), about a second of sound.
    const auto r =
        run_kovir(DISC + " --headless --no-card --frames 200 --audio-out " + wav, "ulimit -f 200;");
    EXPECT_EQ(r.exit_code, 1) << r.output;
    EXPECT_TRUE(contains(r.output, "kovir: fatal: cannot write the audio to " + wav +
                                       ": File too large\n"))
        << r.output;
    const e2e::wav_audio audio = e2e::read_wav(wav);
    ASSERT_GE(audio.bytes.size(), 44u);
    const auto le32 = [&](size_t at) {
        return u32(audio.bytes[at]) | u32(audio.bytes[at + 1]) << 8 |
               u32(audio.bytes[at + 2]) << 16 | u32(audio.bytes[at + 3]) << 24;
    };
    EXPECT_EQ(le32(40), audio.bytes.size() - 44) << "the header's data size";
    EXPECT_EQ(le32(4), audio.bytes.size() - 8) << "the header's RIFF size";
    EXPECT_EQ(le32(40) % 4, 0u);
    EXPECT_GT(le32(40), 90000u);

    // 10 KB: the save's icon alone is larger.
    const std::string script = e2e::write_script(
        dir.path().string(), e2e::road::to_the_selection_menu_saving());
    const auto card = run_kovir(DISC + " --headless --seed 7 --card " + (dir / "cards").string() +
                                    " --input " + script + " --frames " +
                                    std::to_string(e2e::road::frame_after_demo(340)),
                                "ulimit -f 20;");
    EXPECT_NE(card.exit_code, -1) << "killed by a signal\n" << card.output;
    EXPECT_TRUE(contains(card.output, "kovir: frames ")) << card.output;
}

} // namespace
