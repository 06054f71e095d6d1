// The game in its window, looked at from outside: under a virtual X server
// (Xvfb) the executable opens its window and plays 100 frames from an input
// script, holding the last one; the X server's own screen then shows the
// very picture the game wrote as that frame's PNG. Skipped, saying why, on a
// machine without Xvfb.
#include "e2e/e2e_run.h"
#include "platform/host/host_png.h"
#include "support/test_support.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using clock_type = std::chrono::steady_clock;
using e2e::PATIENCE;

constexpr u32 SCREEN_W = 640, SCREEN_H = 480; // the window's size: it fills the screen

std::string find_on_path(const char* name) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t at = 0;
    while (at <= dirs.size()) {
        size_t end = dirs.find(':', at);
        if (end == std::string::npos) end = dirs.size();
        fs::path candidate = fs::path(dirs.substr(at, end - at)) / name;
        if (!candidate.parent_path().empty() && access(candidate.c_str(), X_OK) == 0)
            return candidate.string();
        at = end + 1;
    }
    return "";
}

// A child process, ended and reaped when the test leaves it running.
struct child {
    pid_t pid = -1;
    int out = -1;        // the read end of its standard output (and error)
    bool closed = false; // it closed its output: it exited

    ~child() {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        if (out >= 0) close(out);
    }
    // Runs argv with env added to the environment; keep_fd stays open in
    // the child. With terminal, its output goes to a terminal of its own
    // (raw, so that its lines come as written): a program's standard output
    // is then written line by line, as a user at a terminal sees it.
    bool start(const std::vector<std::string>& argv, const std::vector<std::string>& env,
               int keep_fd = -1, bool terminal = false) {
        int pipe_fd[2];
        if (terminal) {
            if (openpty(&pipe_fd[0], &pipe_fd[1], nullptr, nullptr, nullptr) != 0) return false;
            termios raw;
            tcgetattr(pipe_fd[1], &raw);
            cfmakeraw(&raw);
            tcsetattr(pipe_fd[1], TCSANOW, &raw);
        } else if (pipe(pipe_fd) != 0) {
            return false;
        }
        pid = fork();
        if (pid < 0) return false;
        if (pid == 0) {
            dup2(pipe_fd[1], 1);
            dup2(pipe_fd[1], 2);
            close(pipe_fd[0]);
            close(pipe_fd[1]);
            for (int fd = 3; fd < 256; ++fd)
                if (fd != keep_fd) close(fd);
            for (const std::string& e : env)
                putenv(const_cast<char*>(e.c_str()));
            std::vector<char*> args;
            for (const std::string& a : argv)
                args.push_back(const_cast<char*>(a.c_str()));
            args.push_back(nullptr);
            execv(args[0], args.data());
            _exit(127);
        }
        close(pipe_fd[1]);
        out = pipe_fd[0];
        fcntl(out, F_SETFL, O_NONBLOCK);
        return true;
    }
    // Reads what the child wrote until text appears or the time is up.
    bool wait_for(const std::string& text, std::string* seen, std::chrono::seconds limit) {
        const auto end = clock_type::now() + limit;
        while (seen->find(text) == std::string::npos) {
            if (clock_type::now() > end) return false;
            pollfd p = {out, POLLIN, 0};
            if (poll(&p, 1, 100) > 0) {
                char buf[512];
                ssize_t n = read(out, buf, sizeof buf);
                if (n > 0) seen->append(buf, size_t(n));
                // A terminal whose program has gone answers an error.
                if (n == 0 || (n < 0 && errno == EIO)) {
                    closed = true; // it exited
                    return seen->find(text) != std::string::npos;
                }
            }
        }
        return true;
    }
    // Sends sig and waits for the exit, adding what the child still wrote
    // to seen; the exit code, or -1.
    int stop(int sig, std::chrono::seconds limit, std::string* seen) {
        kill(pid, sig);
        return wait_exit(limit, seen);
    }
    // Waits for the exit as stop does, sending nothing.
    int wait_exit(std::chrono::seconds limit, std::string* seen) {
        const auto end = clock_type::now() + limit;
        int status = 0;
        while (waitpid(pid, &status, WNOHANG) == 0) {
            if (clock_type::now() > end) return -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        pid = -1;
        char buf[512];
        for (ssize_t n; (n = read(out, buf, sizeof buf)) > 0;)
            seen->append(buf, size_t(n));
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

// Whether a thread of the process has that name (as pthread_setname_np
// gave it, in /proc/PID/task/TID/comm).
bool has_thread(pid_t pid, const std::string& name) {
    std::error_code error;
    for (fs::directory_iterator it("/proc/" + std::to_string(pid) + "/task", error), end;
         !error && it != end; it.increment(error)) {
        std::ifstream comm(it->path() / "comm");
        std::string line;
        if (std::getline(comm, line) && line == name) return true;
    }
    return false;
}

u32 be32(const std::vector<u8>& b, size_t at) {
    return u32(b[at]) << 24 | u32(b[at + 1]) << 16 | u32(b[at + 2]) << 8 | u32(b[at + 3]);
}

// The screen as the X server holds it: Xvfb keeps it in an XWD file (a
// big-endian header of 25 words, the window name, the colour map, then the
// pixels). RGBA of width x height, or empty when the file is not that.
std::vector<u8> read_screen(const fs::path& file, u32 width, u32 height, std::string* why) {
    std::ifstream in(file, std::ios::binary);
    std::vector<u8> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (b.size() < 100) return *why = "the screen file is too short", std::vector<u8>{};
    const u32 header = be32(b, 0), w = be32(b, 16), h = be32(b, 20), byte_order = be32(b, 28),
              bpp = be32(b, 44), line = be32(b, 48),
              masks[3] = {be32(b, 56), be32(b, 60), be32(b, 64)}, colours = be32(b, 76);
    if (w < width || h < height || bpp != 32)
        return *why = "the screen is not 32-bit " + std::to_string(width) + " x " +
                      std::to_string(height),
               std::vector<u8>{};
    const size_t pixels = size_t(header) + size_t(colours) * 12;
    if (b.size() < pixels + size_t(line) * height)
        return *why = "the screen file is cut short", std::vector<u8>{};
    std::vector<u8> rgba(size_t(width) * height * 4);
    for (u32 y = 0; y < height; ++y) {
        for (u32 x = 0; x < width; ++x) {
            const u8* p = &b[pixels + size_t(y) * line + x * 4];
            u32 v = byte_order == 0 ? u32(p[0]) | u32(p[1]) << 8 | u32(p[2]) << 16 | u32(p[3]) << 24
                                    : be32(b, size_t(p - b.data()));
            for (int c = 0; c < 3; ++c) {
                const u32 m = masks[c];
                rgba[(size_t(y) * width + x) * 4 + c] = m ? u8((v & m) >> __builtin_ctz(m)) : 0;
            }
            rgba[(size_t(y) * width + x) * 4 + 3] = 255;
        }
    }
    return rgba;
}

// The largest difference of any colour channel of any pixel.
int largest_difference(const std::vector<u8>& a, const std::vector<u8>& b) {
    int worst = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
        if (i % 4 == 3) continue;
        worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
    }
    return a.size() == b.size() ? worst : 256;
}

// A virtual X server of its own, with no window manager: it picks a free
// display and keeps its screen in a file.
struct x_server {
    child x;
    std::string display; // ":N"
    fs::path screen_file;

    // Empty when it runs; else why not.
    std::string start(const std::string& xvfb, const fs::path& dir, u32 w, u32 h) {
        const fs::path screen_dir = dir / "screen";
        fs::create_directories(screen_dir);
        screen_file = screen_dir / "Xvfb_screen0";
        int display_pipe[2];
        if (pipe(display_pipe) != 0) return "no pipe";
        if (!x.start({xvfb, "-displayfd", std::to_string(display_pipe[1]), "-screen", "0",
                      std::to_string(w) + "x" + std::to_string(h) + "x24", "-fbdir",
                      screen_dir.string(), "-nolisten", "tcp"},
                     {}, display_pipe[1]))
            return "Xvfb did not start";
        close(display_pipe[1]);
        std::string number;
        child reader; // reads the pipe through the same helper
        reader.out = display_pipe[0];
        fcntl(reader.out, F_SETFL, O_NONBLOCK);
        if (!reader.wait_for("\n", &number, PATIENCE))
            return "Xvfb gave no display number";
        display = ":" + number.substr(0, number.find('\n'));
        return "";
    }
    ~x_server() {
        std::string out;
        if (x.pid > 0) x.stop(SIGTERM, std::chrono::seconds(10), &out);
    }
};

// Looks at the X server's screen for a while (the window system draws the
// window in its own time) until its distance from what is wanted (measure)
// is within tolerance; the distance found last.
template <typename Measure>
int screen_settles(const x_server& x, u32 w, u32 h, int tolerance, std::vector<u8>* screen,
                   Measure measure) {
    int difference = 256;
    std::string why;
    const auto end = clock_type::now() + PATIENCE;
    while (difference > tolerance && clock_type::now() < end) {
        *screen = read_screen(x.screen_file, w, h, &why);
        if (screen->empty()) return 256;
        difference = measure(*screen);
        if (difference > tolerance) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return difference;
}

int screen_matches(const x_server& x, u32 w, u32 h, const std::vector<u8>& wanted,
                   std::vector<u8>* screen) {
    constexpr int TOLERANCE = 3;
    return screen_settles(x, w, h, TOLERANCE, screen,
                          [&](const std::vector<u8>& s) { return largest_difference(s, wanted); });
}

TEST(WindowEndToEnd, TheWindowShowsTheFrameTheGameWrote) {
    const std::string xvfb = find_on_path("Xvfb");
    if (xvfb.empty()) {
        GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb): the windowed run is not "
                        "tested";
    }
    test_support::temp_dir dir;
    const fs::path shots = dir.path() / "shots", script = dir.path() / "input.txt";
    {
        // The title comes up; start is pressed and the stick pushed.
        std::ofstream s(script);
        s << "0 0\n40 0 start\n+2 0\n+10 0 ly=-128\n+20 0\n";
    }
    x_server x;
    const std::string x_failed = x.start(xvfb, dir.path(), SCREEN_W, SCREEN_H);
    ASSERT_EQ(x_failed, "");

    child game;
    // The card the game finds by default is in the test's folder (its
    // XDG_DATA_HOME), never the user's nor one another suite's game uses.
    ASSERT_TRUE(game.start({KOVIR_BINARY, "--disc", KOVIR_DEMO_DISC, "--frames", "100", "--hold",
                            "--input", script.string(), "--shots", shots.string(), "--shot-frames",
                            "98-99", "--seed", "1"},
                           {"DISPLAY=" + x.display, "SDL_AUDIODRIVER=dummy",
                            "XDG_DATA_HOME=" + dir.path().string()}));
    std::string out;
    ASSERT_TRUE(game.wait_for("kovir: frames 100 ", &out, PATIENCE)) << out;

    u32 w = 0, h = 0;
    std::vector<u8> frame, before;
    std::string why;
    ASSERT_TRUE(host_png_read((shots / "frame_000099.png").string(), &w, &h, &frame, &why)) << why;
    ASSERT_TRUE(host_png_read((shots / "frame_000098.png").string(), &w, &h, &before, &why)) << why;
    ASSERT_EQ(w, SCREEN_W);
    ASSERT_EQ(h, SCREEN_H);
    // Not a blank picture, and one that tells this frame from the one before.
    size_t lit = 0;
    for (size_t i = 0; i < frame.size(); i += 4)
        lit += frame[i] + frame[i + 1] + frame[i + 2] > 60;
    ASSERT_GT(lit, frame.size() / 4 / 10);

    // Scaling and colour conversion may round a channel by one or two.
    constexpr int TOLERANCE = 3;
    std::vector<u8> screen;
    EXPECT_LE(screen_matches(x, SCREEN_W, SCREEN_H, frame, &screen), TOLERANCE)
        << "the window does not show frame 99";
    if (largest_difference(frame, before) > TOLERANCE) {
        EXPECT_GT(largest_difference(screen, before), TOLERANCE) << "the window shows frame 98";
    }

    // A terminate signal ends the held run as closing the window does, its
    // exit code saying what stopped it.
    EXPECT_EQ(game.stop(SIGTERM, PATIENCE, &out), 128 + SIGTERM) << out;
}

// The 640 x 480 frame as a screen of sw x sh shows it in full screen: scaled
// to the screen's height, centred, black bars at the sides. Each screen
// pixel is compared with the mean of the frame's pixels it covers.
std::vector<u8> letterboxed(const std::vector<u8>& frame, u32 sw, u32 sh) {
    std::vector<u8> out(size_t(sw) * sh * 4, 0);
    const u32 pw = sh * 4 / 3, left = (sw - pw) / 2;
    for (u32 y = 0; y < sh; ++y)
        for (u32 x = 0; x < sw; ++x) {
            u8* o = &out[(size_t(y) * sw + x) * 4];
            o[3] = 255;
            if (x < left || x >= left + pw) continue;
            const u32 fx = (x - left) * 640 / pw, fy = y * 480 / sh;
            for (int c = 0; c < 3; ++c)
                o[c] = frame[(size_t(fy) * 640 + fx) * 4 + c];
        }
    return out;
}

// Full screen fills a screen wider than 4:3 without a window manager: the
// whole picture, letterboxed, not a window-sized piece of it.
TEST(WindowEndToEnd, FullScreenShowsTheWholePictureLetterboxed) {
    const std::string xvfb = find_on_path("Xvfb");
    if (xvfb.empty()) GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb)";
    constexpr u32 W = 960, H = 600; // the picture: 800 x 600 from x 80
    test_support::temp_dir dir;
    x_server x;
    const std::string x_failed = x.start(xvfb, dir.path(), W, H);
    ASSERT_EQ(x_failed, "");
    const fs::path shots = dir.path() / "shots";
    child game;
    ASSERT_TRUE(game.start({KOVIR_BINARY, "--disc", KOVIR_DEMO_DISC, "--frames", "150", "--hold",
                            "--fullscreen", "--shots", shots.string(), "--shot-frames", "149",
                            "--seed", "1"},
                           {"DISPLAY=" + x.display, "SDL_AUDIODRIVER=dummy",
                            "XDG_DATA_HOME=" + dir.path().string()}));
    std::string out;
    ASSERT_TRUE(game.wait_for("kovir: frames 150 ", &out, PATIENCE)) << out;
    u32 w = 0, h = 0;
    std::vector<u8> frame;
    std::string why;
    ASSERT_TRUE(host_png_read((shots / "frame_000149.png").string(), &w, &h, &frame, &why)) << why;

    // The screen against the frame scaled by hand, block by block (the
    // window's filter blends neighbours and rounds its places differently,
    // so pixels at sharp edges differ): the mean of each 20 x 20 block
    // within 16 levels, where a cropped or shifted picture misses by a
    // hundred; and the bars black.
    const std::vector<u8> wanted = letterboxed(frame, W, H);
    auto worst_block = [&](const std::vector<u8>& screen) {
        int worst = 0;
        for (u32 by = 0; by < H; by += 20)
            for (u32 bx = 0; bx < W; bx += 20)
                for (int c = 0; c < 3; ++c) {
                    int a = 0, b = 0;
                    for (u32 y = by; y < by + 20; ++y)
                        for (u32 xx = bx; xx < bx + 20; ++xx) {
                            a += screen[(size_t(y) * W + xx) * 4 + c];
                            b += wanted[(size_t(y) * W + xx) * 4 + c];
                        }
                    worst = std::max(worst, std::abs(a - b) / 400);
                }
        return worst;
    };
    std::vector<u8> screen;
    const int worst = screen_settles(x, W, H, 16, &screen, worst_block);
    ASSERT_EQ(screen.size(), size_t(W) * H * 4);
    EXPECT_LE(worst, 16) << "the screen is not the letterboxed frame";
    int bar = 0;
    for (u32 y = 0; y < H; ++y)
        for (u32 xx : {0u, 79u, 880u, W - 1})
            for (int c = 0; c < 3; ++c)
                bar = std::max(bar, int(screen[(size_t(y) * W + xx) * 4 + c]));
    EXPECT_EQ(bar, 0);
    EXPECT_EQ(game.stop(SIGTERM, PATIENCE, &out), 128 + SIGTERM) << out;
}

// A scale whose window the screen cannot hold opens at the largest that fits,
// and says so.
TEST(WindowEndToEnd, AScaleLargerThanTheScreenFitsTheLargestThatFits) {
    const std::string xvfb = find_on_path("Xvfb");
    if (xvfb.empty()) GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb)";
    test_support::temp_dir dir;
    x_server x;
    const std::string x_failed = x.start(xvfb, dir.path(), 1400, 1000);
    ASSERT_EQ(x_failed, "");
    child game;
    ASSERT_TRUE(game.start({KOVIR_BINARY, "--disc", KOVIR_DEMO_DISC, "--frames", "2", "--hold",
                            "--scale", "5", "--seed", "1"},
                           {"DISPLAY=" + x.display, "SDL_AUDIODRIVER=dummy",
                            "XDG_DATA_HOME=" + dir.path().string()}));
    std::string out;
    ASSERT_TRUE(game.wait_for("kovir: frames 2 ", &out, PATIENCE)) << out;
    EXPECT_NE(out.find("kovir: --scale 5 would not fit the screen (1400 x 1000); the window "
                       "opens at scale 2 (1280 x 960)"),
              std::string::npos)
        << out;
    EXPECT_EQ(game.stop(SIGTERM, PATIENCE, &out), 128 + SIGTERM) << out;
}

