// The main road end to end, headless from boot: Start on the title, the
// selection menu confirms a one-player normal game, and the floors of the
// course are played with the stick. The mode trace, the status line and the
// frames show what happened.
#include "e2e/e2e_road.h"
#include "e2e/e2e_run.h"
#include "support/test_support.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <initializer_list>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

using e2e::road::after_demo;
using e2e::road::frame_after_demo;

using e2e::mode_change;

// Start ending the attract movie, Start on the title, A on the card check's
// notice (slot 1 is empty), Start on the selection menu: the first floor's
// READY begins 151 ticks before play.
const std::string TO_THE_FIRST_FLOOR = e2e::road::to_the_first_floor();
using e2e::road::PLAY_TICK;
// Rolling forward from PLAY_TICK, the second floor's READY begins at this
// tick; rolling back, the retry's. The tests read the ticks from the trace:
// these only say which frames to write (around them, see frames_near).
constexpr unsigned SECOND_READY_TICK = e2e::road::SECOND_READY_TICK;
// The goal's replay: the ticks of a road past a goal come this much later.
using e2e::road::REPLAY;
using e2e::road::TITLE;
constexpr unsigned RETRY_READY_TICK = PLAY_TICK + 217;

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

// Columns of the middle band that the READY prompt's letter colour fills
// from top to bottom (at least 30 of its 50 rows): the letters' upright
// strokes. Bananas share the hue but are shaded, never one colour that
// tall.
int ready_letter_columns(const std::string& dir, int frame) {
    unsigned w = 0, h = 0;
    const std::vector<u8> rgba = e2e::frame_rgba(dir, frame, &w, &h);
    int columns = 0;
    for (unsigned x = 150; x < 490 && x < w; ++x) {
        int rows = 0;
        for (unsigned y = 215; y < 265 && y < h; ++y) {
            const u8* p = &rgba[(y * w + x) * 4];
            if (std::abs(p[0] - 251) <= 5 && std::abs(p[1] - 197) <= 5 && p[2] <= 5) ++rows;
        }
        if (rows >= 30) ++columns;
    }
    return columns;
}

// The frames a few ticks either side of frame_after(tick), for --shot-frames.
std::string frames_near(unsigned tick) {
    return std::to_string(frame_after(tick - 40)) + "-" + std::to_string(frame_after(tick + 40));
}

// Read whole in one go: a byte at a time through the stream, the frames
// compared cost more than their run.
std::string file_bytes(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary | std::ios::ate);
    const std::streamoff size = in ? std::streamoff(in.tellg()) : 0;
    std::string bytes(size_t(std::max<std::streamoff>(size, 0)), '\0');
    in.seekg(0);
    in.read(bytes.data(), std::streamsize(bytes.size()));
    bytes.resize(size_t(in.gcount()));
    return bytes;
}

// The ticks at which a stage tune was started, with its music row.
struct stage_tune {
    unsigned tick;
    unsigned row;
    int volume;
};
std::vector<stage_tune> stage_tunes(const std::string& output) {
    std::vector<stage_tune> tunes;
    std::istringstream in(output);
    std::string line;
    while (std::getline(in, line)) {
        stage_tune t{};
        unsigned hold = 0;
        if (std::sscanf(line.c_str(), "kovir: tick %u music stage row %u volume %d hold %u",
                        &t.tick, &t.row, &t.volume, &hold) == 4)
            tunes.push_back(t);
    }
    return tunes;
}

struct game_run {
    e2e::run_result result;
    std::vector<mode_change> trace;
};

unsigned second_ready_tick(const game_run& r) {
    return tick_of(r.trace, "SMD_GAME_READY_INIT", 1);
}

std::string pad_press(int tick, const char* what) {
    return std::to_string(tick) + " 0 " + what + "\n+2 0\n";
}

// Frames for --shot-frames.
std::string frame_list(std::initializer_list<int> frames) {
    std::string s;
    for (int f : frames)
        s += (s.empty() ? "" : ",") + std::to_string(f);
    return s;
}

