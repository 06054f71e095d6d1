// The options' screens through the game's own roads: on a fresh card the
// player turns the sound to mono, vibration on for controller 1, autosave
// off and the widescreen picture on, then saves the game data by hand
// through the card's own screens. The card's system file holds each choice,
// the sound is mono from the switch on (and stereo before it), and a second
// run on the same card plays mono from its start-up load on; turned back to
// stereo there, a load by hand from the memory card screen makes it mono.
#include "e2e/e2e_road.h"
#include "e2e/e2e_run.h"
#include "support/test_support.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using e2e::road::MOVIE_START_TICK;
using e2e::road::TITLE_START_TICK;

std::string pad0_press(unsigned tick, const char* what) {
    return std::to_string(tick) + " 0 " + what + "\n" + std::to_string(tick + 2) + " 0\n";
}

// Ticks of the first run: the title's save on the fresh card, the selection
// menu from 498, five downs to OPTIONS and A; the options' menu from 652.
constexpr unsigned MENU_TICK = 652;
constexpr unsigned MONO_TICK = 710;
struct timed_press {
    unsigned tick;
    const char* what;
};
constexpr timed_press choices[] = {
    // Sound: Right turns stereo to mono; B.
    {700, "cross"},
    {MONO_TICK, "right"},
    {720, "circle"},
    // Controllers, Vibration, controller 1 on; B, B.
    {730, "down"},
    {734, "cross"},
    {744, "down"},
    {748, "cross"},
    {758, "right"},
    {768, "circle"},
    {772, "circle"},
    // Four down to Autosave, off; B.
    {780, "down"},
    {784, "down"},
    {788, "down"},
    {792, "down"},
    {796, "cross"},
    {806, "left"},
    {816, "circle"},
    // Screen layout, widescreen on; B.
    {826, "down"},
    {830, "cross"},
    {840, "down"},
    {846, "right"},
    {856, "circle"},
    // Four up to the memory card, save: the card asks before it writes over
    // the title's save (NO first), Left is YES, A; A on "saved".
    {866, "up"},
    {870, "up"},
    {874, "up"},
    {878, "up"},
    {884, "cross"},
    {894, "cross"},
    {1000, "left"},
    {1006, "cross"},
    {1150, "cross"},
};
constexpr int FIRST_FRAMES = 600;

std::string first_pads() {
    std::string s = "0 0\n" + pad0_press(MOVIE_START_TICK, "start") +
                    pad0_press(TITLE_START_TICK, "start") +
                    pad0_press(e2e::road::FRESH_CARD_YES_TICK, "cross") +
                    pad0_press(e2e::road::FRESH_CARD_SAVED_TICK, "cross");
    for (unsigned i = 0; i < 5; ++i)
        s += pad0_press(620 + 4 * i, "down");
    s += pad0_press(650, "cross");
    for (const timed_press& c : choices)
        s += pad0_press(c.tick, c.what);
    return s;
}

e2e::run_result options_run(const fs::path& cards, const std::string& pads, int frames,
                            const std::string& wav, const std::string& extra = "") {
    test_support::temp_dir dir;
    const std::string path = e2e::write_script(dir.path().string(), pads);
    return e2e::run_kovir("--disc " KOVIR_DEMO_DISC " --headless --seed 7 --trace-card "
                          "--trace-modes --card " +
                          cards.string() + " --frames " + std::to_string(frames) + " --input " +
                          path + " --audio-out " + wav + " " + extra);
}

// The largest difference between the channels over ticks [t0, t1).
int channel_gap(const e2e::wav_audio& a, unsigned t0, unsigned t1) {
    constexpr size_t PER_TICK = 48000 / 50;
    int gap = 0;
    for (size_t f = t0 * PER_TICK; f < t1 * PER_TICK && f < a.frames(); ++f)
        gap = std::max(gap, std::abs(int(a.pcm[2 * f]) - int(a.pcm[2 * f + 1])));
    return gap;
}

f64 loudness(const e2e::wav_audio& a, unsigned t0, unsigned t1) {
    constexpr size_t PER_TICK = 48000 / 50;
    return a.level(t0 * PER_TICK, t1 * PER_TICK);
}

std::vector<u8> system_file(const fs::path& cards) {
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(cards))
        if (e.is_regular_file() &&
            e.path().filename().string().find("SYSTEM") != std::string::npos &&
            e.path().filename() == e.path().parent_path().filename()) {
            std::ifstream in(e.path(), std::ios::binary);
            return {std::istreambuf_iterator<char>(in), {}};
        }
    return {};
}

} // namespace

