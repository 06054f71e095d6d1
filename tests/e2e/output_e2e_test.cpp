// What a run prints and where it writes, as a newcomer meets it: each trace
// line comes only with the flag whose help describes it, and says what it
// means; the benchmark script and the game's script without a display keep
// whatever they run out of the home folder.
#include "e2e/e2e_road.h"
#include "e2e/e2e_run.h"
#include "e2e/e2e_text_ink.h"
#include "support/test_support.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Start ends the attract movie; left alone, the title gives way to the
// controls screen 1200 ticks after it shows, which starts its jungle tune
// with a fade of -10 packed in the command's upper half.
TEST(TraceOutputEndToEnd, MusicTracePrintsOnlyMusicLinesWithSignedValues) {
    test_support::temp_dir dir;
    const std::string pads = e2e::write_script(
        dir.path().string(),
        "0 0\n" + std::to_string(e2e::road::MOVIE_START_TICK) + " 0 start\n+2 0\n");
    // Two ticks a displayed frame; well past the controls screen's start.
    const unsigned frames = (e2e::road::MOVIE_START_TICK + 64 + 1200 + 60) / 2;
    const e2e::run_result r =
        e2e::run_kovir("--disc " KOVIR_DEMO_DISC " --headless --no-card --seed 7 --trace-music"
                       " --frames " +
                       std::to_string(frames) + " --input " + pads);
    ASSERT_EQ(r.exit_code, 0) << r.output;

    const std::regex music(
        R"(kovir: tick \d+ music (stage row|cross-fade row|jingle row|command) .*)");
    const std::regex value(R"(music command \d+ value (-?\d+) )");
    int commands = 0;
    bool packed_fade = false;
    for (const std::string& line : lines_of(r.output)) {
        if (line.rfind("kovir: tick ", 0) != 0) continue;
        // No other trace's line (modes, card, replays, compact ticks) without
        // its own flag.
        EXPECT_TRUE(std::regex_match(line, music)) << line;
        std::smatch m;
        if (!std::regex_search(line, m, value)) continue;
        ++commands;
        const long long v = std::stoll(m[1].str());
        EXPECT_GE(v, -2147483648LL) << line;
        EXPECT_LE(v, 2147483647LL) << line;
        // 7 | u16(-10) << 16, read as the signed word it is.
        if (v == -655353) packed_fade = true;
    }
    EXPECT_GE(commands, 2) << r.output;
    EXPECT_TRUE(packed_fade) << r.output;
}

// The memory trace: a line at a change of mode, never more than the mode
// trace's lines, each with the heap's span made of what is allocated in it
// and what lies free, and the largest resident size no smaller than now.
TEST(TraceOutputEndToEnd, MemoryTraceSaysWhatTheProcessHoldsAtModeChanges) {
    const e2e::run_result r =
        e2e::run_kovir("--disc " KOVIR_DEMO_DISC " --headless --no-card --seed 7 --frames 100"
                       " --trace-modes --trace-memory");
    ASSERT_EQ(r.exit_code, 0) << r.output;
    const std::regex memory(R"(kovir: tick \d+ memory resident (\d+) peak (\d+) heap (\d+) )"
                            R"(used (\d+) free (\d+) mapped (\d+))");
    int modes = 0, lines = 0;
    for (const std::string& line : lines_of(r.output)) {
        if (line.find(" sub-mode ") != std::string::npos) ++modes;
        if (line.find(" memory ") == std::string::npos) continue;
        std::smatch m;
        ASSERT_TRUE(std::regex_match(line, m, memory)) << line;
        ++lines;
        const long long resident = std::stoll(m[1].str()), peak = std::stoll(m[2].str()),
                        heap = std::stoll(m[3].str()), used = std::stoll(m[4].str()),
                        free = std::stoll(m[5].str());
        EXPECT_GT(resident, 1024) << line;
        EXPECT_GE(peak, resident) << line;
        EXPECT_NEAR(double(used + free), double(heap), 2) << line; // each rounded down
    }
    EXPECT_GE(lines, 2) << r.output;
    EXPECT_LE(lines, modes) << r.output;
}

void write_executable(const fs::path& p, const std::string& text) {
    std::ofstream(p) << text;
    fs::permissions(p, fs::perms::owner_all, fs::perm_options::add);
}