// Only the frames a test looks at are written (shot_frames, as for
// --shot-frames): encoding a picture costs more than drawing it.
game_run play(const std::string& pads, int frames, const std::string& shots,
              const std::string& shot_frames) {
    test_support::temp_dir dir;
    const std::string path = e2e::write_script(dir.path().string(), pads);
    game_run r;
    r.result = e2e::run_kovir("--disc " KOVIR_DEMO_DISC
                              " --headless --no-card --seed 7 --trace-modes --trace-music"
                              " --trace-sounds --trace-replay --frames " +
                              std::to_string(frames) + " --input " + path + " --shots " + shots +
                              " --shot-frames " + shot_frames);
    r.trace = e2e::trace_of(r.result.output);
    return r;
}

// The selection menu with one pad plugged in opens on its games: the title
// and the count of players above six rows on the panel, the first row lit
// yellow with the cursor before it, the others grey, the buttons' help at
// the foot, and nothing outside the panel.
TEST(MainGameEndToEnd, TheSelectionMenuShowsItsGamesWithTheFirstLit) {
    constexpr int MENU_FRAME = frame_after_demo(221);
    // Start ending the attract movie, Start on the title and A on the card
    // notice; the menu comes up 199 ticks after Start on the demo and waits.
    const std::string pads = e2e::road::to_the_selection_menu();
    test_support::temp_dir shots;
    const game_run r = play(pads, frame_after_demo(225), shots.path().string(), std::to_string(MENU_FRAME));
    ASSERT_EQ(r.result.exit_code, 0) << r.result.output;
    EXPECT_NE(r.result.output.find("mode MD_SEL sub-mode SMD_SEL_NGC_MAIN\n"), std::string::npos)
        << r.result.output;
    const std::string dir = shots.path().string();
    // The font's letters are shaded: white text is light grey at its
    // strokes' middles, the rows' grey (150) a darker grey, yellow stays
    // without blue.
    const auto white = [](int r, int g, int b) { return std::min({r, g, b}) > 150; };
    const auto yellow = [](int r, int g, int b) { return r > 110 && g > 110 && b < 60; };
    const auto grey = [](int r, int g, int b) {
        return std::max({r, g, b}) > 85 && std::abs(r - g) < 20 && std::abs(g - b) < 25;
    };
    // The title's band (its middle at y 100) and the help's (y 394).
    EXPECT_GT(e2e::count_pixels(dir, MENU_FRAME, 150, 88, 490, 112, white), 200);
    EXPECT_GT(e2e::count_pixels(dir, MENU_FRAME, 150, 386, 490, 402, grey), 400);
    // Rows from y 178, 32 apart: the first lit, the five others grey.
    for (unsigned row = 0; row < 6; ++row) {
        SCOPED_TRACE(row);
        const unsigned y = 178 + 32 * row;
        const int lit = e2e::count_pixels(dir, MENU_FRAME, 150, y - 11, 490, y + 11, yellow);
        if (row == 0) {
            EXPECT_GT(lit, 400);
            // The cursor sits inside the panel, left of the row's text.
            EXPECT_GT(e2e::count_pixels(dir, MENU_FRAME, 160, y - 11, 200, y + 11, yellow), 5);
            EXPECT_EQ(e2e::count_pixels(dir, MENU_FRAME, 150, y - 11, 490, y + 11, grey), 0);
        } else {
            EXPECT_EQ(lit, 0);
            EXPECT_GT(e2e::count_pixels(dir, MENU_FRAME, 150, y - 11, 490, y + 11, grey), 250);
        }
    }
    // Above and below the panel (y 70 to 430) the stage behind the menu
    // shows (the jungle's green over the top), and the how-to's help line
    // stands centred under the panel on its dark band.
    const auto green = [](int r, int g, int b) { return g > r + 40 && g > b + 40; };
    EXPECT_GT(e2e::count_pixels(dir, MENU_FRAME, 0, 0, 640, 60, green), 640 * 60 / 2);
    EXPECT_EQ(e2e::count_pixels(dir, MENU_FRAME, 0, 0, 640, 60, yellow), 0);
    EXPECT_GT(e2e::count_pixels(dir, MENU_FRAME, 200, 436, 440, 458, white), 100);
    EXPECT_EQ(e2e::count_pixels(dir, MENU_FRAME, 260, 438, 380, 455, green), 0);
}