// The game in the X server's window from the attract, its sound written to
// wav and its pacing to pacing; `card` holds the card's options.
bool start_recorded(child& game, const x_server& x, const std::vector<std::string>& card,
                    const fs::path& wav, const fs::path& pacing) {
    std::vector<std::string> argv = {KOVIR_BINARY, "--disc", KOVIR_DEMO_DISC};
    argv.insert(argv.end(), card.begin(), card.end());
    argv.insert(argv.end(),
                {"--seed", "1", "--audio-out", wav.string(), "--pacing-log", pacing.string()});
    return game.start(argv,
                      {"DISPLAY=" + x.display, "SDL_AUDIODRIVER=dummy", "SDL_VIDEODRIVER=x11"});
}

// The X server going away under the window (stopped, or crashed) while the
// game runs and draws: the run ends with exit code 1 and one line, nothing
// destroyed under a thread that still runs (the X library's own answer,
// exit() from the window's thread, tore down objects the game thread was
// drawing into), and what a stopped run leaves is written: the WAV's header
// counts every byte the file has, the pacing log is there.
TEST(WindowEndToEnd, TheDisplayGoingAwayEndsTheRunWithExitOne) {
    const std::string xvfb = find_on_path("Xvfb");
    if (xvfb.empty()) GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb)";
    test_support::temp_dir dir;
    x_server x;
    const std::string x_failed = x.start(xvfb, dir.path(), SCREEN_W, SCREEN_H);
    ASSERT_EQ(x_failed, "");
    const fs::path wav = dir.path() / "out.wav", pacing = dir.path() / "pacing.txt";
    child game;
    ASSERT_TRUE(start_recorded(game, x, {"--no-card"}, wav, pacing));
    // Two seconds of sound written (the header is brought up to date every
    // second): as many of frames drawn and presented.
    constexpr uintmax_t TWO_SECONDS = 44 + 2 * 48000 * 4;
    auto wav_size = [&] {
        std::error_code error;
        const uintmax_t size = fs::file_size(wav, error);
        return error ? 0 : size;
    };
    std::string out;
    const auto end = clock_type::now() + PATIENCE;
    while (wav_size() < TWO_SECONDS && !game.closed && clock_type::now() < end)
        game.wait_for("\n\n", &out, std::chrono::seconds(1)); // and collects what it says
    ASSERT_GE(wav_size(), TWO_SECONDS) << out;
    std::string x_out;
    x.x.stop(SIGTERM, PATIENCE, &x_out);

    EXPECT_EQ(game.wait_exit(PATIENCE, &out), 1) << out;
    const std::string line = "kovir: the display went away\n";
    const size_t said = out.find(line);
    EXPECT_NE(said, std::string::npos) << out;
    EXPECT_EQ(out.find(line, said + 1), std::string::npos) << "said twice: " << out;
    EXPECT_EQ(out.find("Sanitizer"), std::string::npos) << out;
    EXPECT_EQ(out.find("runtime error"), std::string::npos) << out;

    std::ifstream in(wav, std::ios::binary);
    const std::vector<u8> bytes((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
    ASSERT_GT(bytes.size(), 44u);
    const u32 data =
        u32(bytes[40]) | u32(bytes[41]) << 8 | u32(bytes[42]) << 16 | u32(bytes[43]) << 24;
    EXPECT_EQ(size_t(data), bytes.size() - 44) << "the WAV's header is not brought up to date";
    std::ifstream log(pacing);
    std::string first_line;
    std::getline(log, first_line);
    EXPECT_EQ(first_line.rfind("# handed frame", 0), 0u) << "no pacing log";
}

// Another X client, as a desktop tool acts on the window: xdotool with its
// words, on the server's display. What it printed.
std::string xdotool(const std::string& tool, const x_server& x, const std::string& words) {
    const std::string command = "DISPLAY=" + x.display + " " + tool + " " + words + " 2>&1";
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buf[256];
        while (std::fgets(buf, sizeof buf, p))
            out += buf;
        pclose(p);
    }
    return out;
}