std::string trace_file_text(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A trace sent to a file is there as it happens, not at the run's end: while
// the game still runs, the file holds the trace's first line whole, and a run
// killed outright keeps every line it said, each whole.
TEST(TraceOutputEndToEnd, EachTraceLineReachesItsFileAsItHappens) {
    const struct {
        const char* option;
        const char* line; // how the trace's lines begin after "kovir: tick T "
        std::string pads; // "" for none
    } rows[] = {
        {"--trace-modes", "mode ", ""},
        // Start on the title: the start-up card check's job.
        {"--trace-card", "card ", e2e::road::to_the_selection_menu_saving()},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.option);
        test_support::temp_dir dir;
        const fs::path out = dir / "trace.log";
        const std::string input =
            row.pads.empty() ? "" : " --input " + e2e::write_script(dir.path().string(), row.pads);
        // Runs for ever unless it is stopped.
        const std::string command = std::string("exec ") + KOVIR_BINARY +
                                    " --disc " KOVIR_DEMO_DISC " --headless --seed 7 --card " +
                                    (dir / "cards").string() + " --frames 4294967295 " +
                                    row.option + input + " >" + out.string() + " 2>/dev/null";
        const char* argv[] = {"/bin/sh", "-c", command.c_str(), nullptr};
        pid_t pid = 0;
        ASSERT_EQ(posix_spawn(&pid, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv),
                              environ),
                  0);
        const std::regex first(std::string(R"(kovir: tick \d+ )") + row.line + ".*\n");
        bool seen = false, ended = false;
        int status = 0;
        const auto deadline = std::chrono::steady_clock::now() + e2e::PATIENCE;
        while (!seen && !ended && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            ended = waitpid(pid, &status, WNOHANG) == pid;
            seen = std::regex_search(trace_file_text(out), first);
        }
        if (!ended) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
        }
        EXPECT_FALSE(ended) << "the run ended by itself: " << trace_file_text(out);
        EXPECT_TRUE(seen) << "nothing of the trace reached the file while the game ran: "
                          << trace_file_text(out);
        const std::string kept = trace_file_text(out);
        EXPECT_TRUE(!kept.empty() && kept.back() == '\n') << kept;
        for (const std::string& line : lines_of(kept))
            EXPECT_EQ(line.rfind("kovir: tick ", 0), 0u) << line;
    }
}

// Standard output and standard error sent to one file: each line of either
// lands whole, never cut into by a line of the other. The card in use by
// another program (this test holds its lock) says so on standard error at
// every "card in", among the scene trace's lines on standard output.
TEST(TraceOutputEndToEnd, OutputAndErrorInOneFileNeverCutALine) {
    test_support::temp_dir dir;
    fs::create_directories(dir / "cards/card0");
    const int lock = open((dir / "cards/card0").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(flock(lock, LOCK_EX | LOCK_NB), 0);
    std::string pads = "0 0\n";
    for (int tick = 200; tick < 3000; tick += 200)
        pads += std::to_string(tick) + " card in\n";
    const std::string script = e2e::write_script(dir.path().string(), pads);
    const fs::path out = dir / "both.log";
    const e2e::run_result r = e2e::run_kovir(
        "--disc " KOVIR_DEMO_DISC " --headless --seed 7 --card " + (dir / "cards").string() +
        " --input " + script + " --frames 1500 --trace-modes --trace-scene-fx >" +
        out.string());
    close(lock);
    ASSERT_EQ(r.exit_code, 0) << r.output;
    const std::string both = trace_file_text(out);
    const std::vector<std::string> lines = lines_of(both);
    int errors = 0, traces = 0;
    for (const std::string& line : lines) {
        EXPECT_EQ(line.find("kovir: ", 1), std::string::npos) << "a line cut into: " << line;
        if (line.rfind("kovir: tick ", 0) == 0) ++traces;
        if (line.find("is in use by another kovir (the card still refuses every access)") !=
            std::string::npos)
            ++errors;
    }
    EXPECT_EQ(errors, 14) << both;
    EXPECT_GT(traces, 100) << both;
    EXPECT_GT(both.size(), 8192u) << "too little to fill standard output's buffer";
}

// Output whose reader has gone (`kovir ... | head -1`, a log viewer closed, a
// display server's connection broken under the window): the writes fail and
// the run goes on to its end, its sound written whole and its exit code its
// own, rather than being killed outright at its first line.
TEST(TraceOutputEndToEnd, ARunWhoseOutputNobodyReadsStillEndsWhole) {
    test_support::temp_dir dir;
    int pipe_fd[2];
    ASSERT_EQ(pipe(pipe_fd), 0);
    close(pipe_fd[0]); // nobody reads: every write into it fails
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_fd[1], 1);
    posix_spawn_file_actions_adddup2(&actions, pipe_fd[1], 2);
    const std::string wav = (dir / "out.wav").string();
    const char* argv[] = {
        KOVIR_BINARY, "--disc", KOVIR_DEMO_DISC, "--headless", "--no-card",     "--seed", "7",
        "--frames",   "40",     "--audio-out",   wav.c_str(),  "--trace-modes", nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, KOVIR_BINARY, &actions, nullptr, const_cast<char**>(argv), environ),
              0);
    posix_spawn_file_actions_destroy(&actions);
    close(pipe_fd[1]);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_FALSE(WIFSIGNALED(status)) << "killed by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    const e2e::wav_audio audio = e2e::read_wav(wav);
    ASSERT_GT(audio.bytes.size(), 44u);
    const u8* b = audio.bytes.data();
    const u32 data = u32(b[40]) | u32(b[41]) << 8 | u32(b[42]) << 16 | u32(b[43]) << 24;
    EXPECT_GT(audio.frames(), 0u);
    EXPECT_EQ(size_t(data), audio.bytes.size() - 44) << "the WAV's header does not count its bytes";
}

