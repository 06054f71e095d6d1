// Sound requests heard end to end, headless from boot through the title into
// the first floor, rolling forward, then pausing to move the pause menu's
// cursor: the title tune, the READY voice line (label 4), the cursor sound
// (label 111) and the ball's rolling sound are in the WAV, each starting at
// the audio position its trace line gives (music two ticks later), and the
// same script gives the same WAV.
#include "e2e/e2e_run.h"
#include "platform/types.h"
#include "support/test_support.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr u32 SNDREQ_TICK_FRAMES = 960; // stereo frames mixed per tick
constexpr u32 SNDREQ_DISPLAYED = 2 * SNDREQ_TICK_FRAMES;
constexpr unsigned SNDREQ_PLAY_TICK = 470;
constexpr unsigned SNDREQ_ROLL_END = 530;
constexpr unsigned SNDREQ_PAUSE_TICK = 600;

// Start ending the attract movie, Start on the title, A on the card notice,
// Start on the selection menu.
const std::string SNDREQ_TO_THE_FIRST_FLOOR = "0 0\n"
                                              "100 0 start\n+2 0\n"
                                              "200 0 start\n+2 0\n"
                                              "+65 0 cross\n+2 0\n"
                                              "318 0 start\n+2 0\n";

std::string sndreq_script(bool roll) {
    std::string s = SNDREQ_TO_THE_FIRST_FLOOR;
    if (roll)
        s += std::to_string(SNDREQ_PLAY_TICK) + " 0 ly=-128\n" + std::to_string(SNDREQ_ROLL_END) +
             " 0\n";
    s += std::to_string(SNDREQ_PAUSE_TICK) + " 0 start\n+2 0\n+20 0 down\n+2 0\n";
    return s;
}

struct sndreq_wav {
    std::vector<u8> bytes;
    std::vector<s16> pcm; // left, right
    size_t frames() const { return pcm.size() / 2; }
    f64 level(size_t from, size_t to) const {
        to = std::min(to, frames());
        if (from >= to) return 0;
        f64 sum = 0;
        for (size_t i = 2 * from; i < 2 * to; ++i)
            sum += f64(pcm[i]) * pcm[i];
        return std::sqrt(sum / f64(2 * (to - from)));
    }
    // The strength of a tone of hz in the left channel over [from, to).
    f64 tone(size_t from, size_t to, f64 hz) const {
        const f64 c = 2.0 * std::cos(2.0 * M_PI * hz / 48000.0);
        f64 s1 = 0, s2 = 0;
        to = std::min(to, frames());
        for (size_t i = from; i < to; ++i) {
            const f64 s0 = pcm[2 * i] + c * s1 - s2;
            s2 = s1;
            s1 = s0;
        }
        return std::sqrt(std::max(0.0, s1 * s1 + s2 * s2 - c * s1 * s2)) /
               f64(std::max<size_t>(1, to - from));
    }
    size_t first_sound(size_t from) const {
        for (size_t i = 2 * from; i < pcm.size(); ++i)
            if (std::abs(pcm[i]) > 100) return i / 2;
        return frames();
    }
};

sndreq_wav sndreq_read(const fs::path& path) {
    std::ifstream f(path, std::ios::binary);
    sndreq_wav w;
    w.bytes.assign(std::istreambuf_iterator<char>(f), {});
    if (w.bytes.size() < 44) return w;
    w.pcm.resize((w.bytes.size() - 44) / 2);
    std::memcpy(w.pcm.data(), w.bytes.data() + 44, w.pcm.size() * 2);
    return w;
}

// The audio position of the first trace line holding `what`.
bool sndreq_audio_of(const std::string& output, const std::string& what, size_t* at) {
    std::istringstream in(output);
    std::string line;
    while (std::getline(in, line)) {
        if (line.find(what) == std::string::npos) continue;
        const size_t a = line.find(" audio ");
        if (a == std::string::npos) return false;
        *at = size_t(std::stoull(line.substr(a + 7)));
        return true;
    }
    return false;
}