// Rolling forward reaches the first floor's goal; the run ends on the second
// floor's READY, and the same script gives the same frames again.
TEST(MainGameEndToEnd, TheGoalOfTheFirstFloorLeadsToTheSecondFloorsReady) {
    const std::string pads = TO_THE_FIRST_FLOOR + std::to_string(PLAY_TICK) + " 0 ly=-128\n";
    constexpr int FRAMES = frame_after_demo(717 + 2 * TITLE + REPLAY);
    std::string compared = "0";
    for (int f = 7; f < FRAMES; f += 7)
        compared += "," + std::to_string(f);
    test_support::temp_dir shots;
    const game_run r = play(pads, FRAMES, shots.path().string(),
                            compared + "," + std::to_string(frame_after(PLAY_TICK - 101)) + "," +
                                std::to_string(frame_after(PLAY_TICK + 60)) + "," +
                                frames_near(SECOND_READY_TICK + TITLE + 50));
    ASSERT_EQ(r.result.exit_code, 0) << r.result.output;

    const std::vector<std::string> expected = {
        "SMD_GAME_READY_INIT", "SMD_GAME_READY_MAIN", "SMD_GAME_PLAY_INIT",  "SMD_GAME_PLAY_MAIN",
        "SMD_GAME_GOAL_INIT",  "SMD_GAME_GOAL_MAIN",  "SMD_GAME_GOAL_REPLAY_INIT",
        "SMD_GAME_GOAL_REPLAY_MAIN", "SMD_GAME_READY_INIT", "SMD_GAME_READY_MAIN",
    };
    ASSERT_EQ(game_steps(r.trace), expected) << r.result.output;
    EXPECT_EQ(tick_of(r.trace, "SMD_GAME_READY_INIT"), e2e::road::FIRST_READY_TICK);
    EXPECT_EQ(tick_of(r.trace, "SMD_GAME_PLAY_INIT"), PLAY_TICK);
    // The status line: the run ended on the second floor's READY.
    EXPECT_NE(r.result.output.find("mode MD_GAME sub-mode SMD_GAME_READY_MAIN\n"),
              std::string::npos)
        << r.result.output;

    // At the goal the character cries out: a goal voice (label 88, 89 or 27)
    // in the character's own variant, filed under player 0.
    unsigned voice_tick = 0, label = 0, player = 9;
    int variant = -1;
    {
        std::istringstream lines(r.result.output);
        std::string line;
        while (std::getline(lines, line)) {
            if (std::sscanf(line.c_str(), "kovir: tick %u sound %u variant %d player %u",
                            &voice_tick, &label, &variant, &player) == 4 &&
                (label == 88 || label == 89 || label == 27))
                break;
            label = 0;
        }
    }
    ASSERT_NE(label, 0u) << r.result.output;
    EXPECT_GE(variant, 0);
    EXPECT_EQ(player, 0u);
    // The ball crosses the line a moment before the game's goal step begins.
    const unsigned goal_step = tick_of(r.trace, "SMD_GAME_GOAL_INIT");
    EXPECT_LE(voice_tick, goal_step);
    EXPECT_GE(voice_tick + 4, goal_step);

    // The floor was recorded and kept in the attract loop's pool: a goal,
    // whole from the floor's start, with a demo priority to be shown by.
    {
        std::istringstream lines(r.result.output);
        std::string line;
        int kept = 0;
        while (std::getline(lines, line)) {
            unsigned tick = 0, flags = 0;
            int slot = -1, frames = 0;
            float priority = 0;
            if (std::sscanf(line.c_str(),
                            "kovir: tick %u replay kept slot %d flags %x frames %d priority %g",
                            &tick, &slot, &flags, &frames, &priority) != 5)
                continue;
            ++kept;
            EXPECT_GE(slot, 0);
            EXPECT_LT(slot, 12);
            EXPECT_EQ(flags & 0x11u, 0x11u) << line;
            EXPECT_GT(priority, 0.0f) << line;
            EXPECT_GT(tick, goal_step);
            EXPECT_LT(tick, second_ready_tick(r));
        }
        EXPECT_EQ(kept, 1) << r.result.output;
    }

    // Each floor starts its tune as it is made ready, at full volume.
    const std::vector<stage_tune> tunes = stage_tunes(r.result.output);
    ASSERT_EQ(tunes.size(), 2u) << r.result.output;
    EXPECT_EQ(tunes[0].tick, tick_of(r.trace, "SMD_GAME_READY_INIT"));
    EXPECT_EQ(tunes[1].tick, tick_of(r.trace, "SMD_GAME_READY_INIT", 1));
    EXPECT_EQ(tunes[0].volume, 100);

    // READY shows its letters on both floors (a second after it came, once
    // the stage title had its time) and not while the ball rolls.
    const std::string dir = shots.path().string();
    const unsigned second_ready = tick_of(r.trace, "SMD_GAME_READY_INIT", 1);
    EXPECT_GT(ready_letter_columns(dir, frame_after(tick_of(r.trace, "SMD_GAME_READY_INIT") + TITLE + 50)),
              10);
    EXPECT_EQ(ready_letter_columns(dir, frame_after(PLAY_TICK + 60)), 0);
    EXPECT_GT(ready_letter_columns(dir, frame_after(second_ready + TITLE + 50)), 10);

    // The same script again: the same pictures, frame by frame.
    test_support::temp_dir again;
    const game_run r2 = play(pads, FRAMES, again.path().string(), compared);
    ASSERT_EQ(r2.result.exit_code, 0) << r2.result.output;
    for (int f = 0; f < FRAMES; f += 7) {
        char name[32];
        std::snprintf(name, sizeof name, "frame_%06d.png", f);
        ASSERT_TRUE(file_bytes(shots.path() / name) == file_bytes(again.path() / name)) << name;
    }
}