// Output that cannot be written, unlike output nobody reads, is a failure:
// the trace sent to a full device, or to a file past a size limit (as on a
// small file system), ends the run at the next frame as a shot that cannot
// be written does, with one line on standard error naming the reason and
// exit code 1, rather than running on with its lines lost.
TEST(TraceOutputEndToEnd, OutputLostToAFullDiskEndsTheRunWithItsReason) {
    test_support::temp_dir dir;
    const struct {
        std::string prefix, out, reason;
    } rows[] = {
        {"", "/dev/full", "No space left on device"},
        {"ulimit -f 64;", (dir / "trace.txt").string(), "File too large"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.out);
        // Standard error to the test, standard output to the full place.
        const e2e::run_result r = e2e::run_shell(
            row.prefix +
            " exec " KOVIR_BINARY " --disc " KOVIR_DEMO_DISC
            " --headless --no-card --seed 7 --frames 3000 --trace-text --trace-modes "
            "2>&1 >" +
            row.out);
        EXPECT_EQ(r.exit_code, 1) << r.output;
        const std::string line = "kovir: fatal: cannot write the standard output: " + row.reason;
        EXPECT_NE(r.output.find(line + "\n"), std::string::npos) << r.output;
        EXPECT_EQ(r.output.find("cannot write the standard output"),
                  r.output.rfind("cannot write the standard output"))
            << r.output;
    }
}

// A --trace-text line is numbered as the PNG it shows in: the attract
// demo's first words are traced under the first frame whose picture holds
// their ink, and the picture one before holds none of it (a frame's drawing
// reaches the screen a frame after it is laid out).
TEST(TraceOutputEndToEnd, TextIsTracedUnderThePictureItShowsIn) {
    namespace ink = e2e::text_ink;
    test_support::temp_dir shots;
    const e2e::run_result r = e2e::run_kovir(
        "--disc " KOVIR_DEMO_DISC " --headless --no-card --seed 7 --frames 60 --trace-text "
        "--shot-frames 20-59 --shots " +
        shots.path().string());
    ASSERT_EQ(r.exit_code, 0) << r.output;
    const size_t first = r.output.find(" text line ");
    ASSERT_NE(first, std::string::npos) << "no words in the demo's first frames: " << r.output;
    const unsigned frame =
        unsigned(std::stoul(r.output.substr(r.output.rfind("frame ", first) + 6)));
    ASSERT_GT(frame, 20u) << "words from the first frame shot: nothing to hold them against";
    const std::vector<ink::line> lines = ink::lines_of(r.output, frame);
    ASSERT_FALSE(lines.empty());
    const ink::picture shown = ink::picture_of(shots.path().string(), frame);
    const ink::picture before = ink::picture_of(shots.path().string(), frame - 1);
    // How far the pixels of a line's cells stray from their first: plain
    // ground shows no words.
    auto spread = [](const ink::picture& p, const ink::line& l) {
        int most = 0;
        for (const ink::glyph& g : l.glyphs) {
            const unsigned char* ground = &p.rgba[(size_t(g.y) * p.w + size_t(g.x)) * 4];
            for (int y = int(g.y); y < int(g.y + g.h) && y < int(p.h); ++y)
                for (int x = int(g.x); x < int(g.x + g.w) && x < int(p.w); ++x)
                    for (int c = 0; c < 3; ++c)
                        most = std::max(
                            most, std::abs(p.rgba[(size_t(y) * p.w + size_t(x)) * 4 + size_t(c)] -
                                           ground[c]));
        }
        return most;
    };
    EXPECT_EQ(ink::joined(ink::faults(shown, lines)), "") << "frame " << frame;
    for (const ink::line& l : lines) {
        SCOPED_TRACE(l.text);
        EXPECT_FALSE(ink::line_ink(shown, l).empty()) << "frame " << frame;
        EXPECT_GT(spread(shown, l), 48) << "frame " << frame;
        EXPECT_LT(spread(before, l), 16) << "frame " << frame - 1;
    }
    // Nothing is traced under a frame the run never shows.
    EXPECT_EQ(r.output.find("kovir: frame 60 "), std::string::npos);
}

