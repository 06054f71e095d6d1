// The sound output seen from outside: --audio-out writes a WAV of 960 frames
// a retrace and changes nothing the game shows; a run killed midway leaves a
// WAV that reads back whole; a path that cannot be written stops the run
// naming it; a sound device that cannot open is one warning, and the run
// plays on.
#include "e2e/e2e_run.h"
#include "platform/types.h"
#include "support/test_support.h"

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using e2e::run_kovir;

const std::string DISC = std::string("--disc ") + KOVIR_DEMO_DISC;

std::vector<u8> read_bytes(const fs::path& path) {
    std::ifstream f(path, std::ios::binary);
    return std::vector<u8>(std::istreambuf_iterator<char>(f), {});
}

u32 le32(const std::vector<u8>& b, size_t at) {
    return u32(b[at]) | u32(b[at + 1]) << 8 | u32(b[at + 2]) << 16 | u32(b[at + 3]) << 24;
}

size_t count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

TEST(AudioEndToEnd, TheWavChangesNothingTheGameShows) {
    test_support::temp_dir dir;
    const std::string args = DISC + " --headless --frames 40 --seed 5";
    const auto plain = run_kovir(args + " --shots " + (dir / "plain").string());
    const auto heard = run_kovir(args + " --shots " + (dir / "heard").string() + " --audio-out " +
                                 (dir / "a.wav").string());
    ASSERT_EQ(plain.exit_code, 0) << plain.output;
    ASSERT_EQ(heard.exit_code, 0) << heard.output;
    EXPECT_EQ(plain.output, heard.output);
    for (const auto& entry : fs::directory_iterator(dir / "plain")) {
        const fs::path other = dir / "heard" / entry.path().filename();
        ASSERT_TRUE(fs::exists(other)) << other;
        ASSERT_EQ(read_bytes(entry.path()), read_bytes(other)) << entry.path().filename();
    }
    const std::vector<u8> wav = read_bytes(dir / "a.wav");
    ASSERT_GE(wav.size(), 44u);
    EXPECT_EQ(le32(wav, 24), 48000u);
    EXPECT_EQ(wav[22], 2);
    const u32 data = le32(wav, 40);
    EXPECT_EQ(data, wav.size() - 44);
    // 960 frames of 4 bytes for every retrace since the sound system came up:
    // two a frame, less the boot's first few.
    EXPECT_EQ(data % (960 * 4), 0u);
    EXPECT_GE(data / (960 * 4), 2u * 40 - 8);
    EXPECT_LE(data / (960 * 4), 2u * 40);
}

TEST(AudioEndToEnd, ARunKilledMidwayLeavesAWavThatReadsBackWhole) {
    test_support::temp_dir dir;
    const fs::path wav_path = dir / "killed.wav";
    // The kill comes when the file holds two seconds of samples, however
    // slowly the run goes: by then the header has been brought up to date
    // at least at the one-second mark. A run that never gets there (it
    // stopped early) is killed after e2e::PATIENCE and fails below.
    constexpr u32 SECOND = 48000 * 4;
    const std::string wav = "'" + wav_path.string() + "'";
    const std::string command =
        "XDG_DATA_HOME='" + dir.path().string() + "' " + std::string(KOVIR_BINARY) + " " + DISC +
        " --headless --no-card --seed 3 --frames 100000 --audio-out " + wav +
        " >/dev/null 2>&1 & pid=$!; n=0; "
        "while [ $(stat -c %s " +
        wav + " 2>/dev/null || echo 0) -lt " + std::to_string(44 + 2 * SECOND) +
        " ] && [ $n -lt " + std::to_string(e2e::PATIENCE.count() * 20) +
        " ] && kill -0 $pid 2>/dev/null; "
        "do sleep 0.05; n=$((n + 1)); done; kill -KILL $pid; wait $pid";
    const int status = std::system(command.c_str());
    // The run was still going when it was killed.
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 128 + SIGKILL);
    const std::vector<u8> bytes = read_bytes(wav_path);
    ASSERT_GE(bytes.size(), 44u + 2 * SECOND);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RIFF");
    const u32 data = le32(bytes, 40);
    EXPECT_EQ(le32(bytes, 4), 36 + data);
    // The header counts whole retraces, at least the second noted before the
    // kill, and only bytes the file holds.
    EXPECT_EQ(data % (960 * 4), 0u);
    EXPECT_GE(data, SECOND);
    EXPECT_LE(44u + data, bytes.size());
}

TEST(AudioEndToEnd, AnUnwritableWavStopsTheRunNamingIt) {
    test_support::temp_dir dir;
    const std::string path = (dir / "no" / "such" / "a.wav").string();
    const auto r = run_kovir(DISC + " --headless --frames 5 --audio-out " + path);
    EXPECT_EQ(r.exit_code, 1) << r.output;
    EXPECT_NE(r.output.find(path), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("kovir: frames"), std::string::npos) << r.output;
}

// SDL's offscreen video gives a window without a display.
TEST(AudioEndToEnd, ASoundDeviceThatCannotOpenIsOneWarning) {
    const auto r = run_kovir(DISC + " --frames 10",
                             "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=no_such_driver");
    EXPECT_EQ(r.exit_code, 0) << r.output;
    EXPECT_EQ(count(r.output, "warning: no sound device"), 1u) << r.output;
    EXPECT_NE(r.output.find("kovir: frames 10 "), std::string::npos) << r.output;

    // ALSA's library says nothing of its own about a device it cannot open.
    const auto alsa = run_kovir(DISC + " --frames 10",
                                "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=alsa AUDIODEV=no_such_pcm");
    EXPECT_EQ(alsa.exit_code, 0) << alsa.output;
    EXPECT_EQ(count(alsa.output, "warning: no sound device"), 1u) << alsa.output;
    EXPECT_EQ(alsa.output.find("ALSA lib"), std::string::npos) << alsa.output;

    const auto dummy =
        run_kovir(DISC + " --frames 10", "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy");
    EXPECT_EQ(dummy.exit_code, 0) << dummy.output;
    EXPECT_EQ(count(dummy.output, "warning"), 0u) << dummy.output;
}

} // namespace
