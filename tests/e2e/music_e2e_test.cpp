// The music of the game's roads, heard in the WAV and read in the music
// trace: the title tune starts within the displayed frame after the second
// tick following its request and fades out over the 30 ticks after Start;
// the floors (the Beginner course's and one past it), the story's world select, the continue offer,
// the game over, the ending and the credits each have a tune, heard at times when no effect or
// voice plays; no road asks for a row whose file the disc lacks. The logo jingle comes 600 ticks
// into the logos' countdown, which only the debug start screen keeps running past the logo page's
// 180 ticks.
#include "e2e/e2e_road.h"
#include "e2e/e2e_run.h"
#include "e2e/e2e_story_card.h"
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

// The audio positions at which effects and voices started (--trace-sounds).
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

// What plays over the ticks [from, to) after the audio position `at` when no
// effect or voice started in them nor in the second before them (the
// narrator's words and the apes' cries are shorter): the tune alone.
// Returns its level, or -1 when something else may sound then.
f64 tune_level(const e2e::wav_audio& w, const std::vector<size_t>& starts, size_t at, u32 from,
               u32 to) {
    constexpr u32 VOICE_TICKS = 50;
    const size_t quiet_from = at + size_t(from - VOICE_TICKS) * FRAMES_PER_TICK;
    const size_t end = at + size_t(to) * FRAMES_PER_TICK;
    for (size_t s : starts)
        if (s > quiet_from && s < end) return -1.0;
    return w.level(at + size_t(from) * FRAMES_PER_TICK, end);
}

// Loud as a tune plays: the synthesiser's tunes mix at 4000-6000.
constexpr f64 TUNE_LEVEL = 1500.0;
// A goal's replay: the ticks of a road past a goal come this much later.
constexpr int REPLAY = int(e2e::road::GOAL_REPLAY_TICKS);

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
// the game over and the name entry.
TEST(MusicEndToEnd, TheContinueOfferAndTheGameOverPlayTheirTunes) {
    const music_run m =
        play_road(TO_THE_FIRST_FLOOR + std::to_string(e2e::road::PLAY_TICK) + " 0 ly=-128\n",
                  e2e::road::frame_of(4228 + 3 * REPLAY));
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

// The first line holding `what` whose audio position comes after `after`.
bool audio_of_after(const std::string& output, const std::string& what, size_t after, size_t* at) {
    std::istringstream in(output);
    std::string line;
    while (std::getline(in, line)) {
        const size_t a = line.find(" audio ");
        if (line.find(what) == std::string::npos || a == std::string::npos) continue;
        const size_t here = size_t(std::stoull(line.substr(a + 7)));
        if (here <= after) continue;
        *at = here;
        return true;
    }
    return false;
}

// The story from its start: the opening scene, the world select, the first
// entry's floor rolled forward to its goal and replay, and the world select
// again, left to play while nobody chooses.
std::string story_road() {
    using namespace e2e::road;
    return to_the_story_floor() + std::to_string(STORY_PLAY_TICK) + " 0 ly=-128\n" +
           std::to_string(STORY_PLAY_TICK + 257) + " 0\n";
}

TEST(MusicEndToEnd, TheStorysWorldSelectAndFloorPlayTheirTunes) {
    using namespace e2e::road;
    // The floor's goal, its replay, and five seconds of the select after it.
    const music_run m =
        play_road(story_road(),
                  int(frame_of(STORY_PLAY_TICK + 100 + GOAL_STEP_TICKS + GOAL_REPLAY_TICKS + 350)));
    const e2e::run_result& r = m.r;
    ASSERT_EQ(r.exit_code, 0) << r.output;
    const e2e::wav_audio& w = m.w;
    const std::vector<size_t>& starts = m.starts;

    // The select's tune (row 0) cross-fades in as the select opens after the
    // opening, the floor's (stage 201: row 7) follows the A, and the select's
    // comes back after the floor is won.
    size_t select = 0, floor = 0, select_again = 0;
    ASSERT_TRUE(e2e::audio_of(r.output, "music cross-fade row 0 ", &select)) << r.output;
    ASSERT_TRUE(e2e::audio_of(r.output, "music stage row 7 ", &floor)) << r.output;
    ASSERT_LT(select, floor);
    ASSERT_TRUE(audio_of_after(r.output, "music cross-fade row 0 ", floor, &select_again))
        << r.output;
    EXPECT_GT(tune_level(w, starts, floor, 60, 120), TUNE_LEVEL) << r.output;
    // Faded in over its first 60 ticks, then heard while the player chooses.
    EXPECT_GT(tune_level(w, starts, select_again, 60, 300), TUNE_LEVEL) << r.output;
    EXPECT_EQ(e2e::music_without_file(r.output), "");
}

// The story's end, on a card whose story has the last world's other four
// entries cleared: its floor won (the debug goal, 157 ticks into the play:
// its banner, no replay), the ending follows at once; its talk is turned by
// A (a page takes A some 450 ticks into the ending), its scene, then the
// credits.
constexpr unsigned ENDING_ROAD_GOAL_TICK = e2e::road::LOADED_STORY_PLAY_TICK + 157;
constexpr unsigned ENDING_ROAD_ENDING_TICK = ENDING_ROAD_GOAL_TICK + 156;
constexpr unsigned ENDING_TALK_A_TICKS[] = {ENDING_ROAD_ENDING_TICK + 474,
                                            ENDING_ROAD_ENDING_TICK + 524};

std::string story_end_road() {
    return e2e::road::to_the_loaded_story_floor() + std::to_string(ENDING_ROAD_GOAL_TICK) +
           " 0 square triangle left\n+2 0\n" + std::to_string(ENDING_TALK_A_TICKS[0]) +
           " 0 cross\n+2 0\n" + std::to_string(ENDING_TALK_A_TICKS[1]) + " 0 cross\n+2 0\n";
}

TEST(MusicEndToEnd, TheStorysEndingAndCreditsPlayTheirTunes) {
    test_support::temp_dir dir;
    std::string why;
    ASSERT_TRUE(e2e::write_story_card(dir / "cards", 9, e2e::LAST_WORLD_FOUR_CLEARED, &why)) << why;
    // The credits' seventeen seconds after the talk and the ending's scene.
    const music_run m =
        play_road(story_end_road(), int(e2e::road::frame_of(ENDING_TALK_A_TICKS[1] + 1300)),
                  "--dip DEBUG --card " + (dir / "cards").string());
    const e2e::run_result& r = m.r;
    ASSERT_EQ(r.exit_code, 0) << r.output;
    const e2e::wav_audio& w = m.w;
    const std::vector<size_t>& starts = m.starts;

    size_t ending = 0, credits = 0;
    ASSERT_TRUE(e2e::audio_of(r.output, "music command 0 value 68 ", &ending)) << r.output;
    ASSERT_TRUE(e2e::audio_of(r.output, "music command 0 value 50 ", &credits)) << r.output;
    ASSERT_LT(ending, credits);
    // The ending's first lines come before its first cry; the credits rise
    // for seventeen seconds.
    EXPECT_GT(tune_level(w, starts, ending, 60, 110), TUNE_LEVEL) << r.output;
    EXPECT_GT(tune_level(w, starts, credits, 60, 800), TUNE_LEVEL) << r.output;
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
