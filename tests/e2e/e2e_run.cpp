/*
 * Runs shell commands, most of them starting the built game, and turns what they leave behind into
 * values a test can compare. Every command ends in run_shell, which gives back an exit code and
 * the text printed; play adds an input script, a mode trace and pictures on top. The trace readers
 * then pick numbers out of that text line by line, the WAV readers measure the sound, and the
 * picture readers all go through frame_rgba. That one keeps its latest pictures in a small table
 * under a lock, the only state held here between calls.
 */
#include "e2e/e2e_run.h"

#include "platform/host/host_png.h"
#include "support/golden_check.h"
#include "support/test_support.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <mutex>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace e2e {

// The cards folder is a local, so it must outlive run_shell, which returns only once the run has
// ended.
run_result run_kovir(const std::string& args, const std::string& shell_prefix) {
    // The memory cards of a run go to a folder of its own, never the user's.
    const test_support::temp_dir cards;
    // CTest runs the suites side by side, a core each: drawing threads of
    // their own would only take turns with the other suites. The pictures do
    // not depend on the count (the drawing tests run 1, 2 and 4 threads; the
    // window's runs keep the default).
    const std::string threads = std::getenv("KOVIR_GS_THREADS") ? "" : " KOVIR_GS_THREADS=1";
    // The shell replaces itself with the game through exec, so the status run_shell collects is
    // the game's own. A game killed by a signal therefore leaves exit_code at -1 instead of a
    // number the shell made up for it. shell_prefix stands right before the variables, so a
    // command in it needs its own separator.
    const std::string command = shell_prefix + threads + " XDG_DATA_HOME='" +
                                cards.path().string() + "' exec " + std::string(KOVIR_BINARY) +
                                " " + args + " 2>&1";
    return run_shell(command);
}

bool can_run_as_nobody() {
    // The user check comes first, so the shell is started only for root.
    return ::geteuid() == 0 && std::system("setpriv --version >/dev/null 2>&1") == 0;
}

namespace {

// exec keeps the exit status that of the command, as in run_kovir. Dropping the supplementary
// groups matters as much as the user: with root's groups kept, files open to those groups would
// still open.
std::string as_nobody(const std::string& command) {
    return "exec setpriv --reuid=65534 --regid=65534 --clear-groups " + command;
}

} // namespace

nobody_game game_for_nobody(const std::filesystem::path& dir) {
    namespace fs = std::filesystem;
    // Callers go by why_not alone, since binary and disc may already be filled in when the last
    // check fails.
    nobody_game game;
    if (!can_run_as_nobody()) {
        game.why_not = "only root with setpriv can run the game as another user";
        return game;
    }
    const fs::path at = dir / "nobody-game";
    std::error_code ec;
    // Each step runs only while ec is clear, so the message names the first one that failed.
    // copy_file refuses a target that already exists, so a second call with the same dir ends in
    // why_not.
    fs::create_directories(at, ec);
    if (!ec) fs::copy_file(KOVIR_BINARY, at / "kovir", ec);
    if (!ec) fs::copy(KOVIR_DEMO_DISC, at / "disc", fs::copy_options::recursive, ec);
    if (ec) {
        game.why_not =
            "cannot copy the game and the demo disc into " + at.string() + ": " + ec.message();
        return game;
    }
    game.binary = (at / "kovir").string();
    game.disc = (at / "disc").string();
    // Handed over after the copying, so that the copies change owner along with dir.
    give_to_nobody(dir);
    // A folder above dir that only its owner may enter (TMPDIR in one)
    // keeps nobody out of the copies too.
    const run_result reach = run_shell(as_nobody("test -x '" + game.binary + "'") + " 2>&1");
    if (reach.exit_code != 0)
        game.why_not = "the user nobody cannot reach " + game.binary +
                       " (a folder above it is closed to others)";
    return game;
}

run_result run_kovir_as_nobody(const nobody_game& game, const std::string& args) {
    const std::string threads = std::getenv("KOVIR_GS_THREADS") ? "" : " KOVIR_GS_THREADS=1";
    // Run from the copies' folder: the test's own may be closed to nobody.
    const std::string folder = std::filesystem::path(game.binary).parent_path().string();
    // env sets the variable because setpriv takes the first word after its options as the program
    // to run, and would not read KOVIR_GS_THREADS=1 as an assignment.
    return run_shell("cd '" + folder + "' && " +
                     as_nobody("env" + threads + " " + game.binary + " " + args) + " 2>&1");
}

