// The music of a run from boot to the first floor, heard in the WAV and read
// in the music trace: the title tune and the floor's tune start within the
// displayed frame after the second tick following their request, and the
// title tune fades out over the 30 ticks after Start. The logo jingle comes
// 600 ticks into the logos' countdown, which only the debug start screen
// keeps running past the logo page's 180 ticks.
#include "e2e/e2e_road.h"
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
const std::string TO_THE_FIRST_FLOOR = e2e::road::to_the_first_floor();

TEST(MusicEndToEnd, TheTitleAndTheFloorsTunesStartOnTimeAndTheTitleFadesOut) {
    test_support::temp_dir dir;
    const std::string script = e2e::write_script(dir.path().string(), TO_THE_FIRST_FLOOR);
    const fs::path wav_path = dir / "run.wav";
    const e2e::run_result r = e2e::run_kovir(
        "--disc " KOVIR_DEMO_DISC " --no-card --headless --seed 7 --trace-music --frames " +
        std::to_string(e2e::road::frame_after_demo(477)) + " --input " + script + " --audio-out " + wav_path.string());
    ASSERT_EQ(r.exit_code, 0) << r.output;
    const e2e::wav_audio w = e2e::read_wav(wav_path.string());

    size_t title = 0, fade = 0, floor = 0;
    ASSERT_TRUE(e2e::audio_of(r.output, "music command 0 value 54 ", &title)) << r.output;
    ASSERT_TRUE(e2e::audio_of(r.output, "music command 2 value 30 ", &fade)) << r.output;
    // The Beginner course's first floor (stage 201) plays music row 7.
    ASSERT_TRUE(e2e::audio_of(r.output, "music stage row 7 ", &floor)) << r.output;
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
    // Row 7's tune opens softer than the ten-floor course's: it passes the
    // loudness mark a tick later.
    EXPECT_GE(tick, 2u);
    EXPECT_LE(tick, 4u);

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

// With the debug switch on, X held and Y pressed cut the title and the
// controls screen short; the showing of a demo replay and its boards run
// their length, then the logos come; Start on them opens the start screen,
// whose card notice (no card) waits while the countdown goes on.
std::string to_the_logo_jingle() {
    using e2e::road::after_demo;
    std::string s = "0 0\n" + std::to_string(after_demo(0)) + " 0 start\n+2 0\n";
    for (int t = after_demo(50); t < after_demo(160); t += 30)
        s += std::to_string(t) + " 0 square\n+2 0 square triangle\n+2 0 square\n";
    return s + std::to_string(after_demo(160)) + " 0\n" + std::to_string(after_demo(3224)) +
           " 0 start\n+2 0\n";
}

TEST(MusicEndToEnd, TheLogoJingleStartsOnTimeFromTheDebugStartScreen) {
    test_support::temp_dir dir;
    const std::string script = e2e::write_script(dir.path().string(), to_the_logo_jingle());
    const fs::path wav_path = dir / "run.wav";
    const e2e::run_result r =
        e2e::run_kovir("--disc " KOVIR_DEMO_DISC " --no-card --headless --seed 7 --dip DEBUG"
                       " --trace-music --frames " +
                       std::to_string(e2e::road::frame_after_demo(3707)) + " --input " + script + " --audio-out " +
                       wav_path.string());
    ASSERT_EQ(r.exit_code, 0) << r.output;
    const e2e::wav_audio w = e2e::read_wav(wav_path.string());

    size_t jingle = 0;
    ASSERT_TRUE(e2e::audio_of(r.output, "music jingle row 40 ", &jingle)) << r.output;
    EXPECT_LT(w.level(jingle - 40 * FRAMES_PER_TICK, jingle), 50.0);
    // The logo's effect, requested with the jingle, sounds at once; the tune
    // joins it on the second tick after and stays.
    const size_t start = w.first_sound(jingle);
    EXPECT_LT(start, jingle + 2 * FRAMES_PER_TICK);
    const f64 effect_alone = w.level(jingle, jingle + 2 * FRAMES_PER_TICK);
    EXPECT_GT(w.level(jingle + 2 * FRAMES_PER_TICK, jingle + 10 * FRAMES_PER_TICK),
              1.15 * effect_alone);
    EXPECT_GT(w.level(jingle + 4 * FRAMES_PER_TICK, jingle + 30 * FRAMES_PER_TICK), 1000.0);
}

} // namespace
