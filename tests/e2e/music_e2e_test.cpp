// The music of the game's roads, heard in the WAV and read in the music
// trace: the title tune starts within the displayed frame after the second
// tick following its request and fades out over the 30 ticks after Start;
// the floors (the Beginner course's and one past it), the continue offer and the game over each
// have a tune, heard at times when no effect or voice plays (the story's world select, its floor,
// its ending and its credits are heard on the story's own roads, StoryEndToEnd); no road asks for
// a row whose file the disc lacks. The logo jingle comes 600 ticks
// into the logos' countdown, which only the debug start screen keeps running past the logo page's
// 180 ticks.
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

using e2e::effect_starts;
using e2e::tune_level;
using e2e::TUNE_LEVEL;

// A goal's replay: the ticks of a road past a goal come this much later.
constexpr int REPLAY = int(e2e::road::GOAL_REPLAY_TICKS);
// A floor's first start shows its stage title first (a retry does not).
constexpr int TITLE = e2e::road::TITLE;

// A headless run of a road with the music and sound traces and its mix.
struct music_run {
    e2e::run_result r;
    e2e::wav_audio w;
    std::vector<size_t> starts; // effect and voice starts, in audio frames
};

// With no card unless `card` names options for one.
music_run play_road(const std::string& road, int frames, const std::string& card = "--no-card") {
    test_support::temp_dir dir;
    const std::string script = e2e::write_script(dir.path().string(), road);
    const fs::path wav_path = dir / "run.wav";
    music_run m;
    m.r = e2e::run_kovir("--disc " KOVIR_DEMO_DISC " " + card +
                         " --headless --seed 7 --trace-music --trace-sounds --frames " +
                         std::to_string(frames) + " --input " + script + " --audio-out " +
                         wav_path.string());
    if (m.r.exit_code == 0) m.w = e2e::read_wav(wav_path.string());
    m.starts = effect_starts(m.r.output);
    return m;
}

TEST(MusicEndToEnd, TheTitleAndTheFloorsTunesStartOnTimeAndTheTitleFadesOut) {
    const music_run m = play_road(TO_THE_FIRST_FLOOR, e2e::road::frame_after_demo(477));
    const e2e::run_result& r = m.r;
    ASSERT_EQ(r.exit_code, 0) << r.output;
    const e2e::wav_audio& w = m.w;

    size_t title = 0, fade = 0, floor = 0;
    ASSERT_TRUE(e2e::audio_of(r.output, "music command 0 value 54 ", &title)) << r.output;
    ASSERT_TRUE(e2e::audio_of(r.output, "music command 2 value 30 ", &fade)) << r.output;
    // The Beginner course's first floor (stage 201) plays music row 7.
    ASSERT_TRUE(e2e::audio_of(r.output, "music stage row 7 ", &floor)) << r.output;
    ASSERT_LT(title, fade);
    ASSERT_LT(fade, floor);

    // The title tune starts within the displayed frame after the second tick.
    const size_t start = w.first_sound(title);
    EXPECT_GE(start, title + 2 * FRAMES_PER_TICK);
    EXPECT_LE(start, title + 4 * FRAMES_PER_TICK);

    // Loud before Start, softer towards the fade's end, silent after it
    // until the floor's tune.
    const f64 before = w.level(fade - 20 * FRAMES_PER_TICK, fade);
    const f64 late = w.level(fade + 25 * FRAMES_PER_TICK, fade + 29 * FRAMES_PER_TICK);
    const f64 after = w.level(fade + 32 * FRAMES_PER_TICK, floor);
    EXPECT_GT(before, 1000.0);
    EXPECT_LT(late, before * 0.75);
    EXPECT_LT(after, before * 0.02);
    // The floor's READY voice begins with its request; the tune goes on
    // after it, through the rest of READY.
    EXPECT_GT(tune_level(w, m.starts, floor, 60, 120), TUNE_LEVEL) << r.output;
    EXPECT_EQ(e2e::music_without_file(r.output), "");
}

// Holding the stick forward the ball clears the first floors (each goal
// with its replay) and falls off a later one five times: the continue offer, left to run out, then
// the game over and the name entry. Each of the four floors opens with its title.
TEST(MusicEndToEnd, TheContinueOfferAndTheGameOverPlayTheirTunes) {
    const music_run m =
        play_road(TO_THE_FIRST_FLOOR + std::to_string(e2e::road::PLAY_TICK) + " 0 ly=-128\n",
                  e2e::road::frame_of(4228 + 3 * REPLAY + 4 * TITLE));
    const e2e::run_result& r = m.r;
    ASSERT_EQ(r.exit_code, 0) << r.output;
    const e2e::wav_audio& w = m.w;
    const std::vector<size_t>& starts = m.starts;

    size_t offer = 0, over = 0;
    ASSERT_TRUE(e2e::audio_of(r.output, "music cross-fade row 12 ", &offer)) << r.output;
    ASSERT_TRUE(e2e::audio_of(r.output, "music cross-fade row 13 ", &over)) << r.output;
    // The offer's prompt speaks as it opens; its tune plays on while the
    // count runs (ten seconds), and the game over's for its four.
    EXPECT_GT(tune_level(w, starts, offer, 60, 400), TUNE_LEVEL) << r.output;
    EXPECT_GT(tune_level(w, starts, over, 60, 190), TUNE_LEVEL) << r.output;
    EXPECT_EQ(e2e::music_without_file(r.output), "");
}

// A floor past the Beginner course, from the developer start: the Advanced
// course's first floor (stage 815, a type of the classic stages) plays its
// own tune, heard after its READY.
TEST(MusicEndToEnd, TheAdvancedCoursesFirstFloorPlaysItsTune) {
    test_support::temp_dir dir;
    const std::string script = e2e::write_script(dir.path().string(), "0 0\n");
    const fs::path wav_path = dir / "run.wav";
    const e2e::run_result r = e2e::run_kovir(
        "--disc " KOVIR_DEMO_DISC " --no-card --headless --seed 7 --stage 815 --trace-music"
        " --trace-sounds --frames 400 --input " +
        script + " --audio-out " + wav_path.string());
    ASSERT_EQ(r.exit_code, 0) << r.output;
    const e2e::wav_audio w = e2e::read_wav(wav_path.string());
    size_t floor = 0;
    ASSERT_TRUE(e2e::audio_of(r.output, "music stage row 153 ", &floor)) << r.output;
    EXPECT_GT(tune_level(w, effect_starts(r.output), floor, 60, 120), TUNE_LEVEL) << r.output;
    EXPECT_EQ(e2e::music_without_file(r.output), "");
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
                       std::to_string(e2e::road::frame_after_demo(3707)) + " --input " + script +
                       " --audio-out " + wav_path.string());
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