TEST(OptionsEndToEnd, SettingsSavedByHandAreInForceAfterARestartAndLoadedByHand) {
    test_support::temp_dir cards, out;
    const std::string wav1 = (out.path() / "first.wav").string();
    const e2e::run_result first = options_run(cards.path(), first_pads(), FIRST_FRAMES, wav1);
    ASSERT_EQ(first.exit_code, 0) << first.output;
    const std::vector<e2e::mode_change> trace = e2e::trace_of(first.output);
    for (const char* sub :
         {"SMD_OPTION_SELECT_MAIN", "SMD_OPTION_SOUND_MAIN", "SMD_OPTION_PAD_VIB_MAIN",
          "SMD_OPTION_AUTOSAVE_MAIN", "SMD_OPTION_SEPARATE_MAIN", "SMD_OPTION_MEMCARD_MAIN"})
        EXPECT_FALSE(e2e::ticks_of(trace, sub).empty()) << sub << "\n" << first.output;
    EXPECT_NE(first.output.find("options card save done"), std::string::npos) << first.output;

    // The card's image (behind the 100-byte header): the settings' block K
    // bytes 4 and 5 (image 656, 657: mono, autosave off), the widescreen flag
    // (915) and the vibration mask (916: controller 1).
    const std::vector<u8> file = system_file(cards.path());
    ASSERT_EQ(file.size(), 16384u);
    EXPECT_EQ(file[100 + 656], 1);
    EXPECT_EQ(file[100 + 657], 1);
    EXPECT_EQ(file[100 + 915], 1);
    EXPECT_EQ(file[100 + 916], 1);

    // The selection menu's music before the switch differs between the
    // channels; from the switch on they are the same.
    const e2e::wav_audio a = e2e::read_wav(wav1);
    ASSERT_GT(loudness(a, 500, 640), 50.0);
    EXPECT_GT(channel_gap(a, 500, 640), 200);
    ASSERT_GT(loudness(a, MONO_TICK + 5, 1100), 50.0);
    EXPECT_EQ(channel_gap(a, MONO_TICK + 5, 1100), 0);

    // Again on the same card: the start-up load puts mono in force, so the
    // selection menu's music (from 386) is the same on both channels. In the
    // options the Sound screen shows Mono (frame 254), Right turns it to
    // Stereo (frame 259); B, then the memory card's Load (the card asks
    // first, NO first: Left, A; A on "loaded"), B, up and up to Sound again:
    // Mono, as on the card (frame 461).
    const std::string wav2 = (out.path() / "second.wav").string();
    std::string pads =
        "0 0\n" + pad0_press(MOVIE_START_TICK, "start") + pad0_press(TITLE_START_TICK, "start");
    for (unsigned i = 0; i < 5; ++i)
        pads += pad0_press(400 + 4 * i, "down");
    for (const timed_press& c :
         {timed_press{430, "cross"}, timed_press{480, "cross"}, timed_press{490, "right"},
          timed_press{500, "circle"}, timed_press{510, "down"}, timed_press{514, "down"},
          timed_press{520, "cross"}, timed_press{530, "down"}, timed_press{540, "cross"},
          timed_press{620, "left"}, timed_press{630, "cross"}, timed_press{760, "cross"},
          timed_press{870, "circle"}, timed_press{880, "up"}, timed_press{884, "up"},
          timed_press{890, "cross"}})
        pads += pad0_press(c.tick, c.what);
    constexpr int MONO_SHOWN = 254, STEREO_SHOWN = 259, LOADED_SHOWN = 461;
    test_support::temp_dir shots;
    const e2e::run_result second =
        options_run(cards.path(), pads, 470, wav2,
                    "--shots " + shots.path().string() + " --shot-frames 254,259,461");
    ASSERT_EQ(second.exit_code, 0) << second.output;
    const std::vector<e2e::mode_change> trace2 = e2e::trace_of(second.output);
    ASSERT_FALSE(e2e::ticks_of(trace2, "SMD_SEL_NGC_MAIN").empty()) << second.output;
    EXPECT_NE(second.output.find("options card load done"), std::string::npos) << second.output;
    const unsigned menu = e2e::ticks_of(trace2, "SMD_SEL_NGC_MAIN")[0];
    const e2e::wav_audio b = e2e::read_wav(wav2);
    ASSERT_GT(loudness(b, menu, 430), 50.0);
    EXPECT_EQ(channel_gap(b, menu, 430), 0);
    // The value beside Output. The card's widescreen is in force: the
    // shots hold the 16:9 picture between bars, its rows at 60 + 3/4 y.
    const e2e::frame_region value{370, 60 + 110 * 3 / 4, 600, 60 + 145 * 3 / 4};
    const std::string dir = shots.path().string();
    EXPECT_GT(e2e::changed_pixels(dir, MONO_SHOWN, STEREO_SHOWN, value), 100);
    EXPECT_EQ(e2e::changed_pixels(dir, MONO_SHOWN, LOADED_SHOWN, value), 0);
}