// xdotool acting on the game's window: it says nothing unless the window it
// was given is not there (an "X Error ... BadWindow"), as when the window
// found by the game's name was one the game then destroyed and made anew.
void act_on_window(const std::string& tool, const x_server& x, const std::string& words) {
    EXPECT_EQ(xdotool(tool, x, words), "") << "xdotool " << words;
}

// The game's window as the X server knows it, once it is there: the first
// window of the game's name is the one it keeps.
std::string game_window(const std::string& tool, const x_server& x) {
    const auto end = clock_type::now() + PATIENCE;
    for (;;) {
        const std::string found = xdotool(tool, x, "search --name '^kovir$'");
        if (!found.empty() && std::isdigit(static_cast<unsigned char>(found[0])))
            return found.substr(0, found.find('\n'));
        if (clock_type::now() > end) return "";
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

// The size a file has, 0 while it has none.
uintmax_t size_of(const fs::path& file) {
    std::error_code error;
    const uintmax_t size = fs::file_size(file, error);
    return error ? 0 : size;
}

// The WAV's header counts every byte the file has, the pacing log was
// written to its end with a line for each of frames, and the count of
// pictures the window presented.
size_t expect_outputs_whole(const fs::path& wav, const fs::path& pacing, u32 frames) {
    std::ifstream in(wav, std::ios::binary);
    const std::vector<u8> bytes((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
    EXPECT_GT(bytes.size(), 44u);
    if (bytes.size() > 44) {
        const u32 data =
            u32(bytes[40]) | u32(bytes[41]) << 8 | u32(bytes[42]) << 16 | u32(bytes[43]) << 24;
        EXPECT_EQ(size_t(data), bytes.size() - 44) << "the WAV's header does not count its data";
    }
    std::ifstream log(pacing);
    std::string line;
    u32 handed = 0;
    size_t shown = 0;
    bool last = false;
    while (std::getline(log, line)) {
        handed += line.rfind("handed ", 0) == 0;
        shown += line.rfind("shown ", 0) == 0;
        last = line.rfind("underruns ", 0) == 0;
    }
    EXPECT_EQ(handed, frames) << "the pacing log does not hold every frame";
    EXPECT_TRUE(last) << "the pacing log is cut short";
    return shown;
}

// The frames the closing line counts, or 0 without one.
u32 closing_frames(const std::string& out) {
    const size_t at = out.find("kovir: frames ");
    return at == std::string::npos ? 0 : u32(std::stoul(out.substr(at + 14)));
}

// A window manager on the X server's display (openbox), ready once it has run
// its start-up command; empty when it runs, else why not.
struct window_manager {
    child wm;
    std::string start(const std::string& openbox, const x_server& x, const fs::path& dir) {
        const fs::path ready = dir / "wm-ready";
        if (!wm.start({openbox, "--startup", "touch " + ready.string()},
                      {"DISPLAY=" + x.display}))
            return "openbox did not start";
        const auto end = clock_type::now() + PATIENCE;
        while (!fs::exists(ready)) {
            if (clock_type::now() > end) return "openbox never became ready";
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return "";
    }
};

// The game's window destroyed by another client once seconds of sound are
// written: the run ends by itself, as a closed window ends it (one line
// saying so, exit code 0, the closing line, the WAV and the pacing log
// whole).
void destroy_the_window(const std::string& tool, const x_server& x, const fs::path& dir,
                        double seconds) {
    const fs::path wav = dir / "out.wav", pacing = dir / "pacing.txt";
    child game;
    ASSERT_TRUE(start_recorded(game, x, {"--card", (dir / "cards").string()}, wav, pacing));
    const std::string window = game_window(tool, x);
    ASSERT_NE(window, "");
    std::string out;
    const uintmax_t wanted = 44 + uintmax_t(seconds * 48000) * 4;
    const auto end = clock_type::now() + PATIENCE;
    while (size_of(wav) < wanted && !game.closed && clock_type::now() < end)
        game.wait_for("\n\n", &out, std::chrono::seconds(1));
    ASSERT_GE(size_of(wav), wanted) << out;
    act_on_window(tool, x, "windowclose " + window);

    // By itself, with no signal sent: a run that waits for ever on the
    // display fails here, where it used to hang.
    EXPECT_EQ(game.wait_exit(PATIENCE, &out), 0) << out;
    const std::string line = "kovir: the window went away (another program destroyed it); the "
                             "run ends as when it is closed\n";
    const size_t said = out.find(line);
    EXPECT_NE(said, std::string::npos) << out;
    EXPECT_EQ(out.find(line, said + 1), std::string::npos) << "said twice: " << out;
    EXPECT_EQ(out.find("did not close"), std::string::npos) << "the close waited: " << out;
    EXPECT_EQ(out.find("X Error"), std::string::npos) << out;
    EXPECT_EQ(out.find("Sanitizer"), std::string::npos) << out;
    EXPECT_EQ(out.find("runtime error"), std::string::npos) << out;
    const u32 frames = closing_frames(out);
    EXPECT_GT(frames, 0u) << "no closing line: " << out;
    expect_outputs_whole(wav, pacing, frames);
}

// The window destroyed by another program (an X-level destroy, as some
// desktop tools do) while the game plays: every request of the window is
// refused from then on, and the X library's own answer to that ended the
// process from the window's thread while the game thread ran. Without a
// window manager and under one (which takes the window into a frame of its
// own, and under which destroying it again waited for ever for the server to
// say it was unmapped), at different moments, each run ends by itself, whole.
TEST(WindowEndToEnd, TheWindowDestroyedByAnotherProgramEndsTheRunWhole) {
    const std::string xvfb = find_on_path("Xvfb"), tool = find_on_path("xdotool");
    if (xvfb.empty() || tool.empty())
        GTEST_SKIP() << "Xvfb or xdotool is not installed (Debian packages xvfb, xdotool)";
    {
        SCOPED_TRACE("without a window manager");
        test_support::temp_dir dir;
        x_server x;
        ASSERT_EQ(x.start(xvfb, dir.path(), SCREEN_W, SCREEN_H), "");
        destroy_the_window(tool, x, dir.path(), 1);
    }
    const std::string openbox = find_on_path("openbox");
    if (openbox.empty())
        GTEST_SKIP() << "openbox is not installed (scripts/setup installs it): the window "
                        "destroyed under a window manager is not tested";
    test_support::temp_dir dir;
    x_server x;
    ASSERT_EQ(x.start(xvfb, dir.path(), SCREEN_W, SCREEN_H), "");
    window_manager wm;
    ASSERT_EQ(wm.start(openbox, x, dir.path()), "");
    for (const double seconds : {0.5, 1.0, 1.5}) {
        SCOPED_TRACE("under openbox, after " + std::to_string(seconds) + " s of sound");
        const fs::path run = dir.path() / ("run" + std::to_string(int(seconds * 10)));
        fs::create_directories(run);
        destroy_the_window(tool, x, run, seconds);
    }
}

// A display that stops answering (its server stopped, as a stopped or
// swapped-out process does) while the game plays: the window's close would
// wait for ever for the server's answers. The first stop signal ends the run
// all the same, a few seconds on, saying why: the closing line, 128 + the
// signal, the WAV and the pacing log whole. A window that cannot open for
// the same reason is no different.
TEST(WindowEndToEnd, AStopSignalEndsTheRunWhenTheDisplayNoLongerAnswers) {
    const std::string xvfb = find_on_path("Xvfb");
    if (xvfb.empty()) GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb)";
    test_support::temp_dir dir;
    x_server x;
    ASSERT_EQ(x.start(xvfb, dir.path(), SCREEN_W, SCREEN_H), "");
    const fs::path wav = dir.path() / "out.wav", pacing = dir.path() / "pacing.txt";
    child game;
    ASSERT_TRUE(start_recorded(game, x, {"--no-card"}, wav, pacing));
    std::string out;
    const auto end = clock_type::now() + PATIENCE;
    while (size_of(wav) < 44 + 48000 * 4 && !game.closed && clock_type::now() < end)
        game.wait_for("\n\n", &out, std::chrono::seconds(1));
    ASSERT_GE(size_of(wav), 44u + 48000 * 4) << out;
    kill(x.x.pid, SIGSTOP);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const int code = game.stop(SIGTERM, PATIENCE, &out);
    kill(x.x.pid, SIGCONT);
    EXPECT_EQ(code, 128 + SIGTERM) << out;
    EXPECT_NE(out.find("kovir: the window did not close within 3 seconds (the display does not "
                       "answer); the run ends without waiting for it"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("kovir: stopped by signal 15"), std::string::npos) << out;
    EXPECT_EQ(out.find("Sanitizer"), std::string::npos) << out;
    const u32 frames = closing_frames(out);
    EXPECT_GT(frames, 0u) << "no closing line: " << out;
    expect_outputs_whole(wav, pacing, frames);

    // The same server stopped before the game starts: the window's opening
    // waits for its answer, and the first stop signal ends that wait too.
    kill(x.x.pid, SIGSTOP);
    child waiting;
    ASSERT_TRUE(start_recorded(waiting, x, {"--no-card"}, dir.path() / "second.wav",
                               dir.path() / "second.txt"));
    // The signal once the opening waits, however long the start before it
    // takes: the game watches its opening from a thread of its own.
    std::string said;
    const auto opened = clock_type::now() + PATIENCE;
    while (!has_thread(waiting.pid, "kovir-watch") && clock_type::now() < opened)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(has_thread(waiting.pid, "kovir-watch")) << "the window's opening never began";
    const int opening = waiting.stop(SIGTERM, PATIENCE, &said);
    kill(x.x.pid, SIGCONT);
    EXPECT_EQ(opening, 128 + SIGTERM) << said;
    EXPECT_NE(said.find("kovir: a stop signal came while the window was opening; the run ends "
                        "without waiting for the display"),
              std::string::npos)
        << said;
    EXPECT_NE(said.find("kovir: frames 0 ticks 0 "), std::string::npos) << said;
    std::ifstream log(dir.path() / "second.txt");
    const std::string logged((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_NE(logged.find("underruns 0\n"), std::string::npos) << "no pacing log: " << logged;
}

// The display going away while the game writes a save: the card needs no
// display, so the save under way is finished (as a closed window finishes
// it) before the run ends with exit code 1, the closing line said. The
// first start's save of the game data, stopped at its step 24 (its files
// written, its icon still to come), lands whole on the card.
TEST(WindowEndToEnd, TheDisplayGoingAwayDuringASaveLeavesTheSaveOnTheCard) {
    const std::string xvfb = find_on_path("Xvfb");
    if (xvfb.empty()) GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb)";
    test_support::temp_dir dir;
    x_server x;
    ASSERT_EQ(x.start(xvfb, dir.path(), SCREEN_W, SCREEN_H), "");
    const fs::path cards = dir.path() / "cards", script = dir.path() / "input.txt";
    {
        // Through the attract and the title to the card check: on a fresh
        // card the game asks to make its save, and YES makes it.
        std::ofstream s(script);
        s << "0 0\n140 0 start\n+2 0\n240 0 start\n+2 0\n320 0 cross\n+2 0\n";
    }
    child game;
    // At a terminal, so that each card step is told as it happens.
    ASSERT_TRUE(game.start({KOVIR_BINARY, "--disc", KOVIR_DEMO_DISC, "--seed", "1", "--card",
                            cards.string(), "--trace-card", "--input", script.string()},
                           {"DISPLAY=" + x.display, "SDL_AUDIODRIVER=dummy",
                            "SDL_VIDEODRIVER=x11"},
                           -1, true));
    std::string out;
    ASSERT_TRUE(game.wait_for(" card phase 0 step 24 ", &out, PATIENCE)) << out;
    std::string x_out;
    x.x.stop(SIGTERM, PATIENCE, &x_out);

    EXPECT_EQ(game.wait_exit(PATIENCE, &out), 1) << out;
    EXPECT_NE(out.find("kovir: the display went away"), std::string::npos) << out;
    EXPECT_EQ(out.find("Sanitizer"), std::string::npos) << out;
    EXPECT_EQ(out.find("runtime error"), std::string::npos) << out;
    // The save went on as the run ended (at its last tick, after the line),
    // not in play before.
    const size_t closing = out.find("kovir: frames ");
    ASSERT_NE(closing, std::string::npos) << "no closing line: " << out;
    const size_t ticks_at = out.find(" ticks ", closing);
    ASSERT_NE(ticks_at, std::string::npos) << out;
    const std::string last_tick =
        out.substr(ticks_at + 7, out.find(' ', ticks_at + 7) - ticks_at - 7);
    EXPECT_NE(out.find("kovir: tick " + last_tick + " card phase 0 step ",
                       out.find("kovir: the display went away")),
              std::string::npos)
        << "the save was not finished as the run ended: " << out;

    // On the card: one save folder, its icon and its data whole (no file
    // empty), nothing left staged.
    size_t saves = 0;
    for (const auto& e : fs::directory_iterator(cards / "card0")) {
        const std::string name = e.path().filename().string();
        if (name == ".kovir-stage") {
            EXPECT_TRUE(fs::is_empty(e.path())) << "a save left half done";
            continue;
        }
        if (name[0] == '.' || !e.is_directory()) continue;
        ++saves;
        EXPECT_GT(size_of(e.path() / "icon.sys"), 0u) << name;
        EXPECT_GT(size_of(e.path() / name), 0u) << name << ": no data file";
    }
    EXPECT_EQ(saves, 1u) << out;
}

// Resized to any size, the window shows the 4:3 picture centred and the bars
// beside or above it black, whatever was on the screen there before (the
// server's own background, a larger picture of an earlier size); unmapped
// (as minimised) it is shown nothing, and mapped again it is drawn whole.
TEST(WindowEndToEnd, EveryWindowSizeDrawsBlackBarsAndAHiddenWindowIsShownNothing) {
    const std::string xvfb = find_on_path("Xvfb"), tool = find_on_path("xdotool");
    if (xvfb.empty() || tool.empty())
        GTEST_SKIP() << "Xvfb or xdotool is not installed (Debian packages xvfb, xdotool)";
    constexpr u32 W = 1000, H = 900;
    test_support::temp_dir dir;
    x_server x;
    ASSERT_EQ(x.start(xvfb, dir.path(), W, H), "");
    const fs::path wav = dir.path() / "out.wav", pacing = dir.path() / "pacing.txt";
    child game;
    ASSERT_TRUE(start_recorded(game, x, {"--no-card"}, wav, pacing));
    const std::string window = game_window(tool, x);
    ASSERT_NE(window, "");
    act_on_window(tool, x, "windowmove " + window + " 0 0");
    const struct { u32 w, h; } sizes[] = {{1000, 500}, {900, 400}, {640, 900}, {1000, 900}};
    // The bars of a w x h window at the screen's top left, two pixels kept
    // clear of the picture's edge; the brightest channel there, and how much
    // of the picture is lit.
    auto look = [&](u32 w, u32 h, const std::vector<u8>& screen, size_t* lit) {
        const u32 pw = std::min(w, h * 4 / 3), ph = std::min(h, w * 3 / 4);
        const u32 left = (w - pw) / 2, top = (h - ph) / 2;
        int bar = 0;
        *lit = 0;
        for (u32 y = 0; y < h; ++y)
            for (u32 xx = 0; xx < w; ++xx) {
                const u8* p = &screen[(size_t(y) * W + xx) * 4];
                const bool in_bar =
                    xx + 2 < left || xx >= left + pw + 2 || y + 2 < top || y >= top + ph + 2;
                const bool in_picture =
                    xx >= left + 2 && xx + 2 < left + pw && y >= top + 2 && y + 2 < top + ph;
                const int brightest = std::max({p[0], p[1], p[2]});
                if (in_bar) bar = std::max(bar, brightest);
                if (in_picture) *lit += brightest > 30;
            }
        return bar;
    };
    std::string out;
    for (const auto& size : sizes) {
        SCOPED_TRACE(std::to_string(size.w) + " x " + std::to_string(size.h));
        act_on_window(tool, x,
                      "windowsize " + window + " " + std::to_string(size.w) + " " +
                          std::to_string(size.h));
        std::vector<u8> screen;
        size_t lit = 0;
        const int bar = screen_settles(x, W, H, 0, &screen, [&](const std::vector<u8>& s) {
            const int brightest = look(size.w, size.h, s, &lit);
            return lit > 1000 ? brightest : 256;
        });
        EXPECT_EQ(bar, 0) << "the bars keep old pixels";
        EXPECT_GT(lit, 1000u) << "no picture shown";
    }
    // Four seconds unmapped: some 100 frames handed and none shown.
    const uintmax_t before = size_of(wav);
    act_on_window(tool, x, "windowunmap " + window);
    while (size_of(wav) < before + 4 * 48000 * 4 && !game.closed)
        game.wait_for("\n\n", &out, std::chrono::seconds(1));
    act_on_window(tool, x, "windowmap " + window);
    std::vector<u8> screen;
    size_t lit = 0;
    EXPECT_EQ(screen_settles(x, W, H, 0, &screen,
                             [&](const std::vector<u8>& s) {
                                 const int brightest = look(W, H, s, &lit);
                                 return lit > 1000 ? brightest : 256;
                             }),
              0)
        << "mapped again, the window is not drawn whole";

    EXPECT_EQ(game.stop(SIGTERM, PATIENCE, &out), 128 + SIGTERM) << out;
    const u32 frames = closing_frames(out);
    ASSERT_GT(frames, 0u) << out;
    const size_t shown = expect_outputs_whole(wav, pacing, frames);
    EXPECT_LE(shown + 60, size_t(frames)) << "the hidden window was shown its pictures";
}

} // namespace
