// Roads through the options from a card written for them: the Play points
// screen back from the theatre as it was, and the effects' volume heard (or
// not) in the menus and on a floor.
#include "e2e/e2e_road.h"
#include "e2e/e2e_run.h"
#include "e2e/e2e_story_card.h"
#include "frontend/otakara.h"
#include "frontend/ranking.h"
#include "frontend/records.h"
#include "frontend/settings.h"
#include "frontend/story.h"
#include "memcard/memcard_writer.h"
#include "save/sysdata.h"
#include "stage/course.h"
#include "support/test_support.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

void roads_write_card(const fs::path& cards, const std::function<void()>& change) {
    std::string why;
    ASSERT_TRUE(e2e::write_system_card(cards, change, &why)) << why;
}

std::string roads_press(unsigned tick, const char* what) {
    return std::to_string(tick) + " 0 " + what + "\n+2 0\n";
}

e2e::run_result roads_run(const fs::path& cards, const std::string& pads, int frames,
                          const std::string& extra) {
    test_support::temp_dir dir;
    const std::string path = e2e::write_script(dir.path().string(), pads);
    return e2e::run_kovir("--disc " KOVIR_DEMO_DISC " --headless --seed 7 --trace-modes --card " +
                          cards.string() + " --frames " + std::to_string(frames) + " --input " +
                          path + " " + extra);
}

// --- The theatre -------------------------------------------------------------------

// From the selection menu: five downs to OPTIONS, A; three downs to Play
// points, A.
std::string roads_to_points() {
    const unsigned menu = e2e::road::LOADED_SELECT_DOWN_TICK;
    std::string s = "0 0\n" + e2e::road::past_the_title();
    for (unsigned i = 0; i < 5; ++i)
        s += roads_press(menu + 6 * i, "down");
    s += roads_press(menu + 40, "cross");
    for (unsigned i = 0; i < 3; ++i)
        s += roads_press(menu + 80 + 6 * i, "down");
    return s + roads_press(menu + 110, "cross");
}

// A card owning the Prologue: Play points, A shows it; B ends the showing,
// or it plays to its end. Either way the screen comes back as it was before
// the showing, drawn and lit.
TEST(OptionsRoadsEndToEnd, ThePlayPointsScreenComesBackDrawnAfterTheTheatre) {
    const unsigned menu = e2e::road::LOADED_SELECT_DOWN_TICK;
    const unsigned watch = menu + 160;
    // The showing starts about 50 ticks after the A; B ends it with a fade
    // of about 260 ticks, the Prologue of the demo disc ends by itself
    // after about 370.
    const int before = int(e2e::road::frame_of(watch - 20));
    const int after = int(e2e::road::frame_of(watch + 520));
    const struct {
        const char* how;
        std::string pads;
    } ways[] = {
        {"B", roads_press(watch + 150, "circle")},
        {"its end", ""},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.how);
        test_support::temp_dir root;
        const fs::path cards = root / "cards";
        roads_write_card(cards, [] { otakara_give_movie(0); });
        const std::string shots = (root / "shots").string();
        const e2e::run_result r = roads_run(
            cards, roads_to_points() + roads_press(watch, "cross") + way.pads, after + 1,
            "--shots " + shots + " --shot-frames " + std::to_string(before) + "," +
                std::to_string(after));
        ASSERT_EQ(r.exit_code, 0) << r.output;
        const std::vector<e2e::mode_change> trace = e2e::trace_of(r.output);
        const std::vector<unsigned> points = e2e::ticks_of(trace, "SMD_OPTION_POINT_INIT");
        const std::vector<unsigned> shows = e2e::ticks_of(trace, "SMD_AUTHOR_PLAY_INIT");
        ASSERT_EQ(points.size(), 2u) << r.output;
        ASSERT_EQ(shows.size(), 1u) << r.output;
        ASSERT_LT(points[0], watch - 20);
        ASSERT_GT(shows[0], watch - 20);
        ASSERT_LT(points[1] + 60, 2 * unsigned(after) - 23) << "the showing came back late";
        auto lit = [](u8 red, u8 g, u8 b) { return red + g + b > 60; };
        EXPECT_GT(e2e::count_pixels(shots, after, 0, 0, 640, 480, lit), 100000);
        EXPECT_EQ(e2e::changed_pixels(shots, before, after, {0, 0, 640, 480}), 0);
    }
}

// --- The effects' volume ---------------------------------------------------------