namespace {

// To the options' Autosave (five down), Left turns it off (or, with on, is
// not pressed), B, B out of the options; back on the selection menu five up
// to the normal game, Start; in play the pause menu's Exit game (three down,
// A) leaves the floor for the menu through the game's end-of-game save.
std::string autosave_pads(bool off, const std::string& after = "") {
    std::string s = "0 0\n" + pad0_press(MOVIE_START_TICK, "start") +
                    pad0_press(TITLE_START_TICK, "start") +
                    pad0_press(e2e::road::FRESH_CARD_YES_TICK, "cross") +
                    pad0_press(e2e::road::FRESH_CARD_SAVED_TICK, "cross");
    for (unsigned i = 0; i < 5; ++i)
        s += pad0_press(620 + 4 * i, "down");
    s += pad0_press(650, "cross");
    for (unsigned i = 0; i < 5; ++i)
        s += pad0_press(680 + 4 * i, "down");
    s += pad0_press(702, "cross");
    if (off) s += pad0_press(712, "left");
    s += pad0_press(722, "circle") + pad0_press(732, "circle");
    for (unsigned i = 0; i < 5; ++i)
        s += pad0_press(800 + 4 * i, "up");
    // The floor opens with its title: the pause comes that much later.
    constexpr unsigned T = e2e::road::TITLE_TICKS;
    return s + pad0_press(830, "start") + pad0_press(1020 + T, "start") +
           pad0_press(1120 + T, "down") + pad0_press(1140 + T, "down") +
           pad0_press(1160 + T, "down") + pad0_press(1180 + T, "cross") + after;
}

// The card's steps of the save job after `from`, in order ("9" writes, "2"
// asks before writing over the save there).
std::vector<std::string> save_steps(const std::string& output, unsigned from) {
    std::vector<std::string> steps;
    size_t at = 0;
    while ((at = output.find("kovir: tick ", at)) != std::string::npos) {
        unsigned tick = 0, phase = 0, step = 0;
        if (std::sscanf(output.c_str() + at, "kovir: tick %u card phase %u step %u", &tick, &phase,
                        &step) == 3 &&
            tick >= from && phase == 0)
            steps.push_back(std::to_string(step));
        ++at;
    }
    return steps;
}

} // namespace