// Mean brightness (r + g + b) of a rectangle of a frame.
double mean_brightness(const std::vector<u8>& rgba, unsigned w, unsigned x0, unsigned y0,
                       unsigned x1, unsigned y1) {
    double sum = 0;
    for (unsigned y = y0; y < y1; ++y)
        for (unsigned x = x0; x < x1; ++x) {
            const u8* p = &rgba[(y * w + x) * 4];
            sum += p[0] + p[1] + p[2];
        }
    return sum / double((x1 - x0) * (y1 - y0));
}

// Pixels of the menu's item letters in a band of rows (x 217..480): the
// cursor item is drawn in (255, 255, 0) and the rest in (128, 128, 0), so
// only the cursor item has yellow brighter than 170 (its shaded letter edges
// count as dim too).
struct item_pixels {
    int lit = 0, dim = 0;
};
item_pixels item_letters(const std::vector<u8>& rgba, unsigned w, unsigned y0, unsigned y1) {
    item_pixels n;
    for (unsigned y = y0; y < y1; ++y)
        for (unsigned x = 217; x < 480; ++x) {
            const u8* p = &rgba[(y * w + x) * 4];
            if (p[2] > 70 || std::abs(int(p[0]) - int(p[1])) > 30) continue;
            if (p[0] > 170)
                ++n.lit;
            else if (p[0] > 100 && p[0] < 160)
                ++n.dim;
        }
    return n;
}

