// The music of a run from boot to the first floor, heard in the WAV and read
// in the music trace: the title tune and the floor's tune start within the
// displayed frame after the second tick following their request, and the
// title tune fades out over the 30 ticks after Start.
#include "e2e/e2e_run.h"
#include "platform/types.h"
#include "support/test_support.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr u32 FRAMES_PER_TICK = 960;

// Start ending the attract movie, Start on the title, A on the card notice,
// Start on the selection menu.
const std::string TO_THE_FIRST_FLOOR = "0 0\n"
                                       "100 0 start\n+2 0\n"
                                       "200 0 start\n+2 0\n"
                                       "+65 0 cross\n+2 0\n"
                                       "318 0 start\n+2 0\n";

TEST(MusicEndToEnd, TheTitleAndTheFloorsTunesStartOnTimeAndTheTitleFadesOut) {
    test_support::temp_dir dir;
    const std::string script = e2e::write_script(dir.path().string(), TO_THE_FIRST_FLOOR);
    const fs::path wav_path = dir / "run.wav";
    const e2e::run_result r = e2e::run_kovir(
        "--disc " KOVIR_DEMO_DISC " --no-card --headless --seed 7 --trace-music --frames 300"
        " --input " +
        script + " --audio-out " + wav_path.string());
    ASSERT_EQ(r.exit_code, 0) << r.output;
    const e2e::wav_audio w = e2e::read_wav(wav_path.string());

    size_t title = 0, fade = 0, floor = 0;
    ASSERT_TRUE(e2e::audio_of(r.output, "music command 0 value 54 ", &title)) << r.output;
    ASSERT_TRUE(e2e::audio_of(r.output, "music command 2 value 30 ", &fade)) << r.output;
    ASSERT_TRUE(e2e::audio_of(r.output, "music stage row 58 ", &floor)) << r.output;
    ASSERT_LT(title, fade);
    ASSERT_LT(fade, floor);

    // Each tune starts within the displayed frame after the second tick. The
    // floor's READY voice begins with the floor's request, so there the tune
    // shows as the first tick loud as a tune.
    const size_t start = w.first_sound(title);
    EXPECT_GE(start, title + 2 * FRAMES_PER_TICK);
    EXPECT_LE(start, title + 4 * FRAMES_PER_TICK);
    size_t tick = 0;
    while (tick < 8 &&
           w.level(floor + tick * FRAMES_PER_TICK, floor + (tick + 1) * FRAMES_PER_TICK) < 5000.0)
        ++tick;
    EXPECT_GE(tick, 2u);
    EXPECT_LE(tick, 3u);

    // Loud before Start, softer towards the fade's end, silent after it
    // until the floor's tune.
    const f64 before = w.level(fade - 20 * FRAMES_PER_TICK, fade);
    const f64 late = w.level(fade + 25 * FRAMES_PER_TICK, fade + 29 * FRAMES_PER_TICK);
    const f64 after = w.level(fade + 32 * FRAMES_PER_TICK, floor);
    EXPECT_GT(before, 1000.0);
    EXPECT_LT(late, before * 0.75);
    EXPECT_LT(after, before * 0.02);
    EXPECT_GT(w.level(floor + 3 * FRAMES_PER_TICK, floor + 40 * FRAMES_PER_TICK), 1000.0);
}

} // namespace
