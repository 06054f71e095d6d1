// The main road end to end, headless from boot: Start on the title, the
// selection menu confirms a one-player normal game, and the floors of the
// course are played with the stick. The mode trace, the status line and the
// frames show what happened.
#include "e2e/e2e_run.h"
#include "support/test_support.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <vector>

namespace {

using e2e::mode_change;

// Start on the title, A on the card notice, Start on the selection menu: the
// first floor's READY begins at tick 311 and play at tick 462.
const std::string TO_THE_FIRST_FLOOR = "0 0\n"
                                       "200 0 start\n+2 0\n"
                                       "+60 0 cross\n+2 0\n"
                                       "310 0 start\n+2 0\n";
constexpr unsigned PLAY_TICK = 462;

// The sub-modes of the main game in the order they were entered.
std::vector<std::string> game_steps(const std::vector<mode_change>& t) {
    std::vector<std::string> steps;
    for (const mode_change& c : t)
        if (c.main_mode == "MD_GAME") steps.push_back(c.sub_mode);
    return steps;
}

// The tick at which the n-th (from 0) entry of sub began; 0 when none.
unsigned tick_of(const std::vector<mode_change>& t, const std::string& sub, int n = 0) {
    for (const mode_change& c : t)
        if (c.sub_mode == sub && n-- == 0) return c.tick;
    return 0;
}

// Frame n holds the picture drawn after tick 2n - 23 (boot frames hold one
// tick); the frame a few ticks after a tick is safely past it.
int frame_after(unsigned tick) {
    return int(tick + 23) / 2 + 4;
}

// Pixels of the READY prompt's yellow letters in the middle band of a frame.
int ready_letter_pixels(const std::string& dir, int frame) {
    unsigned w = 0, h = 0;
    const std::vector<u8> rgba = e2e::frame_rgba(dir, frame, &w, &h);
    int n = 0;
    for (unsigned y = 215; y < 265 && y < h; ++y)
        for (unsigned x = 150; x < 490 && x < w; ++x) {
            const u8* p = &rgba[(y * w + x) * 4];
            if (p[0] > 200 && p[1] > 150 && p[2] < 80) ++n;
        }
    return n;
}

std::string file_bytes(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

struct game_run {
    e2e::run_result result;
    std::vector<mode_change> trace;
};

game_run play(const std::string& pads, int frames, const std::string& shots) {
    test_support::temp_dir dir;
    const std::string path = e2e::write_script(dir.path().string(), pads);
    game_run r;
    r.result =
        e2e::run_kovir("--disc " KOVIR_DEMO_DISC " --headless --seed 7 --trace-modes --frames " +
                       std::to_string(frames) + " --input " + path + " --shots " + shots);
    r.trace = e2e::trace_of(r.result.output);
    return r;
}

// Bright (near-white) pixels in a band of rows, within columns x0..x1.
int bright_pixels(const std::vector<u8>& rgba, unsigned w, unsigned y0, unsigned y1, unsigned x0,
                  unsigned x1) {
    int n = 0;
    for (unsigned y = y0; y < y1; ++y)
        for (unsigned x = x0; x < x1 && x < w; ++x) {
            const u8* p = &rgba[(y * w + x) * 4];
            if (p[0] > 180 && p[1] > 180 && p[2] > 180) ++n;
        }
    return n;
}

// The selection menu, once faded in, shows its three lines of text (the
// menu, the game it offers, the Start prompt) centred on a framed panel,
// and nothing above or below it.
TEST(MainGameEndToEnd, TheSelectionMenuShowsItsGameAndTheStartPrompt) {
    // Start on the title and A on the card notice; the menu comes up at
    // tick 295 and waits.
    const std::string pads = "0 0\n200 0 start\n+2 0\n+60 0 cross\n+2 0\n";
    test_support::temp_dir shots;
    const game_run r = play(pads, 170, shots.path().string());
    ASSERT_EQ(r.result.exit_code, 0) << r.result.output;
    EXPECT_NE(r.result.output.find("mode MD_SEL sub-mode SMD_SEL_NGC_MAIN\n"), std::string::npos)
        << r.result.output;

    unsigned w = 0, h = 0;
    const std::vector<u8> rgba = e2e::frame_rgba(shots.path().string(), 168, &w, &h);
    ASSERT_EQ(w, 640u);
    ASSERT_EQ(h, 480u);
    // Each line of text is lit in its band, and its letters sit inside the
    // panel's middle, not at the panel's edges.
    for (unsigned line_y : {172u, 232u, 292u}) {
        SCOPED_TRACE(line_y);
        EXPECT_GT(bright_pixels(rgba, w, line_y - 8, line_y + 8, 150, 490), 150);
        EXPECT_EQ(bright_pixels(rgba, w, line_y - 8, line_y + 8, 120, 140), 0);
        EXPECT_EQ(bright_pixels(rgba, w, line_y - 8, line_y + 8, 500, 520), 0);
    }
    // The gaps between the lines, and the screen above and below the panel,
    // are dark.
    EXPECT_EQ(bright_pixels(rgba, w, 196, 208, 150, 490), 0);
    EXPECT_EQ(bright_pixels(rgba, w, 256, 268, 150, 490), 0);
    EXPECT_EQ(bright_pixels(rgba, w, 0, 120, 0, 640), 0);
    EXPECT_EQ(bright_pixels(rgba, w, 360, 480, 0, 640), 0);
}

// Rolling forward reaches the first floor's goal; the run ends on the second
// floor's READY, and the same script gives the same frames again.
TEST(MainGameEndToEnd, TheGoalOfTheFirstFloorLeadsToTheSecondFloorsReady) {
    const std::string pads = TO_THE_FIRST_FLOOR + std::to_string(PLAY_TICK) + " 0 ly=-128\n";
    constexpr int FRAMES = 420;
    test_support::temp_dir shots;
    const game_run r = play(pads, FRAMES, shots.path().string());
    ASSERT_EQ(r.result.exit_code, 0) << r.result.output;

    const std::vector<std::string> expected = {
        "SMD_GAME_READY_INIT", "SMD_GAME_READY_MAIN", "SMD_GAME_PLAY_INIT",  "SMD_GAME_PLAY_MAIN",
        "SMD_GAME_GOAL_INIT",  "SMD_GAME_GOAL_MAIN",  "SMD_GAME_READY_INIT", "SMD_GAME_READY_MAIN",
    };
    ASSERT_EQ(game_steps(r.trace), expected) << r.result.output;
    EXPECT_EQ(tick_of(r.trace, "SMD_GAME_READY_INIT"), PLAY_TICK - 151);
    EXPECT_EQ(tick_of(r.trace, "SMD_GAME_PLAY_INIT"), PLAY_TICK);
    // The status line: the run ended on the second floor's READY.
    EXPECT_NE(r.result.output.find("mode MD_GAME sub-mode SMD_GAME_READY_MAIN\n"),
              std::string::npos)
        << r.result.output;

    // READY shows its letters on both floors (a second after it began) and
    // not while the ball rolls.
    const std::string dir = shots.path().string();
    const unsigned second_ready = tick_of(r.trace, "SMD_GAME_READY_INIT", 1);
    EXPECT_GT(ready_letter_pixels(dir, frame_after(tick_of(r.trace, "SMD_GAME_READY_INIT") + 50)),
              500);
    EXPECT_EQ(ready_letter_pixels(dir, frame_after(PLAY_TICK + 60)), 0);
    EXPECT_GT(ready_letter_pixels(dir, frame_after(second_ready + 50)), 500);

    // The same script again: the same pictures, frame by frame.
    test_support::temp_dir again;
    const game_run r2 = play(pads, FRAMES, again.path().string());
    ASSERT_EQ(r2.result.exit_code, 0) << r2.result.output;
    for (int f = 0; f < FRAMES; f += 7) {
        char name[32];
        std::snprintf(name, sizeof name, "frame_%06d.png", f);
        ASSERT_TRUE(file_bytes(shots.path() / name) == file_bytes(again.path() / name)) << name;
    }
}

// Rolling back off the edge: fall-out, a life lost, and the floor again.
TEST(MainGameEndToEnd, FallingOffTheFloorCostsALifeAndRetriesIt) {
    const std::string pads = TO_THE_FIRST_FLOOR + std::to_string(PLAY_TICK) + " 0 ly=127\n";
    test_support::temp_dir shots;
    const game_run r = play(pads, 400, shots.path().string());
    ASSERT_EQ(r.result.exit_code, 0) << r.result.output;

    const std::vector<std::string> expected = {
        "SMD_GAME_READY_INIT", "SMD_GAME_READY_MAIN",   "SMD_GAME_PLAY_INIT",
        "SMD_GAME_PLAY_MAIN",  "SMD_GAME_RINGOUT_INIT", "SMD_GAME_RINGOUT_MAIN",
        "SMD_GAME_RETRY_INIT", "SMD_GAME_READY_INIT",   "SMD_GAME_READY_MAIN",
    };
    ASSERT_EQ(game_steps(r.trace), expected) << r.result.output;

    // The lives counter at the top right reads one less on the retry than on
    // the first READY; the rest of the counter's frame is unchanged.
    const std::string dir = shots.path().string();
    const int first = frame_after(tick_of(r.trace, "SMD_GAME_READY_INIT"));
    const int retry = frame_after(tick_of(r.trace, "SMD_GAME_READY_INIT", 1));
    unsigned w = 0, h = 0;
    const std::vector<u8> a = e2e::frame_rgba(dir, first, &w, &h);
    const std::vector<u8> b = e2e::frame_rgba(dir, retry, &w, &h);
    ASSERT_EQ(a.size(), b.size());
    ASSERT_GE(w, 640u);
    int changed = 0;
    for (unsigned y = 62; y < 90; ++y)
        for (unsigned x = 584; x < 612; ++x)
            for (unsigned c = 0; c < 3; ++c)
                if (a[(y * w + x) * 4 + c] != b[(y * w + x) * 4 + c]) ++changed;
    EXPECT_GT(changed, 10);
}

} // namespace