// Start in play holds the game under the pause menu: the shade darkens the
// held picture, the normal game's four items stand on the panel with the
// cursor item lit and the pausing player's face beside it. Down three times
// puts the cursor on Exit game; A leaves, through the main game's return
// and its save (A on the no-card screen), for the selection menu.
TEST(MainGameEndToEnd, ThePauseMenuShowsItsItemsAndExitReturnsToTheSelectionMenu) {
    constexpr int EXIT_TICK = after_demo(568 + TITLE);
    constexpr int BEFORE_FRAME = frame_after_demo(401 + TITLE), PAUSED_FRAME = frame_after_demo(505 + TITLE), EXIT_FRAME = frame_after_demo(561 + TITLE),
                  MENU_FRAME = frame_after_demo(935 + TITLE);
    const std::string pads = TO_THE_FIRST_FLOOR + pad_press(after_demo(408 + TITLE), "start") + pad_press(after_demo(508 + TITLE), "down") +
                             pad_press(after_demo(528 + TITLE), "down") + pad_press(after_demo(548 + TITLE), "down") + pad_press(EXIT_TICK, "cross") +
                             e2e::road::no_card_after_exit(EXIT_TICK);
    test_support::temp_dir shots;
    const game_run r = play(pads, frame_after_demo(937 + TITLE), shots.path().string(), frame_list({BEFORE_FRAME, PAUSED_FRAME, EXIT_FRAME, MENU_FRAME}));
    ASSERT_EQ(r.result.exit_code, 0) << r.result.output;
    const std::vector<std::string> expected = {
        "SMD_GAME_READY_INIT", "SMD_GAME_READY_MAIN",    "SMD_GAME_PLAY_INIT",
        "SMD_GAME_PLAY_MAIN",  "SMD_GAME_INTR_SEL_INIT",
    };
    ASSERT_EQ(game_steps(r.trace), expected) << r.result.output;
    EXPECT_NE(r.result.output.find("mode MD_SEL sub-mode SMD_SEL_NGC_REINIT\n"), std::string::npos);
    EXPECT_NE(r.result.output.find("mode MD_SEL sub-mode SMD_SEL_NGC_MAIN\n"), std::string::npos);

    const std::string dir = shots.path().string();
    unsigned w = 0, h = 0;
    // Frames hold the picture of a tick: 2n - 23.
    const std::vector<u8> before = e2e::frame_rgba(dir, BEFORE_FRAME, &w, &h);
    const std::vector<u8> paused = e2e::frame_rgba(dir, PAUSED_FRAME, &w, &h);
    const std::vector<u8> on_exit = e2e::frame_rgba(dir, EXIT_FRAME, &w, &h);
    ASSERT_EQ(w, 640u);
    ASSERT_EQ(paused.size(), before.size());
    ASSERT_EQ(on_exit.size(), before.size());

    // Beside the panel the held picture shows through the half-black shade.
    const double lit = mean_brightness(before, w, 520, 150, 630, 330);
    const double shaded = mean_brightness(paused, w, 520, 150, 630, 330);
    EXPECT_GT(lit, 60.0);
    EXPECT_NEAR(shaded, lit / 2, lit / 8);

    // The four items, 36 rows apart from 66 above the panel's middle (240).
    const unsigned tops[4] = {174, 210, 246, 282};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const item_pixels a = item_letters(paused, w, tops[i], tops[i] + 24);
        const item_pixels b = item_letters(on_exit, w, tops[i], tops[i] + 24);
        EXPECT_GT(i == 0 ? a.lit : a.dim, 40);
        EXPECT_GT(b.dim, 40);
        if (i != 0) {
            EXPECT_EQ(a.lit, 0);
        }
        if (i == 3) {
            EXPECT_GT(b.lit, 40);
        } else {
            EXPECT_EQ(b.lit, 0);
        }
    }
    // The face marks the cursor item, 160 left of the panel's centre (315).
    auto face_moved = [&](unsigned y) {
        int n = 0;
        for (unsigned yy = y - 10; yy < y + 10; ++yy)
            for (unsigned x = 145; x < 165; ++x)
                for (unsigned c = 0; c < 3; ++c)
                    if (std::abs(int(paused[(yy * w + x) * 4 + c]) -
                                 int(on_exit[(yy * w + x) * 4 + c])) > 40)
                        ++n;
        return n;
    };
    EXPECT_GT(face_moved(186), 50);
    EXPECT_GT(face_moved(294), 50);
    EXPECT_EQ(face_moved(240), 0);

    // The run ends on the selection menu again: its first row lit yellow at
    // y 178.
    const auto yellow = [](int r, int g, int b) { return r > 110 && g > 110 && b < 60; };
    EXPECT_GT(e2e::count_pixels(dir, MENU_FRAME, 150, 167, 490, 189, yellow), 400);
}