// The benchmark script runs the benchmarks and two timed runs of the game.
// Stand-ins in a build folder of the test's own note the home each saw (the
// benchmark leaves a file there, as a cache would) and run the real game for
// a few frames; the user's home stays empty and every game run is told to
// use no card.
TEST(BenchmarkScriptEndToEnd, NothingItRunsTouchesTheHomeFolder) {
    test_support::temp_dir home;
    test_support::temp_dir build;
    test_support::temp_dir notes;
    const fs::path log = notes.path() / "runs.txt";
    write_executable(build.path() / "kovir-bench",
                     "#!/bin/sh\necho \"bench home=$HOME data=$XDG_DATA_HOME\" >> '" +
                         log.string() + "'\ntouch \"$HOME/bench-was-here\"\n");
    write_executable(build.path() / "kovir",
                     "#!/bin/sh\necho \"kovir home=$HOME data=$XDG_DATA_HOME args=$*\" >> '" +
                         log.string() + "'\nKOVIR_GS_THREADS=1 exec '" KOVIR_BINARY "' \"$@\"\n");
    fs::create_directory_symlink(KOVIR_DEMO_DISC, build.path() / "disc");

    const std::string script = (test_support::source_dir() / "scripts" / "run-benchmarks").string();
    const std::string command = "HOME='" + home.path().string() +
                                "' XDG_DATA_HOME= XDG_CONFIG_HOME= XDG_CACHE_HOME= "
                                "KOVIR_BENCH_BUILD='" +
                                build.path().string() + "' KOVIR_BENCH_FRAMES=20 bash '" + script +
                                "' 2>&1";
    const e2e::run_result r = e2e::run_shell(command);
    const std::string& output = r.output;
    ASSERT_EQ(r.exit_code, 0) << output;
    EXPECT_NE(output.find("headless attract pages: 20 frames"), std::string::npos) << output;
    EXPECT_NE(output.find("with --audio-out:     20 frames"), std::string::npos) << output;

    EXPECT_TRUE(fs::is_empty(home.path()));
    std::ifstream in(log);
    const std::vector<std::string> runs =
        lines_of({std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()});
    ASSERT_EQ(runs.size(), 3u) << output;
    const std::regex seen(R"((bench|kovir) home=(\S+) data=(\S+)( args=.*)?)");
    for (const std::string& run : runs) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(run, m, seen)) << run;
        EXPECT_NE(fs::path(m[2].str()), home.path()) << run;
        EXPECT_NE(m[3].str().rfind(home.path().string(), 0), 0u) << run;
        // The scratch home is gone with the script.
        EXPECT_FALSE(fs::exists(m[2].str())) << run;
        if (m[1] == "kovir") {
            EXPECT_NE(m[4].str().find("--no-card"), std::string::npos) << run;
        }
    }
}

// `make run` without a display: the script plays its headless demo with the
// card slot empty, so the home folder gets no card folder. The script runs
// from a copy of the tree whose release build is a stand-in for the game.
TEST(RunGameScriptEndToEnd, WithoutADisplayTheDemoMakesNoCardFolder) {
    test_support::temp_dir home;
    test_support::temp_dir tree;
    fs::create_directories(tree.path() / "scripts");
    fs::create_directories(tree.path() / "build" / "release");
    fs::copy_file(test_support::source_dir() / "scripts" / "run-game",
                  tree.path() / "scripts" / "run-game");
    write_executable(tree.path() / "build" / "release" / "kovir",
                     "#!/bin/sh\nKOVIR_GS_THREADS=1 exec '" KOVIR_BINARY
                     "' --disc '" KOVIR_DEMO_DISC "' \"$@\" --shot-frames 199\n");
    const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER -u "
                                "XDG_DATA_HOME HOME='" +
                                home.path().string() + "' bash '" +
                                (tree.path() / "scripts" / "run-game").string() + "' 2>&1";
    const e2e::run_result r = e2e::run_shell(command);
    const std::string& output = r.output;
    ASSERT_EQ(r.exit_code, 0) << output;
    EXPECT_NE(output.find("kovir: frames 200 "), std::string::npos) << output;
    EXPECT_TRUE(fs::exists(tree.path() / "build" / "shots" / "frame_000199.png")) << output;
    EXPECT_TRUE(fs::is_empty(home.path())) << output;
}

} // namespace
