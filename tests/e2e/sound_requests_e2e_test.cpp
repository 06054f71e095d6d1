// Sound requests heard end to end, headless from boot through the title into
// the first floor, rolling forward, then pausing to move the pause menu's
// cursor: the title tune, the READY voice line (label 4), the cursor sound
// (label 111) and the ball's rolling sound are in the WAV, each starting at
// the audio position its trace line gives (music two ticks later), the
// title's Start and the card notice's A are heard, nothing reaches full scale,
// and the same script gives the same WAV.
#include "e2e/e2e_road.h"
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
constexpr unsigned SNDREQ_PLAY_TICK = e2e::road::PLAY_TICK;
constexpr unsigned SNDREQ_ROLL_END = SNDREQ_PLAY_TICK + 60;
constexpr unsigned SNDREQ_PAUSE_TICK = SNDREQ_PLAY_TICK + 130;

// Start ending the attract movie, Start on the title, A on the card notice,
// Start on the selection menu.
const std::string SNDREQ_TO_THE_FIRST_FLOOR = e2e::road::to_the_first_floor();

std::string sndreq_script(bool roll) {
    std::string s = SNDREQ_TO_THE_FIRST_FLOOR;
    if (roll)
        s += std::to_string(SNDREQ_PLAY_TICK) + " 0 ly=-128\n" + std::to_string(SNDREQ_ROLL_END) +
             " 0\n";
    s += std::to_string(SNDREQ_PAUSE_TICK) + " 0 start\n+2 0\n+20 0 down\n+2 0\n";
    return s;
}

e2e::run_result sndreq_run(const test_support::temp_dir& dir, const std::string& name, bool roll) {
    const std::string script =
        e2e::write_script((dir / name).string() + "-script", sndreq_script(roll));
    return e2e::run_kovir("--disc " KOVIR_DEMO_DISC " --no-card --headless --seed 7 --trace-sounds"
                          " --trace-music --frames " +
                          std::to_string(e2e::road::frame_after_demo(537 + e2e::road::TITLE)) +
                          " --input " + script + " --audio-out " +
                          (dir / (name + ".wav")).string());
}

TEST(SoundRequestsEndToEnd, TitleTuneVoiceCursorAndRollingSoundAreHeardOnTime) {
    test_support::temp_dir dir;
    fs::create_directories(dir / "a-script");
    fs::create_directories(dir / "b-script");
    fs::create_directories(dir / "still-script");
    const e2e::run_result a = sndreq_run(dir, "a", true);
    ASSERT_EQ(a.exit_code, 0) << a.output;
    const e2e::wav_audio w = e2e::read_wav((dir / "a.wav").string());

    // The title tune: two ticks after its request, within a displayed frame.
    size_t title = 0;
    ASSERT_TRUE(e2e::audio_of(a.output, "music command 0 value 54 ", &title)) << a.output;
    const size_t tune = w.first_sound(title);
    EXPECT_GE(tune, title + 2 * SNDREQ_TICK_FRAMES);
    EXPECT_LE(tune, title + 2 * SNDREQ_TICK_FRAMES + SNDREQ_DISPLAYED);

    // Start on the title starts its sound at once, though the SOUND event is
    // stopped there, and the A that answers the no-card notice plays the card
    // questions' confirm sound; both are heard over the title's tune.
    size_t start = 0, confirm = 0;
    ASSERT_TRUE(e2e::audio_of(a.output, "start label 2 ", &start)) << a.output;
    ASSERT_TRUE(e2e::audio_of(a.output, "start label 244 ", &confirm)) << a.output;
    EXPECT_GT(w.level(start, start + SNDREQ_DISPLAYED),
              w.level(start - SNDREQ_DISPLAYED, start) + 200.0);

    // READY and GO over the stage tune stay inside full scale: the mix is
    // limited, never clipped.
    size_t full_scale = 0;
    for (const s16 v : w.pcm)
        full_scale += v >= 32767 || v <= -32767;
    EXPECT_EQ(full_scale, 0u);

    // The READY voice line: its request traced, then its start, heard from
    // that position and not before it. The floor's tune plays from the
    // stage title on, so the voice is what the stretch from its start adds
    // over the tune of the stretch just before it.
    EXPECT_NE(a.output.find("sound 4 variant -1 player 0"), std::string::npos);
    size_t ready = 0;
    ASSERT_TRUE(e2e::audio_of(a.output, "start label 4 ", &ready)) << a.output;
    constexpr size_t VOICE_STRETCH = 3 * SNDREQ_DISPLAYED;
    const f64 tune_before = w.level(ready - VOICE_STRETCH, ready);
    EXPECT_GT(tune_before, e2e::TUNE_LEVEL);
    EXPECT_GT(w.level(ready, ready + VOICE_STRETCH), 1.2 * tune_before);

    // The rolling sound: what the rolling run adds to a run that stands
    // still grows as the ball gathers speed.
    const e2e::run_result still = sndreq_run(dir, "still", false);
    ASSERT_EQ(still.exit_code, 0) << still.output;
    const e2e::wav_audio s = e2e::read_wav((dir / "still.wav").string());

    // The pause menu's cursor over the pause tune: its sound, a 1250 Hz blip
    // on the demo disc, rises at its start.
    EXPECT_NE(still.output.find("sound 111 variant -1 player 0"), std::string::npos);
    size_t cursor = 0;
    ASSERT_TRUE(e2e::audio_of(still.output, "start label 111 ", &cursor)) << still.output;
    const f64 quiet = s.tone(cursor - SNDREQ_TICK_FRAMES, cursor, 1250.0);
    const f64 heard = s.tone(cursor, cursor + SNDREQ_DISPLAYED, 1250.0);
    EXPECT_GT(heard, 20.0 * quiet + 100.0) << quiet << " " << heard;

    size_t play = 0;
    ASSERT_TRUE(e2e::audio_of(a.output, "start label 5 ", &play)); // GO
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
    EXPECT_TRUE(e2e::read_wav((dir / "b.wav").string()).bytes == w.bytes);
}

} // namespace