// Start while rolling holds the game; Start again continues it. The held
// picture stands still beside the menu, and the game loses no time and
// gains none: the goal comes at the same game tick as without the pause,
// which on the run's clock (the trace's) is later by the ticks held, from
// the tick the first Start is seen to the one the second is.
TEST(MainGameEndToEnd, APauseHoldsTheGameAndStartContinuesIt) {
    constexpr int HOLD_FRAMES[] = {frame_after_demo(417 + TITLE), frame_after_demo(437 + TITLE)};
    const std::string roll = TO_THE_FIRST_FLOOR + std::to_string(PLAY_TICK) + " 0 ly=-128\n";
    const std::string pads =
        roll + std::to_string(after_demo(408 + TITLE)) + " 0 ly=-128 start\n+2 0 ly=-128\n" +
        std::to_string(after_demo(448 + TITLE)) + " 0 ly=-128 start\n+2 0 ly=-128\n";
    test_support::temp_dir shots;
    const game_run r = play(pads, frame_after_demo(545 + TITLE), shots.path().string(), frame_list({HOLD_FRAMES[0], HOLD_FRAMES[1]}));
    ASSERT_EQ(r.result.exit_code, 0) << r.result.output;
    test_support::temp_dir plain_shots;
    const game_run plain = play(roll, frame_after_demo(505 + TITLE), plain_shots.path().string(), std::to_string(frame_after_demo(503 + TITLE)));
    ASSERT_EQ(plain.result.exit_code, 0) << plain.result.output;

    const unsigned goal = tick_of(plain.trace, "SMD_GAME_GOAL_INIT");
    ASSERT_GT(goal, unsigned(after_demo(408 + TITLE))) << plain.result.output;
    constexpr unsigned HELD_TICKS = (448 - 408) + 1;
    EXPECT_EQ(tick_of(r.trace, "SMD_GAME_GOAL_INIT"), goal + HELD_TICKS) << r.result.output;
    EXPECT_EQ(tick_of(r.trace, "SMD_GAME_PLAY_INIT"), PLAY_TICK);

    // Two frames of the hold (host ticks 518 and 538) left of the menu's
    // items (the panel is 416 wide: its animated rim stays right of x 94).
    const std::string dir = shots.path().string();
    unsigned w = 0, h = 0;
    const std::vector<u8> a = e2e::frame_rgba(dir, HOLD_FRAMES[0], &w, &h);
    const std::vector<u8> b = e2e::frame_rgba(dir, HOLD_FRAMES[1], &w, &h);
    ASSERT_EQ(a.size(), b.size());
    int changed = 0;
    for (unsigned y = 140; y < 400; ++y)
        for (unsigned x = 0; x < 94; ++x)
            for (unsigned c = 0; c < 3; ++c)
                if (a[(y * w + x) * 4 + c] != b[(y * w + x) * 4 + c]) ++changed;
    EXPECT_EQ(changed, 0);
}

// Channels that differ between two frames in a box of the screen.
// Channels of a rectangle that differ clearly: the backdrop's faint lattice
// behind the score shifts with the camera, the digits over it do not.
int changed_in(const std::vector<u8>& a, const std::vector<u8>& b, unsigned w, unsigned x0,
               unsigned y0, unsigned x1, unsigned y1) {
    constexpr int FAINT = 32;
    int changed = 0;
    for (unsigned y = y0; y < y1; ++y)
        for (unsigned x = x0; x < x1; ++x)
            for (unsigned c = 0; c < 3; ++c)
                if (std::abs(a[(y * w + x) * 4 + c] - b[(y * w + x) * 4 + c]) > FAINT) ++changed;
    return changed;
}