// The start-up load puts the card's volume in force; on the selection menu
// five downs to OPTIONS and A; A on Sound, down to the effects' volume, nine
// turns of it, B and B back to the selection menu; five ups to NORMAL GAME
// and Start: the first floor's READY, no stick.
std::string roads_volume_pads(const char* turn) {
    const unsigned menu = e2e::road::LOADED_SELECT_DOWN_TICK;
    std::string s = "0 0\n" + e2e::road::past_the_title();
    for (unsigned i = 0; i < 5; ++i)
        s += roads_press(menu + 6 * i, "down");
    s += roads_press(menu + 40, "cross");
    s += roads_press(menu + 80, "cross") + roads_press(menu + 100, "down");
    for (unsigned i = 0; i < 9; ++i)
        s += roads_press(menu + 120 + 6 * i, turn);
    s += roads_press(menu + 200, "circle") + roads_press(menu + 220, "circle");
    for (unsigned i = 0; i < 5; ++i)
        s += roads_press(menu + 280 + 6 * i, "up");
    return s + roads_press(menu + 320, "start");
}

unsigned roads_first_tick(const std::vector<e2e::mode_change>& trace, const std::string& sub,
                          unsigned from = 0) {
    for (const e2e::mode_change& c : trace)
        if (c.sub_mode == sub && c.tick >= from) return c.tick;
    return 0;
}

// The level of ticks [t0, t1) of a WAV (48 000 frames a second, 50 ticks).
f64 roads_level(const e2e::wav_audio& a, unsigned t0, unsigned t1) {
    return a.level(size_t(t0) * 960, size_t(t1) * 960);
}

bool roads_same(const e2e::wav_audio& a, const e2e::wav_audio& b, unsigned t0, unsigned t1) {
    for (size_t i = size_t(t0) * 1920; i < size_t(t1) * 1920; ++i)
        if (i >= a.pcm.size() || i >= b.pcm.size() || a.pcm[i] != b.pcm[i]) return false;
    return true;
}

// Two runs of one road: a card at full volume turned down to 0 on the Sound
// screen, and a card at 0 turned up to full there. The menus play no music:
// what sounds there is the cursor's and the choices' effects, heard at full
// and silent at 0, whether the 0 came from the card or from the screen. On
// the floor the music is the same sample for sample at either volume, and
// only the effects (READY and GO) set the runs apart.
TEST(OptionsRoadsEndToEnd, TheEffectsVolumeSilencesEveryEffectAndLeavesTheMusic) {
    struct volume_run {
        int card;
        const char* turn;
        e2e::wav_audio wav;
        std::vector<e2e::mode_change> trace;
    };
    volume_run runs[] = {{9, "left", {}, {}}, {0, "right", {}, {}}};
    for (volume_run& r : runs) {
        test_support::temp_dir root;
        const fs::path cards = root / "cards";
        roads_write_card(cards, [&] { settings_set_effects_volume(r.card); });
        const std::string wav = (root / "run.wav").string();
        const e2e::run_result run = roads_run(cards, roads_volume_pads(r.turn),
                                              530 + e2e::road::TITLE / 2, "--audio-out " + wav);
        ASSERT_EQ(run.exit_code, 0) << run.output;
        r.wav = e2e::read_wav(wav);
        r.trace = e2e::trace_of(run.output);
    }
    const e2e::wav_audio& down = runs[0].wav;
    const e2e::wav_audio& up = runs[1].wav;
    const std::vector<e2e::mode_change>& trace = runs[0].trace;
    const unsigned sound = roads_first_tick(trace, "SMD_OPTION_SOUND_INIT");
    const unsigned back = roads_first_tick(trace, "SMD_OPTION_SELECT_INIT", sound);
    const unsigned menu = roads_first_tick(trace, "SMD_SEL_NGC_REINIT", back);
    const unsigned ready = roads_first_tick(trace, "SMD_GAME_READY_INIT", menu);
    const unsigned play = roads_first_tick(trace, "SMD_GAME_PLAY_INIT", ready);
    ASSERT_TRUE(sound && back && menu && ready && play) << "the road went elsewhere";
    ASSERT_EQ(runs[1].trace.size(), trace.size());
    ASSERT_GE(down.frames(), size_t(play + 150) * 960);

    // Before the turn: the card's volume, from the start-up load on.
    const unsigned loaded = e2e::road::LOADED_SELECT_DOWN_TICK;
    EXPECT_GT(roads_level(down, loaded, sound), 1000.0);
    EXPECT_EQ(roads_level(up, loaded, sound), 0.0);
    // After it: the screen's.
    EXPECT_EQ(roads_level(down, back, menu), 0.0);
    EXPECT_GT(roads_level(up, back, menu), 1000.0);
    // The floor: its music untouched, its effects heard only at full (READY
    // comes after the floor's stage title).
    const unsigned shown = ready + e2e::road::TITLE_TICKS;
    EXPECT_GT(roads_level(up, shown, play + 50), roads_level(down, shown, play + 50) * 1.1);
    EXPECT_TRUE(roads_same(down, up, play + 60, play + 150));
    EXPECT_GT(roads_level(down, play + 60, play + 150), 1000.0);
}

} // namespace