e2e::run_result sndreq_run(const test_support::temp_dir& dir, const std::string& name, bool roll) {
    const std::string script =
        e2e::write_script((dir / name).string() + "-script", sndreq_script(roll));
    return e2e::run_kovir("--disc " KOVIR_DEMO_DISC " --no-card --headless --seed 7 --trace-sounds"
                          " --trace-music --frames 330 --input " +
                          script + " --audio-out " + (dir / (name + ".wav")).string());
}

TEST(SoundRequestsEndToEnd, TitleTuneVoiceCursorAndRollingSoundAreHeardOnTime) {
    test_support::temp_dir dir;
    fs::create_directories(dir / "a-script");
    fs::create_directories(dir / "b-script");
    fs::create_directories(dir / "still-script");
    const e2e::run_result a = sndreq_run(dir, "a", true);
    ASSERT_EQ(a.exit_code, 0) << a.output;
    const sndreq_wav w = sndreq_read(dir / "a.wav");

    // The title tune: two ticks after its request, within a displayed frame.
    size_t title = 0;
    ASSERT_TRUE(sndreq_audio_of(a.output, "music command 0 value 54 ", &title)) << a.output;
    const size_t tune = w.first_sound(title);
    EXPECT_GE(tune, title + 2 * SNDREQ_TICK_FRAMES);
    EXPECT_LE(tune, title + 2 * SNDREQ_TICK_FRAMES + SNDREQ_DISPLAYED);

    // The READY voice line: its request traced, then its start, heard from
    // that position and not before it.
    EXPECT_NE(a.output.find("sound 4 variant -1 player 0"), std::string::npos);
    size_t ready = 0;
    ASSERT_TRUE(sndreq_audio_of(a.output, "start label 4 ", &ready)) << a.output;
    EXPECT_LT(w.level(ready - SNDREQ_TICK_FRAMES, ready), 100.0);
    EXPECT_GT(w.level(ready, ready + SNDREQ_DISPLAYED), 500.0);

    // The rolling sound: what the rolling run adds to a run that stands
    // still grows as the ball gathers speed.
    const e2e::run_result still = sndreq_run(dir, "still", false);
    ASSERT_EQ(still.exit_code, 0) << still.output;
    const sndreq_wav s = sndreq_read(dir / "still.wav");

    // The pause menu's cursor over the pause tune: its sound, a 1250 Hz blip
    // on the demo disc, rises at its start.
    EXPECT_NE(still.output.find("sound 111 variant -1 player 0"), std::string::npos);
    size_t cursor = 0;
    ASSERT_TRUE(sndreq_audio_of(still.output, "start label 111 ", &cursor)) << still.output;
    const f64 quiet = s.tone(cursor - SNDREQ_TICK_FRAMES, cursor, 1250.0);
    const f64 heard = s.tone(cursor, cursor + SNDREQ_DISPLAYED, 1250.0);
    EXPECT_GT(heard, 20.0 * quiet + 100.0) << quiet << " " << heard;

    size_t play = 0;
    ASSERT_TRUE(sndreq_audio_of(a.output, "start label 5 ", &play)); // GO
    auto added = [&](size_t from_tick, size_t to_tick) {
        f64 sum = 0;
        const size_t from = play + from_tick * SNDREQ_TICK_FRAMES;
        const size_t to = std::min({play + to_tick * SNDREQ_TICK_FRAMES, w.frames(), s.frames()});
        for (size_t i = 2 * from; i < 2 * to; ++i) {
            const f64 d = f64(w.pcm[i]) - f64(s.pcm[i]);
            sum += d * d;
        }
        return std::sqrt(sum / f64(std::max<size_t>(1, 2 * (to - from))));
    };
    // Between the landing and the first coin, and after it until the stick
    // lets go (ticks after GO).
    const f64 early = added(25, 35), late = added(50, 62);
    EXPECT_GT(late, 500.0);
    EXPECT_GT(late, 2.0 * early) << early << " " << late;

    // The same script gives the same WAV.
    const e2e::run_result b = sndreq_run(dir, "b", true);
    ASSERT_EQ(b.exit_code, 0) << b.output;
    EXPECT_TRUE(sndreq_read(dir / "b.wav").bytes == w.bytes);
}

} // namespace