// A new game starts from nothing: after a goal (points on the score) the
// pause menu's Exit game and Start again give a first floor whose score
// reads as the first game's did before its goal.
TEST(MainGameEndToEnd, ANewGameAfterExitGameStartsFromANoughtScore) {
    constexpr int EXIT_TICK = after_demo(768 + TITLE + REPLAY);
    const std::string pads = TO_THE_FIRST_FLOOR + std::to_string(PLAY_TICK) +
                             " 0 ly=-128\n" + std::to_string(after_demo(528 + TITLE)) + " 0\n" +
                             // Start on the second floor's READY, which the
                             // menu holds; Exit game.
                             pad_press(after_demo(668 + TITLE + REPLAY), "start") +
                             pad_press(after_demo(708 + TITLE + REPLAY), "down") +
                             pad_press(after_demo(728 + TITLE + REPLAY), "down") +
                             pad_press(after_demo(748 + TITLE + REPLAY), "down") + pad_press(EXIT_TICK, "cross") +
                             e2e::road::no_card_after_exit(EXIT_TICK) +
                             // Start on the selection menu: a new game.
                             std::to_string(after_demo(908 + TITLE + REPLAY) + e2e::road::EXIT_SAVE_A_DELAY) +
                             " 0 start\n+2 0\n";
    constexpr int FRAMES = frame_after_demo(1285 + TITLE + REPLAY) + int(e2e::road::EXIT_SAVE_A_DELAY / 2);
    test_support::temp_dir shots;
    const game_run r =
        play(pads, FRAMES, shots.path().string(),
             std::to_string(frame_after(PLAY_TICK + 20)) + "," +
                 frames_near(SECOND_READY_TICK + 20) + "," + std::to_string(FRAMES - 1));
    ASSERT_EQ(r.result.exit_code, 0) << r.result.output;
    const std::vector<std::string> expected = {
        "SMD_GAME_READY_INIT", "SMD_GAME_READY_MAIN",    "SMD_GAME_PLAY_INIT",
        "SMD_GAME_PLAY_MAIN",  "SMD_GAME_GOAL_INIT",     "SMD_GAME_GOAL_MAIN",
        "SMD_GAME_GOAL_REPLAY_INIT", "SMD_GAME_GOAL_REPLAY_MAIN",
        "SMD_GAME_READY_INIT", "SMD_GAME_READY_MAIN",    "SMD_GAME_INTR_SEL_INIT",
        "SMD_GAME_READY_INIT", "SMD_GAME_READY_MAIN",    "SMD_GAME_PLAY_INIT",
        "SMD_GAME_PLAY_MAIN",
    };
    ASSERT_EQ(game_steps(r.trace), expected) << r.result.output;

    // The score digits, top left over the dark sky, in play on the first
    // floor, on the second floor's READY and in play on the new game's first
    // floor (the run's last frame).
    const std::string dir = shots.path().string();
    unsigned w = 0, h = 0;
    const std::vector<u8> first = e2e::frame_rgba(dir, frame_after(PLAY_TICK + 20), &w, &h);
    const std::vector<u8> second =
        e2e::frame_rgba(dir, frame_after(tick_of(r.trace, "SMD_GAME_READY_INIT", 1) + 20), &w, &h);
    const std::vector<u8> again = e2e::frame_rgba(dir, FRAMES - 1, &w, &h);
    ASSERT_EQ(w, 640u);
    ASSERT_EQ(first.size(), second.size());
    ASSERT_EQ(first.size(), again.size());
    constexpr unsigned X0 = 96, Y0 = 40, X1 = 216, Y1 = 66;
    EXPECT_GT(changed_in(first, second, w, X0, Y0, X1, Y1), 50) << "the goal scored nothing";
    EXPECT_EQ(changed_in(first, again, w, X0, Y0, X1, Y1), 0) << "the new game shows another score";
}