void give_to_nobody(const std::filesystem::path& path) {
    constexpr uid_t NOBODY = 65534;
    EXPECT_EQ(::lchown(path.c_str(), NOBODY, NOBODY), 0) << path;
    // symlink_status looks at the link itself, so a link to a folder changes owner but what it
    // points to is left alone. The iterator below does not enter linked folders either.
    if (!std::filesystem::is_directory(std::filesystem::symlink_status(path))) return;
    for (const auto& e : std::filesystem::recursive_directory_iterator(path))
        EXPECT_EQ(::lchown(e.path().c_str(), NOBODY, NOBODY), 0) << e.path();
}

run_result run_shell(const std::string& command) {
    run_result result;
    FILE* p = popen(command.c_str(), "r");
    // A pipe that cannot be opened looks like a run that did not exit normally: -1 and no output.
    if (!p) return result;
    std::array<char, 512> buf;
    // Reads to the end of the output before pclose, so a command that prints a lot is not stopped
    // by a full pipe. A line longer than the buffer arrives in pieces that join up again in
    // output.
    while (fgets(buf.data(), buf.size(), p))
        result.output += buf.data();
    const int status = pclose(p);
    if (status != -1 && WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
    return result;
}

std::string write_script(const std::string& dir, const std::string& text) {
    const std::string path = dir + "/pads.txt";
    // The stream is a temporary, closed at the end of this statement, so the text is in the file
    // before a run is given its path. The name is fixed: a second script in the same dir replaces
    // the first.
    std::ofstream(path) << text;
    return path;
}

f64 wav_audio::level(size_t from, size_t to) const {
    // An end past the recording is cut to its length, and an empty range counts as silence, which
    // also avoids dividing by zero.
    to = std::min(to, frames());
    if (from >= to) return 0;
    f64 sum = 0;
    // Samples alternate left and right, so frames [10, 20) are samples 20 to 39, and the sum is
    // divided by 20.
    for (size_t i = 2 * from; i < 2 * to; ++i)
        sum += f64(pcm[i]) * pcm[i];
    return std::sqrt(sum / f64(2 * (to - from)));
}

size_t wav_audio::first_sound(size_t from) const {
    for (size_t i = 2 * from; i < pcm.size(); ++i)
        if (std::abs(pcm[i]) > 100) return i / 2;
    return frames();
}

// The Goertzel filter: a two-step recurrence tuned to hz, whose last two states give the strength
// of that one frequency without a whole transform. Dividing by the number of frames makes ranges
// of different length comparable; a steady sine of amplitude 1000 gives about 500 over many
// periods.
f64 wav_audio::tone(size_t from, size_t to, f64 hz) const {
    const f64 c = 2.0 * std::cos(2.0 * M_PI * hz / 48000.0);
    f64 s1 = 0, s2 = 0;
    to = std::min(to, frames());
    for (size_t i = from; i < to; ++i) {
        const f64 s0 = pcm[2 * i] + c * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    // Rounding can bring a power near zero slightly below it, and the square root would then be
    // NaN.
    const f64 power = std::max(0.0, s1 * s1 + s2 * s2 - c * s1 * s2);
    return std::sqrt(power) / f64(std::max<size_t>(1, to - from));
}

wav_audio read_wav(const std::string& path) {
    // Read whole in one go: a long road's mix is tens of megabytes, and a
    // byte at a time through the stream costs more than the run made it.
    std::ifstream f(path, std::ios::binary | std::ios::ate);
    wav_audio w;
    // The stream was opened at its end, so tellg gives the file's size; a file that does not open
    // counts as size 0.
    const std::streamoff size = f ? std::streamoff(f.tellg()) : 0;
    if (size <= 0) return w;
    w.bytes.resize(size_t(size));
    f.seekg(0);
    // A short read keeps just the bytes that arrived.
    if (!f.read(reinterpret_cast<char*>(w.bytes.data()), size)) w.bytes.resize(size_t(f.gcount()));
    // The first 44 bytes are taken as the header and the rest as samples: 52 bytes hold 4 samples,
    // or 2 frames. An odd last byte is dropped.
    if (w.bytes.size() < 44) return w;
    w.pcm.resize((w.bytes.size() - 44) / 2);
    if (!w.pcm.empty()) std::memcpy(w.pcm.data(), w.bytes.data() + 44, w.pcm.size() * 2);
    return w;
}

bool audio_of(const std::string& output, const std::string& what, size_t* at) {
    std::istringstream in(output);
    std::string line;
    while (std::getline(in, line)) {
        if (line.find(what) == std::string::npos) continue;
        const size_t a = line.find(" audio ");
        // The first line holding what decides: without a position in it the search ends, and *at
        // keeps its old value.
        if (a == std::string::npos) return false;
        *at = size_t(std::stoull(line.substr(a + 7)));
        return true;
    }
    return false;
}

std::vector<size_t> effect_starts(const std::string& output) {
    std::vector<size_t> starts;
    std::istringstream in(output);
    std::string line;
    while (std::getline(in, line)) {
        unsigned tick = 0;
        unsigned long long audio = 0;
        if (std::sscanf(line.c_str(), "kovir: tick %u audio %llu start", &tick, &audio) == 2)
            starts.push_back(size_t(audio));
    }
    return starts;
}

// from must be at least VOICE_TICKS, as the subtraction is unsigned. With at 0, from 100 and to
// 150, a start between frames 48000 and 144000 gives -1; otherwise the level is taken over 96000
// to 144000.
f64 tune_level(const wav_audio& w, const std::vector<size_t>& starts, size_t at, u32 from, u32 to) {
    // 48000 frames a second at 50 ticks a second, so VOICE_TICKS is one second.
    constexpr u32 FRAMES_PER_TICK = 960;
    constexpr u32 VOICE_TICKS = 50;
    const size_t quiet_from = at + size_t(from - VOICE_TICKS) * FRAMES_PER_TICK;
    const size_t end = at + size_t(to) * FRAMES_PER_TICK;
    for (size_t s : starts)
        if (s > quiet_from && s < end) return -1.0;
    return w.level(at + size_t(from) * FRAMES_PER_TICK, end);
}

std::string music_without_file(const std::string& output) {
    std::istringstream in(output);
    std::string line, found;
    const std::string mark = " no file";
    // The mark must end the line. The size is tested before the subtraction, which would wrap on a
    // shorter line.
    while (std::getline(in, line))
        if (line.find(" music ") != std::string::npos && line.size() >= mark.size() &&
            line.compare(line.size() - mark.size(), mark.size(), mark) == 0)
            found += line + "\n";
    return found;
}

std::vector<mode_change> trace_of(const std::string& output) {
    std::vector<mode_change> changes;
    std::istringstream in(output);
    std::string line;
    while (std::getline(in, line)) {
        // The widths in the format, 31 and 63, leave one byte of each buffer for the closing zero.
        char main_mode[32], sub_mode[64];
        unsigned tick;
        if (std::sscanf(line.c_str(), "kovir: tick %u mode %31s sub-mode %63s", &tick, main_mode,
                        sub_mode) == 3)
            changes.push_back({tick, main_mode, sub_mode});
    }
    return changes;
}

std::vector<unsigned> ticks_of(const std::vector<mode_change>& trace, const std::string& sub) {
    std::vector<unsigned> ticks;
    for (const mode_change& c : trace)
        if (c.sub_mode == sub) ticks.push_back(c.tick);
    return ticks;
}

// press(100, 0, "x") gives the lines "100 0 x" and "+2 0"; the second names no button, which lets
// go.
std::string press(unsigned tick, int pad, const char* what) {
    return std::to_string(tick) + " " + std::to_string(pad) + " " + what + "\n+2 " +
           std::to_string(pad) + "\n";
}

// extra is joined straight onto the frame list, so it must begin with a space. The script's folder
// goes when play returns, but shots belongs to the caller and must live as long as the pictures
// are read.
traced_run play(const std::string& pads, int frames, const std::vector<int>& shot_frames,
                const test_support::temp_dir& shots, const std::string& extra) {
    test_support::temp_dir dir;
    std::string frame_list;
    for (int f : shot_frames)
        frame_list += (frame_list.empty() ? "" : ",") + std::to_string(f);
    const std::string path = write_script(dir.path().string(), pads);
    traced_run r;
    r.result = run_kovir("--disc " KOVIR_DEMO_DISC " --headless --no-card --seed 7"
                         " --trace-modes --frames " +
                         std::to_string(frames) + " --input " + path + " --shots " + shots.path().string() +
                         " --shot-frames " + frame_list + extra);
    r.trace = trace_of(r.result.output);
    r.shots = shots.path().string();
    return r;
}

namespace {

// The pictures read last: a check measures one frame row by row or box by
// box, and decoding the file again for each would cost more than the run.
// A file is known by its path, size and time, so one written anew is read
// anew. Tests read frames from threads of their own too.
struct decoded_frame {
    std::string path;
    std::uintmax_t size = 0;
    std::filesystem::file_time_type time;
    unsigned w = 0, h = 0;
    std::vector<u8> rgba;
};
std::mutex decoded_lock;
std::array<decoded_frame, 4> decoded;
// The slot written next; it goes round the table, so the oldest entry is replaced. Read and
// changed only under decoded_lock.
size_t decoded_next = 0;

} // namespace

std::vector<u8> frame_rgba(const std::string& dir, int frame, unsigned* w, unsigned* h) {
    char name[32];
    std::snprintf(name, sizeof name, "/frame_%06d.png", frame);
    const std::string path = dir + name;
    *w = *h = 0;
    std::error_code ec;
    // Size and time are taken before decoding. If the file is rewritten meanwhile, the entry
    // carries the old stamp and the next call decodes afresh.
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    const std::filesystem::file_time_type time =
        ec ? std::filesystem::file_time_type{} : std::filesystem::last_write_time(path, ec);
    if (!ec) {
        std::lock_guard<std::mutex> hold(decoded_lock);
        for (const decoded_frame& d : decoded)
            if (d.path == path && d.size == size && d.time == time) {
                *w = d.w;
                *h = d.h;
                // The copy is made while the lock is still held, so another thread cannot replace
                // the entry halfway through.
                return d.rgba;
            }
    }
    std::vector<u8> rgba;
    std::string why;
    if (!host_png_read(path, w, h, &rgba, &why)) {
        ADD_FAILURE() << why;
        *w = *h = 0;
        return {};
    }
    // The lock is not held while decoding, so two threads may decode the same frame at once; that
    // costs a second slot, not a wrong picture.
    if (!ec) {
        std::lock_guard<std::mutex> hold(decoded_lock);
        decoded[decoded_next] = {path, size, time, *w, *h, rgba};
        decoded_next = (decoded_next + 1) % decoded.size();
    }
    return rgba;
}

void check_frame_golden(const std::string& dir, int frame, unsigned x0, unsigned y0, unsigned x1,
                        unsigned y1, const std::string& name) {
    unsigned w = 0, h = 0;
    const std::vector<u8> rgba = frame_rgba(dir, frame, &w, &h);
    // An unreadable frame has size 0 by 0 and stops here too, before any pixel is indexed.
    ASSERT_TRUE(x0 < x1 && x1 <= w && y0 < y1 && y1 <= h)
        << name << ": the box is outside frame " << frame;
    std::vector<u8> box;
    box.reserve(size_t(x1 - x0) * (y1 - y0) * 4);
    for (unsigned y = y0; y < y1; ++y) {
        for (unsigned x = x0; x < x1; ++x) {
            const u8* p = &rgba[(size_t(y) * w + x) * 4];
            // Alpha is set to 255, so the golden compares colour alone.
            box.insert(box.end(), {p[0], p[1], p[2], 255});
        }
    }
    test_support::check_golden_png(box, x1 - x0, y1 - y0, "tests/e2e", name);
}

pixel pixel_of(const std::string& dir, int frame, unsigned x, unsigned y) {
    unsigned w = 0, h = 0;
    const std::vector<u8> rgba = frame_rgba(dir, frame, &w, &h);
    // A point outside the picture gives the same -1 values as an unreadable frame, but adds no
    // failure itself.
    if (x >= w || y >= h) return {-1, -1, -1};
    const u8* p = &rgba[(y * w + x) * 4];
    return {p[0], p[1], p[2]};
}

int changed_pixels(const std::string& dir, int a, int b, frame_region r) {
    unsigned w = 0, h = 0, w2 = 0, h2 = 0;
    const std::vector<u8> fa = frame_rgba(dir, a, &w, &h);
    const std::vector<u8> fb = frame_rgba(dir, b, &w2, &h2);
    if (fa.empty() || fb.empty() || w != w2 || h != h2) return -1;
    int n = 0;
    for (unsigned y = r.y0; y < r.y1 && y < h; ++y)
        for (unsigned x = r.x0; x < r.x1 && x < w; ++x) {
            const size_t i = (size_t(y) * w + x) * 4;
            for (int k = 0; k < 3; ++k)
                if (std::abs(int(fa[i + k]) - int(fb[i + k])) > 8) {
                    // A pixel counts once however many of its channels differ, hence the break.
                    ++n;
                    break;
                }
        }
    return n;
}

std::vector<int> floors_played(const std::string& output) {
    // The ticks are gathered in a pass of their own, so it does not matter which of the two lines
    // comes first within a tick. Backgrounds started at other ticks are left out.
    const std::vector<unsigned> ready = e2e::ticks_of(e2e::trace_of(output), "SMD_GAME_READY_INIT");
    std::vector<int> stages;
    std::istringstream in(output);
    std::string line;
    while (std::getline(in, line)) {
        unsigned tick = 0, type = 0;
        int stage = 0;
        if (std::sscanf(line.c_str(), "kovir: tick %u background type %u stage %d", &tick, &type,
                        &stage) == 3 &&
            std::find(ready.begin(), ready.end(), tick) != ready.end())
            stages.push_back(stage);
    }
    return stages;
}

std::vector<int> sounds_between(const std::string& output, unsigned from, unsigned to) {
    std::vector<int> labels;
    std::istringstream in(output);
    std::string line;
    while (std::getline(in, line)) {
        unsigned tick = 0;
        int label = 0;
        if (std::sscanf(line.c_str(), "kovir: tick %u sound %d", &tick, &label) == 2 &&
            tick >= from && tick < to)
            labels.push_back(label);
    }
    return labels;
}

} // namespace e2e