// Autosave on, the end-of-game save writes over the card's save at once;
// off, the game asks first on its "Save?" window (the question in orange on
// the dark panel, YES lit, NO dim): YES (A) hands the save to the card, which
// asks before writing over the save there, and nothing is written while it
// waits; NO (right, then A) leaves the card alone and goes on to the menu.
TEST(OptionsEndToEnd, AutosaveOffAsksBeforeTheEndOfGameSave) {
    struct way {
        const char* name;
        bool off;
        std::string answer; // the presses on the window
        bool card_job, asked, wrote;
    };
    constexpr unsigned T = e2e::road::TITLE_TICKS; // the floor's title
    const way ways[] = {
        {"on", false, "", true, false, true},
        {"off, YES", true, pad0_press(1320 + T, "cross"), true, true, false},
        {"off, NO", true, pad0_press(1300 + T, "right") + pad0_press(1320 + T, "cross"), false,
         false, false},
    };
    // The window open, before the answer.
    constexpr int WINDOW_FRAME = 650 + int(T) / 2;
    for (const way& w : ways) {
        SCOPED_TRACE(w.name);
        test_support::temp_dir cards, out, shots;
        const e2e::run_result r =
            options_run(cards.path(), autosave_pads(w.off, w.answer), 820 + int(T) / 2,
                        (out.path() / "a.wav").string(),
                        "--shots " + shots.path().string() + " --shot-frames " +
                            std::to_string(WINDOW_FRAME));
        ASSERT_EQ(r.exit_code, 0) << r.output;
        const std::vector<e2e::mode_change> trace = e2e::trace_of(r.output);
        ASSERT_FALSE(e2e::ticks_of(trace, "SMD_OPTION_AUTOSAVE_MAIN").empty()) << r.output;
        ASSERT_FALSE(e2e::ticks_of(trace, "SMD_GAME_PLAY_MAIN").empty()) << r.output;
        const std::vector<std::string> steps =
            save_steps(r.output, e2e::ticks_of(trace, "SMD_GAME_PLAY_MAIN")[0]);
        EXPECT_EQ(!steps.empty(), w.card_job) << r.output;
        const bool asked = std::find(steps.begin(), steps.end(), "2") != steps.end();
        const bool wrote = std::find(steps.begin(), steps.end(), "9") != steps.end();
        EXPECT_EQ(asked, w.asked) << r.output;
        EXPECT_EQ(wrote, w.wrote) << r.output;
        const std::string dir = shots.path().string();
        // The question in the window's orange, the dim yellow of NO beside
        // the lit YES (the text drawn thin comes out darker than its colour).
        const int question = e2e::count_pixels(dir, WINDOW_FRAME, 170, 195, 470, 235,
                                               [](int R, int G, int B) {
                                                   return R > 90 && G >= R * 55 / 100 &&
                                                          G <= R * 80 / 100 && B < 40;
                                               });
        const int no = e2e::count_pixels(dir, WINDOW_FRAME, 350, 250, 420, 280,
                                         [](int R, int G, int B) {
                                             return R > 60 && std::abs(R - G) < 10 && B < 20;
                                         });
        EXPECT_EQ(no > 40, w.off) << no;
        if (w.off) {
            EXPECT_GT(question, 150);
        }
    }
}

// The options' menu and a settings screen in each of the six languages:
// each draws its words (yellow and white text on the panel), and no two
// languages draw the same picture there, so none falls back on another's
// words. Japanese takes A on the pad's second button.
TEST(OptionsEndToEnd, TheMenuAndItsScreensSpeakEachLanguage) {
    constexpr int MENU_FRAME = 276, SOUND_FRAME = 289;
    const char* const languages[] = {"en", "de", "fr", "es", "it", "ja"};
    std::vector<std::vector<u8>> pictures;
    for (const char* language : languages) {
        SCOPED_TRACE(language);
        const bool ja = std::string(language) == "ja";
        const char* a = ja ? "circle" : "cross";
        std::string pads = "0 0\n" + pad0_press(MOVIE_START_TICK, "start") +
                           pad0_press(TITLE_START_TICK, "start") + pad0_press(400, a);
        for (unsigned i = 0; i < 5; ++i)
            pads += pad0_press(460 + 4 * i, "down");
        pads += pad0_press(490, a) + pad0_press(540, a);
        test_support::temp_dir shots, dir;
        const std::string path = e2e::write_script(dir.path().string(), pads);
        const e2e::run_result r = e2e::run_kovir(
            "--disc " KOVIR_DEMO_DISC " --headless --seed 7 --no-card --trace-modes --language " +
            std::string(language) + " --frames 292 --input " + path + " --shots " +
            shots.path().string() + " --shot-frames 276,289");
        ASSERT_EQ(r.exit_code, 0) << r.output;
        const std::vector<e2e::mode_change> trace = e2e::trace_of(r.output);
        ASSERT_FALSE(e2e::ticks_of(trace, "SMD_OPTION_SOUND_MAIN").empty()) << r.output;
        const auto text = [](u8 red, u8 green, u8 blue) {
            return red > 180 && green > 180 && (blue < 80 || blue > 180);
        };
        for (int frame : {MENU_FRAME, SOUND_FRAME}) {
            EXPECT_GT(e2e::count_pixels(shots.path().string(), frame, 60, 50, 580, 420, text), 150)
                << frame;
            unsigned w = 0, h = 0;
            pictures.push_back(e2e::frame_rgba(shots.path().string(), frame, &w, &h));
        }
    }
    for (size_t i = 0; i < pictures.size(); ++i)
        for (size_t j = i + 2; j < pictures.size(); j += 2)
            EXPECT_NE(pictures[i], pictures[j]) << languages[i / 2] << " " << languages[j / 2];
}