// Rolling back off the edge: fall-out, a life lost, and the floor again.
TEST(MainGameEndToEnd, FallingOffTheFloorCostsALifeAndRetriesIt) {
    const std::string pads = TO_THE_FIRST_FLOOR + std::to_string(PLAY_TICK) + " 0 ly=127\n";
    test_support::temp_dir shots;
    const game_run r =
        play(pads, frame_after_demo(685 + TITLE), shots.path().string(),
             std::to_string(frame_after(e2e::road::FIRST_READY_TICK)) + "," + frames_near(RETRY_READY_TICK));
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

namespace {

// Pixels of a box of a frame that pass a test.
template <class F>
int count_in(const std::string& dir, int frame, unsigned x0, unsigned y0, unsigned x1, unsigned y1,
             F test) {
    unsigned w = 0, h = 0;
    const std::vector<u8> rgba = e2e::frame_rgba(dir, frame, &w, &h);
    int n = 0;
    for (unsigned y = y0; y < y1 && y < h; ++y)
        for (unsigned x = x0; x < x1 && x < w; ++x) {
            const u8* p = &rgba[(y * w + x) * 4];
            if (test(p[0], p[1], p[2])) ++n;
        }
    return n;
}

// In play the minimap shows the floor from above in the lower right, with
// the bananas near the ball, and A in play takes it to its next zoom; the pause menu's How to play opens its
// pages, a turn shows the rules page (2/2 of the challenge), and B goes back
// to the menu.
TEST(MainGameEndToEnd, TheMinimapShowsInPlayAndHowToPlayTurnsItsPages) {
    constexpr int ZOOM0_FRAME = frame_after_demo(437 + TITLE), ZOOM1_FRAME = frame_after_demo(545 + TITLE);
    constexpr int PAGE1_FRAME = frame_after_demo(635 + TITLE), PAGE2_FRAME = frame_after_demo(703 + TITLE),
                  MENU_FRAME = frame_after_demo(741 + TITLE);
    const std::string pads = TO_THE_FIRST_FLOOR + pad_press(after_demo(468 + TITLE), "cross") +
                             std::to_string(after_demo(548 + TITLE)) + " 0 start\n+2 0\n+20 0 down\n+2 0\n+10 0 down\n+2 0\n"
                             "+10 0 cross\n+2 0\n+60 0 right\n+2 0\n+60 0 circle\n+2 0\n";
    test_support::temp_dir shots;
    const game_run r = play(pads, frame_after_demo(745 + TITLE), shots.path().string(),
                            std::to_string(frame_after(PLAY_TICK - 20)) + "," + frame_list({ZOOM0_FRAME, ZOOM1_FRAME, PAGE1_FRAME, PAGE2_FRAME, MENU_FRAME}));
    ASSERT_EQ(r.result.exit_code, 0) << r.result.output;
    const std::string dir = shots.path().string();
    // The map's floor from above in the lower right: the stage drawn again
    // in its own (pre-lit) colour, the first floor's top blue, inside the
    // map's square, where everything else lies under the darkening panel;
    // there once play has begun and not before. Zoom 0 around the ball,
    // then (A 98 ticks into play) zoom 1, the whole floor, narrower.
    auto near = [](u8 red, u8 green, u8 blue, int r, int g, int b) {
        return std::abs(red - r) <= 10 && std::abs(green - g) <= 10 && std::abs(blue - b) <= 10;
    };
    auto map_floor = [&](u8 red, u8 green, u8 blue) { return near(red, green, blue, 89, 169, 219); };
    auto under_panel = [&](u8 red, u8 green, u8 blue) { return near(red, green, blue, 69, 127, 165); };
    EXPECT_LT(count_in(dir, frame_after(PLAY_TICK - 20), 482, 290, 632, 480, under_panel), 200);
    EXPECT_GT(count_in(dir, ZOOM0_FRAME, 482, 290, 632, 480, under_panel), 4000);
    const int zoom0 = count_in(dir, ZOOM0_FRAME, 482, 290, 632, 480, map_floor);
    const int zoom1 = count_in(dir, ZOOM1_FRAME, 482, 290, 632, 480, map_floor);
    EXPECT_GT(zoom0, 8000);
    EXPECT_GT(zoom1, 2000);
    EXPECT_LT(zoom1, zoom0 * 3 / 4);
    // The first banana ahead of the ball, 1.4 map units above the map's look
    // point (584, 383) at the map's distance of 10: about 58 pixels up, drawn
    // facing the map's eye at the banana weight's size (0.4 units, about 15
    // pixels), in its yellow.
    auto banana = [](u8 red, u8 green, u8 blue) { return red > 200 && green > 180 && blue < 140; };
    EXPECT_GT(count_in(dir, ZOOM0_FRAME, 565, 310, 605, 345, banana), 25);
    e2e::check_frame_golden(dir, ZOOM0_FRAME, 440, 260, 640, 480, "minimap_zoom0");
    e2e::check_frame_golden(dir, ZOOM1_FRAME, 440, 260, 640, 480, "minimap_zoom1");
    // How to play (chosen 224 ticks into play): the controls page, then
    // (right 62 ticks on) the rules paragraphs in pale yellow, gone with B
    // 62 ticks after that.
    auto rules = [](u8 red, u8 green, u8 blue) {
        return blue > 70 && red > 110 && green > 110 && blue + 20 < red;
    };
    EXPECT_GT(count_in(dir, PAGE2_FRAME, 110, 255, 610, 300, rules), 300);
    EXPECT_LT(count_in(dir, MENU_FRAME, 110, 255, 610, 300, rules), 20);
    e2e::check_frame_golden(dir, PAGE1_FRAME, 0, 0, 640, 480, "howto_challenge_page1");
    e2e::check_frame_golden(dir, PAGE2_FRAME, 0, 0, 640, 480, "howto_challenge_page2");
    // The menu's yellow items are back.
    auto items = [](u8 red, u8 green, u8 blue) { return red > 100 && green > 100 && blue < 60; };
    EXPECT_GT(count_in(dir, MENU_FRAME, 210, 265, 420, 400, items), 300);
}

} // namespace
